/*
 * Shows the recorded takes as a list and lets the user play, rename, delete, copy or pass on the
 * selected one. Control runs from refresh, which scans the folders, through showTakes and
 * selectTake to loadStem, which fills both the waveform thumbnail and the processor's player. That
 * player is shared with other pages, so ownLoad remembers this page's last load, and the player is
 * unloaded before a take's files are moved or deleted. Dialogs, the file chooser and posted calls
 * finish later and reach the page through a SafePointer. Starting playback is refused while a
 * recording runs.
 */
#include "takes/ui/RecordingsBrowser.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SafePaths.h"
#include "presets/PresetShareCodes.h"
#include "presets/SharedPreset.h"
#include "takes/FormatDuration.h"
#include "takes/SessionRecorder.h"
#include "takes/TakeFiles.h"
#include "takes/TakeFolders.h"
#include "takes/editor/ui/TakeEditor.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/ConfirmDialog.h"
#include "ui/FileChooserPlacement.h"
#include "ui/FileManagerShowing.h"
#include "ui/HelpFooter.h"
#include "ui/Icons.h"
#include "ui/OnAirStrip.h"
#include "ui/OverlayDialog.h"
#include "ui/StudioToast.h"
#include "ui/TextMeasure.h"

namespace
{
constexpr int rbToastMs = 3600;

// A file source whose hash leaves the file time out.
juce::int64 rbThumbnailHash (const juce::File& f)
{
    return juce::FileInputSource (f, false).hashCode();
}
} // namespace

//==============================================================================
RecordingsBrowser::RecordingsBrowser (LarimonAudioProcessor& p, ModernLookAndFeel& lf, const juce::File& takeToSelect)
    : processor (p), lookAndFeel (lf)
{
    footer = std::make_unique<HelpFooter> (
        &lf,
        NEEDS_TRANS ("Every take is kept in Documents > Mirel Studio > Recordings. Open one to trim, fade and export MP3 / WAV."),
        std::vector<HelpFooter::Link> { { NEEDS_TRANS ("Recording guide"), "recording" } }, true, footerOffset);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.getViewport()->setSingleStepSizes (20, rowHeight);
    list.getViewport()->setScrollBarThickness (8);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (list);
    // With true, events of the list's nested row components arrive here too. The mouse handlers
    // therefore compare eventComponent with this first.
    list.addMouseListener (this, true);
    addAndMakeVisible (*footer);

    const auto& pal = lf.palette;
    renameEditor.setFont (juce::Font (15.0f, juce::Font::bold));
    renameEditor.setColour (juce::TextEditor::backgroundColourId, pal.comboBg);
    renameEditor.setColour (juce::TextEditor::textColourId, pal.textPrimary);
    renameEditor.setColour (juce::TextEditor::outlineColourId, pal.accentBlue);
    renameEditor.setColour (juce::TextEditor::focusedOutlineColourId, pal.accentBlue);
    renameEditor.setIndents (8, 4);
    renameEditor.onReturnKey = [this] { commitRename(); };
    renameEditor.onEscapeKey = [this] { cancelRename(); };
    renameEditor.onFocusLost = [this] {
        // commitRename and cancelRename hide the editor before the focus moves on. Without this
        // check, Escape would still save the name through the focus loss it causes.
        if (renameEditor.isVisible())
            commitRename();
    };
    addChildComponent (renameEditor);

    setUpPreviewVolume (volume, processor.takePlayer, [this] { repaint (layout.volumeArea); });
    addChildComponent (volume);

    onAir = std::make_unique<OnAirStrip> (processor, lf);
    addChildComponent (*onAir);

    formatManager.registerBasicFormats();
    thumbnail.addChangeListener (this);
    setWantsKeyboardFocus (true);

    revealItem = [this] (const juce::File& f) { showInFileManagerOrSay (f, true, this); };
    openFolderWithApp = [this] (const juce::File& f) { showInFileManagerOrSay (f, false, this); };

    setSize (defaultWidth, defaultHeight);
    // Needs onAir and volume to exist already, because selectTake shows or hides both.
    refresh (takeToSelect);
    // About 30 ticks a second, for the moving playback display; timerCallback does nothing while
    // no take plays.
    startTimer (33);
}

