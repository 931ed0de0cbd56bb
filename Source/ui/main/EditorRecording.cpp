// Audio Rec, the tracks per take, the record menu and the take tools it opens.
#include "ui/main/PluginEditor.h"

#include "GlobalHotkeys.h"
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/QuickActions.h"
#include "takes/FormatDuration.h"
#include "takes/TakeFolders.h"
#include "ui/ChoiceMenu.h"
#include "takes/ui/FloatingRecorder.h"
#include "ui/Icons.h"
#include "ui/StudioToast.h"
#include "takes/editor/ui/TakeEditor.h"
#include "takes/ui/RecordingsBrowser.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/main/EditorMenus.h"
#include "ui/main/MainWindowFunctions.h"

using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

void LarimonAudioProcessorEditor::createFloatingRecorder()
{
    // Without a device holder no floating recorder is made. The pointer can therefore be null,
    // which is why buildRecordMenu and setFloatingRecorderMode test it before use.
    if (! context.deviceHolder)
        return;
    floatingRecorder = makeChild<FloatingRecorder> (processor, *lookAndFeel);
    // The callbacks hold this SafePointer rather than this, so one that fires after the editor is
    // gone does nothing.
    Self self (this);
    floatingRecorder->onRecord = [self] {
        if (self != nullptr)
        {
            self->toggleRecordingFromBar();
            // The recorder is fetched again after the toggle instead of being captured, and is
            // refreshed whether the take started, stopped or failed.
            if (auto* f = self->floatingRecorder.get())
            {
                f->updateLayout();
                f->updateVisibility();
            }
        }
    };
    floatingRecorder->onTracks = [self] {
        if (self != nullptr)
            self->cycleTracksPerTake();
    };
    floatingRecorder->onShowApp = [self] {
        if (self != nullptr)
            self->bringMainWindowBack();
    };
    floatingRecorder->onOpenTake = [self] {
        if (self != nullptr)
            self->openLastTake();
    };
    // Applied once the callbacks are in place, so the button is never shown without its actions.
    floatingRecorder->updateVisibility();
}

void LarimonAudioProcessorEditor::showTakeToast (int kind, const juce::String& title, const juce::String& message,
                                                 int ms, bool inKaraoke)
{
    // Over the karaoke window while it shows (it falls back to the program's toast otherwise).
    if (inKaraoke && karaokeWindow != nullptr)
        karaokeWindow->showToast (kind, title, message, ms);
    else
        StudioToast::show (kind, title, message, ms, nullptr);
}

bool LarimonAudioProcessorEditor::karaokeWindowShowing() const
{
    // The hook can report karaoke as showing with no window at all, so a true result does not mean
    // karaokeWindow is non-null.
    return takeHooks.karaokeShowing || (karaokeWindow != nullptr && karaokeWindow->isVisible());
}

// Shared start for the main button, the karaoke window and the floating bar. It returns whether
// recording began and reports a failure itself, so callers need no message of their own;
// forKaraoke only picks where that message appears.
bool LarimonAudioProcessorEditor::startTake (bool forKaraoke)
{
    const auto root = getRecordingsFolder();
    // A take still playing back is stopped before the new one starts.
    if (processor.takePlayer.transport.isPlaying())
        processor.takePlayer.transport.stop();
    juce::String error;
    processor.recordStartSampleRate = processor.sampleRate.load(); // the device rate, 48000 when it reports none
    // The track mask is read once here. The menu and cycleTracksPerTake both refuse to change it
    // while recording.
    const bool started = processor.recorder.start (processor.recordStartSampleRate, root, error, processor.getRecordStems());
    // When the recorder gives no reason, the message shows the folder it tried to write to.
    if (! started)
        showTakeToast (StudioToast::failure, TRANS ("Can't start recording"),
                       error.isNotEmpty() ? error : root.getFullPathName(), 7000, forKaraoke);
    repaint();
    return started;
}

SessionRecorder::TakeInfo LarimonAudioProcessorEditor::stopTake()
{
    // The recorder has to stop before getLastTake is read, so that the result describes the take
    // that just ended.
    processor.recorder.stop();
    return processor.recorder.getLastTake();
}

