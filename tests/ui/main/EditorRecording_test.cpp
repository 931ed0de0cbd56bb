// Audio Rec in the main window: the record menu and its results, the tracks guide and its
// opt-out, a real take from start to the saved-take dialog, punch-in, deleting a take and the
// take tools.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"
#include "TestEnv.h"
#include "support/MessagePump.h"
#include "support/XServerWithWindowManager.h"
#include "takes/PunchIn.h"
#include "takes/ui/FloatingRecorder.h"
#include "I18n.h"
#include "takes/ui/SavedTakeDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/StudioToast.h"
#include "takes/editor/ui/TakeEditor.h"
#include "takes/ui/RecordingsBrowser.h"
#include "video/ui/VideoMakerWindow.h"
#include "support/ProcessorHarness.h"
#include "support/SongFixtures.h"
#include "support/SungSession.h"
#include "takes/TakeEdit.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"
#include "PreparedEditor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using Editor = LarimonAudioProcessorEditor;

namespace
{
// Gives the tracks-guide test a second processor with no editor, into which it loads a state saved
// by the first.
std::unique_ptr<LarimonAudioProcessor> makeProcessor() { return ProcessorHarness::make(); }

// Holds copies of an entry's fields, so the checks don't depend on the PopupMenu, which is often a
// temporary returned by buildRecordMenu().
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Flattens the top level of a menu: the iterator does not descend into submenus unless asked to,
// so an entry moved into one would no longer be found here. Separators and section headers are
// dropped because they carry no result to look up.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    return items;
}

// The pointer leads into the given vector and is good only while that vector lives. Passing a
// temporary works inside one full expression, as in find (itemsOf (menu), 90)->text, but the
// pointer must not be kept. A missing id gives null, so tests that dereference directly rely on
// the entry being there.
const Item* find (const std::vector<Item>& items, int id)
{
    for (auto& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}

// Reduces the track choices 11 to 14 to one number: the ticked id, 0 when none is ticked, or -1 as
// soon as a second one is. Once at -1 it stays there, since a further tick sees a non-zero value.
// All four entries must exist in the menu.
int tickedTracksItem (const juce::PopupMenu& menu)
{
    const auto items = itemsOf (menu);
    int ticked = 0;
    for (int id = 11; id <= 14; ++id)
        if (find (items, id)->ticked)
            ticked = ticked == 0 ? id : -1;
    return ticked;
}

// Wipes the recordings folder with everything in it and returns its path. The folder itself is not
// created again, so a test that needs it on disk must create it or record a take first.
juce::File freshRecordings()
{
    auto root = getRecordingsFolder();
    root.deleteRecursively();
    return root;
}

// A processor prepared at the rate that records a sine through its own block.
struct Rig : mireltest::PreparedEditor
{
    // The default context stands for the plug-in; a test of the standalone program passes its own.
    explicit Rig (double rate = 48000.0, Editor::Context context = {}) : mireltest::PreparedEditor (rate, context) {}

    // Feeds audio time, not wall time: the length is rounded to whole blocks of 480 samples, so
    // 1.0 s at 48 kHz is exactly 100 blocks and 0.2 s is 20. The sine's phase follows the block
    // index, so it is continuous within a call and starts again at zero in the next.
    void run (double seconds)
    {
        // At least two channels are passed even if the processor reports a single output.
        juce::AudioBuffer<float> buffer (processor->getTotalNumInputChannels() > 0 ? juce::jmax (2, processor->getTotalNumOutputChannels()) : 2, 480);
        juce::MidiBuffer midi;
        const double rate = processor->getSampleRate();
        const int blocks = (int) std::lround (seconds * rate / 480.0);
        for (int b = 0; b < blocks; ++b)
        {
            // The buffer is filled again for every block because processBlock works in place and
            // leaves its output there.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < 480; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin (6.2831853f * 440.0f * (float) (b * 480 + i) / (float) rate));
            processor->processBlock (buffer, midi);
            if (b % 50 == 0)
                juce::Thread::sleep (1); // the disk thread drains the queues
        }
    }

};
} // namespace