RecordingsBrowser::~RecordingsBrowser()
{
    stopTimer();
    list.removeMouseListener (this);
    thumbnail.removeChangeListener (this);
    // A page that took the player over since (the take editor) keeps what it loaded.
    processor.takePlayer.unloadIfLatest (ownLoad);
    // Taken off before the members are destroyed, so the list can't call back into a model that is
    // partly gone.
    list.setModel (nullptr);
    if (auto* d = deleteDialog.getComponent())
        d->dismiss();
    deleteDialog = nullptr;
    chooser.reset();
}

// Ties a slider to the player's gain in dB. The callback keeps references to both the slider and
// the player, so the player must outlive the slider's use.
void RecordingsBrowser::setUpPreviewVolume (juce::Slider& s, TakePlayer& player, std::function<void()> onChanged)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRange (-40.0, 0.0, 0.5);
    s.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    s.setTooltip (TRANS ("Volume of the take while it plays (headphones and livestream). It does not change the "
                         "exported file. Double-click: back to 0 dB"));
    // Set before onValueChange is assigned and without a notification, so opening the page doesn't
    // write the gain back.
    s.setValue (player.gainDb.load(), juce::dontSendNotification);
    s.onValueChange = [&s, &player, onChanged = std::move (onChanged)] {
        // One store: the audio thread reads it.
        player.gainDb.store ((float) juce::jlimit (-40.0, 0.0, s.getValue()));
        if (onChanged)
            onChanged();
    };
}

//==============================================================================
bool RecordingsBrowser::isRecording() const
{
    return processor.recorder.recording.load();
}

bool RecordingsBrowser::isPreviewPlaying() const
{
    return processor.takePlayer.transport.isPlaying();
}

// Length of the loaded take in seconds, 0 when nothing is loaded or the rate is unknown: 441000
// samples at 44100 give 10.
double RecordingsBrowser::playerLength() const
{
    auto& t = processor.takePlayer.transport;
    const auto rate = processor.takePlayer.loaded.load() ? processor.takePlayer.sampleRate.load() : 0.0;
    if (rate <= 0.0)
        return 0.0;
    return (double) t.getTotalLength() / rate;
}

// The pointer leads into the takes vector and is null for the indices -1 and -2. showTakes
// replaces that vector, so callers must copy what they need before anything that refreshes the
// list.
const RecordingsBrowser::TakeEntry* RecordingsBrowser::selectedTake() const
{
    return juce::isPositiveAndBelow (selectedIndex, (int) takes.size()) ? &takes[(size_t) selectedIndex] : nullptr;
}

void RecordingsBrowser::toast (int kind, const juce::String& title, const juce::String& message)
{
    StudioToast::show (kind, title, message, rbToastMs, this);
}

juce::int64 RecordingsBrowser::nowMs() const
{
    return clock ? clock() : juce::Time::currentTimeMillis();
}

//==============================================================================
void RecordingsBrowser::refresh (const juce::File& takeToSelect)
{
    // The take being recorded is still being written, so it is kept out of the list until the
    // recording has ended.
    juce::File leaveOut;
    if (isRecording())
        leaveOut = processor.recorder.getCurrentTake().folder;
    auto scanned = takes::scanTakeFolders (getRecordingsFolder(), leaveOut);
    // The newly scanned list starts at its first take unless the wanted folder is found in it; a
    // folder that has vanished falls back to the first take too, and an empty list gives -1.
    int index = scanned.empty() ? -1 : 0;
    for (size_t i = 0; i < scanned.size(); ++i)
        if (takeToSelect != juce::File() && scanned[i].folder == takeToSelect)
            index = (int) i;
    showTakes (std::move (scanned), index);
}

