// The video maker window under openbox: opening, the one-window rule, the hidden owner, switching
// and closing, the kept-above state, the take analysis and export jobs, and the preview playback.

#include "support/XServerWithWindowManager.h"
#include "support/VideoMakerRig.h"

#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "takes/TakeFolders.h"

#include "support/MenuWindows.h"
#include "support/OtherClientWindow.h"
#include "support/XWindowState.h"

#undef KeyPress // an X event code; juce::KeyPress is meant below

namespace
{
using W = VideoMakerWindow;

// These tests run real desktop windows through the program's own entry points.
// openVideoMakerForTake() creates the window, openVideoMakerWindow() finds the current one, and
// results of background work and answers of the window manager arrive while the message loop is
// pumped. Waiting therefore goes through the pumping helpers; a plain sleep would let nothing
// arrive.
class VideoMakerWindowTest : public mireltest::VideoMakerRig
{
protected:
    void SetUp() override
    {
        // Placement, activation and stacking are answered by a window manager, so without one the
        // tests are skipped before the rig is set up.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        VideoMakerRig::SetUp();
    }

    // The open window on a take, analysed.
    VideoMakerWindow& open (const juce::File& take, juce::Component* anchor = nullptr, bool hideOwner = false)
    {
        // Opening deletes the maker window that was open before, so a reference from an earlier
        // open() must not be used after this call.
        EXPECT_TRUE (openVideoMakerForTake (*processor, lf, take, anchor, {}, hideOwner));
        auto* w = openVideoMakerWindow();
        EXPECT_NE (w, nullptr);
        EXPECT_TRUE (analysed (*w));
        return *w;
    }

    static juce::Array<juce::File> exportsOf (const juce::File& take)
    {
        // Matches files of any name, so a leftover part file is counted as well. A missing Exports
        // folder gives an empty list.
        return take.getChildFile ("Exports").findChildFiles (juce::File::findFiles, false);
    }