TEST (EditorRecording, RecordMenuTicksEnablesAndSections)
{
    // The language is shared by the whole program and the checks below compare English texts, so
    // it is set before the editor is built.
    i18n::setLanguage (true);
    Rig rig;
    auto& p = *rig.processor;
    // Pairs of stored mask and expected ticked entry. The menu's own choices are 1, 3, 11 and 15:
    // bit 1 is the mix, 2 the processed vocal, 4 the dry vocal and 8 the backing. 7 counts as the
    // four-track choice, while 5, 9 and 13, which lack bit 2, tick nothing.
    const std::pair<int, int> masks[] = { { 1, 11 }, { 3, 12 }, { 11, 13 }, { 15, 14 }, { 7, 14 }, { 5, 0 }, { 9, 0 }, { 13, 0 } };
    for (auto [mask, ticked] : masks)
    {
        // Written straight into the state so that masks which no menu entry stores reach the menu
        // as well.
        p.parameters.state.setProperty ("recordStems", mask, nullptr);
        EXPECT_EQ (tickedTracksItem (rig.editor->buildRecordMenu()), ticked) << "stored mask " << mask;
    }
    auto items = itemsOf (rig.editor->buildRecordMenu());
    // Only the label is compared; whatever follows in brackets after two spaces is cut off.
    EXPECT_EQ (find (items, 1)->text.upToFirstOccurrenceOf ("  (", false, false), "Record");
    EXPECT_FALSE (find (items, 1)->ticked);
    EXPECT_FALSE (find (items, 90)->enabled);
    EXPECT_TRUE (find (items, 90)->text.contains (" free - about ")) << find (items, 90)->text;
    EXPECT_EQ (find (items, 31), nullptr) << "no floating section in the plug-in";
    EXPECT_NE (find (items, 2), nullptr);
    EXPECT_NE (find (items, 3), nullptr);

    // The injected free space gives the line's figures.
    p.setRecordStems (11);
    // At mask 11 a minute takes about 60 MB at 48 kHz, so 10 GB, or 10240 MB, lasts about 170
    // minutes, shown as 3 h.
    rig.editor->takeFlow().freeBytes = [] (const juce::File&) { return (juce::int64) 10 * 1024 * 1024 * 1024; };
    EXPECT_EQ (find (itemsOf (rig.editor->buildRecordMenu()), 90)->text, "10.0 GB free - about 3 h of recording");
    // With nothing free the size switches to MB and the time stays at one minute, so the line does
    // not say "0 min".
    rig.editor->takeFlow().freeBytes = [] (const juce::File&) { return (juce::int64) 0; };
    EXPECT_EQ (find (itemsOf (rig.editor->buildRecordMenu()), 90)->text, "0 MB free - about 1 min of recording");

    // While a take runs.
    freshRecordings();
    // From here on the hook is empty, and the menu has to be built without an injected figure.
    rig.editor->takeFlow().freeBytes = nullptr;
    rig.editor->toggleRecording();
    ASSERT_TRUE (p.recorder.recording.load());
    items = itemsOf (rig.editor->buildRecordMenu());
    EXPECT_TRUE (find (items, 1)->text.startsWith ("Stop and preview the take"));
    EXPECT_TRUE (find (items, 1)->ticked);
    // The set of files belongs to the running take, so the track choices are locked until it ends.
    for (int id = 11; id <= 14; ++id)
        EXPECT_FALSE (find (items, id)->enabled) << id;
    // Stopped on the recorder itself, because toggleRecording() would go on to the saved-take
    // dialog.
    p.recorder.stop();
}

TEST (EditorRecording, TheProgramOffersTheFloatingButton)
{
    i18n::setLanguage (true);
    Editor::Context program;
    program.application = true;
    program.deviceHolder = true;
    Rig rig (48000.0, program);
    auto* floating = rig.editor->getFloatingRecorder();
    ASSERT_NE (floating, nullptr);
    EXPECT_FALSE (floating->isVisible()) << "shown while recording only";
    const auto items = itemsOf (rig.editor->buildRecordMenu());
    ASSERT_NE (find (items, 31), nullptr);
    // Entry 31 is ticked before anything is chosen, so "show while recording" is the default.
    EXPECT_TRUE (find (items, 31)->ticked);

    // Entries 31, 32 and 33 stand for modes 0, 1 and 2, which is why choosing 32 stores 1.
    rig.editor->handleRecordMenuResult (32);
    EXPECT_EQ ((int) rig.processor->parameters.state["floatingRecorder"], 1);
    EXPECT_TRUE (floating->isVisible());
    EXPECT_TRUE (find (itemsOf (rig.editor->buildRecordMenu()), 32)->ticked);
    rig.editor->handleRecordMenuResult (33);
    EXPECT_FALSE (floating->isVisible());

    // Visibility rule: compact mode, "Off", hidden by the user, idle while "Show while recording".
    struct Case
    {
        int mode;
        FloatingRecorder::State state;
        bool hidden, compact, visible;
    };
    // Mode 0 shows the button while recording and once saved, mode 1 also when idle, mode 2 not
    // even while recording. The last two rows use mode 1, which would show it, to prove that the
    // user's hiding and compact mode each win over the mode.
    const Case cases[] = { { 0, FloatingRecorder::idle, false, false, false },     { 0, FloatingRecorder::recording, false, false, true },
                           { 0, FloatingRecorder::saved, false, false, true },     { 1, FloatingRecorder::idle, false, false, true },
                           { 2, FloatingRecorder::recording, false, false, false }, { 1, FloatingRecorder::recording, true, false, false },
                           { 1, FloatingRecorder::recording, false, true, false } };
    for (const auto& c : cases)
    {
        rig.editor->setFloatingRecorderMode (c.mode);
        // The fields are set directly, so updateVisibility() has to be called to apply the rule to
        // them.
        floating->state = c.state;
        floating->hiddenByUser = c.hidden;
        floating->suppressed = c.compact;
        floating->updateVisibility();
        EXPECT_EQ (floating->isVisible(), c.visible) << c.mode << " " << c.state << " " << c.hidden << c.compact;
    }
    // The last row leaves suppressed set, which would keep the button hidden through the recording
    // checks further down.
    floating->hiddenByUser = floating->suppressed = false;
    floating->state = FloatingRecorder::idle;

    // The size steps scale the 58-unit height.
    const std::pair<int, int> sizes[] = { { 0, 49 }, { 1, 58 }, { 2, 72 }, { 3, 87 } };
    // Step 1 is the unscaled height of 58, and step 3 is one and a half times that, 87.
    for (auto [step, height] : sizes)
    {
        rig.processor->parameters.state.setProperty ("floatingRecorderSize", step, nullptr);
        floating->updateLayout();
        EXPECT_EQ (floating->getHeight(), height) << step;
    }
    rig.processor->parameters.state.setProperty ("floatingRecorderSize", 1, nullptr);
    floating->updateLayout();

    // A bar take moves it through recording into its saved state without a dialog.
    freshRecordings();
    rig.editor->setFloatingRecorderMode (0);
    rig.editor->toggleRecordingFromBar();
    ASSERT_TRUE (rig.processor->recorder.recording.load());
    // No messages are pumped here, so tick() is called by hand to carry the recorder's progress
    // into the button's state.
    floating->tick();
    EXPECT_EQ (floating->state, FloatingRecorder::recording);
    EXPECT_TRUE (floating->isVisible());
    rig.run (1.0);
    rig.editor->toggleRecordingFromBar();
    floating->tick();
    EXPECT_EQ (floating->state, FloatingRecorder::saved);
    // 100 blocks of 480 samples make exactly 1 s at 48 kHz; the tolerance of 0.01 s is one block.
    EXPECT_NEAR (floating->elapsedSeconds, 1.0, 0.01);
    EXPECT_TRUE (floating->isVisible());
    EXPECT_FALSE (rig.editor->getModal().isVisible()) << "no dialog";
}

