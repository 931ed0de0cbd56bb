/*
 * Tests the recordings page through its public calls and synthetic mouse and key events, against
 * real take folders on disk. The fixture adds one browser to TakePreviewRig, and open() points its
 * two file manager hooks at arrays. A take must be on disk before the page is built or refreshed
 * to be listed, so folders are made first; the checks then compare the selected name, the player's
 * path and position, the toast and the files left behind. The last three tests host the page in a
 * StudioModal, next to the video maker and the take editor.
 */
#include "takes/ui/RecordingsBrowser.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "takes/SessionRecorder.h"
#include "takes/editor/ui/TakeEditor.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/ConfirmDialog.h"
#include "ui/OnAirStrip.h"
#include "ui/OverlayDialog.h"
#include "ui/StudioModal.h"
#include "ui/StudioToast.h"

#include "TestEnv.h"
#include "support/FileManagerStub.h"
#include "support/TakePreviewRig.h"
#include "support/MessagePump.h"
#include "support/NoFileManager.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
// The page belongs to the fixture and not to each test body, so closeViews can destroy it even
// when an ASSERT has left a test early.
class RecordingsBrowserTest : public mireltest::TakePreviewRig
{
protected:
    void closeViews() override { browser.reset(); }

    // Replaces the page held before, so a reference from an earlier call is dead after the next
    // open() or browser.reset(). The hooks are set once the page is built; a test that wants the
    // page's own hooks has to build it without this method.
    RecordingsBrowser& open (const juce::File& select = {})
    {
        browser = std::make_unique<RecordingsBrowser> (*processor, lf, select);
        browser->revealItem = [this] (const juce::File& f) { revealed.add (f); };
        browser->openFolderWithApp = [this] (const juce::File& f) { opened.add (f); };
        return *browser;
    }

    juce::String selectedName() const
    {
        // The index is -1 when the list is empty, so it is checked before it is used on the
        // vector.
        const auto i = browser->getSelectedIndex();
        return i >= 0 ? browser->getTakes()[(size_t) i].name : juce::String ("<none>");
    }

    // Answers the question before a copy replaces "kept.wav".
    static void answerReplace (RecordingsBrowser& b, bool replace)
    {
        // An ASSERT in here ends this helper only and the calling test goes on, so a missing
        // dialog shows up as a failure here first and then in the caller's checks.
        auto* overlay = b.getReplaceDialog().getComponent();
        ASSERT_NE (overlay, nullptr);
        auto* confirm = dynamic_cast<ConfirmDialog*> (overlay->getContent());
        ASSERT_NE (confirm, nullptr);
        EXPECT_EQ (confirm->getOptions().title, "Replace kept.wav?");
        const auto at = (replace ? confirm->getConfirmBounds() : confirm->getCancelBounds()).getCentre();
        // The release at the centre of the button is enough to answer, with no press before it.
        // The pump after it lets posted work run before the caller looks at the disk.
        confirm->mouseUp (mireltest::mouseEventAt (*confirm, at.toFloat()));
        mireltest::pumpFor (20);
    }

    std::unique_ptr<RecordingsBrowser> browser;
    // What the hooks were asked for: revealed gets the stem file from openSelectedFolder, opened
    // the root from openRecordingsFolder.
    juce::Array<juce::File> revealed, opened;
};
} // namespace