    // True for any end, whether saved, failed or cancelled back to idle; the caller has to check
    // which it was. False means that the export was still running at the timeout.
    static bool exportEnded (VideoMakerWindow& w, int timeoutMs = 120000)
    {
        return mireltest::pumpUntil ([&] { return w.exportState != W::exporting; }, timeoutMs);
    }
};

// Asks the window manager, through the root window's property, which window is active; 0 when the
// property is absent.
long activeWindow()
{
    auto* d = xserver.connection();
    const auto v = mireltest::cardinals (d, DefaultRootWindow (d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : v[0];
}

juce::Rectangle<int> mainUserArea()
{
    return mirel::platform::userAreaOf (*juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
}
} // namespace

TEST (VideoMakerSmallFunctions, TimesLooksAndPreviewSizes)
{
    // Times are cut to whole seconds after a tiny allowance: 600.5 stays 10:00, while 59.99995, a
    // minute less rounding error, becomes 1:00. Negative times count as zero.
    const struct { double seconds; const char* text; } times[] = {
        { 59.99995, "1:00" }, { 61.0, "1:01" }, { -3.0, "0:00" }, { 0.0, "0:00" }, { 600.5, "10:00" }, { 3599.0, "59:59" },
    };
    for (const auto& t : times)
        EXPECT_EQ (W::formatMinutesSeconds (t.seconds), t.text) << t.seconds;
    // The order matters as well as the names, because a look tile's index is its place in this
    // list.
    EXPECT_EQ (videoLookIds(), juce::StringArray ({ "minimal", "bolero", "neon", "vinyl" }));

    // The scale is held between 1 and 2, and each side is then cut to an even number, at least 2.
    // At 1.5, 301 x 535 becomes 451.5 x 802.5 and then 450 x 802; a scale of 3 works as 2 and
    // gives 602 x 1070; 0.5 works as 1.
    const struct { int w, h; double scale; int cw, ch; } sizes[] = {
        { 301, 535, 1.5, 450, 802 }, { 301, 535, 1.0, 300, 534 }, { 301, 535, 3.0, 602, 1070 },
        { 301, 535, 0.5, 300, 534 }, { 1, 2, 1.0, 2, 2 }, { 0, 0, 1.0, 2, 2 },
    };
    for (const auto& s : sizes)
        EXPECT_EQ (previewCanvasSize ({ 10, 10, s.w, s.h }, s.scale), juce::Point<int> (s.cw, s.ch))
            << s.w << " x " << s.h << " at " << s.scale;
}

TEST_F (VideoMakerWindowTest, OpensCentredOnTheUserAreaOneAtATimeAndGivesTheOwnerBack)
{
    // The rectangles below hold for this user area alone, so the test ends early without it.
    if (! mireltest::onScreenOfSize (1366, 728))
        return;
    const auto area = mainUserArea();
    ASSERT_EQ (area.getWidth(), 1366);
    ASSERT_EQ (area.getHeight(), 728);
    const auto first = makeTake ("First", { "Mix.wav" });
    const auto second = makeTake ("Second", { "Mix.wav" });

    auto& w1 = open (first);
    // Centred: (1366 - 1240) / 2 = 63. The height is cut to 688 to leave 20 px above and below in
    // 728. The area's position is added because it need not start at 0, 0.
    EXPECT_EQ (w1.getBounds(), juce::Rectangle<int> (63, 20, 1240, 688) + area.getPosition());
    EXPECT_TRUE (w1.isOnDesktop());
    EXPECT_EQ (w1.getName(), "Make a video");
    EXPECT_TRUE (w1.autoTidy);

    // A second opening deletes the first at once, saving its video.json.
    first.getChildFile ("video.json").deleteFile();
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without touching the dead window. w1 itself is not valid after the second opening.
    juce::Component::SafePointer<VideoMakerWindow> gone (&w1);
    juce::Component owner;
    owner.setBounds (area.withSizeKeepingCentre (700, 500));
    owner.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    owner.setVisible (true);
    // The maker is placed over its anchor, so the owner's bounds must have settled first.
    ASSERT_TRUE (mireltest::waitUntilPlaced (owner));
    auto& w2 = open (second, &owner, true);
    EXPECT_EQ (gone, nullptr);
    EXPECT_TRUE (first.getChildFile ("video.json").existsAsFile());
    EXPECT_FALSE (owner.isVisible()) << "hidden while the maker is open";
    EXPECT_EQ (w2.hiddenOwner.getComponent(), &owner);
    EXPECT_TRUE (area.contains (w2.getBounds())) << "over the anchor, inside the area";

    // Another take through the picker's id: the same place, callback and owner.
    int edits = 0;
    w2.onEditSound = [&] (const juce::File&) { ++edits; };
    // Moved and narrowed away from the default, so a replacement window that merely opened in its
    // usual place would be noticed.
    w2.setBounds (w2.getBounds().translated (-30, 10).withWidth (1100));
    const auto kept = w2.getBounds();
    const auto takes = takes::listTakesForVideo (20);
    ASSERT_EQ (takes.size(), 2);
    juce::Component::SafePointer<VideoMakerWindow> switched (&w2);
    // The picker's numbers start at 1, hence index + 1.
    w2.switchTake (takes.indexOf (second) + 1);
    EXPECT_EQ (openVideoMakerWindow(), &w2) << "the current take changes nothing";
    w2.switchTake (takes.indexOf (first) + 1);
    EXPECT_EQ (switched, nullptr);
    auto* w3 = openVideoMakerWindow();
    ASSERT_NE (w3, nullptr);
    EXPECT_EQ (w3->takeFolder, first);
    EXPECT_EQ (w3->getBounds(), kept);
    EXPECT_EQ (w3->hiddenOwner.getComponent(), &owner);
    EXPECT_FALSE (owner.isVisible()) << "still hidden after the switch";
    ASSERT_TRUE (w3->onEditSound);
    // Calling it proves that the new window carries the very callback set on the old one, not just
    // some callback.
    w3->onEditSound (first);
    EXPECT_EQ (edits, 1);
    EXPECT_TRUE (w3->offersEditSound());

    // Escape hides it at once; it is deleted, and saves, on the next turn, giving the owner back in front.
    ASSERT_TRUE (analysed (*w3));
    juce::Component::SafePointer<VideoMakerWindow> closing (w3);
    first.getChildFile ("video.json").deleteFile();
    // Stops the timed save, so that if video.json comes back it was written by the deletion.
    w3->saveCountdown = 0;
    EXPECT_TRUE (w3->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w3->isVisible());
    EXPECT_EQ (openVideoMakerWindow(), nullptr);
    EXPECT_NE (closing, nullptr) << "deleted only on the next message-thread turn";
    // The message loop hasn't run since Escape, so neither the deletion nor its save has happened
    // yet.
    EXPECT_FALSE (first.getChildFile ("video.json").existsAsFile());
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return closing == nullptr; }, 3000));
    EXPECT_TRUE (first.getChildFile ("video.json").existsAsFile());
    EXPECT_TRUE (owner.isVisible());
    // Activation is a request to the window manager and takes effect in its own time, so the
    // property is polled.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return activeWindow() == (long) mireltest::windowOf (owner); }, 3000))
        << "in front";
    EXPECT_EQ (edits, 1);
}