TEST (EditorRecording, TracksGuideEntriesFiguresAndOptOut)
{
    i18n::setLanguage (true);
    const auto& palette = ModernLookAndFeel().palette;
    // The text is built by a static function from mask, rate and palette alone, so the wording is
    // checked before any editor exists.
    const auto text3 = Editor::tracksGuideText (3, 48000.0, palette).getText();
    EXPECT_TRUE (text3.startsWith ("EACH TAKE IS A FOLDER WITH 2 FILES\n1.  Mix.wav  -  voice + music"));
    EXPECT_TRUE (text3.contains ("\n2.  Vocal (processed).wav  -  "));
    // The file name followed by its dash is how an entry is written, so this rules out a Backing
    // entry and not a mention of the file elsewhere in the text.
    EXPECT_FALSE (text3.contains ("Backing.wav  -"));
    // At 48 kHz the mix alone takes about 16 MB a minute. The processed vocal adds 22, making 38,
    // the backing another 22, making 60, and the dry vocal 11, making 71. The figures follow the
    // sample rate: at 44.1 kHz 71 falls to 66 and 16 to 15.
    EXPECT_TRUE (text3.contains ("about 38 MB per minute instead of 16 MB."));
    const auto text11 = Editor::tracksGuideText (11, 48000.0, palette).getText();
    EXPECT_TRUE (text11.contains ("\n3.  Backing.wav  -  "));
    EXPECT_TRUE (text11.contains ("about 60 MB per minute"));
    const auto text15 = Editor::tracksGuideText (15, 48000.0, palette).getText();
    EXPECT_TRUE (text15.contains ("WITH 4 FILES"));
    // Entries run in the order of the mask bits and are numbered without gaps: Backing.wav is
    // number 3 under mask 11, but the dry vocal comes before it under mask 15 and makes it number
    // 4.
    EXPECT_TRUE (text15.contains ("\n3.  Vocal (dry).wav  -  "));
    EXPECT_TRUE (text15.contains ("\n4.  Backing.wav  -  "));
    EXPECT_TRUE (text15.contains ("about 71 MB per minute"));
    EXPECT_TRUE (Editor::tracksGuideText (15, 44100.0, palette).getText().contains ("about 66 MB per minute instead of 15 MB."));
    EXPECT_TRUE (text15.endsWith ("Mix.wav is all you need."));

    Rig rig;
    auto& modal = rig.editor->getModal();
    mireltest::clearToast();
    rig.editor->handleRecordMenuResult (11);
    EXPECT_EQ (mireltest::toastText(), "Audio Rec | Each take now records 1 track: Mix.wav");
    EXPECT_FALSE (modal.isVisible()) << "[1] never opens the guide";

    rig.editor->handleRecordMenuResult (13);
    EXPECT_EQ (rig.processor->getRecordStems(), 11);
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getTitle(), "Recording 3 tracks");
    EXPECT_EQ (modal.getSubtitle(), "What each file is for");
    auto* guide = modal.getContent();
    ASSERT_NE (guide, nullptr);
    // The guide holds its text first and the button second. The button is fetched by that index,
    // so adding a child or changing the order breaks the lookup.
    ASSERT_EQ (guide->getNumChildComponents(), 2);
    auto* button = dynamic_cast<juce::TextButton*> (guide->getChildComponent (1));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), "Don't show again");
    EXPECT_LE (button->getRight(), guide->getWidth());
    EXPECT_EQ (guide->getHeight(), button->getBottom() + 2);

    juce::MemoryBlock before;
    // Taken before the opt-out is clicked, so that loading it later can show the guide coming
    // back.
    rig.processor->getStateInformation (before);
    button->triggerClick();
    // triggerClick() only posts the click, so nothing happens until messages are pumped. The
    // wait's result is ignored because the next check reports a window that stayed open.
    mireltest::pumpUntil ([&] { return ! modal.isVisible(); });
    EXPECT_FALSE (modal.isVisible());
    EXPECT_TRUE ((bool) rig.processor->parameters.state["recordTracksGuideHidden"]);
    mireltest::clearToast();
    rig.editor->handleRecordMenuResult (14);
    EXPECT_FALSE (modal.isVisible());
    // With the guide opted out, the toast still tells the user what the choice changed.
    EXPECT_EQ (mireltest::toastText(), "Audio Rec | Each take now records 4 tracks");

    // The opt-out travels with the state; an earlier state brings the guide back.
    juce::MemoryBlock after;
    rig.processor->getStateInformation (after);
    auto other = makeProcessor();
    other->setStateInformation (after.getData(), (int) after.getSize());
    EXPECT_TRUE ((bool) other->parameters.state.getProperty ("recordTracksGuideHidden", false));
    // Loaded into the processor whose editor is already open, so the editor must look the flag up
    // at the moment of the choice and not remember it.
    rig.processor->setStateInformation (before.getData(), (int) before.getSize());
    EXPECT_FALSE ((bool) rig.processor->parameters.state.getProperty ("recordTracksGuideHidden", false));
    rig.editor->handleRecordMenuResult (12);
    EXPECT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getTitle(), "Recording 2 tracks");
    modal.close();
}