void RecordingsBrowser::showTakes (std::vector<TakeEntry> newList, int index)
{
    takes = std::move (newList);
    list.updateContent();
    if (! juce::isPositiveAndBelow (index, (int) takes.size()))
        index = -1;
    // -2 equals no index that can be passed on, so selectTake sees a change and loads again. The
    // same number may now stand for another folder, and keeping it would leave the old take in the
    // player.
    selectedIndex = -2;
    selectTake (index, false);
    // selectRow can report back through selectedRowsChanged; by then selectedIndex already has
    // this value and play is false, so the second selectTake does nothing.
    if (index >= 0)
        list.selectRow (index, false, true);
    else
        list.deselectAllRows();
    repaint();
}

// A new index loads that take from its first stem; the current index only starts playback if
// asked. A click on a playing take leaves it playing, as stopping belongs to togglePlay.
void RecordingsBrowser::selectTake (int index, bool play)
{
    if (index != selectedIndex)
    {
        // Done before the index changes, so a name half typed for the old take is dropped and
        // can't be applied to the new one.
        cancelRename();
        selectedIndex = index;
        selectedStem = 0;
        processor.takePlayer.unload();
        thumbnail.clear();
        if (selectedTake() != nullptr)
        {
            loadStem (0, false);
            // loadStem may have failed, so loaded is checked before playing.
            if (play && ! isRecording() && processor.takePlayer.loaded.load())
                processor.takePlayer.play();
        }
        volume.setVisible (selectedTake() != nullptr);
        onAir->setVisible (selectedTake() != nullptr);
        placeTakeRow();
        repaint();
        return;
    }
    if (play && ! isPreviewPlaying())
        togglePlay();
}

// Loads one stem of the selected take into the thumbnail and the player. keepPosition is for
// switching between stems of the same take, where listening goes on at the same place.
void RecordingsBrowser::loadStem (int stem, bool keepPosition)
{
    const auto* take = selectedTake();
    if (take == nullptr || ! juce::isPositiveAndBelow (stem, take->stems.size()))
        return;
    auto& player = processor.takePlayer;
    // Position and playing state have to be read before loadFile replaces what they describe.
    const auto position = player.getPosition();
    const bool playing = isPreviewPlaying();
    selectedStem = stem;
    const auto file = take->stems[stem];

    thumbnail.clear();
    // The checked reader: a header that lies about its length can't make the thumbnail allocate for it.
    if (auto reader = takeAudioFormats (file))
        thumbnail.setReader (reader.release(), rbThumbnailHash (file));

    const bool loadedFile = player.loadFile (file);
    // Noted after a failed load as well, so the destructor compares with the latest attempt of
    // this page and leaves a later load by another page alone.
    ownLoad = player.loadNumber();
    if (loadedFile)
    {
        if (keepPosition)
        {
            player.setPosition (position);
            if (playing && ! isRecording())
                player.play();
        }
    }
    else
    {
        toast (StudioToast::failure, TRANS ("Can't play this file"), file.getFullPathName());
    }
    repaint();
}

void RecordingsBrowser::togglePlay()
{
    auto& player = processor.takePlayer;
    if (! player.loaded.load() || ! player.hasTake())
        return;
    // Stopping works during a recording, starting does not.
    if (isPreviewPlaying())
        player.transport.stop();
    else if (! isRecording())
        player.play();
    repaint();
}

// Turns a horizontal position into a time: with the waveform at x 100 and 400 wide, x 200 is 0.25,
// which is 15 s of a 60 s take. Positions outside are limited to the start or the end.
void RecordingsBrowser::seekToX (int x)
{
    auto& t = processor.takePlayer.transport;
    const auto rate = processor.takePlayer.sampleRate.load();
    const auto length = rate > 0.0 ? (double) t.getTotalLength() / rate : 0.0;
    if (rate <= 0.0 || length <= 0.0 || layout.waveform.getWidth() <= 0)
        return;
    const auto f = juce::jlimit (0.0, 1.0, (double) (x - layout.waveform.getX()) / layout.waveform.getWidth());
    processor.takePlayer.setPosition (length * f);
    repaint();
}

//==============================================================================
int RecordingsBrowser::getNumRows()
{
    return (int) takes.size();
}