TEST_F (VideoMakerWindowTest, ThePickerListsTheTakesAndMaximisingFillsTheUserArea)
{
    const auto other = makeTake ("Other", { "Mix.wav" });
    auto& w = open (makeTake ("Song", { "Mix.wav" }));
    ASSERT_TRUE (mireltest::waitUntilPlaced (w));
    w.showTakePicker();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 3000));
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the menu finish closing before its window is replaced below.
    mireltest::runMessageLoopFor (100);

    // The picker's own list decides, whatever was recorded since.
    juce::Component::SafePointer<VideoMakerWindow> replaced (&w);
    // The list has one entry, so 2 is out of range and the window stays as it is.
    w.switchTake (2, { w.takeFolder });
    EXPECT_EQ (openVideoMakerWindow(), &w) << "no such number";
    w.switchTake (1, { other });
    EXPECT_EQ (replaced, nullptr);
    auto* w2 = openVideoMakerWindow();
    ASSERT_NE (w2, nullptr);
    EXPECT_EQ (w2->takeFolder, other);
    ASSERT_TRUE (mireltest::waitUntilPlaced (*w2));

    const auto before = w2->getBounds();
    EXPECT_FALSE (w2->isMaximised());
    w2->toggleMaximised();
    EXPECT_TRUE (w2->isMaximised());
    EXPECT_EQ (w2->getBounds(), mainUserArea());
    // The timeline strip ending at the new height shows that the layout ran again, not just that
    // the window grew.
    EXPECT_EQ (w2->timelineStrip.getBottom(), mainUserArea().getHeight());
    w2->toggleMaximised();
    EXPECT_FALSE (w2->isMaximised());
    EXPECT_EQ (w2->getBounds(), before);

    // Without takes in the recordings folder the picker does not open.
    root.deleteRecursively();
    root.createDirectory();
    w2->showTakePicker();
    // A menu that doesn't appear can't be waited for, so the loop runs for a fixed time in which
    // one would have opened.
    mireltest::runMessageLoopFor (200);
    EXPECT_EQ (mireltest::openMenuWindow(), nullptr);
}

TEST_F (VideoMakerWindowTest, KeptAboveOnlyWhileTheProgramIsInFront)
{
    auto& w = open (makeTake ("Song", { "Mix.wav" }));
    const auto ours = mireltest::windowOf (w);
    // Reads the state from the X server, while isKeptAbove() is the window's own view. Both are
    // checked, since a request may be noted by the window before the window manager has carried it
    // out.
    auto above = [&] { return mireltest::hasWindowState (xserver.connection(), ours, "_NET_WM_STATE_ABOVE"); };
    ASSERT_TRUE (mireltest::runMessageLoopUntil (above, 5000));
    EXPECT_TRUE (w.isKeptAbove());

    juce::ChildProcess other;
    ASSERT_TRUE (mireltest::activateOtherClientWindow (other));
    // A precondition: unless the other program really has the foreground, the checks that follow
    // would mean nothing.
    ASSERT_FALSE (mirel::platform::foregroundIsOurs());
    // Two ticks are 66 ms; the window manager takes the request in its own time.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! w.isKeptAbove(); }, 500));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! above(); }, 3000));

    other.kill();
    w.toFront (true);
    EXPECT_TRUE (mireltest::runMessageLoopUntil (above, 3000));
    EXPECT_TRUE (w.isKeptAbove());
}