TEST (EditorRecording, ARealTakeEndsInTheSavedTakeDialog)
{
    i18n::setLanguage (true);
    freshRecordings();
    Rig rig;
    rig.processor->setRecordStems (3);
    rig.editor->toggleRecording();
    ASSERT_TRUE (rig.processor->recorder.recording.load());
    // 300 blocks of 480 samples, or 144000 samples per file, the exact length checked further
    // down.
    rig.run (3.0);
    rig.editor->toggleRecording();
    ASSERT_FALSE (rig.processor->recorder.recording.load());

    const auto take = rig.processor->recorder.getLastTake();
    auto& modal = rig.editor->getModal();
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getTitle(), "Saved 00:03");
    // The expected size is added up from the files on disk, so the subtitle is held against what
    // was really written.
    juce::int64 bytes = 0;
    for (auto* name : { "Mix.wav", "Vocal (processed).wav" })
        bytes += take.folder.getChildFile (name).getSize();
    // Decimal megabytes, as the file manager counts them.
    ASSERT_TRUE (bytes >= 1000000 && bytes < 1000000000) << bytes;
    // The expected text is built in megabytes only, hence the range check above. Three seconds at
    // about 38 MB a minute come to roughly 2 MB.
    EXPECT_EQ (modal.getSubtitle(), "2 files, " + juce::String ((double) bytes / 1.0e6, 1) + " MB");
    EXPECT_TRUE (modal.isCompact());
    auto* dialog = dynamic_cast<SavedTakeDialog*> (modal.getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getActions().front().id, SavedTakeDialog::seeTake) << "main window: See the take first";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (auto* name : { "Mix.wav", "Vocal (processed).wav" })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (take.folder.getChildFile (name)));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->sampleRate, 48000.0);
        // The length must match to the sample in both files: nothing may be lost at the start or
        // the stop, and the tracks must line up with each other.
        EXPECT_EQ (reader->lengthInSamples, 3 * 48000) << name;
    }
    // Searches the subfolders too: once the take is stopped, no temporary file may be left beside
    // the finished ones.
    EXPECT_TRUE (take.folder.findChildFiles (juce::File::findFiles, true, "*.tmp*").isEmpty());

    // Karaoke context puts the video first.
    rig.editor->showSavedTake (take.folder, take.seconds, true);
    // Showing the take again gives the window new content, so the pointer is fetched anew and the
    // old one must not be used.
    dialog = dynamic_cast<SavedTakeDialog*> (modal.getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getActions().front().id, SavedTakeDialog::makeVideo);

    // "Open the folder" shows the take selected.
    juce::File revealed;
    // The hook takes the place of revealing the folder on the desktop and keeps the path it is
    // given.
    rig.editor->takeFlow().revealTake = [&] (const juce::File& f) { revealed = f; };
    rig.editor->handleSavedTakeAction (SavedTakeDialog::openFolder, take.folder);
    mireltest::pumpUntil ([&] { return revealed != juce::File(); });
    EXPECT_EQ (revealed, take.folder);

    // "See the take" opens the browser with the take marked.
    rig.editor->handleSavedTakeAction (SavedTakeDialog::seeTake, take.folder);
    // The browser may take the dialog's place only once messages run, so the content is polled and
    // its pointer fetched after the wait.
    mireltest::pumpUntil ([&] { return dynamic_cast<RecordingsBrowser*> (modal.getContent()) != nullptr; });
    auto* browser = dynamic_cast<RecordingsBrowser*> (modal.getContent());
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (modal.getTitle(), "Recordings");
    EXPECT_EQ (modal.getSubtitle(), "Saved 00:03 - listen back before you post it");
    // Must stop the test here, since a selection of -1 cast to size_t would index far outside the
    // list.
    ASSERT_GE (browser->getSelectedIndex(), 0);
    EXPECT_EQ (browser->getTakes()[(size_t) browser->getSelectedIndex()].folder, take.folder);
    modal.close();
}

