// The take editor's export bar: its menus and undo steps, the export through the save dialog and
// the job, refused and corrected names, cancel and a full disk, and the hand-over to the video maker.
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/export/LameLibrary.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/ConfirmDialog.h"
#include "ui/OverlayDialog.h"

#include "support/ChildProcesses.h"
#include "support/FileManagerStub.h"
#include "support/MessagePump.h"
#include "support/NoFileWrites.h"
#include "support/SyntheticMouse.h"
#include "support/TakePreviewRig.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"

#include <gtest/gtest.h>

namespace
{
// Drives a real editor with the save dialog swapped for a callback that answers at once with
// nextChoice, so exportTake() runs past the dialog without returning to the message loop. The
// tests set the trim or file type, export, answer the replace question if one comes up, then
// compare the files on disk and the last toast.
class TakeEditorExportTest : public mireltest::TakePreviewRig
{
protected:
    // The window goes first: it shows the editor without owning it, so the editor is still alive
    // while the window lets go of its content.
    void closeViews() override
    {
        window.reset();
        editor.reset();
    }

    // With load false the editor comes back before its audio is there. Calling this again replaces
    // the previous editor, so references to the old one end there.
    TakeEditor& open (const juce::File& take, bool load = true)
    {
        editor = std::make_unique<TakeEditor> (*processor, lf, take);
        // Calls chosen before returning, so nextChoice must be set before exportTake(). The
        // recorded arguments let a test check the suggested name and the pattern.
        editor->saveDialog = [this] (const juce::File& initial, const juce::String& pattern,
                                     std::function<void (const juce::File&)> chosen) {
            ++dialogs;
            suggested = initial;
            dialogPattern = pattern;
            chosen (nextChoice);
        };
        if (load)
        {
            // A status text ends the wait too, so a failed load returns here instead of running
            // into the timeout. Tests that depend on the audio check isLoaded() themselves.
            mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
            editor->resized();
        }
        // Cleared last, so a message shown while loading is not taken for one of the export's.
        mireltest::clearToast();
        return *editor;
    }

    // Exports to the file as if it had been typed in the save dialog; waits for the job's end.
    void exportTo (const juce::File& typed, int format)
    {
        editor->exportFormat = format;
        nextChoice = typed;
        editor->exportTake();
        // Returns at once when the export was refused or has stopped at the replace question,
        // since exporting is still false then. After such a question, call answer() and then
        // waitForTheJob() again.
        waitForTheJob();
    }
    // A failed ASSERT leaves only this helper; the calling test goes on and its own checks run
    // too.
    void waitForTheJob() { ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! editor->exporting; }, 60000)); }

    juce::Point<int> centreOf (juce::Rectangle<int> r) const { return r.getCentre(); }
    void press (juce::Point<int> at) { editor->mouseDown (mireltest::mouseEventAt (*editor, at.toFloat())); }

    // Answers the question before a file is replaced.
    void answer (bool replace, const juce::String& name = "x.wav")
    {
        // Clicks the real button by its bounds and then pumps messages briefly so the reply can
        // arrive. A missing dialog fails the test here, so calling this also checks that the
        // question was asked.
        auto dialog = editor->getReplaceDialog();
        ASSERT_NE (dialog.getComponent(), nullptr);
        auto* confirm = dynamic_cast<ConfirmDialog*> (dialog->getContent());
        ASSERT_NE (confirm, nullptr);
        EXPECT_EQ (confirm->getOptions().title, "Replace " + name + "?");
        EXPECT_EQ (confirm->getOptions().message, "A file with this name already exists in that folder.");
        const auto at = (replace ? confirm->getConfirmBounds() : confirm->getCancelBounds()).getCentre();
        confirm->mouseUp (mireltest::mouseEventAt (*confirm, at.toFloat()));
        mireltest::pumpFor (20);
    }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }
    // Samples of a written WAV, -1 when it does not read.
    static juce::int64 wavLength (const juce::File& f)
    {
        juce::WavAudioFormat wav;
        // release() hands the stream to the reader; the true flag has the stream deleted when the
        // format refuses the header.
        std::unique_ptr<juce::AudioFormatReader> r (wav.createReaderFor (f.createInputStream().release(), true));
        return r != nullptr ? r->lengthInSamples : -1;
    }

    // Exports end by showing the file: in a private file manager, never the desktop's.
    mireltest::ScopedTempFolder own { "export-editor" };
    // Must stay below own: members are built in declaration order, and this one needs the folder
    // to exist.
    mireltest::FileManagerStub fileManager { own.folder };
    std::unique_ptr<TakeEditor> editor;
    // Declared after the editor, so it is also destroyed before it.
    std::unique_ptr<juce::DocumentWindow> window;
    // Counts calls of the save dialog; 0 after exportTake() shows that it stopped before asking
    // for a name.
    int dialogs = 0;
    juce::File suggested, nextChoice;
    juce::String dialogPattern;
};