TEST_F (RecordingsBrowserTest, ClickingTakesAndStemsPlaysThemAndTheRecorderKeepsThemQuiet)
{
    // The take made last is listed first, so "New" becomes row 0 and "Old" row 1.
    makeTake ("Old", { "Mix.wav" });
    const auto newest = makeTake ("New", { "Mix.wav", "Vocal (dry).wav" }, 4.0);
    auto& b = open();
    ASSERT_EQ (b.getTakes().size(), 2u);
    EXPECT_EQ (selectedName(), "New") << "the newest take is selected";
    EXPECT_EQ (juce::File (player().loadedPath), newest.getChildFile ("Mix.wav")) << "stem 0 loaded at once";
    EXPECT_FALSE (playing());
    EXPECT_TRUE (b.getVolumeSlider().isVisible());

    b.selectTake (1, true);
    EXPECT_EQ (selectedName(), "Old");
    EXPECT_TRUE (playing()) << "a clicked take plays";
    // A position no fresh load would give, so finding 1.25 again proves that the second click
    // neither reloaded nor rewound the take.
    player().setPosition (1.25);
    b.selectTake (1, true);
    EXPECT_TRUE (playing());
    EXPECT_NEAR (player().getPosition(), 1.25, 1e-3) << "clicking the playing take changes nothing";
    b.togglePlay();
    EXPECT_FALSE (playing());
    b.selectTake (1, true);
    EXPECT_TRUE (playing()) << "a paused take resumes";
    EXPECT_NEAR (player().getPosition(), 1.25, 1e-3);

    // Stem chips keep the position, playing or paused.
    b.selectTake (0, true);
    player().setPosition (2.5);
    b.loadStem (1, true);
    EXPECT_EQ (juce::File (player().loadedPath).getFileName(), "Vocal (dry).wav");
    EXPECT_TRUE (playing());
    EXPECT_NEAR (player().getPosition(), 2.5, 1e-3);
    b.togglePlay();
    // Here true does not start playback: the paused player swaps its file, keeps 2.5 s and stays
    // paused. The same call on a playing preview, above, goes on playing.
    b.loadStem (0, true);
    EXPECT_FALSE (playing());
    EXPECT_NEAR (player().getPosition(), 2.5, 1e-3);

    // Waveform press and release: plays from the point.
    b.setSize (800, 590);
    const auto wave = b.getLayout().waveform;
    // At a width of 800 the waveform is 768 wide, so a quarter is 192 pixels, which is 1.0 s of
    // the 4 s take. One pixel is about 0.005 s, well inside the 0.05 tolerance.
    const auto at = juce::Point<int> (wave.getX() + wave.getWidth() / 4, wave.getCentreY());
    ASSERT_EQ (b.hitTarget (at), RecordingsBrowser::waveform);
    // The press alone starts nothing; playback begins on the release, at the point pressed.
    b.mouseDown (mireltest::mouseAt (b, at));
    EXPECT_FALSE (playing());
    b.mouseUp (mireltest::mouseAt (b, at));
    EXPECT_TRUE (playing());
    EXPECT_NEAR (player().getPosition(), 1.0, 0.05);

    // Nothing starts while a take records.
    b.togglePlay();
    // Only the flag is set, no recording runs. The toggle above paused the preview, so each check
    // below would catch a preview started by the button, a click on a take, the waveform or the
    // space key.
    processor->recorder.recording.store (true);
    b.togglePlay();
    EXPECT_FALSE (playing());
    b.selectTake (1, true);
    EXPECT_FALSE (playing());
    b.mouseDown (mireltest::mouseAt (b, at));
    b.mouseUp (mireltest::mouseAt (b, at));
    EXPECT_FALSE (playing());
    // The key counts as handled even while playback is refused, so it does not travel on to
    // another component.
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (playing());
    processor->recorder.recording.store (false);

    // Space toggles; closing the page stops the preview.
    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (playing());
    // Space with shift is left unhandled for others.
    EXPECT_FALSE (b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    // The reference b is dead from here, so the checks after it ask only the player.
    browser.reset();
    EXPECT_FALSE (playing());
    EXPECT_FALSE (player().hasTake());
}

TEST_F (RecordingsBrowserTest, AStemThatFailsLeavesThePlayerEmptyAndTheEmptyPageDoesNothing)
{
    const auto take = makeTake ("Broken", { "Mix.wav" });
    // Enough of a file to be listed as a stem but not to be read as sound, so the failure comes on
    // loading and not on listing.
    take.getChildFile ("Backing.wav").replaceWithText ("RIFF0000WAVEfmt but nothing after");
    auto& b = open();
    ASSERT_EQ (b.getTakes()[0].stems.size(), 2);
    b.loadStem (1, true);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    EXPECT_EQ (mireltest::toastText(), "Can't play this file | " + take.getChildFile ("Backing.wav").getFullPathName());
    // Opening the page had loaded Mix.wav. A failed load must not leave that sound behind, or the
    // play button would play a stem other than the chosen one.
    EXPECT_FALSE (player().hasTake());
    b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_FALSE (playing()) << "space does nothing without a loaded file";

    take.deleteRecursively();
    // The folder is gone and no take is asked for, so the list comes back empty and the index
    // falls to -1.
    b.refresh ({});
    EXPECT_EQ (b.getSelectedIndex(), -1);
    EXPECT_FALSE (b.getVolumeSlider().isVisible());
    EXPECT_FALSE (b.getOnAirStrip().isVisible());
    b.setSize (800, 590);
    // The layout still has a rectangle for the play button on an empty page, so hitTarget itself
    // has to refuse it. The recordings folder chip needs no take and stays live.
    EXPECT_EQ (b.hitTarget (b.getLayout().playButton.getCentre()), RecordingsBrowser::none);
    EXPECT_EQ (b.hitTarget (b.getLayout().recordingsFolderChip.getCentre()), RecordingsBrowser::recordingsFolderChip);
}

TEST_F (RecordingsBrowserTest, TheTakeBeingRecordedIsLeftOutAndNeverDeleted)
{
    makeTake ("Earlier", { "Mix.wav" });
    juce::String error;
    // A real recording this time: its folder and Mix.wav are on disk while it runs, so the page
    // has to know it from the recorder and not from the files.
    ASSERT_TRUE (processor->recorder.start (48000.0, root, error, 1)) << error;
    const auto running = processor->recorder.getCurrentTake().folder;
    ASSERT_TRUE (running.getChildFile ("Mix.wav").existsAsFile());
    auto& b = open (running);
    // The page was asked to select the running take, which is not listed, and falls back to the
    // newest one that is.
    ASSERT_EQ (b.getTakes().size(), 1u);
    EXPECT_EQ (selectedName(), "Earlier");
    b.deleteTake (running);
    EXPECT_TRUE (running.isDirectory());
    // The toast text is title and message joined by " | ", so the bare separator means that no
    // toast was shown.
    EXPECT_EQ (mireltest::toastText(), " | ") << "refused without a word";
    processor->recorder.stop();
    // Once the recorder has stopped, the same folder is listed and can be selected like any other.
    b.refresh (running);
    EXPECT_EQ (selectedName(), running.getFileName());
}

TEST_F (RecordingsBrowserTest, RenameKeepsTheTakeInsideTheRecordingsFolder)
{
    struct Case
    {
        const char* typed;
        const char* folderAfter; // null: unchanged
        const char* toast;       // "" nothing shown
    };
    // The first two names leave nothing to use and the third is the name the take has, so they end
    // without a toast. "a/b" loses its slash and becomes "ab". JUCE reads a leading ~ as a home
    // folder and ".." as the parent, so either could carry the take out of the recordings folder
    // if joined to the root as typed.
    const Case cases[] = {
        { "\"*?<>|", nullptr, "" },
        { "    ", nullptr, "" },
        { "Song", nullptr, "" },
        { "a/b", "ab", "Rename | ab" },
        { "Other", nullptr, "Rename | A recording named \"Other\" already exists" },
        { "~x", nullptr, "Rename | Can't rename \"Song\"" },
        { "~root", nullptr, "Rename | Can't rename \"Song\"" },
        { ".hidden", nullptr, "Rename | Can't rename \"Song\"" },
        { "..", nullptr, "Rename | Can't rename \"Song\"" },
        { "bad\x01name", nullptr, "Rename | Can't rename \"Song\"" },
    };
    makeTake ("Other", { "Mix.wav" });
    for (const auto& c : cases)
    {
        // Each case starts from a folder called "Song". On the first round there is none and it is
        // created; after the "a/b" case the loop finds "ab" and moves it back.
        const auto song = root.getChildFile ("Song");
        if (! song.isDirectory())
        {
            for (const auto& f : root.findChildFiles (juce::File::findDirectories, false, "*"))
            {
                // The folder renamed by the case before.
                if (f.getFileName() != "Other")
                {
                    ASSERT_TRUE (f.moveFileTo (song));
                }
            }
            // Does nothing when the loop above has just moved a folder to this path.
            song.createDirectory();
        }
        mireltest::writeNoiseStem (song.getChildFile ("Mix.wav"), 1.0);
        auto& b = open (song);
        ASSERT_EQ (selectedName(), "Song");
        // Cleared each round, or the toast of the case before would pass for this one's.
        mireltest::clearToast();
        b.startRename();
        ASSERT_TRUE (b.getRenameEditor().isVisible());
        // Sent without a notification, so the rename comes from commitRename alone.
        b.getRenameEditor().setText (juce::String::fromUTF8 (c.typed), juce::dontSendNotification);
        b.commitRename();
        EXPECT_FALSE (b.getRenameEditor().isVisible()) << c.typed;
        EXPECT_EQ (mireltest::toastText(), c.toast[0] == 0 ? juce::String (" | ") : juce::String (c.toast)) << c.typed;
        const auto expected = c.folderAfter != nullptr ? juce::String (c.folderAfter) : juce::String ("Song");
        EXPECT_TRUE (root.getChildFile (expected).isDirectory()) << c.typed;
        EXPECT_EQ (selectedName(), expected) << c.typed;
        // Counts "Other" and the take, under its old or new name. A third folder would be a
        // leftover and a missing one a take that was moved away.
        int folders = root.findChildFiles (juce::File::findDirectories, false, "*").size();
        EXPECT_EQ (folders, 2) << c.typed << ": nothing carried out of the folder";
        EXPECT_FALSE (mireltest::testHome().getChildFile ("x").exists()) << c.typed;
        EXPECT_FALSE (root.getChildFile ("~x").exists()) << c.typed;
        // Closed before the next round, which may move the folder the page has open.
        browser.reset();
    }
}

TEST_F (RecordingsBrowserTest, ASuccessfulRenameKeepsTheStemHeardAndItsTimeStopped)
{
    // Long enough to hold the 60 s position set below. The second stem is chosen so that a page
    // falling back to stem 0 after the rename would show.
    makeTake ("Take A", { "Mix.wav", "Vocal (dry).wav" }, 70.0);
    auto& b = open();
    b.loadStem (1, false);
    player().setPosition (60.0);
    player().play();
    b.startRename();
    // The name goes through fromUTF8 because a plain char literal given to juce::String is taken
    // as ASCII, which would spoil the accented letters.
    b.getRenameEditor().setText (juce::String::fromUTF8 ("Trống Cơm"), juce::dontSendNotification);
    b.commitRename();
    EXPECT_EQ (selectedName(), juce::String::fromUTF8 ("Trống Cơm"));
    EXPECT_EQ (b.getSelectedStem(), 1);
    // The rename moves the folder under the loaded file, so the player has to hold the new path.
    // It keeps its 60 s but comes back paused, although it was playing before.
    EXPECT_EQ (juce::File (player().loadedPath), root.getChildFile (juce::String::fromUTF8 ("Trống Cơm/Vocal (dry).wav")));
    EXPECT_NEAR (player().getPosition(), 60.0, 1e-3);
    EXPECT_FALSE (playing());
    EXPECT_EQ (mireltest::toastText(), juce::String::fromUTF8 ("Rename | Trống Cơm"));
}

TEST_F (RecordingsBrowserTest, DeleteSelectsTheNextTakeAndRefusesWhatIsNoTake)
{
    // Made in the order C, B, A, so the list reads A, B, C and row 1 is B.
    const auto c = makeTake ("C", { "Mix.wav" });
    const auto bTake = makeTake ("B", { "Mix.wav", "Backing.wav" });
    // Files that are not stems: the question below still says 2 files, while the size takes in
    // these 4000 bytes too.
    bTake.getChildFile ("analysis").createDirectory();
    bTake.getChildFile ("analysis/levels.bin").replaceWithText (juce::String::repeatedString ("x", 4000));
    bTake.getChildFile ("take.json").replaceWithText ("{}");
    const auto a = makeTake ("A", { "Mix.wav" });
    auto& b = open();
    ASSERT_EQ (b.getTakes().size(), 3u);

    // The question counts stems and sizes everything.
    b.setSize (800, 590);
    b.confirmDelete (1);
    auto* overlay = b.getDeleteDialog().getComponent();
    ASSERT_NE (overlay, nullptr);
    auto* dialog = dynamic_cast<ConfirmDialog*> (overlay->getContent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getOptions().title, "\"B\" will be deleted permanently");
    EXPECT_EQ (dialog->getOptions().message,
               "The whole take folder (2 files, " + formatDecimalSize (b.getTakes()[1].totalBytes)
                   + ") is deleted from your disk. **This can't be undone.**");
    EXPECT_GT (b.getTakes()[1].totalBytes, 4000);
    // Dismissing the question deletes nothing. The deletes below call deleteTake directly, which
    // does not ask.
    overlay->dismiss();

    // A middle row: the one after it; the last row: the one before; the only take: none.
    b.deleteTake (bTake);
    // With B gone the rows are A and C, and C has moved up into row 1. Deleting C, then the last
    // row, selects A before it.
    EXPECT_FALSE (bTake.exists());
    EXPECT_EQ (mireltest::toastText(), "Deleted | B");
    EXPECT_EQ (selectedName(), "C");
    b.deleteTake (c);
    EXPECT_EQ (selectedName(), "A");
    b.deleteTake (a);
    EXPECT_EQ (b.getSelectedIndex(), -1);
    EXPECT_TRUE (b.getTakes().empty());

    // Refused: outside the root, a link into the root, a folder without a take file.
    mireltest::ScopedTempFolder outside ("mirel-browser-outside");
    // A proper take with a stem, so its place outside the root is the only thing against it. The
    // link sits inside the root but leads out to this same folder.
    const auto foreign = outside.folder.getChildFile ("Foreign");
    foreign.createDirectory();
    mireltest::writeNoiseStem (foreign.getChildFile ("Mix.wav"), 0.1);
    const auto link = root.getChildFile ("Link");
    ASSERT_TRUE (foreign.createSymbolicLink (link, true));
    const auto photos = root.getChildFile ("Photos");
    photos.createDirectory();
    photos.getChildFile ("a.jpg").replaceWithText ("jpg");
    for (const auto& f : { foreign, link, photos })
    {
        mireltest::clearToast();
        // These refusals show a toast, unlike the one for a take still being recorded.
        b.deleteTake (f);
        EXPECT_EQ (mireltest::toastText(), "Delete | Can't delete " + f.getFileName().quoted()) << f.getFullPathName();
    }
    // Deleting through the link would have emptied the folder behind it, so the stem there is
    // checked and not just the link.
    EXPECT_TRUE (foreign.getChildFile ("Mix.wav").existsAsFile());
    EXPECT_TRUE (photos.getChildFile ("a.jpg").existsAsFile());

    // A refused delete still reads the list again, as a failed one does.
    const auto later = makeTake ("Later", { "Mix.wav" });
    // Made after the last read of the list, so it is missing until something reads the disk again.
    // The refused delete of Photos has to do that.
    const auto listed = [&b] (const juce::File& f) {
        for (const auto& t : b.getTakes())
            if (t.folder == f)
                return true;
        return false;
    };
    ASSERT_FALSE (listed (later));
    b.deleteTake (photos);
    EXPECT_TRUE (listed (later));
}

TEST_F (RecordingsBrowserTest, ACopyIsAWavBesideTheChosenName)
{
    const auto take = makeTake ("Song", { "Mix.wav", "Backing.wav" });
    auto& b = open();
    mireltest::ScopedTempFolder out ("mirel-browser-copy");
    const auto mix = take.getChildFile ("Mix.wav");
    struct Case
    {
        juce::File chosen, written;
    };
    // A name without an extension gets .wav, another extension is replaced by it, and .WAV counts
    // as the right one in capitals and is kept.
    const Case cases[] = {
        { out.folder.getChildFile ("plain"), out.folder.getChildFile ("plain.wav") },
        { out.folder.getChildFile ("song.mp3"), out.folder.getChildFile ("song.wav") },
        { out.folder.getChildFile ("upper.WAV"), out.folder.getChildFile ("upper.WAV") },
    };
    for (const auto& c : cases)
    {
        // Called with the chosen file directly, so no file dialog opens in this test.
        b.saveCopyChosen (c.chosen, mix);
        ASSERT_TRUE (c.written.existsAsFile()) << c.chosen.getFullPathName();
        juce::MemoryBlock x, y;
        c.written.loadFileAsData (x);
        mix.loadFileAsData (y);
        EXPECT_TRUE (x == y);
        EXPECT_EQ (mireltest::toastText(), "Saved a copy | " + c.written.getFullPathName());
    }
    // The copy went to song.wav, so nothing may be left under the name as it was chosen.
    EXPECT_FALSE (out.folder.getChildFile ("song.mp3").exists());

    mireltest::clearToast();
    // The time of the source shows whether one of the next three calls wrote to it, even with the
    // same bytes.
    const auto before = mix.getLastModificationTime();
    b.saveCopyChosen (mix, mix);
    // Mix.mp3 becomes Mix.wav under the extension rule, which is the source again, so the
    // comparison has to come after the name is corrected. The empty file in the next call has no
    // path to write to.
    b.saveCopyChosen (take.getChildFile ("Mix.mp3"), mix);
    b.saveCopyChosen ({}, mix);
    EXPECT_EQ (mireltest::toastText(), " | ") << "the source itself copies nothing";
    EXPECT_EQ (mix.getLastModificationTime(), before);

    // The parent folders do not exist, so the copy fails and says so.
    b.saveCopyChosen (out.folder.getChildFile ("missing/dir/x.wav"), mix);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    EXPECT_TRUE (mireltest::toastText().startsWith ("Download | Can't save "));
}

TEST_F (RecordingsBrowserTest, ACopyNeverHarmsTheSourceOrTheFileItReplaces)
{
    const auto take = makeTake ("Song", { "Mix.wav" });
    auto& b = open();
    const auto mix = take.getChildFile ("Mix.wav");
    juce::MemoryBlock original;
    ASSERT_TRUE (mix.loadFileAsData (original));
    ASSERT_GT (original.getSize(), 44u);

    // The take's folder reached through a linked folder is the source under another path.
    mireltest::ScopedTempFolder out ("mirel-browser-copy-link");
    const auto linked = out.folder.getChildFile ("linked");
    // Through this link the stem has a second path. Comparing path text alone would take it for
    // another file and start replacing the source with itself.
    ASSERT_TRUE (take.createSymbolicLink (linked, false));
    mireltest::clearToast();
    b.saveCopyChosen (linked.getChildFile ("Mix.wav"), mix);
    juce::MemoryBlock after;
    ASSERT_TRUE (mix.loadFileAsData (after));
    EXPECT_TRUE (after == original) << "the stem is untouched";
    EXPECT_EQ (mireltest::toastText(), " | ") << "nothing to say: the source itself";

    // A copy that fails leaves the file it would replace as it was, and no temporary file.
    const auto kept = out.folder.getChildFile ("kept.wav");
    ASSERT_TRUE (kept.replaceWithText ("earlier export"));
    // Never created, so reading the source fails after the user has agreed to the replacement.
    const auto unreadable = take.getChildFile ("Gone.wav");
    b.saveCopyChosen (kept, unreadable);
    answerReplace (b, true);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    EXPECT_EQ (kept.loadFileAsString(), "earlier export");
    // Hidden files are left out of this count and counted on their own below, so a temporary file
    // with a leading dot would be found there.
    EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2)
        << "kept.wav and the link only";
    EXPECT_EQ (out.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";

    // Asked first in the program's own dialog: declined, nothing changes.
    mireltest::clearToast();
    b.saveCopyChosen (kept, mix);
    answerReplace (b, false);
    EXPECT_EQ (kept.loadFileAsString(), "earlier export");
    EXPECT_EQ (mireltest::toastText(), " | ");
    // Asked again for the same pair of files: the earlier refusal is not remembered, nor is the
    // earlier consent.
    b.saveCopyChosen (kept, mix);
    answerReplace (b, true);
    juce::MemoryBlock copied;
    ASSERT_TRUE (kept.loadFileAsData (copied));
    EXPECT_TRUE (copied == original);
    EXPECT_EQ (mireltest::toastText(), "Saved a copy | " + kept.getFullPathName());
}

TEST_F (RecordingsBrowserTest, LayoutNumbersAndTheTextHelpers)
{
    makeTake ("Take 2026-03-14 20-30-00", { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" });
    // An empty JSON object is enough for the "Copy preset" chip to appear in the layout checked
    // below.
    root.getChildFile ("Take 2026-03-14 20-30-00/recording.json").replaceWithText ("{}");
    auto& b = open();

    struct Size
    {
        int h, card, wave;
    };
    // The card grows from 252 to 372 between the heights 590 and 1070. At 480 and at 2000 it stays
    // at these two ends.
    for (const auto& s : { Size { 590, 252, 98 }, Size { 1070, 372, 218 }, Size { 2000, 372, 218 }, Size { 480, 252, 98 } })
    {
        b.setSize (800, s.h);
        EXPECT_EQ (b.getLayout().card.getHeight(), s.card) << s.h;
        EXPECT_EQ (b.getLayout().waveform.getHeight(), s.wave) << s.h;
        // 16 pixels are left free on each side, so 800 gives 768, and the waveform takes the
        // card's height less 154: 252 gives 98, 372 gives 218.
        EXPECT_EQ (b.getLayout().waveform, juce::Rectangle<int> (16, 96, 768, s.card - 154)) << s.h;
        EXPECT_EQ (b.getLayout().footer.getBottom(), s.h);
    }

    // Four stems, the hint and "Copy preset" on one row at the smallest width, in both languages.
    for (bool english : { true, false })
    {
        // The chips are as wide as their words, so the minimum size is asked for again after each
        // change of language.
        i18n::setLanguage (english);
        const auto [w, h] = b.minimumContentSize();
        EXPECT_GE (w, 560);
        EXPECT_EQ (h, 480);
        b.setSize (w, h);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (b.getStemChip (i).isEmpty()) << "stem " << i << (english ? " en" : " vi");
        EXPECT_FALSE (b.getCopyPresetChip().isEmpty());
        // Being present is not enough: the fourth stem chip has to end before "Copy preset"
        // begins, or the two would overlap.
        EXPECT_LE (b.getStemChip (3).getRight(), b.getCopyPresetChip().getX());
        const auto& l = b.getLayout();
        EXPECT_GE (l.videoChip.getX(), l.nameArea.getRight()) << (english ? "en" : "vi");
        EXPECT_LE (l.openFolderChip.getRight(), w - 16);
    }
    i18n::setLanguage (true);

    // Fractions are cut and not rounded, so 59.9 stays 00:59, and a negative time shows as zero.
    // Hours appear from 3600 s on: 3725 is 1 h, 2 min and 5 s.
    const std::pair<double, const char*> times[] = { { 3725.0, "1:02:05" }, { 59.9, "00:59" }, { 0.0, "00:00" },
                                                     { -3.0, "00:00" }, { 3599.99, "59:59" }, { 36000.0, "10:00:00" } };
    for (const auto& [s, text] : times)
        EXPECT_EQ (RecordingsBrowser::formatPlayTime (s), text) << s;

    // juce::Time counts months from 0, so the 2 is March. The words go by calendar day and not by
    // 24 hours: 23:59 the day before is only 10 h 31 min back, yet it reads "Yesterday".
    const auto now = juce::Time (2026, 2, 16, 10, 30, 0).toMilliseconds();
    const struct
    {
        juce::Time t;
        const char* text;
    } dates[] = {
        { juce::Time (2026, 2, 16, 0, 1, 0), "Today 00:01" },
        { juce::Time (2026, 2, 15, 23, 59, 0), "Yesterday 23:59" },
        { juce::Time (2026, 2, 14, 23, 59, 0), "14/03/2026 23:59" },
    };
    for (const auto& d : dates)
        EXPECT_EQ (RecordingsBrowser::formatTakeDate (d.t.toMilliseconds(), now), d.text);

    // In a row 600 wide and 46 high, button 0 takes in x 532 to 559 and y 9 to 36. At x 560 there
    // is no button, which is -1, and 562 belongs to button 1.
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 532, 9 }), 0);
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 559, 36 }), 0);
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 560, 20 }), -1) << "right edge outside";
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 562, 9 }), 1);
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 562, 37 }), -1);
    EXPECT_EQ (RecordingsBrowser::rowButtonAt (600, 46, { 300, 20 }), -1);
}