TEST (EditorRecording, StartFailuresShowTheRecordersText)
{
    i18n::setLanguage (true);
    freshRecordings();
    Rig rig;
    mireltest::clearToast();
    // 100 MB is under the 200 MB the recorder asks for. This hook belongs to the recorder and
    // decides whether a take may start, unlike takeFlow().freeBytes, which feeds the menu's line.
    rig.processor->recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 100 * 1024 * 1024; };
    rig.editor->toggleRecording();
    EXPECT_FALSE (rig.processor->recorder.recording.load());
    EXPECT_EQ (mireltest::toastText(), "Can't start recording | Not enough free disk space to record (need at least 200 MB).");
    // Without this the next start would fail on disk space again and not reach the folder error.
    rig.processor->recorder.freeBytesOverride = nullptr;

    const auto root = getRecordingsFolder();
    root.createDirectory();
    // Mode 0500 lets the folder be read and entered but not written, so creating a take's folder
    // inside it fails.
    chmod (root.getFullPathName().toRawUTF8(), 0500);
    // The root user is not held back by permission bits; the recording would start, so the check
    // is skipped.
    if (geteuid() != 0)
    {
        rig.editor->toggleRecording();
        EXPECT_FALSE (rig.processor->recorder.recording.load());
        EXPECT_TRUE (mireltest::toastText().startsWith ("Can't start recording | Can't create folder " + root.getFullPathName()))
            << mireltest::toastText();
    }
    // Write permission must come back on either path, or a later freshRecordings() could not empty
    // the folder. The checks above are EXPECTs, so a failure still reaches this line.
    chmod (root.getFullPathName().toRawUTF8(), 0700);
}

TEST (EditorRecording, PunchInIsConsumedByTheNextSavedTake)
{
    i18n::setLanguage (true);
    freshRecordings();
    Rig rig;
    // Shared by the whole program: an armed flag, the take to receive the phrase, and the phrase's
    // start and end in seconds. This target does not exist, so putting the phrase in is bound to
    // fail.
    pendingPunchIn() = { true, getRecordingsFolder().getChildFile ("Take target"), 1.0, 2.5 };

    // A bar stop leaves it armed.
    rig.editor->toggleRecordingFromBar();
    rig.run (0.5);
    rig.editor->toggleRecordingFromBar();
    EXPECT_TRUE (pendingPunchIn().armed);

    const auto take = rig.processor->recorder.getLastTake();
    mireltest::clearToast();
    rig.editor->showSavedTake (take.folder, take.seconds, false);
    // The request is cleared even though it failed, so an unrelated later take is not tried
    // against it.
    EXPECT_FALSE (pendingPunchIn().armed);
    EXPECT_EQ (pendingPunchIn().targetFolder, juce::File());
    EXPECT_EQ (mireltest::toastText(), "Can't put the phrase in | A take has no Backing.wav (the music) to align by");
    EXPECT_TRUE (rig.editor->getModal().isVisible());
    // The reason goes to the toast and the short recording still gets its saved-take dialog. Only
    // the start of the title is compared, which leaves the last digit open.
    EXPECT_TRUE (rig.editor->getModal().getTitle().startsWith ("Saved 00:0"));
    rig.editor->getModal().close();
}