// Values for exportFormat, which counts from 0. The menu's row ids are one higher, so id 4 selects
// format 3.
constexpr int wav16 = 4, wav24 = 3;
} // namespace

TEST_F (TakeEditorExportTest, LoudnessAndFileTypeMenusAndTheirUndoSteps)
{
    const auto take = makeTake ("Menus", { "Vocal (processed).wav", "Backing.wav" }, 10.0);
    {
        // Before the audio has loaded: header-only sizes, and Export does nothing.
        auto& e = open (take, false);
        ASSERT_FALSE (e.isLoaded());
        e.setSize (830, 558);
        const auto menu = e.formatMenu();
        ASSERT_EQ (menu.sections.size(), 1u);
        EXPECT_EQ (menu.sections[0].choices[0].detail, "about 4 KB");
        EXPECT_EQ (menu.sections[0].choices[1].detail, "about 4 KB");
        const auto before = e.createComponentSnapshot (e.getLayout().exportArea);
        e.exportTake();
        e.makeVideo();
        EXPECT_EQ (dialogs, 0);
        EXPECT_EQ (openVideoMakerWindow(), nullptr);
        mireltest::pumpUntil ([&] { return e.isLoaded(); });
        ASSERT_TRUE (e.isLoaded());
        const auto after = e.createComponentSnapshot (e.getLayout().exportArea);
        // Relative to the snapshot, whose origin is the corner of the export area, not of the
        // editor.
        const auto at = juce::Point<int> (4, e.getLayout().exportArea.getHeight() / 2);
        // The earlier red is weighted by its alpha, because a faded button may differ in opacity
        // rather than in colour. It has to be more than 0.1 below the later one.
        EXPECT_LT (before.getPixelAt (at.x, at.y).getFloatAlpha() * before.getPixelAt (at.x, at.y).getFloatRed(),
                   after.getPixelAt (at.x, at.y).getFloatRed() - 0.1f)
            << "Export is drawn disabled until the audio is there";
        // Ends the editor together with the scope of its reference; the rest of the test opens a
        // fresh one on the same take.
        editor.reset();
    }

    auto& e = open (take);
    auto& doc = e.getDocument();
    // Both values differ from what the -9 row sets, so the undo below has to bring back two
    // changes to pass. They are written directly and the steps are counted afterwards.
    e.edit().normalize = false;
    e.edit().targetLufs = -11.0f;
    const int steps = doc.undoSteps();

    auto menu = e.loudnessMenu();
    EXPECT_EQ (menu.title, "Loudness of the file");
    ASSERT_EQ (menu.sections.size(), 1u);
    const auto& rows = menu.sections[0].choices;
    ASSERT_EQ (rows.size(), 3u);
    const std::tuple<int, const char*, const char*> expected[] = {
        { 1, "Streaming  (-14 LUFS)", "Spotify, YouTube, TikTok: no level change there" },
        { 2, "Loud  (-11 LUFS)", "Next to songs shared in chats and on Facebook" },
        { 3, "Very loud  (-9 LUFS)", "Like released songs; the limiter works harder" },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows[i].id, std::get<0> (expected[i]));
        EXPECT_EQ (rows[i].label, std::get<1> (expected[i]));
        EXPECT_EQ (rows[i].detail, std::get<2> (expected[i]));
        EXPECT_FALSE (rows[i].ticked) << "nothing is ticked while normalise is off";
        EXPECT_EQ (rows[i].icon, 17);
        EXPECT_TRUE (rows[i].enabled);
    }

    // -9 while normalise is off: normalise on, one undo step for both.
    e.loudnessChosen (3);
    EXPECT_TRUE (e.edit().normalize);
    EXPECT_EQ (e.edit().targetLufs, -9.0f);
    EXPECT_EQ (doc.undoSteps(), steps + 1);
    EXPECT_TRUE (e.loudnessMenu().sections[0].choices[2].ticked);
    EXPECT_FALSE (e.loudnessMenu().sections[0].choices[1].ticked);
    // One undo has to restore the switch and the target together; two separate steps would leave
    // one of them changed.
    e.undo();
    EXPECT_FALSE (e.edit().normalize);
    EXPECT_EQ (e.edit().targetLufs, -11.0f);
    // Row ids start at 1, which leaves 0 for a menu closed without a choice.
    e.loudnessChosen (0);
    EXPECT_EQ (doc.undoSteps(), steps) << "a dismissed menu changes nothing";

    // A click on the loudness row away from the target button: the switch, one step.
    const auto& l = e.getLayout();
    // The undo took the count back to steps, so this click has to add exactly one.
    press ({ l.loudness.getRight() - 30, l.loudness.getCentreY() });
    EXPECT_TRUE (e.edit().normalize);
    EXPECT_EQ (doc.undoSteps(), steps + 1);

    // File types: sizes of the kept length, MP3 only with the encoder.
    e.edit().in = 1.0;
    e.edit().out = 7.0;
    // An empty table has a null lame_init, which is how a missing encoder looks to the editor. It
    // is declared outside the loop because the editor keeps a pointer to it afterwards.
    const LameApi none;
    // The order matters: the loop leaves the editor with the empty table, and the MP3 check at the
    // end of the test relies on that.
    for (const LameApi* lame : { &lameLibrary(), &none })
    {
        e.mp3Encoder = lame;
        const bool mp3 = lame->lame_init != nullptr;
        const auto types = e.formatMenu();
        EXPECT_EQ (types.title, "File type");
        ASSERT_EQ (types.sections[0].choices.size(), 5u);
        for (int f = 0; f < 5; ++f)
        {
            const auto& c = types.sections[0].choices[(size_t) f];
            EXPECT_EQ (c.id, f + 1);
            EXPECT_EQ (c.label, exportFormatNames (f));
            EXPECT_EQ (c.icon, 59);
            EXPECT_EQ (c.ticked, f == e.exportFormat);
            // Formats 0 and 1 are the ones that need the encoder; the other three stay enabled
            // without it.
            const bool missing = f <= 1 && ! mp3;
            EXPECT_EQ (c.enabled, ! missing) << f;
            EXPECT_EQ (c.detail, missing ? juce::String ("MP3 encoder (LAME) not found")
                                         : "about " + takeexport::formatByteSize (estimateExportBytes (f, 6.0, 8000.0)))
                << f;
        }
    }
    const int stepsNow = doc.undoSteps();
    e.formatChosen (4);
    EXPECT_EQ (e.exportFormat, 3);
    EXPECT_EQ (doc.undoSteps(), stepsNow) << "the file type is no undo step";
    e.formatChosen (0);
    EXPECT_EQ (e.exportFormat, 3);

    // MP3 without the encoder: a heads-up, no dialog.
    e.exportFormat = 0;
    // With format 0 and no encoder the export stops before the save dialog, so no name is asked
    // for in vain.
    e.exportTake();
    EXPECT_EQ (dialogs, 0);
    EXPECT_EQ (mireltest::toastText(), "Export | MP3 encoder (LAME) not found. Reinstall Mirel Studio or export M4A / WAV.");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
}