void LarimonAudioProcessorEditor::toggleRecording()
{
    // One action serves both ways: it starts a take when idle and otherwise stops and saves the
    // running one. Whether the take was saved is judged by its folder existing.
    if (! mainwindow::isRecording (processor))
    {
        startTake (false);
        return;
    }
    const auto take = stopTake();
    repaint();
    if (take.folder.isDirectory())
        showSavedTake (take.folder, take.seconds, false);
    else
        openRecordings ({}, true);
}

void LarimonAudioProcessorEditor::toggleRecordingForKaraoke()
{
    if (! mainwindow::isRecording (processor))
    {
        startTake (true);
        return;
    }
    const auto take = stopTake();
    // Renaming comes before the path is stored or shown, because the old path may no longer exist
    // afterwards. From here on only folder is valid, not take.folder.
    const auto folder = nameTakeAfterSong (take.folder);
    lastTakeFolder = folder.getFullPathName();
    repaint();
    if (folder.isDirectory())
    {
        // Reported where the singer looks, then kept or shared from the saved-take card.
        const auto [title, message] = savedTakeReport (folder, take.seconds);
        showTakeToast (StudioToast::done, title, message, 5000, true);
        showSavedTake (folder, take.seconds, true);
    }
    else
        showTakeToast (StudioToast::failure, TRANS ("Recording not saved"), getRecordingsFolder().getFullPathName(),
                       7000, true);
}

void LarimonAudioProcessorEditor::toggleRecordingFromBar()
{
    if (! mainwindow::isRecording (processor))
    {
        startTake (false);
        return;
    }
    auto take = stopTake();
    // Only a take stopped while karaoke shows is named after the song and stored in
    // lastTakeFolder; others keep the folder the recorder made.
    if (karaokeWindowShowing())
    {
        take.folder = nameTakeAfterSong (take.folder);
        lastTakeFolder = take.folder.getFullPathName();
    }
    repaint();
    // Only a failure is reported here. After a saved take the onRecord callback refreshes the
    // floating recorder.
    if (! take.folder.isDirectory())
    {
        showTakeToast (StudioToast::failure, TRANS ("Recording not saved"), getRecordingsFolder().getFullPathName(),
                       7000, false);
        return;
    }
}

// Returns the folder to use from now on, which is the same one when there is no window, title or
// existing folder. Callers must replace their old path with the result.
juce::File LarimonAudioProcessorEditor::nameTakeAfterSong (const juce::File& takeFolder)
{
    // The song title comes from the karaoke window; without one the folder keeps its name.
    if (karaokeWindow == nullptr || ! takeFolder.isDirectory())
        return takeFolder;
    const auto title = karaokeWindow->currentSongTitle();
    if (title.isEmpty())
        return takeFolder;
    return takes::renameTakeToTitle (takeFolder, title);
}

void LarimonAudioProcessorEditor::cycleTracksPerTake()
{
    if (mainwindow::isRecording (processor))
        return;
    const int current = mainwindow::stemPresetIndex (processor.getRecordStems());
    // Presets count from 1, and 0 means the stored mask matches none of them. The order is 1, 2,
    // 3, 4 and back to 1, with 0 also going to 1. From 3 the next is 4, stored as
    // stemPresetMasks[3].
    const int next = current == 0 || current == 4 ? 1 : current + 1;
    processor.setRecordStems (mainwindow::stemPresetMasks[next - 1]);
    repaint();
}

void LarimonAudioProcessorEditor::openLastTake()
{
    auto folder = processor.recorder.getLastTake().folder;
    // A take renamed after its song is no longer at the path the recorder remembers, so the
    // renamed path in lastTakeFolder is used when the first one is gone.
    if (! folder.isDirectory() && juce::File (lastTakeFolder).isDirectory())
        folder = juce::File (lastTakeFolder);
    openRecordings (folder, true);
}