TEST (EditorRecording, PunchInPutsThePhraseIntoItsTakeAndShowsTheMatch)
{
    freshRecordings();
    const auto root = getRecordingsFolder();
    const mireltest::ScopedTempFolder temp ("punch-editor");
    const mireltest::SongKit kit (temp.folder, 48000.0);
    ASSERT_TRUE (kit.ok());
    const auto song = kit.song (20.0, 8);
    const auto target = mireltest::writeTake (root.getChildFile ("My song"), song, 48000.0);
    // Six seconds cut from the same song, starting at 5 s. The phrase asked for below, 6 to 8 s of
    // the target, therefore lies 1 to 3 s into this recording.
    const auto punch = mireltest::writeTake (root.getChildFile ("My song 2"), mireltest::excerpt (song, 5 * 48000, 6 * 48000), 48000.0);
    Rig rig;

    // The reason of a failure is translated as the rest of the toast.
    i18n::setLanguage (false);
    // A folder that does not exist has no Backing.wav, which gives a failure with a known reason.
    pendingPunchIn() = { true, root.getChildFile ("Gone"), 6.0, 8.0 };
    rig.editor->showSavedTake (punch, 6.0, false);
    EXPECT_EQ (mireltest::toastText(), juce::String::fromUTF8 ("Không chèn được câu hát | Một bản thu không có Backing.wav (nhạc) để khớp theo"));
    rig.editor->getModal().close();

    // Back to English, since the language outlives this block and the texts below are English.
    i18n::setLanguage (true);
    pendingPunchIn() = { true, target, 6.0, 8.0 };
    rig.editor->showSavedTake (punch, 6.0, false);
    EXPECT_FALSE (pendingPunchIn().armed);
    // Both takes hold the same music, hence the full match. The names in the toast are those of
    // the folders.
    EXPECT_EQ (mireltest::toastText(), "Phrase sung again put in | \"My song\" now has the new phrase (music matched 100%). "
                            "The short recording stays in Recordings.");
    EXPECT_EQ (rig.editor->getModal().getTitle(), "Edit & export") << "the take editor opens on the take";
    // Read back from disk, so this proves that the phrase was saved with the take and is not only
    // held by the open editor.
    const auto comps = loadTakeEdit (target).comps;
    ASSERT_EQ (comps.size(), 1u);
    EXPECT_TRUE (comps[0].punch);
    EXPECT_EQ (comps[0].source, "My song 2");
    // The file is looked up inside the target, so the take carries the phrase's audio itself and
    // does not need the short recording for it.
    EXPECT_TRUE (target.getChildFile (comps[0].file).existsAsFile());
    rig.editor->getModal().close();
}

TEST (EditorRecording, PunchInRecordedAfterTheTakeEditorGoesIntoTheTake)
{
    i18n::setLanguage (true);
    freshRecordings();
    const mireltest::ScopedTempFolder temp ("punch-recorded-editor");
    const mireltest::SongKit kit (temp.folder, 48000.0);
    ASSERT_TRUE (kit.ok());
    const auto song = kit.song (30.0, 12);
    Rig rig;
    // Clears a request an earlier test may have left armed, which the first take below would
    // otherwise use up.
    pendingPunchIn() = {};
    auto& p = *rig.processor;
    auto& modal = rig.editor->getModal();
    p.setInputChannelMode (1);
    // All four files are recorded because the phrase is aligned by Backing.wav, which both takes
    // must have.
    p.setRecordStems (15);
    // The cast binds before the shift, so this is a 64-bit 1 TB. It keeps the real disk's free
    // space out of the result.
    p.recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    // A session that has run a while records the music at one steady delay.
    mireltest::SungSession session (p, 48000.0);
    session.run ({}, 0, 80.0, 0.0);

    // Sings over the song from a point: 1 s before the take, then the take, stopped in the window.
    const auto sing = [&] (size_t songStart, double seconds, double hz) {
        session.run (song, songStart, 1.0, hz);
        rig.editor->toggleRecording();
        EXPECT_TRUE (p.recorder.recording.load());
        session.run (song, session.position, seconds, hz);
        rig.editor->toggleRecording();
        return p.recorder.getLastTake().folder;
    };
    // The lead-in puts the take's zero at 1 s into the song, so the selection of 6.5 to 9.5 s made
    // below is 7.5 to 10.5 s of the song.
    const auto take = sing (0, 14.0, 200.0);
    ASSERT_TRUE (take.getChildFile ("Backing.wav").existsAsFile());
    modal.close();
    // Lets messages posted by the closing window run before the editor is opened in it.
    mireltest::pumpFor (50);

    rig.editor->openTakeEditor (take);
    // Confirming the punch-in destroys this editor, so it is held by a SafePointer, which turns
    // null at that moment and is what the later wait looks for.
    juce::Component::SafePointer<TakeEditor> editor (dynamic_cast<TakeEditor*> (modal.getContent()));
    ASSERT_NE (editor.getComponent(), nullptr);
    // The take loads in the background, and the selection is made only once that is done.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor->isLoaded(); }));
    editor->setSelection (6.5, 9.5);
    editor->showPunchIn();
    ASSERT_NE (editor->punchDialog.getComponent(), nullptr);
    // The key goes straight to the card, so the test does not depend on keyboard focus.
    dynamic_cast<ConfirmDialog*> (editor->punchDialog->getContent())->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor.getComponent() == nullptr; }));

    // The phrase sung again from 5 s into the song goes into the take, and the editor is back on it.
    mireltest::clearToast();
    // The phrase's recording starts 1 s after the 5 s point and lasts 6 s, covering 6 to 12 s of
    // the song and so the whole wanted part, 7.5 to 10.5 s. Stopping it in the main window uses up
    // the request, so the phrase is already in when sing returns.
    const auto punch = sing (5 * 48000, 6.0, 300.0);
    ASSERT_NE (punch, take);
    EXPECT_FALSE (pendingPunchIn().armed);
    EXPECT_TRUE (mireltest::toastText().startsWith ("Phrase sung again put in | \"" + take.getFileName() + "\" now has the new phrase"))
        << mireltest::toastText();
    auto* reopened = dynamic_cast<TakeEditor*> (modal.getContent());
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getDocument().folder(), take);
    ASSERT_EQ (reopened->edit().comps.size(), 1u);
    const auto& c = reopened->edit().comps[0];
    EXPECT_TRUE (c.punch);
    EXPECT_EQ (c.source, punch.getFileName());
    // Start and end are in the take's own time, as selected, with some room for the edges to move.
    EXPECT_NEAR (c.start, 6.5, 0.16);
    EXPECT_NEAR (c.end, 9.5, 0.16);
    modal.close();
}