TEST_F (TakeEditorExportTest, AnExportIsWrittenAnnouncedAndShownInTheFileManager)
{
    mireltest::ScopedTempFolder out ("export-reveal");
    ASSERT_TRUE (fileManager.isRunning());
    const auto take = makeTake ("Song: live?", { "Vocal (processed).wav", "Backing.wav" }, 10.0);
    auto& e = open (take);
    e.edit().in = 1.0;
    e.edit().out = 7.5;
    e.editsChanged();

    // Typed without an extension; the export adds the one of the chosen format.
    exportTo (out.folder.getChildFile ("song"), wav16);
    EXPECT_EQ (dialogs, 1);
    // The colon and the question mark of the take's name are dropped from the suggested file name.
    EXPECT_EQ (suggested, takeexport::exportFolder().getChildFile ("Song live.wav"));
    EXPECT_EQ (dialogPattern, "*.wav");
    const auto file = out.folder.getChildFile ("song.wav");
    // The kept part runs from 1.0 to 7.5 s: 6.5 s at 8000 Hz is 52000 samples.
    EXPECT_EQ (wavLength (file), 6.5 * 8000);
    // The part file beside the destination must be gone once the export has ended.
    EXPECT_FALSE (takeexport::partFileFor (file).exists());
    EXPECT_EQ (mireltest::toastText(), "Exported song.wav | " + out.folder.getFullPathName());
    EXPECT_EQ (mireltest::toastKind(), StudioToast::done);
    EXPECT_TRUE (loadTakeEdit (take).sameAs (e.edit())) << "take.json is saved before the export";
    ASSERT_TRUE (fileManager.waitForShown (1));
    EXPECT_EQ (fileManager.shownItems(), juce::StringArray (juce::URL (file).toString (false)));

    // The upper-case extension of the format stays as typed.
    exportTo (out.folder.getChildFile ("loud.WAV"), wav24);
    EXPECT_EQ (wavLength (out.folder.getChildFile ("loud.WAV")), 6.5 * 8000);
}