TEST_F (RecordingsBrowserTest, HoverLabelFlipsAtTheRightEdgeAndTargetsFollowTheLayout)
{
    makeTake ("Take", { "Mix.wav", "Backing.wav" });
    auto& b = open();
    b.setSize (800, 590);
    const auto wave = b.getLayout().waveform;
    b.mouseMove (mireltest::mouseAt (b, { wave.getX() + 100, wave.getCentreY() }));
    ASSERT_EQ (b.getHoverTarget(), RecordingsBrowser::waveform);
    // The label starts 6 pixels to the right of the pointer.
    EXPECT_EQ (b.hoverLabelBounds().getX(), wave.getX() + 106);
    b.mouseMove (mireltest::mouseAt (b, { wave.getRight() - 20, wave.getCentreY() }));
    // With the pointer 20 pixels from the edge, a label on its right would have 14 pixels left. It
    // starts 58 pixels to the left of the pointer instead.
    EXPECT_EQ (b.hoverLabelBounds().getX(), wave.getRight() - 78) << "left of the pointer";
    b.mouseExit (mireltest::mouseAt (b, { 0, 0 }));
    EXPECT_TRUE (b.hoverLabelBounds().isEmpty());

    const auto& l = b.getLayout();
    const std::pair<juce::Rectangle<int>, int> targets[] = {
        { l.playButton, RecordingsBrowser::playButton },       { l.renameButton, RecordingsBrowser::renameButton },
        { l.editChip, RecordingsBrowser::editChip },           { l.videoChip, RecordingsBrowser::videoChip },
        { l.downloadChip, RecordingsBrowser::downloadChip },   { l.openFolderChip, RecordingsBrowser::openFolderChip },
        { b.getStemChip (1), RecordingsBrowser::firstStemChip + 1 },
        { l.recordingsFolderChip, RecordingsBrowser::recordingsFolderChip },
    };
    for (const auto& [r, t] : targets)
    {
        ASSERT_FALSE (r.isEmpty()) << t;
        // JUCE rectangles leave out their right and bottom edges, so getBottomRight() is already
        // one pixel outside and must not hit the same target.
        EXPECT_EQ (b.hitTarget (r.getTopLeft()), t) << "left and top edges inside";
        EXPECT_NE (b.hitTarget (r.getBottomRight()), t) << "right and bottom outside";
    }
    EXPECT_TRUE (b.getCopyPresetChip().isEmpty()) << "no settings file";
    // The button's rectangle is still in the layout while the name is edited, but it no longer
    // answers, so a click cannot start a second rename.
    b.startRename();
    EXPECT_EQ (b.hitTarget (l.renameButton.getCentre()), RecordingsBrowser::none);
}