TEST_F (VideoMakerWindowTest, TheAnalysisTidiesATakeWithoutTakeJsonOnly)
{
    {
        // Silence, 3 s sung, silence: the tidied edit keeps the sung part and is saved.
        const auto take = makeSungTake ("Untidied", 8.0, 2.0, 5.0);
        auto& w = open (take);
        ASSERT_TRUE (w.analysis != nullptr);
        EXPECT_EQ (w.analysis->error, "");
        EXPECT_TRUE (w.tidied);
        ASSERT_TRUE (take.getChildFile ("take.json").existsAsFile());
        const auto saved = loadTakeEdit (take);
        // The singing runs from 2 s to 5 s of the 8 s take. The tidied edit starts about 0.25 s
        // before it and ends about 1.5 s after it.
        EXPECT_NEAR (saved.in, 1.75, 0.15);
        EXPECT_NEAR (saved.out, 6.5, 0.15);
        // Compared exactly: the window must hold the same edit that was written to take.json.
        EXPECT_EQ (w.takeEdit.in, saved.in);
        EXPECT_EQ (w.takeEdit.out, saved.out);
        EXPECT_NEAR (w.analysis->duration, saved.out - saved.in, 0.01);
        // Time 0 of the analysis is the edit's in point, so the offset leads from analysis time
        // back to time in the recording.
        EXPECT_NEAR (w.analysis->audioOffset, saved.in, 1e-9);
        // One block per started 100 ms. The 1e-6 keeps rounding noise from adding a block when the
        // length is a whole number of them.
        EXPECT_EQ (w.analysis->loudness.size(), (size_t) std::ceil (w.analysis->duration * 10.0 - 1e-6));
        // 30 frames per second, so about 142 for roughly 4.75 s; the margin covers a part frame at
        // either end.
        EXPECT_NEAR ((double) w.analysis->frames.size(), w.analysis->duration * 30.0, 1.5);
        ASSERT_NE (w.analysis->audio, nullptr);
        EXPECT_EQ (w.analysis->audio->sampleRate, 8000.0);
        EXPECT_FALSE (w.analysing);
    }
    {
        // With take.json: the analysis uses it and leaves the file alone.
        const auto take = makeSungTake ("Edited", 8.0, 2.0, 5.0);
        TakeEdit edit;
        edit.in = 0.5;
        edit.fadeIn = 0.3;
        ASSERT_TRUE (edit.save (take));
        // The raw bytes are compared, because a rewritten file could load as the same edit and
        // still differ.
        juce::MemoryBlock before;
        ASSERT_TRUE (take.getChildFile ("take.json").loadFileAsData (before));
        auto& w = open (take);
        EXPECT_FALSE (w.autoTidy);
        EXPECT_FALSE (w.tidied);
        EXPECT_EQ (w.analysis->error, "");
        EXPECT_EQ (w.takeEdit.in, 0.5);
        // The edit sets no out point, so the clip runs to the end: 8 - 0.5 = 7.5 s.
        EXPECT_NEAR (w.analysis->duration, 7.5, 0.01);
        EXPECT_NEAR (w.analysis->audioOffset, 0.5, 1e-9);
        juce::MemoryBlock after;
        ASSERT_TRUE (take.getChildFile ("take.json").loadFileAsData (after));
        EXPECT_EQ (before, after);
    }
    {
        // No audio: the analysis says so; nothing plays or exports.
        const auto take = root.getChildFile ("Empty");
        ASSERT_TRUE (take.createDirectory());
        // The folder has content, just nothing that is audio.
        ASSERT_TRUE (take.getChildFile ("notes.txt").replaceWithText ("x"));
        auto& w = open (take);
        ASSERT_NE (w.analysis, nullptr);
        EXPECT_EQ (w.analysis->error, "This take has no audio to make a video from.");
        EXPECT_EQ (w.analysis->audio, nullptr);
        EXPECT_FALSE (w.tidied);
        EXPECT_FALSE (take.getChildFile ("take.json").exists());
        EXPECT_EQ (w.clipRange().start, 0.0);
        EXPECT_EQ (w.clipRange().end, 0.0);
        w.togglePlay();
        EXPECT_FALSE (w.playing);
        EXPECT_FALSE (player().hasTake());
        // No picture is checked; painting simply has to cope with an analysis whose audio is null.
        juce::Image picture (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
        juce::Graphics g (picture);
        w.paint (g);
    }
    auto& fresh = makeWindow (makeTake ("Unread", { "Mix.wav" }));
    // The message loop hasn't been pumped for this window, so its analysis can't have been
    // delivered yet.
    EXPECT_TRUE (fresh.analysing);
    EXPECT_EQ (fresh.clipRange().end, 0.0) << "{0, 0} without an analysis";
}

TEST_F (VideoMakerWindowTest, TheSingerHintAsksForANameAndGoesAtTheFirstLetter)
{
    auto& w = open (makeTake ("Song", { "Mix.wav" }, 3.0));
    ASSERT_TRUE (mireltest::waitUntilPlaced (w));
    w.project.showPerformer = true;
    // Sent without notification so that the field's listener stays out of it; the project is
    // emptied by hand in the next line.
    w.singerEditor.setText ("", juce::dontSendNotification);
    w.project.performer = "";
    // Starts with the focus in another field, so that finding it in the singer field later is the
    // work of startExport().
    w.titleEditor.grabKeyboardFocus();
    w.startExport();
    EXPECT_EQ (w.exportState, W::idle) << "nothing starts";
    EXPECT_TRUE (exportsOf (w.takeFolder).isEmpty());
    EXPECT_TRUE (w.showSingerHint);
    // The hint adds 18 px to the settings column, which goes back to 596 when it disappears.
    EXPECT_EQ (w.settingsContentHeight, 614);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return w.singerEditor.hasKeyboardFocus (false); }, 2000));

    w.singerEditor.setText ("   ", juce::sendNotification);
    // The editor reports its change through the message loop, so the project follows only after a
    // turn.
    mireltest::pumpFor (50);
    EXPECT_EQ (w.project.performer, "   ");
    EXPECT_TRUE (w.showSingerHint) << "blank is no name";
    w.singerEditor.moveCaretToEnd();
    // Typed behind the three blanks, which the project keeps: the stored name is "   L",
    // untrimmed.
    w.singerEditor.insertTextAtCaret ("L");
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! w.showSingerHint; }, 2000));
    EXPECT_EQ (w.project.performer, "   L");
    EXPECT_EQ (w.settingsContentHeight, 596);
    EXPECT_TRUE (w.singerHint.isEmpty());
    // A value above zero means that a save to video.json is pending.
    EXPECT_GT (w.saveCountdown, 0);

    // The other fields and sliders edit the project too.
    w.titleEditor.setText (juce::String::fromUTF8 ("Bài ca"), juce::sendNotification);
    w.dimSlider.setValue (0.5);
    mireltest::pumpFor (50);
    EXPECT_EQ (w.project.title, juce::String::fromUTF8 ("Bài ca"));
    EXPECT_FLOAT_EQ (w.project.dim, 0.5f);
    // About a second after the last change, video.json holds them.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return VideoProject::loadForTake (w.takeFolder).dim == 0.5f; }, 4000));
    EXPECT_EQ (VideoProject::loadForTake (w.takeFolder).performer, "   L");
}