TEST_F (TakeEditorExportTest, TheTakesFilesAreRefusedAndACorrectedNameAsksFirst)
{
    mireltest::ScopedTempFolder out ("export-names");
    const auto take = makeTake ("Names", { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }, 4.0);
    auto& e = open (take);
    // Typed name and the take's file it comes to.
    const std::pair<const char*, const char*> refused[] = {
        { "Mix.wav", "Mix.wav" }, { "Vocal (dry).wav", "Vocal (dry).wav" }, { "Backing.txt", "Backing.wav" },
    };
    // "Backing.txt" is no file of the take until its extension is corrected to "Backing.wav", so
    // the refusal has to look at the corrected name, not the typed one.
    for (const auto& [typed, own] : refused)
    {
        const auto before = bytesOf (take.getChildFile (own));
        mireltest::clearToast();
        exportTo (take.getChildFile (typed), wav16);
        EXPECT_EQ (mireltest::toastText(), "Export | Pick another name: that file is part of the take") << typed;
        EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
        EXPECT_EQ (bytesOf (take.getChildFile (own)), before) << typed;
        EXPECT_EQ (e.getReplaceDialog().getComponent(), nullptr) << "no question about a refused file";
    }

    // "x.txt" for a WAV export becomes "x.wav", and an existing "x.wav" is asked about.
    const auto x = out.folder.getChildFile ("x.wav");
    // Plain text rather than a WAV, so a readable length later on proves that the file was really
    // replaced.
    ASSERT_TRUE (x.replaceWithText ("the user's own x.wav"));
    const auto old = bytesOf (x);
    mireltest::clearToast();
    exportTo (out.folder.getChildFile ("x.txt"), wav16);
    // exportTo() has returned with the question still open; nothing is exported until it is
    // answered.
    answer (false);
    waitForTheJob();
    EXPECT_EQ (bytesOf (x), old) << "declined";
    // Title and text are joined by " | ", so this is how the toast reads when there is none.
    EXPECT_EQ (mireltest::toastText(), " | ");
    EXPECT_FALSE (out.folder.getChildFile ("x.txt").exists());

    exportTo (out.folder.getChildFile ("x.txt"), wav16);
    answer (true);
    waitForTheJob();
    // The whole take is exported: 4 s at 8000 Hz is 32000 samples.
    EXPECT_EQ (wavLength (x), 4 * 8000);
    EXPECT_EQ (mireltest::toastText(), "Exported x.wav | " + out.folder.getFullPathName());

    // An existing file under the name as typed is asked about too, in the program's own dialog.
    exportTo (x, wav16);
    answer (true);
    waitForTheJob();
    EXPECT_EQ (wavLength (x), 4 * 8000);

    // Without an existing file the corrected name needs no question.
    exportTo (out.folder.getChildFile ("y.txt"), wav16);
    EXPECT_EQ (e.getReplaceDialog().getComponent(), nullptr);
    EXPECT_EQ (wavLength (out.folder.getChildFile ("y.wav")), 4 * 8000);
}

namespace
{
// A one-line take long enough that its MP3 export takes a while: 4 minutes at 48 kHz.
juce::File makeLongTake (const juce::File& root)
{
    const auto take = root.getChildFile ("Long");
    take.createDirectory();
    // 48000 * 240 is 11,520,000 samples per channel, enough work for the test to catch the export
    // halfway.
    auto noise = mireltest::stereoNoise (48000 * 240, 0.2f, 5);
    // Drops the second channel; the true flag keeps the samples of the first.
    noise.setSize (1, noise.getNumSamples(), true);
    mireltest::saveWav (take.getChildFile ("Mix.wav"), noise, 48000.0, 16);
    return take;
}
} // namespace