TEST_F (RecordingsBrowserTest, DownloadSuggestsTheStemHeardAndTheFoldersOpenOffTheShell)
{
    const auto take = makeTake ("Song", { "Mix.wav", "Backing.wav" });
    auto& b = open();
    // Mix.wav suggests the take's name alone, while the backing stem adds its own name, so the two
    // copies do not suggest the same file.
    EXPECT_EQ (b.selectedStemCopy(), std::make_pair (take.getChildFile ("Mix.wav"), juce::String ("Song")));
    b.loadStem (1, false);
    EXPECT_EQ (b.selectedStemCopy(), std::make_pair (take.getChildFile ("Backing.wav"), juce::String ("Song - Backing")));
    const auto downloads = mireltest::testHome().getChildFile ("Downloads");
    ASSERT_TRUE (downloads.isDirectory());
    EXPECT_EQ (RecordingsBrowser::defaultCopyFile ("Song - Backing"), downloads.getChildFile ("Song - Backing.wav"));
    // The slash and the colon are dropped, so the suggestion stays one file in Downloads and not a
    // path below it.
    EXPECT_EQ (RecordingsBrowser::defaultCopyFile ("a/b: c"), downloads.getChildFile ("ab c.wav"));
    b.openSelectedFolder();
    ASSERT_EQ (revealed.size(), 1);
    // The hook gets the stem being heard and not just its folder.
    EXPECT_EQ (revealed[0], take.getChildFile ("Backing.wav"));
    root.deleteRecursively();
    b.openRecordingsFolder();
    EXPECT_TRUE (root.isDirectory()) << "made when missing";
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], root);
}