TEST_F (VideoMakerWindowTest, ExportStopsThePreviewAndCancelsCleanly)
{
    const auto take = makeTake ("Song", { "Mix.wav" }, 8.0);
    auto& w = open (take);
    // A name is needed here, because an export without one could stop at the singer hint.
    w.project.performer = "Lan";
    // Worked out before any export, so that the test can show a cancelled one doesn't use the name
    // up.
    const auto name = videoOutputFile (take, w.project);

    w.togglePlay();
    ASSERT_TRUE (w.playing);
    ASSERT_TRUE (playing());
    w.startExport();
    EXPECT_EQ (w.exportState, W::exporting);
    EXPECT_FALSE (w.playing) << "an export stops the preview";
    EXPECT_FALSE (playing());
    w.togglePlay();
    EXPECT_FALSE (w.playing) << "no preview while exporting";
    // A second start during an export leaves the running one as it is.
    w.startExport();
    EXPECT_EQ (w.exportState, W::exporting);

    // Cancelled once frames are written: idle, no text, no part file, the same name next time.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w.exportProgress->load() >= 0.15f || w.exportState != W::exporting; }, 60000));
    // If the export finished too early there is nothing left to cancel, so stop here with its
    // error.
    ASSERT_EQ (w.exportState, W::exporting) << "the export ended before it could be cancelled: " << w.exportError;
    w.cancelRequested->store (true);
    ASSERT_TRUE (exportEnded (w));
    // Cancelling while frames are written counts as a return to idle with no message. Cancelling
    // during the reading of the take, below, ends as failed with a text.
    EXPECT_EQ (w.exportState, W::idle);
    EXPECT_EQ (w.exportError, "");
    EXPECT_EQ (w.outputFile, "");
    EXPECT_TRUE (exportsOf (take).isEmpty()) << exportsOf (take)[0].getFullPathName();
    EXPECT_EQ (videoOutputFile (take, w.project), name);

    // Cancelled while the take is still read: failed with "Cancelled".
    w.startExport();
    // The request has to follow startExport(): a request from an earlier export doesn't carry
    // over, as the complete export further down shows.
    w.cancelRequested->store (true);
    ASSERT_TRUE (exportEnded (w));
    EXPECT_EQ (w.exportState, W::failed);
    EXPECT_EQ (w.exportError, "Cancelled");
    EXPECT_TRUE (exportsOf (take).isEmpty());

    // A whole export: saved under that name.
    w.startExport();
    EXPECT_EQ (w.exportError, "") << "emptied when an export starts";
    ASSERT_TRUE (exportEnded (w));
    EXPECT_EQ (w.exportState, W::saved) << w.exportError;
    EXPECT_EQ (w.outputFile, name.getFullPathName());
    EXPECT_TRUE (name.existsAsFile());
    EXPECT_EQ (regionOf (w, W::openFolder).getWidth(), 150);
}