TEST (EditorRecording, DeletingATakeAsksAndChecksWhereItIs)
{
    i18n::setLanguage (true);
    freshRecordings();
    Rig rig;
    auto& modal = rig.editor->getModal();
    rig.editor->takeFlow().karaokeShowing = true; // the bar flavour remembers the take then
    rig.editor->toggleRecordingFromBar();
    rig.run (0.5);
    rig.editor->toggleRecordingFromBar();
    rig.editor->takeFlow().karaokeShowing = false;
    const auto take = rig.processor->recorder.getLastTake().folder;
    ASSERT_TRUE (take.isDirectory());
    EXPECT_EQ (rig.editor->getLastTakeFolder(), take.getFullPathName());

    // The confirmation; dismissing it brings the saved-take dialog back.
    rig.editor->confirmDeleteTake (take, 0.5, false);
    ASSERT_TRUE (modal.isVisible());
    EXPECT_EQ (modal.getTitle(), "Delete this recording?");
    auto* card = dynamic_cast<ConfirmDialog*> (modal.getContent());
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getOptions().title, "\"" + take.getFileName() + "\" will be deleted permanently");
    EXPECT_EQ (card->getOptions().confirmText, "Delete permanently");
    EXPECT_EQ (card->getOptions().cancelText, "Keep it");
    // Closing the window counts as declining. The saved-take dialog follows in the same window, so
    // messages are pumped until it is there.
    modal.close();
    mireltest::pumpUntil ([&] { return dynamic_cast<SavedTakeDialog*> (modal.getContent()) != nullptr; });
    EXPECT_TRUE (modal.isVisible());
    // Half a second shows as 00:00: the title drops the fraction and does not round up.
    EXPECT_EQ (modal.getTitle(), "Saved 00:00");

    // Refused: outside the root, a link into the root, a folder without a take file.
    const auto outside = mireltest::testHome().getChildFile ("not-recordings/Take X");
    outside.createDirectory();
    outside.getChildFile ("Mix.wav").replaceWithText ("x");
    const auto link = getRecordingsFolder().getChildFile ("Link");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto plain = getRecordingsFolder().getChildFile ("Plain");
    plain.createDirectory();
    plain.getChildFile ("keep.txt").replaceWithText ("x");
    for (const auto& f : { outside, link, plain })
    {
        mireltest::clearToast();
        rig.editor->deleteTake (f, false);
        EXPECT_TRUE (f.exists()) << f.getFullPathName();
        EXPECT_EQ (mireltest::toastText(), "Delete | Can't delete \"" + f.getFileName() + "\"");
    }
    // The link's target must keep its contents, not just still exist.
    EXPECT_TRUE (outside.getChildFile ("Mix.wav").existsAsFile());
    // A refused deletion must leave the remembered take alone.
    EXPECT_EQ (rig.editor->getLastTakeFolder(), take.getFullPathName());

    // The preview holding a file of the take lets go first.
    ASSERT_TRUE (rig.processor->takePlayer.loadFile (take.getChildFile ("Mix.wav")));
    mireltest::clearToast();
    rig.editor->deleteTake (take, false);
    EXPECT_FALSE (rig.processor->takePlayer.hasTake());
    EXPECT_FALSE (take.exists());
    EXPECT_EQ (mireltest::toastText(), "Deleted | " + take.getFileName());
    // The deleted take was the remembered one, so the memory of it is emptied too.
    EXPECT_TRUE (rig.editor->getLastTakeFolder().isEmpty());
}