TEST_F (RecordingsBrowserTest, TheFileManagerGetsTheStemAndAShellNameRunsNothing)
{
    mireltest::ScopedTempFolder own ("mirel-browser-fm");
    mireltest::FileManagerStub stub (own.folder);
    if (! stub.isRunning())
        GTEST_SKIP() << "no session bus for the file manager stub";
    // If the path ever went through a shell, this name would run touch and leave a file called
    // "pwned", which is looked for at the end.
    const auto take = makeTake ("$(touch pwned)", { "Mix.wav" });
    auto& b = open();
    b.revealItem = nullptr;
    browser.reset();
    // Built without open(), so the page keeps the hooks it came with and its requests reach the
    // stub. The reference b is dead from here on.
    browser = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    browser->openSelectedFolder();
    ASSERT_TRUE (stub.waitForShown (1));
    EXPECT_EQ (stub.shownItems()[0], juce::URL (take.getChildFile ("Mix.wav")).toString (false));
    browser->openRecordingsFolder();
    ASSERT_TRUE (stub.waitForOpened (1));
    EXPECT_EQ (stub.openedPaths()[0], root.getFullPathName());
    // Gives a command started by mistake the time to leave its file before the check that there is
    // none.
    mireltest::pumpFor (200);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (root.getChildFile ("pwned").exists());
    juce::ignoreUnused (b);
}