void RecordingsBrowser::selectedRowsChanged (int lastRowSelected)
{
    // Losing the selection reports -1, which is ignored; showTakes sets the empty state itself.
    if (lastRowSelected >= 0)
        selectTake (lastRowSelected, false);
}

// The list box selects the row before it calls this, so selectedRowsChanged has normally loaded
// the take already. The default case then meets the same index, and a single click both selects
// and plays.
void RecordingsBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, (int) takes.size()))
        return;
    const auto rowArea = list.getRowPosition (row, true);
    // The event is relative to the row's component, so it is converted to the list first and then
    // to the row, the coordinates rowButtonAt is given.
    const auto inRow = e.getEventRelativeTo (&list).getPosition() - rowArea.getPosition();
    const int width = list.getVisibleRowWidth();
    switch (rowButtonAt (width, rowHeight, inRow))
    {
        case 0: downloadTake (row); break;
        case 1: confirmDelete (row); break;
        default: selectTake (row, true); break;
    }
}

void RecordingsBrowser::mouseMove (const juce::MouseEvent& e)
{
    // Events from the list only update its row hover; the page's own targets are handled below.
    if (e.eventComponent != this)
    {
        const auto pos = e.getEventRelativeTo (&list).getPosition();
        const int row = list.getRowContainingPosition (pos.x, pos.y);
        int button = -1;
        if (row >= 0)
            button = rowButtonAt (list.getVisibleRowWidth(), rowHeight, pos - list.getRowPosition (row, true).getPosition());
        // Only the row left and the row entered are repainted, and only when the row or its button
        // changed.
        if (row != hoveredRow || button != hoveredRowButton)
        {
            const int old = hoveredRow;
            hoveredRow = row;
            hoveredRowButton = button;
            list.repaintRow (old);
            list.repaintRow (row);
        }
        return;
    }
    const int target = hitTarget (e.getPosition());
    // The x position counts over the waveform alone; elsewhere it stays -1, so moving within one
    // button causes no repaint.
    const int x = target == waveform ? e.x : -1;
    if (target != hoverTarget || x != hoverX)
    {
        hoverTarget = target;
        hoverX = x;
        setMouseCursor (target != none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void RecordingsBrowser::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
    {
        const int old = hoveredRow;
        hoveredRow = -1;
        hoveredRowButton = -1;
        list.repaintRow (old);
        return;
    }
    hoverTarget = none;
    hoverX = -1;
    repaint();
}

void RecordingsBrowser::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    // A click on the page itself need not take the focus from the editor, so the rename is
    // finished here. It comes before hitTarget because commitRename places the row again and can
    // reload the list.
    if (renameEditor.isVisible() && ! renameEditor.getBounds().contains (e.getPosition()))
        commitRename();
    const int target = hitTarget (e.getPosition());
    switch (target)
    {
        case playButton: togglePlay(); break;
        case renameButton: startRename(); break;
        case editChip: editSelectedTake(); break;
        case videoChip: makeVideoOfSelectedTake(); break;
        case downloadChip: downloadSelectedStem(); break;
        case openFolderChip: openSelectedFolder(); break;
        case recordingsFolderChip: openRecordingsFolder(); break;
        case copyPresetChip: copyPreset(); break;
        case waveform:
            scrubbing = true;
            seekToX (e.x);
            break;
        default:
            // Stem chips have up to four consecutive target numbers from firstStemChip on. The
            // chip already selected is skipped, so clicking it doesn't reload the stem.
            if (target >= firstStemChip && target < firstStemChip + 4 && target - firstStemChip != selectedStem)
                loadStem (target - firstStemChip, true);
            break;
    }
}

void RecordingsBrowser::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this || ! scrubbing)
        return;
    // The drag may leave the waveform; the hover mark then stays on its nearest edge.
    hoverX = juce::jlimit (layout.waveform.getX(), layout.waveform.getRight(), e.x);
    seekToX (hoverX);
}

void RecordingsBrowser::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    // Letting go after a seek starts playback if it was stopped, so a plain click on the waveform
    // plays from there.
    if (scrubbing && ! isPreviewPlaying() && ! isRecording() && processor.takePlayer.loaded.load())
        processor.takePlayer.play();
    scrubbing = false;
}