void LarimonAudioProcessorEditor::bringMainWindowBack()
{
    bringToFront();
}

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildRecordMenu()
{
    const bool running = mainwindow::isRecording (processor);
    const int choice = mainwindow::stemPresetIndex (processor.getRecordStems());
    // For a mask outside the presets the stored bits are kept and bit 1, the mix, is added, so the
    // time estimate always counts at least one track. A stored 6 is estimated as 7.
    const int mask = choice > 0 ? mainwindow::stemPresetMasks[choice - 1] : (processor.getRecordStems() | 1);
    const auto root = getRecordingsFolder();
    // The hook, when set, replaces the real disk query, and a negative answer from it becomes 0.
    const auto free = takeHooks.freeBytes ? juce::jmax ((juce::int64) 0, takeHooks.freeBytes (root))
                                          : takes::freeBytesForFolder (root);
    const auto& pal = lookAndFeel->palette;

    juce::PopupMenu menu;
    // This row only informs; handleRecordMenuResult has no branch for id 90.
    StudioIcons::addMenuItemStyled (
        menu, 90,
        TRANS ("%size% free - about %time% of recording")
            .replace ("%size%", takes::formatSizeText (free))
            .replace ("%time%", takes::formatDurationEstimate (
                                    takes::recordingSecondsThatFit (free, mask, processor.getSampleRate()))),
        57);

    // The label changes but the id stays 1, since toggleRecording handles both starting and
    // stopping.
    auto first = running ? TRANS ("Stop and preview the take") : TRANS ("Record");
    if (processor.quickActions != nullptr && processor.quickActions->recordKey.isValid())
        first << "  (" << hotkeyDisplayText (processor.quickActions->recordKey) << ")";
    StudioIcons::addMenuItem (menu, 1, first, 34, true, running, pal.accentRed);

    menu.addSectionHeader (TRANS ("Tracks per take"));
    // NEEDS_TRANS only marks the texts for translation; TRANS in the loop looks them up when the
    // menu is built. The order must match stemPresetMasks, because row i becomes id 11 + i and the
    // handler turns it back into index i.
    const char* texts[] = {
        NEEDS_TRANS ("[1]  Mix only [What the audience hears: voice + music. Enough for most people]"),
        NEEDS_TRANS ("[2]  Mix + Vocal (processed) [Adds your effected voice alone, for video editing]"),
        NEEDS_TRANS ("[3]  Mix + Vocal (processed) + Backing [Voice and music apart: balance them, silence noise in the voice when you edit the take]"),
        NEEDS_TRANS ("[4]  All 4 files: + Vocal (dry) [Everything in [3] plus the raw mic, to re-mix later in a DAW]")
    };
    const int icons[] = { 11, 0, 36, 16 };
    // Disabled while recording. With choice 0 no row is ticked.
    for (int i = 0; i < 4; ++i)
        StudioIcons::addMenuItem (menu, 11 + i, TRANS (texts[i]), icons[i], ! running, choice == i + 1);

    if (floatingRecorder != nullptr)
    {
        // Modes 0, 1 and 2 are ids 31, 32 and 33; the handler subtracts 31.
        const int mode = readFloatingRecorderMode (processor);
        menu.addSectionHeader (TRANS ("Floating record button"));
        StudioIcons::addMenuItem (menu, 31, TRANS ("Show while recording [Default. Hides again once the take is saved]"),
                                  34, true, mode == 0);
        StudioIcons::addMenuItem (menu, 32, TRANS ("Always show [Record even while Mirel is minimised]"), 89, true,
                                  mode == 1);
        StudioIcons::addMenuItem (menu, 33, TRANS ("Off"), 113, true, mode == 2);
    }

    menu.addSectionHeader (TRANS ("Recordings"));
    StudioIcons::addMenuItem (menu, 2, TRANS ("Recordings & Preview... [Listen, rename and find your takes]"), 59);
    StudioIcons::addMenuItem (menu, 3, TRANS ("Open WAV Recordings Folder..."), 2);
    return menu;
}

void LarimonAudioProcessorEditor::showRecordMenu()
{
    auto shown = mainwindow::withTitleHeading (TRANS ("Audio Rec"), buildRecordMenu());
    // The result arrives through a callback, by which time the editor may have been deleted.
    Self self (this);
    showIconPopupMenu (std::move (shown), this, localAreaToGlobal (layout.recordButton), [self] (int id) {
        if (auto* e = self.getComponent())
            e->handleRecordMenuResult (id);
    });
}