TEST_F (VideoMakerWindowTest, ThePreviewPlaysTheClipThroughTheTakePlayer)
{
    // A 40 s take from 0.5 s on: its 30-second clip placed at 5 s.
    const auto take = makeTake ("Long", { "Mix.wav" }, 40.0);
    TakeEdit edit;
    edit.in = 0.5;
    ASSERT_TRUE (edit.save (take));
    auto& w = open (take);
    ASSERT_EQ (w.analysis->error, "");
    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 5.0;
    // The clip is counted in the edited song's time, which starts 0.5 s into the recording.
    const auto clip = w.clipRange();
    ASSERT_DOUBLE_EQ (clip.start, 5.0);
    ASSERT_DOUBLE_EQ (clip.end, 35.0);

    // seekTo clamps to [0, clip length - 0.05].
    w.seekTo (-2.0);
    // playPosition counts from the clip's start, not the song's.
    EXPECT_EQ (w.playPosition, 0.0);
    w.seekTo (1000.0);
    // 30 s of clip less 0.05 s.
    EXPECT_DOUBLE_EQ (w.playPosition, 29.95);
    // Within 0.05 s of the end, play starts from the clip's start.
    w.togglePlay();
    ASSERT_TRUE (w.playing);
    EXPECT_EQ (w.playPosition, 0.0);
    // Clip start 5.0 plus audio offset 0.5 plus play position 0.
    EXPECT_NEAR (player().getPosition(), 5.5, 1e-3);
    w.togglePlay();
    EXPECT_FALSE (w.playing);
    EXPECT_FALSE (playing());

    w.seekTo (2.0);
    w.togglePlay();
    EXPECT_NEAR (player().getPosition(), 5.0 + 0.5 + 2.0, 1e-3) << "clip start + audio offset + play position";
    w.seekTo (4.0);
    EXPECT_NEAR (player().getPosition(), 9.5, 1e-3) << "a seek while playing moves the player";

    // The play head follows the player and stops at the clip's end.
    player().setPosition (5.5 + 12.25);
    // Called by hand so that the result doesn't depend on when the real timer fires. The player
    // stands at 17.75 s, and 17.75 - 5.5 = 12.25.
    w.timerCallback();
    EXPECT_NEAR (w.playPosition, 12.25, 1e-3);
    EXPECT_TRUE (w.playing);
    player().setPosition (5.5 + 30.01);
    w.timerCallback();
    // 30.01 s is past the 30 s clip, so the preview stops the player and goes back to the start.
    EXPECT_FALSE (w.playing);
    EXPECT_FALSE (playing());
    EXPECT_EQ (w.playPosition, 0.0);

    // The maker's load is unloaded with it; a later load of another window is not.
    w.togglePlay();
    ASSERT_TRUE (player().hasTake());
    // Runs the destructor at once, unlike Escape, which leaves the deletion to a later turn. w
    // must not be used from here on.
    delete &w;
    EXPECT_FALSE (player().hasTake());
    auto& again = open (take);
    again.togglePlay();
    ASSERT_TRUE (player().hasTake());
    // Replaces the maker's load behind its back, so the destructor has to tell its own load from a
    // later one.
    ASSERT_TRUE (player().loadFile (take.getChildFile ("Mix.wav")));
    delete &again;
    EXPECT_TRUE (player().hasTake()) << "another load came after the maker's";
}