bool RecordingsBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Space with Shift, Ctrl or Alt is not handled here and is passed on.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        togglePlay();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::F2Key)
    {
        startRename();
        return true;
    }
    return false;
}

// The thumbnail reports progress while it reads the file, and each report redraws the waveform so
// far.
void RecordingsBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint (layout.waveform);
}

void RecordingsBrowser::timerCallback()
{
    const bool playing = isPreviewPlaying();
    // wasPlaying gives one more repaint on the first tick after playback ends, without which the
    // card would keep showing the playing state.
    if (playing || wasPlaying)
        repaint (layout.card);
    wasPlaying = playing;
}

//==============================================================================
void RecordingsBrowser::startRename()
{
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    renameEditor.setBounds (layout.nameArea.getX(), layout.nameArea.getY() - 4, layout.nameArea.getWidth(), 30);
    // The editor starts with the take's current name; commitRename treats an unchanged name as
    // nothing to do.
    renameEditor.setText (take->name, juce::dontSendNotification);
    renameEditor.setVisible (true);
    renameEditor.grabKeyboardFocus();
    renameEditor.selectAll();
    placeTakeRow();
    repaint();
}

void RecordingsBrowser::cancelRename()
{
    if (! renameEditor.isVisible())
        return;
    // Hidden before the focus is moved, so the focus-lost handler finds it invisible and doesn't
    // commit.
    renameEditor.setVisible (false);
    // A component that is not on screen can't take the focus.
    if (isShowing())
        grabKeyboardFocus();
    placeTakeRow();
    repaint();
}

// Renames the take's folder to the typed name. An empty or unchanged name ends quietly; a refused,
// existing or failed one ends with a toast and the old name.
void RecordingsBrowser::commitRename()
{
    if (! renameEditor.isVisible())
        return;
    // Hiding the editor can take its focus, which calls this method again; that second call
    // returns at the check above.
    renameEditor.setVisible (false);
    placeTakeRow();
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    // Characters not allowed in file names are removed before the comparisons: "a/b" becomes "ab".
    // The name checked is thus the name used on disk.
    const auto newName = juce::File::createLegalFileName (renameEditor.getText().trim());
    if (newName.isEmpty() || newName == take->name)
    {
        repaint();
        return;
    }
    // Copied by value, because take points into the list that refresh replaces below.
    const auto folder = take->folder;
    const auto oldName = take->name;
    const auto parent = folder.getParentDirectory();
    // "~x" would leave the recordings folder and ".x" would hide the take.
    const auto target = takes::isAcceptableTakeName (newName) ? mirel::platform::safeChildFile (parent, newName)
                                                               : juce::File();
    // The result must lie directly in the same parent folder; an empty File stands for a refused
    // name.
    if (target == juce::File() || target.getParentDirectory() != parent)
    {
        toast (StudioToast::failure, TRANS ("Rename"), TRANS ("Can't rename %name%").replace ("%name%", oldName.quoted()));
        return;
    }
    if (target.exists())
    {
        toast (StudioToast::headsUp, TRANS ("Rename"),
               TRANS ("A recording named %name% already exists").replace ("%name%", newName.quoted()));
        return;
    }
    auto& player = processor.takePlayer;
    const auto position = player.getPosition();
    const int stem = selectedStem;
    // The player and the thumbnail let go of the file before its folder moves, since an open file
    // can block the move on some systems and the loaded path would no longer exist. Stem and
    // position are saved above for this reason.
    player.unload();
    thumbnail.clear();
    if (folder.moveFileTo (target))
    {
        refresh (target);
        // refresh has loaded stem 0 of the renamed take, so another stem has to be selected again
        // before the position is set.
        if (stem != 0)
            loadStem (stem, false);
        player.setPosition (position);
        toast (StudioToast::done, TRANS ("Rename"), newName);
    }
    else
    {
        toast (StudioToast::failure, TRANS ("Rename"), TRANS ("Can't rename %name%").replace ("%name%", oldName.quoted()));
        // The folder is still where it was, so the stem unloaded above is loaded again from the
        // old path.
        loadStem (stem, false);
    }
    repaint();
}