// With no file manager to answer, "Open folder" and the recordings folder say so and where.
TEST_F (RecordingsBrowserTest, OpenFolderSaysSoWhenNoFileManagerAnswers)
{
    mireltest::ScopedTempFolder own ("mirel-browser-no-fm");
    mireltest::NoFileManager desktop (own.folder);
    ASSERT_TRUE (desktop.isReady());
    const auto take = makeTake ("Evening", { "Mix.wav" });
    // Comes after the NoFileManager above, so that is already in place when the page asks the
    // desktop.
    browser = std::make_unique<RecordingsBrowser> (*processor, lf, take); // the desktop's own hooks
    const std::pair<const char*, std::function<void()>> rows[] = {
        { "the take's Open folder", [&] { browser->openSelectedFolder(); } },
        { "the recordings folder", [&] { browser->openRecordingsFolder(); } },
    };
    for (const auto& [what, openIt] : rows)
    {
        SCOPED_TRACE (what);
        // The toast names the take's folder, not the stem file that was to be shown in it.
        const auto folder = juce::String (what) == "the recordings folder" ? root : take;
        mireltest::clearToast();
        openIt();
        // The toast was cleared to the bare separator, so the wait ends with the first message, or
        // after 15 s if none comes.
        ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::toastText() != " | "; }, 15000));
        EXPECT_EQ (mireltest::toastText(),
                   "Can't open the folder | No file manager was found to show it. It is here: " + folder.getFullPathName());
        EXPECT_TRUE (desktop.askedPaths().contains (folder.getFullPathName())) << desktop.askedPaths().joinIntoString (", ");
    }
}