TEST (EditorRecording, TakeToolsOpenWithTheirTitles)
{
    i18n::setLanguage (true);
    freshRecordings();
    Rig rig;
    auto& modal = rig.editor->getModal();
    mireltest::clearToast();
    // With no takes on disk there is nothing to fall back to, so a toast explains what to do and
    // no window opens.
    rig.editor->openVideoMaker ({}, rig.editor.get());
    EXPECT_EQ (mireltest::toastText(), "No takes yet | Press Audio Rec, sing, then make a video from the take");
    EXPECT_EQ (openVideoMakerWindow(), nullptr);

    rig.editor->toggleRecordingFromBar();
    rig.run (0.2);
    rig.editor->toggleRecordingFromBar();
    rig.editor->openVideoMaker (getRecordingsFolder().getChildFile ("deleted meanwhile"), rig.editor.get());
    ASSERT_NE (openVideoMakerWindow(), nullptr) << "falls back to the newest take";
    // The window stands apart from the editor's modal, so the test deletes it itself, before the
    // editor it was opened from goes away.
    delete openVideoMakerWindow();

    // Opened from the menu and not from a saved take, so the subtitle is the general hint and not
    // the take's length.
    rig.editor->handleRecordMenuResult (2);
    EXPECT_EQ (modal.getTitle(), "Recordings");
    EXPECT_EQ (modal.getSubtitle(), "Click a take to listen. Click the waveform to jump anywhere.");
    auto* browser = dynamic_cast<RecordingsBrowser*> (modal.getContent());
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedIndex(), 0) << "the newest take";
    EXPECT_EQ (browser->getTakes().size(), 1u);

    rig.editor->openTakeEditor (rig.processor->recorder.getLastTake().folder);
    EXPECT_EQ (modal.getTitle(), "Edit & export");
    EXPECT_NE (dynamic_cast<TakeEditor*> (modal.getContent()), nullptr);

    juce::File opened;
    // Replaces opening the folder on the desktop and records which one was asked for.
    rig.editor->takeFlow().openFolder = [&] (const juce::File& f) { opened = f; };
    rig.editor->handleRecordMenuResult (3);
    EXPECT_EQ (opened, getRecordingsFolder());
    modal.close();
}

TEST (EditorRecording, AKaraokeTakeIsNamedAfterThePlayingSong)
{
    i18n::setLanguage (true);
    // In the first case the colon, slash and question mark are removed and nothing is put in their
    // place, so the two spaces around the slash stay side by side in the name. The literals are
    // split after \xb0 because the following "a" would otherwise be read as part of the hex
    // number.
    const struct
    {
        const char* name;
        juce::String title;
        bool ad;
        juce::String folder; // empty: the take keeps its own name
    } cases[] = {
        { "song title cleaned for a folder", juce::CharPointer_UTF8 ("M\xc6\xb0""a: B\xe1\xbb\xa5i / M\xe1\xbb\x9d?"), false,
          juce::CharPointer_UTF8 ("M\xc6\xb0""a B\xe1\xbb\xa5i  M\xe1\xbb\x9d") },
        { "an advertisement has no title", "Song", true, {} },
        { "no song", {}, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied for each case, so the single folder expected after the stop can only be this
        // case's take.
        const auto root = freshRecordings();
        Rig rig;
        rig.editor->openKaraokeWindow();
        auto* karaoke = rig.editor->getKaraokeWindow();
        ASSERT_NE (karaoke, nullptr);
        auto* content = karaoke->getContent();
        ASSERT_NE (content, nullptr);
        // The page's title and advertisement flag are set by hand, standing in for a playing page.
        content->pageTitle = c.title;
        content->adPlaying = c.ad;
        // Kept as a reference because the lookup by take name is later compared by address and
        // must find this very entry.
        auto& song = content->library.songFor ({ "dQw4w9WgXcQ", c.title, "Channel", 200.0 });
        song.title = c.title;

        rig.editor->toggleRecordingForKaraoke();
        ASSERT_TRUE (rig.processor->recorder.recording.load());
        rig.run (1.0);
        // Read while recording, since a take with a usable title is renamed when it stops and this
        // name is then gone.
        const auto plainName = rig.processor->recorder.getCurrentTake().folder.getFileName();
        rig.editor->toggleRecordingForKaraoke();
        ASSERT_FALSE (rig.processor->recorder.recording.load());

        const auto folders = root.findChildFiles (juce::File::findDirectories, false);
        // Exactly one folder: the take is renamed, not copied beside the original.
        ASSERT_EQ (folders.size(), 1);
        const auto name = folders[0].getFileName();
        if (c.folder.isEmpty())
            EXPECT_EQ (name, plainName);
        else
        {
            EXPECT_EQ (name, c.folder);
            // The cleaned name must still lead back to the song, although it no longer equals the
            // title.
            EXPECT_EQ (content->library.songForTakeName (name), &song);
        }
        rig.editor->getModal().close();
        // Closed before the rig at the end of each case, since the karaoke window belongs to that
        // rig's editor.
        karaoke->closeNow();
    }
}