TEST_F (TakeEditorExportTest, ACancelledExportLeavesTheOldFileAndNoMessage)
{
    ASSERT_TRUE (fileManager.isRunning());
    mireltest::ScopedTempFolder out ("export-cancel");
    const auto destination = out.folder.getChildFile ("old.mp3");
    ASSERT_TRUE (destination.replaceWithText ("an old export the user agreed to replace"));
    const auto old = bytesOf (destination);
    auto& e = open (makeLongTake (root));
    ASSERT_TRUE (e.isLoaded());

    e.exportFormat = 0;
    nextChoice = destination;
    e.exportTake();
    EXPECT_FALSE (e.exporting) << "asked first";
    answer (true, "old.mp3");
    ASSERT_TRUE (e.exporting);
    EXPECT_EQ (e.hitTestZone (e.getLayout().exportArea.getCentre()), TakeEditorLayout::cancelButton);
    // Also stops when the export ends early, so a very fast run fails at the next check instead of
    // waiting for the timeout.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return e.exportProgress().load() >= 0.5f || ! e.exporting; }, 60000));
    ASSERT_TRUE (e.exporting) << "the export ended before it was half done";
    press (e.getLayout().cancel.getCentre());
    // A preview load queued behind the cancelled export runs before the export's end reaches the
    // message thread; the cancel is not its.
    e.setTakeFiles (e.getTakeFiles());
    // Shared with the job, because a failed check can leave the test before the job has run.
    auto queueDone = std::make_shared<std::atomic<bool>> (false);
    // A marker at the end of the queue: once it has run, the cancelled export and the load ahead
    // of it are through.
    e.jobQueue().post ([queueDone] (mirel::platform::JobQueue::Control&) { queueDone->store (true); });
    // Sleeps instead of pumping messages, for up to 1000 * 10 ms = 10 s. Pumping would let the
    // export's end be handled before the load has run, and the case under test would not arise.
    for (int i = 0; i < 1000 && ! queueDone->load(); ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (queueDone->load());
    // Only from here are messages handled again, so the ends of the export and of the load arrive
    // now.
    waitForTheJob();
    mireltest::pumpFor (100);
    EXPECT_EQ (e.getStatusText(), "") << "the load was not cancelled";
    EXPECT_TRUE (player().hasTake());
    EXPECT_EQ (bytesOf (destination), old);
    EXPECT_FALSE (takeexport::partFileFor (destination).exists());
    EXPECT_EQ (mireltest::toastText(), " | ") << "a cancel says nothing";

    // At once usable: the next export runs to its end.
    exportTo (out.folder.getChildFile ("next.wav"), wav16);
    EXPECT_EQ (wavLength (out.folder.getChildFile ("next.wav")), 240 * 48000);
    EXPECT_TRUE (mireltest::toastText().startsWith ("Exported next.wav"));
}

// The export of a child whose files can't grow past 64 KB, over the parent's old file.
TEST_F (TakeEditorExportTest, ChildExportsUnderAFileSizeLimit)
{
    // Set only by the parent test, which passes the folder holding its old file. An ordinary run
    // finds it empty and skips.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("MIREL_EXPORT_FSIZE_CHILD", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of AFullDiskLeavesTheOldFileAndSaysSo";
    // 10 s at 8000 Hz in 16 bits is at least 160000 bytes, well over the limit of 65536, so the
    // write has to fail partway.
    auto& e = open (makeTake ("Full disk", { "Vocal (processed).wav", "Backing.wav" }, 10.0));
    ASSERT_TRUE (e.isLoaded());
    const auto destination = juce::File (folder).getChildFile ("old.wav");
    {
        // The limit must cover the answer and the wait, since the job starts only after the
        // answer. It ends with this scope, so that "after.wav" can be written in full.
        mireltest::NoFileWrites limit (true, 64 * 1024);
        exportTo (destination, wav16);
        answer (true, "old.wav");
        waitForTheJob();
    }
    EXPECT_EQ (mireltest::toastText(), "Export | Can't write the file");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    EXPECT_FALSE (takeexport::partFileFor (destination).exists());
    exportTo (juce::File (folder).getChildFile ("after.wav"), wav16);
    EXPECT_EQ (wavLength (juce::File (folder).getChildFile ("after.wav")), 10 * 8000) << "usable at once";
}

TEST_F (TakeEditorExportTest, AFullDiskLeavesTheOldFileAndSaysSo)
{
    mireltest::ScopedTempFolder out ("export-full");
    const auto destination = out.folder.getChildFile ("old.wav");
    ASSERT_TRUE (destination.replaceWithText ("the old file"));
    const auto old = bytesOf (destination);
    const auto log = out.folder.getChildFile ("child.txt");
    // The old file belongs to this process and the export to the child; the log is attached to a
    // failure so that the child's own messages can be read.
    ASSERT_EQ (mireltest::runTestCaseInChild ("TakeEditorExportTest.ChildExportsUnderAFileSizeLimit",
                                              { "MIREL_EXPORT_FSIZE_CHILD=" + out.folder.getFullPathName() }, log, 120000),
               0)
        << log.loadFileAsString();
    // Exit code 0 is not enough: a child that skipped its test would return it as well.
    EXPECT_TRUE (log.loadFileAsString().contains ("[  PASSED  ] 1 test")) << log.loadFileAsString();
    EXPECT_EQ (bytesOf (destination), old);
    EXPECT_FALSE (takeexport::partFileFor (destination).exists());
}

TEST_F (TakeEditorExportTest, AnExportWaitingForAReadThatFailsSaysWhy)
{
    mireltest::ScopedTempFolder out ("export-waiting");
    const auto take = makeTake ("Waiting", { "Vocal (processed).wav", "Backing.wav" }, 4.0);
    auto& e = open (take);
    ASSERT_TRUE (e.isLoaded());
    // The files are read again (as after a vocal switch) and the backing has gone meanwhile.
    ASSERT_TRUE (take.getChildFile ("Backing.wav").replaceWithText ("not a sound"));
    // Starts the new read without waiting for it, so the export below is requested while the audio
    // is still on its way.
    e.loadPreview (true);
    exportTo (out.folder.getChildFile ("waiting"), wav16);
    // The name is asked for although the read has not finished; the failure turns up only
    // afterwards.
    EXPECT_EQ (dialogs, 1);
    // The status text may arrive after the wait in exportTo() has ended, and the toast is compared
    // with it below, so both need time to appear.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return e.getStatusText().isNotEmpty(); }, 60000));
    mireltest::pumpFor (20);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    // The toast carries the same reason as the status line, not a general export error.
    EXPECT_EQ (mireltest::toastText(), "Export | " + e.getStatusText());
    EXPECT_FALSE (out.folder.getChildFile ("waiting.wav").exists());
}

TEST_F (TakeEditorExportTest, MakeAVideoHidesTheWindowUntilTheMakerCloses)
{
    const auto take = makeTake ("Video", { "Vocal (processed).wav", "Backing.wav" }, 4.0);
    open (take);
    window = std::make_unique<juce::DocumentWindow> ("Mirel Studio", juce::Colours::black, 0);
    // The fixture keeps the ownership of the editor; the true flag sizes the window to fit it.
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (40, 30);
    window->setVisible (true);
    ASSERT_TRUE (editor->isShowing());
    // The fade is checked in two places below, in the edit handed to the maker and in the saved
    // take.json, so it must differ from a fresh edit's value.
    editor->edit().fadeIn = 0.7;
    editor->editsChanged();

    editor->makeVideo();
    auto* maker = openVideoMakerWindow();
    ASSERT_NE (maker, nullptr);
    EXPECT_FALSE (window->isVisible()) << "hidden while the video maker is open";
    EXPECT_EQ (maker->hiddenOwner.getComponent(), window.get());
    EXPECT_EQ (maker->takeEdit.fadeIn, 0.7);
    EXPECT_FALSE (maker->autoTidy);
    EXPECT_EQ (loadTakeEdit (take).fadeIn, 0.7) << "take.json is saved first";
    // The display is found from the editor's position, since the maker has to open on the same
    // screen and inside its usable area.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (editor->getScreenBounds().getCentre());
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (display->userArea.contains (maker->getBounds()));

    // Closing takes two steps: the maker stops being the open one at once, but the object goes
    // away later. The safe pointer turns null at that moment, while a plain pointer would dangle.
    juce::Component::SafePointer<VideoMakerWindow> closing (maker);
    maker->closeWindow();
    EXPECT_EQ (openVideoMakerWindow(), nullptr);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return closing == nullptr; }, 3000));
    EXPECT_TRUE (window->isVisible()) << "shown again when the maker closes";
    // Takes the editor out of the window without deleting it; closeViews() then destroys the two
    // separately.
    window->clearContentComponent();
}