// Each page unloads on closing only what it loaded itself: a page that goes after the next one took
// the player over leaves the newer preview alone.
TEST_F (RecordingsBrowserTest, AClosingPageKeepsThePreviewOfThePageAfterIt)
{
    const auto listed = makeTake ("Listed", { "Mix.wav" });
    const auto edited = makeTake ("Edited", { "Mix.wav" });
    auto& b = open (listed);
    ASSERT_EQ (juce::File (player().loadedPath), listed.getChildFile ("Mix.wav"));

    auto editor = std::make_unique<TakeEditor> (*processor, lf, edited);
    // The editor loads in the background and takes the player over only when it is done, so the
    // messages are pumped until then.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor->isLoaded(); }));
    // The editor loads the take's folder and the list a single stem file, so the loaded path tells
    // which of the two pages the preview belongs to.
    ASSERT_EQ (juce::File (player().loadedPath), edited);
    juce::ignoreUnused (b);
    // The list goes while the editor's preview is loaded. Unloading whatever the player holds
    // would silence the newer page.
    browser.reset();
    EXPECT_EQ (juce::File (player().loadedPath), edited) << "the list went after the editor had loaded";
    editor->togglePlay();
    EXPECT_TRUE (playing());
    editor.reset();
    EXPECT_FALSE (player().hasTake()) << "closing the editor stops its own preview";

    // A list opened after the editor keeps its stem when the editor goes.
    editor = std::make_unique<TakeEditor> (*processor, lf, edited);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor->isLoaded(); }));
    // Takes the player over from the editor, which is then the older page and must leave it alone
    // when it closes.
    open (listed);
    editor.reset();
    EXPECT_EQ (juce::File (player().loadedPath), listed.getChildFile ("Mix.wav"));
}