TEST_F (VideoMakerWindowTest, ThePreviewCanvasFollowsTheFrameAndIsDrawn)
{
    // Off the desktop: only the test paints it.
    auto& w = makeWindow (makeTake ("Song", { "Mix.wav" }, 3.0));
    ASSERT_TRUE (analysed (w));
    ASSERT_TRUE (w.previewDirty);
    juce::Image picture (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    {
        juce::Graphics g (picture);
        w.paint (g);
    }
    EXPECT_FALSE (w.previewDirty);
    const auto frame = w.previewBounds();
    // The preview is rendered in the display's real pixels, so the expected size needs the scale
    // of the display the window's bounds fall on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (w.getScreenBounds());
    ASSERT_NE (display, nullptr);
    // An image's bounds start at 0, 0, so their bottom right corner is its size as a point.
    EXPECT_EQ (w.previewImage.getBounds().getBottomRight(), previewCanvasSize (frame, display->scale));
    EXPECT_EQ (w.previewRenderer.width, w.previewImage.getWidth());
    EXPECT_DOUBLE_EQ (w.previewRenderer.clipSeconds, w.clipRange().end - w.clipRange().start);
    // The picture started out transparent, so an opaque centre shows that the frame was filled.
    EXPECT_TRUE (picture.getPixelAt (frame.getCentreX(), frame.getCentreY()).getAlpha() == 255) << "the frame is drawn";

    // A text change makes it prepare again; the picture cache keeps the scene still.
    w.titleEditor.setText ("Another title", juce::sendNotification);
    // The change arrives through the message loop; painting before that would still use the old
    // title.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w.previewDirty; }, 2000));
    {
        juce::Graphics g (picture);
        w.paint (g);
    }
    EXPECT_FALSE (w.previewDirty);
    // The renderer works from the project it was last prepared with, so the new title there proves
    // that the paint prepared it again.
    EXPECT_EQ (w.previewRenderer.project.title, "Another title");
}