void LarimonAudioProcessorEditor::handleRecordMenuResult (int id)
{
    if (id == 1)
        return toggleRecording();
    if (id == 2)
        return openRecordings ({}, false);
    if (id == 3)
    {
        const auto root = getRecordingsFolder();
        // The folder may not exist before the first take, so it is created first and opened only
        // if that worked.
        root.createDirectory();
        if (root.isDirectory())
            showInFileManager (root, false);
        return;
    }
    if (id >= 11 && id <= 14)
    {
        // Id 13 gives index 2, the third preset.
        const int mask = mainwindow::stemPresetMasks[id - 11];
        processor.setRecordStems (mask);
        repaint();
        if (mask == 1)
            StudioToast::show (StudioToast::done, TRANS ("Audio Rec"), TRANS ("Each take now records 1 track: Mix.wav"),
                               3600, nullptr);
        else if (! (bool) processor.parameters.state.getProperty ("recordTracksGuideHidden", false))
            showTracksGuide (mask);
        else
            StudioToast::show (StudioToast::done, TRANS ("Audio Rec"),
                               TRANS ("Each take now records %n% tracks")
                                   .replace ("%n%", juce::String (mainwindow::stemFileCount (mask))),
                               3600, nullptr);
        return;
    }
    if (id >= 31 && id <= 33)
        setFloatingRecorderMode (id - 31);
}

void LarimonAudioProcessorEditor::setFloatingRecorderMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);
    // A ValueTree copy refers to the same shared data, so setting the property here changes the
    // processor's own state.
    auto state = processor.parameters.state;
    // A missing property would read as 0, so hasProperty is what lets mode 0 be written the first
    // time.
    if (! state.hasProperty ("floatingRecorder") || (int) state.getProperty ("floatingRecorder") != mode)
        state.setProperty ("floatingRecorder", mode, nullptr);
    if (floatingRecorder != nullptr)
    {
        // Choosing a mode cancels an earlier hide by the user. It must be cleared before
        // updateVisibility for the new mode to count.
        floatingRecorder->hiddenByUser = false;
        floatingRecorder->updateVisibility();
    }
}

//==============================================================================
void LarimonAudioProcessorEditor::openRecordings (const juce::File& takeToSelect, bool justSaved)
{
    auto subtitle = TRANS ("Click a take to listen. Click the waveform to jump anywhere.");
    // justSaved changes only the subtitle. A loss text from the recorder takes the place of the
    // duration, so a damaged take is not announced as simply saved.
    if (justSaved)
    {
        const auto last = processor.recorder.getLastTake();
        subtitle = savedTakeLossText (processor.recorder);
        if (subtitle.isEmpty())
            subtitle = TRANS ("Saved %duration% - listen back before you post it")
                           .replace ("%duration%", formatDuration (last.seconds));
    }
    auto browser = std::make_unique<RecordingsBrowser> (processor, *lookAndFeel, takeToSelect);
    studioModal->prepare (TRANS ("Recordings"), subtitle, 2, 840);
    studioModal->open (std::move (browser));
}

void LarimonAudioProcessorEditor::openTakeEditor (const juce::File& takeFolder)
{
    auto editor = std::make_unique<TakeEditor> (processor, *lookAndFeel, takeFolder);
    studioModal->prepare (TRANS ("Edit & export"),
                          TRANS ("Trim the take, balance voice and music, then save an MP3 / M4A to share"), 2, 860);
    studioModal->open (std::move (editor));
}

void LarimonAudioProcessorEditor::openVideoMaker (const juce::File& takeFolder, juce::Component* anchor)
{
    auto take = takeFolder;
    // A missing or deleted folder falls back to the newest take that can be used for a video. With
    // none at all, a notice is shown and nothing opens.
    if (take == juce::File() || ! take.isDirectory())
    {
        const auto newest = takes::listTakesForVideo (1);
        if (newest.isEmpty())
        {
            StudioToast::show (StudioToast::notice, TRANS ("No takes yet"),
                               TRANS ("Press Audio Rec, sing, then make a video from the take"), 5000, nullptr);
            return;
        }
        take = newest.getFirst();
    }
    Self self (this);
    // The video maker gets a way back to the take editor, which does nothing once this window is
    // gone.
    openVideoMakerForTake (processor, *lookAndFeel, take, anchor, [self] (const juce::File& f) {
        if (auto* e = self.getComponent())
            e->openTakeEditor (f);
    }, false);
}