void RecordingsBrowser::confirmDelete (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) takes.size()))
        return;
    const auto& take = takes[(size_t) row];
    ConfirmDialog::Options options;
    options.kind = 1;
    options.icon = 68;
    options.title = TRANS ("\"%1\" will be deleted permanently").replace ("%1", take.name);
    options.message = TRANS ("The whole take folder (%n% files, %size%) is deleted from your disk. **This can't be undone.**")
                          .replace ("%n%", juce::String (take.stems.size()))
                          .replace ("%size%", formatDecimalSize (take.totalBytes));
    options.confirmText = TRANS ("Delete permanently");
    options.confirmIcon = 68;
    options.cancelText = TRANS ("Cancel");

    juce::Component::SafePointer<RecordingsBrowser> self (this);
    // The question stays open while the page lives on, so the folder is kept, not the row: the
    // list may be read again meanwhile and the row number then mean another take.
    const auto folder = take.folder;
    const auto focusLater = [self] {
        // Posted, so the focus is asked for after the button's own event handling has ended.
        juce::MessageManager::callAsync ([self] {
            if (auto* b = self.getComponent(); b != nullptr && b->isShowing())
                b->grabKeyboardFocus();
        });
    };
    // Both buttons close the question; confirm then deletes.
    const auto answer = [self, folder, focusLater] (bool confirmed) {
        if (auto* b = self.getComponent())
        {
            if (auto* d = b->deleteDialog.getComponent())
                d->dismiss();
            if (confirmed)
                b->deleteTake (folder);
            focusLater();
        }
    };
    auto onConfirm = [answer] { answer (true); };
    auto onCancel = [answer] { answer (false); };
    auto dialog = std::make_unique<ConfirmDialog> (&lookAndFeel, options, onConfirm, onCancel);
    deleteDialog = OverlayDialog::show (*this, &lookAndFeel, TRANS ("Delete this recording?"), 68, std::move (dialog), 460,
                                        [self] {
                                            if (auto* b = self.getComponent(); b != nullptr && b->isShowing())
                                                b->grabKeyboardFocus();
                                        });
}

// Deletes a take folder and selects a neighbour. It works from the folder alone, which need not be
// in the list any more.
void RecordingsBrowser::deleteTake (const juce::File& folder)
{
    // Asked again at this point, because a recording can have started since the question was
    // shown.
    if (isRecording() && processor.recorder.getCurrentTake().folder == folder)
        return;

    int at = -1;
    for (size_t i = 0; i < takes.size(); ++i)
        if (takes[i].folder == folder)
            at = (int) i;
    // The next take is selected, or the previous one when the last is deleted: of takes 0, 1 and
    // 2, deleting 1 selects the old 2 and deleting 2 selects 1. Otherwise next stays empty and
    // refresh picks the first take, if there is one.
    juce::File next;
    if (at >= 0 && at + 1 < (int) takes.size())
        next = takes[(size_t) at + 1].folder;
    else if (at > 0)
        next = takes[(size_t) at - 1].folder;

    const auto name = folder.getFileName();
    // Only a real take directly in the recordings folder, and never through a link.
    // Only a real take directly in the recordings folder, and never through a link; a refused one
    // ends like a failed delete, with the toast and the list read again.
    const bool deletable = takes::isDeletableTake (folder, getRecordingsFolder());
    auto& player = processor.takePlayer;
    // Only a player that has a file from this very folder needs to release it before the delete.
    if (deletable && player.hasTake() && juce::File (player.loadedPath).isAChildOf (folder))
    {
        player.unload();
        thumbnail.clear();
    }
    // A refused folder is not touched, as the test stops at deletable. With false, links inside
    // the folder are not followed, so files they point to are kept.
    if (deletable && folder.deleteRecursively (false))
        toast (StudioToast::done, TRANS ("Deleted"), name);
    else
        toast (StudioToast::failure, TRANS ("Delete"), TRANS ("Can't delete %name%").replace ("%name%", name.quoted()));
    // Read again after a failure too, since part of the folder may already be gone.
    refresh (next);
}