TEST_F (RecordingsBrowserTest, OnA1280By800ScreenTheFooterShowsWhole)
{
    makeTake ("Song", { "Mix.wav" });
    StudioModal modal (lf);
    // 1280 x 800 less a 40-pixel panel, at the 112 % text size.
    modal.workAreaAt = [] (juce::Point<int>) { return juce::Rectangle<int> (0, 0, 1143, 678); };
    // The work area is replaced before this call, so the modal cannot use the real screen's. 1280
    // / 1.12 gives about 1143 and (800 - 40) / 1.12 about 678.
    modal.prepare ("Recordings", "", 2, 840);
    auto page = std::make_unique<RecordingsBrowser> (*processor, lf, juce::File());
    // A plain pointer kept for the checks, as open() takes the page over and leaves the unique_ptr
    // empty. It is valid until the modal lets go of its content.
    auto* b = page.get();
    modal.open (std::move (page));
    mireltest::pumpFor (20);
    auto& view = modal.getCard().viewport;
    EXPECT_LE (b->getHeight(), view.getHeight()) << "no scrolling in the modal";
    // A page that fits could still place its footer too low, so the footer's own rectangle is
    // checked against the visible area.
    EXPECT_TRUE (view.getViewArea().contains (b->getLayout().footer)) << b->getLayout().footer.toString();
    EXPECT_GE (b->getLayout().list.getHeight(), 46) << "a row of the list shows";
    modal.close();
    // Lets work posted by the closing run while the modal still exists.
    mireltest::pumpFor (50);
}

TEST_F (RecordingsBrowserTest, MakeAVideoHidesTheWindowHoldingThePageUntilTheMakerCloses)
{
    const auto take = makeTake ("Song", { "Mix.wav" });
    StudioModal modal (lf);
    modal.prepare ("Recordings", "", 2, 840);
    auto page = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    auto* b = page.get();
    modal.open (std::move (page));
    ASSERT_TRUE (modal.isVisible());
    ASSERT_TRUE (b->isShowing());

    // The page has to sit in a visible window first, because that window is what gets hidden.
    b->makeVideoOfSelectedTake();
    auto* maker = openVideoMakerWindow();
    ASSERT_NE (maker, nullptr);
    EXPECT_FALSE (player().hasTake()) << "the preview stops";
    EXPECT_FALSE (modal.isVisible()) << "hidden while the video maker is open";
    // The maker remembers which window it hid, so it can show the same one again on closing.
    EXPECT_EQ (maker->hiddenOwner.getComponent(), &modal);
    // Turns null once the window is deleted. That may be later than closeWindow(), after which
    // openVideoMakerWindow() already returns null, so the test pumps until the object is gone
    // before it looks at the modal.
    juce::Component::SafePointer<VideoMakerWindow> closing (maker);
    maker->closeWindow();
    EXPECT_EQ (openVideoMakerWindow(), nullptr);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return closing == nullptr; }, 3000));
    EXPECT_TRUE (modal.isVisible()) << "shown again when the maker closes";
    modal.close();
    mireltest::pumpFor (50);
}

TEST_F (RecordingsBrowserTest, TheTakeEditorReplacesThePageAfterThePostedMessage)
{
    const auto take = makeTake ("Song", { "Mix.wav" });
    StudioModal modal (lf);
    modal.prepare ("Recordings", "", 2, 840);
    auto page = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    // Taken before the page is moved into the modal. It shows at the end that the page was deleted
    // and not just hidden.
    juce::Component::SafePointer<RecordingsBrowser> safe (page.get());
    modal.open (std::move (page));
    // The swap deletes the page that asks for it, so it waits for a posted message, when no method
    // of that page is still running.
    RecordingsBrowser::openTakeEditorLater (*safe, *processor, lf, take);
    EXPECT_EQ (modal.getContent(), safe.getComponent()) << "not before the message";
    // The result is not used: if the wait runs out, the check on the next line fails.
    mireltest::pumpUntil ([&] { return dynamic_cast<TakeEditor*> (modal.getContent()) != nullptr; });
    EXPECT_NE (dynamic_cast<TakeEditor*> (modal.getContent()), nullptr);
    EXPECT_EQ (modal.getTitle(), "Edit & export");
    EXPECT_EQ (safe.getComponent(), nullptr) << "the browser is gone";
    modal.close();

    // With the modal gone first, nothing happens.
    auto modal2 = std::make_unique<StudioModal> (lf);
    // The modal, and the page with it, is destroyed while the message is still waiting. The
    // message must notice that both are gone before it touches them.
    modal2->prepare ("Recordings", "", 2, 840);
    auto page2 = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    auto* raw = page2.get();
    modal2->open (std::move (page2));
    RecordingsBrowser::openTakeEditorLater (*raw, *processor, lf, take);
    modal2.reset();
    mireltest::pumpFor (100);
    // There is nothing left to compare; the test passes if the late message runs without a crash.
    SUCCEED();
}