void RecordingsBrowser::downloadTake (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) takes.size()))
        return;
    const auto& take = takes[(size_t) row];
    auto source = take.stems.getFirst();
    // The mix stands for the whole take; without a Mix.wav the first stem is offered.
    for (const auto& s : take.stems)
        if (s.getFileName() == "Mix.wav")
            source = s;
    saveCopy (source, take.name);
}

// The file to copy and its suggested name, both empty without a valid selection. For a take called
// "Interview", Mix.wav gives "Interview" and Voice.wav gives "Interview - Voice".
std::pair<juce::File, juce::String> RecordingsBrowser::selectedStemCopy() const
{
    const auto* take = selectedTake();
    if (take == nullptr || ! juce::isPositiveAndBelow (selectedStem, take->stems.size()))
        return {};
    const auto stem = take->stems[selectedStem];
    return { stem, stem.getFileName() == "Mix.wav" ? take->name : take->name + " - " + stem.getFileNameWithoutExtension() };
}

void RecordingsBrowser::downloadSelectedStem()
{
    const auto [stem, name] = selectedStemCopy();
    if (stem != juce::File())
        saveCopy (stem, name);
}

juce::File RecordingsBrowser::defaultCopyFile (const juce::String& suggestedName)
{
    // The extension is appended, not set with withFileExtension, so a dot in a take's name
    // survives: "Take 1.5" becomes "Take 1.5.wav".
    return takeexport::exportFolder().getChildFile (juce::File::createLegalFileName (suggestedName) + ".wav");
}

void RecordingsBrowser::saveCopy (const juce::File& source, const juce::String& suggestedName)
{
    const auto initial = defaultCopyFile (suggestedName);
    // Held in a member because launchAsync returns at once and the chooser has to live until its
    // callback.
    chooser = std::make_unique<juce::FileChooser> (TRANS ("Save a copy"), initial, "*.wav");
    juce::Component::SafePointer<RecordingsBrowser> self (this);
    // The question before an existing file is replaced is the program's own (saveCopyChosen).
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [self, source] (const juce::FileChooser& fc) {
                              if (auto* b = self.getComponent())
                                  b->saveCopyChosen (fc.getResult(), source);
                          });
    centreOpenFileDialogOver (*this);
}

void RecordingsBrowser::saveCopyChosen (const juce::File& chosen, const juce::File& source)
{
    // An empty result means the dialog was cancelled.
    if (chosen == juce::File())
        return;
    auto target = chosen;
    // Settled before the tests below, so they look at the file that would really be written:
    // "song.mp3" becomes "song.wav", and that is the name checked for an existing file.
    if (! target.hasFileExtension ("wav"))
        target = target.withFileExtension (".wav");
    // Through a linked folder the chosen file can be the source under another path.
    const auto realTarget = mirel::platform::realPathOf (target);
    // Copying a take onto itself ends without a word. An empty real path means it could not be
    // resolved and must not count as a match, or two unresolved paths would look like the same
    // file.
    if (target == source || (realTarget != juce::File() && realTarget == mirel::platform::realPathOf (source)))
        return;
    if (! target.exists())
    {
        copyTo (target, source);
        return;
    }
    // Destructive: Enter does not replace.
    const ConfirmDialog::Options options { 1, 61, TRANS ("Replace %name%?").replace ("%name%", target.getFileName()),
                                           TRANS ("A file with this name already exists in that folder."), {},
                                           TRANS ("Replace it"), 61, TRANS ("Cancel") };
    juce::Component::SafePointer<RecordingsBrowser> self (this);
    // Source and target are captured by value, because the parameters are gone by the time the
    // user answers.
    const auto answer = [self, target, source] (bool replace) {
        if (auto* b = self.getComponent())
        {
            if (auto* d = b->replaceDialog.getComponent())
                d->dismiss();
            if (replace)
                b->copyTo (target, source);
        }
    };
    auto dialog = std::make_unique<ConfirmDialog> (&lookAndFeel, options, [answer] { answer (true); },
                                                   [answer] { answer (false); });
    replaceDialog = OverlayDialog::show (*this, &lookAndFeel, TRANS ("Save a copy"), 61, std::move (dialog), 460, {});
}

void RecordingsBrowser::copyTo (const juce::File& target, const juce::File& source)
{
    if (mirel::platform::copyFileAtomically (source, target))
        toast (StudioToast::done, TRANS ("Saved a copy"), target.getFullPathName());
    else
        toast (StudioToast::failure, TRANS ("Download"),
               TRANS ("Can't save %path%").replace ("%path%", target.getFullPathName()));
}

void RecordingsBrowser::copyPreset()
{
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    SharedPreset preset;
    juce::String error;
    // On failure the reason comes back in error and is shown as the toast's message.
    if (! readTakePreset (take->folder, preset, error))
    {
        toast (StudioToast::headsUp, TRANS ("Copy preset"), error);
        return;
    }
    juce::SystemClipboard::copyTextToClipboard (exportPresetCode (preset, processor.parameters));
    // Reading back makes the X server hear the ownership claim now, not with the next event.
    juce::ignoreUnused (juce::SystemClipboard::getTextFromClipboard());
    toast (StudioToast::done, TRANS ("Preset copied"),
           TRANS ("The voice settings of \"%name%\" are on the clipboard as a code. Paste it in a message or a post.")
               .replace ("%name%", take->name));
}

void RecordingsBrowser::openSelectedFolder()
{
    const auto* take = selectedTake();
    if (take == nullptr || ! revealItem)
        return;
    // Points at the selected stem's file, or at the take's folder when no stem is selected.
    revealItem (juce::isPositiveAndBelow (selectedStem, take->stems.size()) ? take->stems[selectedStem] : take->folder);
}

void RecordingsBrowser::openRecordingsFolder()
{
    const auto root = getRecordingsFolder();
    // Created first, so the button works before the first take exists; the result is checked with
    // isDirectory, which also covers a folder that was already there.
    root.createDirectory();
    if (root.isDirectory() && openFolderWithApp)
        openFolderWithApp (root);
}

void RecordingsBrowser::editSelectedTake()
{
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    // Playback of the list's preview ends here, before the editor is asked for.
    processor.takePlayer.unload();
    openTakeEditorLater (*this, processor, lookAndFeel, take->folder);
}

void RecordingsBrowser::makeVideoOfSelectedTake()
{
    const auto* take = selectedTake();
    if (take == nullptr)
        return;
    processor.takePlayer.unload();
    // The callback can run long after this method: the browser is held by a SafePointer, while
    // processor and look-and-feel are plain references that must outlive the video window.
    juce::Component::SafePointer<RecordingsBrowser> self (this);
    auto& p = processor;
    auto& lf = lookAndFeel;
    openVideoMakerForTake (processor, lookAndFeel, take->folder, this,
                           [self, &p, &lf] (const juce::File& f) {
                               if (auto* b = self.getComponent())
                                   openTakeEditorLater (*b, p, lf, f);
                           },
                           true);
}

// Asks the enclosing StudioModal to show the take editor. Outside such a modal, nothing happens.
void RecordingsBrowser::openTakeEditorLater (RecordingsBrowser& browser, LarimonAudioProcessor& p,
                                             ModernLookAndFeel& lf, const juce::File& takeFolder)
{
    juce::Component::SafePointer<StudioModal> modal (browser.findParentComponentOfClass<StudioModal>());
    if (modal == nullptr)
        return;
    // Posted so that the browser's mouse handler or callback has returned before the modal changes
    // its content. The folder is copied into the call, as the argument may refer to an entry of
    // the browser's list, and the modal is checked again because it may have closed meanwhile.
    juce::MessageManager::callAsync ([modal, &p, &lf, takeFolder] {
        if (auto* m = modal.getComponent())
        {
            m->prepare (TRANS ("Edit & export"),
                        TRANS ("Trim the take, balance voice and music, then save an MP3 / M4A to share"), 2, 860);
            m->open (std::make_unique<TakeEditor> (p, lf, takeFolder));
        }
    });
}
