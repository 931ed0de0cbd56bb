// The video maker window's input: the action of every region (locked while exporting), the looks,
// the pictures, the timeline press and drag, the wheel, the header and the keys.

#include "support/XServerWithWindowManager.h"
#include "support/VideoMakerRig.h"

#include "BackgroundScenePresets.h"
#include "support/SyntheticMouse.h"
#include "video/VideoFrameLayout.h"

#include <cmath>

#undef KeyPress // an X event code; juce::KeyPress is meant below

namespace
{
using W = VideoMakerWindow;
using mireltest::mouseEventAt;

class VideoMakerInput : public mireltest::VideoMakerRig
{
protected:
    void SetUp() override
    {
        // The check comes before the rig is set up, since these tests need keyboard focus and a
        // window that can be maximised.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        VideoMakerRig::SetUp();
    }

    // An analysed window of its own whose take lasts `seconds` (the analysis says so).
    VideoMakerWindow& window (double seconds = 100.0, int width = 1240, int height = 880)
    {
        auto& w = makeWindow (makeTake ("Song", { "Mix.wav" }));
        w.setSize (width, height);
        EXPECT_TRUE (analysed (w));
        // The finished analysis is copied, changed and then swapped in, so whoever still holds the
        // old one does not see it change.
        auto a = std::make_shared<W::Analysis> (*w.analysis);
        a->duration = seconds;
        // Ten levels for each second, rounded up so that a last part of a tenth has one too: 100
        // seconds give 1000 entries.
        a->loudness.assign ((size_t) std::ceil (seconds * 10.0), -20.0f);
        w.analysis = a;
        // The layout and its hit regions are rebuilt by resized(), which is why the tests call it
        // after changing fields by hand.
        w.resized();
        return w;
    }

    // Down and up at the same point, handed straight to the window without moving the real
    // pointer. With no drag between them the timeline takes it as a click.
    static void press (VideoMakerWindow& w, juce::Point<int> p)
    {
        w.mouseDown (mouseEventAt (w, p.toFloat()));
        w.mouseUp (mouseEventAt (w, p.toFloat()));
    }

    static void press (VideoMakerWindow& w, int kind, int index = 0)
    {
        // The region is looked up anew for each press, since an earlier one may have changed the
        // layout. The ASSERT leaves this helper only; the calling test records the failure and
        // goes on.
        const auto r = regionOf (w, kind, index);
        ASSERT_FALSE (r.isEmpty()) << kind << " " << index;
        press (w, r.getCentre());
    }

    // The project as one line of JSON, so that a single comparison notices a change in any setting
    // that toJson writes.
    static juce::String state (const VideoMakerWindow& w) { return juce::JSON::toString (w.project.toJson(), true); }
};
} // namespace

TEST_F (VideoMakerInput, LockedKindsAreIgnoredWhileExportingAndTheOthersStillAct)
{
    auto& w = window();
    // With no intro, title or score caption some of these controls do nothing even when unlocked.
    // Filling them in makes sure that the lock is what stops them.
    w.project.intro = "About";
    w.project.title = "A title";
    w.scoreCaption = "92";
    // A clip from 0 to 30 makes the timeline press count: its centre lies at 50 seconds, outside
    // the clip, so unlocked it would move the start to 35.
    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 0.0;
    // The state is set by hand and this test starts no export, so the cancel button can be judged
    // by its flag alone.
    w.exportState = W::exporting;
    w.resized();
    const auto before = state (w);

    const struct { int kind, index; } locked[] = {
        { W::scene, 3 }, { W::pictures, 0 }, { W::ratio, 3 }, { W::look, 2 }, { W::visual, 1 }, { W::visualPosition, 1 },
        { W::swatch, 3 }, { W::fitTitle, 0 }, { W::showScore, 0 }, { W::watermark, 0 }, { W::showProgress, 0 },
        { W::introTime, 0 }, { W::animate, 0 }, { W::slowZoom, 0 }, { W::blur, 0 }, { W::timeline, 0 }, { W::length, 1 },
        { W::quality, 1 },
    };
    for (const auto& k : locked)
    {
        press (w, k.kind, k.index);
        EXPECT_EQ (state (w), before) << "kind " << k.kind;
        // Checked apart from the project text, because a seek moves the play position without
        // changing a setting.
        EXPECT_EQ (w.playPosition, 0.0) << "kind " << k.kind;
    }
    // The pictures button is in the list above, and its press would have left a chooser here.
    EXPECT_EQ (w.fileChooser, nullptr) << "no chooser while exporting";
    EXPECT_EQ (w.exportState, W::exporting);

    // The safe area is an aid in the preview and no part of the locked settings, so it may still
    // be switched.
    press (w, W::safeArea);
    EXPECT_TRUE (w.showSafeArea);
    ASSERT_FALSE (regionOf (w, W::cancelExport).isEmpty());
    press (w, W::cancelExport);
    // The press raises a shared flag for the export to notice; it does not stop the work itself.
    EXPECT_TRUE (w.cancelRequested->load());
    // Kept to show that the second press on the same button puts the window back exactly where it
    // was.
    const auto bounds = w.getBounds();
    press (w, W::maximise);
    EXPECT_TRUE (w.isMaximised());
    press (w, W::maximise);
    EXPECT_EQ (w.getBounds(), bounds);

    // The result buttons.
    w.exportState = W::saved;
    w.outputFile = w.takeFolder.getChildFile ("Exports/Song.mp4").getFullPathName();
    w.resized();
    juce::File shown;
    // The callback comes from the window's queue, so it may run on another thread. It writes the
    // file first and raises the atomic flag after, so once the flag is seen here the file can be
    // read.
    std::atomic<bool> revealed { false };
    w.revealFile = [&] (const juce::File& f) {
        shown = f;
        revealed = true;
    };
    press (w, W::openFolder);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return revealed.load(); }, 5000)) << "on the window's queue";
    EXPECT_EQ (shown.getFullPathName(), w.outputFile);
    press (w, W::exportAgain);
    EXPECT_EQ (w.exportState, W::idle);
    // There is no resized() call from the test here: going back to idle has to lay the buttons out
    // again by itself.
    EXPECT_FALSE (regionOf (w, W::exportVideo).isEmpty());

    // A change after a saved export takes the result line away.
    w.exportState = W::saved;
    w.resized();
    press (w, W::quality, 1);
    EXPECT_EQ (w.project.quality, 1);
    EXPECT_EQ (w.exportState, W::idle);
    // The same press also sets the countdown to 30, so a changed setting is put in line for
    // saving.
    EXPECT_EQ (w.saveCountdown, 30);
}

TEST_F (VideoMakerInput, LooksScenesAndConditionalControls)
{
    auto& w = window();
    // The minimal look comes last on purpose: following vinyl, it has to switch the serif title,
    // the record and the blur off again, not just find them off.
    const struct { int index; const char* id; VideoProject::Visual spectrum; juce::uint32 colour; bool serif, vinyl; float dim; bool blur; } looks[] = {
        { 1, "bolero", VideoProject::Visual::wave, 0xFFFBBF24, true, false, 0.3f, false },
        { 2, "neon", VideoProject::Visual::ring, 0xFF38BDF8, false, false, 0.4f, true },
        { 3, "vinyl", VideoProject::Visual::ring, 0, true, true, 0.35f, true },
        { 0, "minimal", VideoProject::Visual::bars, 0xFFFFFFFF, false, false, 0.25f, false },
    };
    for (const auto& l : looks)
    {
        // Set before each press, so the looks without a ring are seen to clear it and the ring
        // looks to keep it.
        w.project.spectrumMiddle = true;
        press (w, W::look, l.index);
        EXPECT_EQ (w.project.templateId, l.id);
        EXPECT_EQ (w.project.spectrum, l.spectrum) << l.id;
        EXPECT_EQ (w.project.spectrumColour, l.colour) << l.id;
        EXPECT_EQ (w.project.serifTitle, l.serif) << l.id;
        EXPECT_EQ (w.project.vinyl, l.vinyl) << l.id;
        EXPECT_FLOAT_EQ (w.project.dim, l.dim) << l.id;
        EXPECT_EQ (w.project.blur, l.blur) << l.id;
        EXPECT_EQ (w.project.spectrumMiddle, l.spectrum == VideoProject::Visual::ring) << l.id << ": kept only by the rings";
        // The slider has to follow the project, or the next touch of it would start from a stale
        // value. The tolerance covers the step from float to double.
        EXPECT_NEAR (w.dimSlider.getValue(), l.dim, 1.0e-6) << l.id;
    }
    w.applyLook ("retro");
    EXPECT_EQ (w.project.templateId, "minimal");

    press (w, W::scene, 4);
    EXPECT_EQ (w.project.scene, backgroundScenePresets[4].id);

    // Conditions: position for ring, score without caption, intro without text, fit without title.
    w.project.spectrum = VideoProject::Visual::ring;
    // The position button is present for a ring but has no effect. The same press with a wave
    // below moves the spectrum, so it is the visual that decides.
    w.project.spectrumMiddle = false;
    press (w, W::visualPosition, 1);
    EXPECT_FALSE (w.project.spectrumMiddle);
    w.project.spectrum = VideoProject::Visual::wave;
    press (w, W::visualPosition, 1);
    EXPECT_TRUE (w.project.spectrumMiddle);

    // Without a caption there is nothing to show, so the press must leave the setting as it was,
    // here on.
    w.scoreCaption.clear();
    w.project.showScore = true;
    press (w, W::showScore);
    EXPECT_TRUE (w.project.showScore);
    // Blanks alone count as no text, so the time stays at 0. With words, the button switches
    // between 0 and 6 seconds.
    w.project.intro = "  ";
    press (w, W::introTime);
    EXPECT_EQ (w.project.introSeconds, 0.0);
    w.project.intro = "A few words";
    press (w, W::introTime);
    EXPECT_EQ (w.project.introSeconds, 6.0);
    press (w, W::introTime);
    EXPECT_EQ (w.project.introSeconds, 0.0);

    w.project.title = " ";
    w.project.titleScale = 1.2f;
    press (w, W::fitTitle);
    EXPECT_FLOAT_EQ (w.project.titleScale, 1.2f) << "an empty title is not fitted";
    w.project.title = "A very long song title that will never fit on one line of the video";
    press (w, W::fitTitle);
    // The fit depends on the scale it starts from, so the copy taken after the press is put back
    // to 1.2 before the expected value is worked out. Comparing from the new scale could give
    // another result.
    auto fitted = w.project;
    fitted.titleScale = 1.2f;
    EXPECT_FLOAT_EQ (w.project.titleScale, fitTitleScale (fitted, 1080.0f, 1920.0f));
    EXPECT_NEAR (w.titleScaleSlider.getValue(), w.project.titleScale, 1.0e-6);

    // Pictures: one an image, three a slideshow, folders only change nothing.
    juce::Array<juce::File> files;
    for (int i = 0; i < 3; ++i)
    {
        files.add (root.getChildFile ("p" + juce::String (i) + ".png"));
        // These are not real pictures. The kind of background follows from how many files are
        // chosen, so a name and an existing file are enough.
        files.getReference (i).replaceWithText ("x");
    }
    // A folder is no picture, so the background stays the scene chosen earlier.
    w.picturesChosen (juce::Array<juce::File> { root });
    EXPECT_EQ (w.project.background, VideoProject::Background::scene);
    w.picturesChosen (juce::Array<juce::File> { files[0] });
    EXPECT_EQ (w.project.background, VideoProject::Background::image);
    w.picturesChosen (files);
    EXPECT_EQ (w.project.background, VideoProject::Background::slideshow);
    EXPECT_EQ (w.project.files.size(), 3);
    w.project.animate = true;
    press (w, W::animate);
    EXPECT_TRUE (w.project.animate) << "no movement for pictures";
}

TEST_F (VideoMakerInput, TheTimelineSeeksCentresAndDragsTheClip)
{
    auto& w = window (100.0);
    // A reference and not a copy, so it still holds after the later layouts.
    const auto& L = w.levelLane;
    // Rounds to a whole pixel, as a mouse would. With 1116 pixels for 100 seconds a pixel is about
    // 0.09 seconds, hence the tolerance of 0.1 in the checks after a press.
    auto xOf = [&] (double t) { return (int) std::lround (w.timeToX (t)); };
    const int y = L.getCentreY();

    // The whole take: a press seeks.
    w.project.range = VideoProject::Range::full;
    press (w, { xOf (40.0), y });
    EXPECT_NEAR (w.playPosition, 40.0, 0.1);

    // Best part moved, then chosen again: the moved start is forgotten.
    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 20.0;
    press (w, W::length, 0);
    EXPECT_EQ (w.project.range, VideoProject::Range::best);
    // A start of -1 stands for "not moved by hand"; were 20 kept, the best part would go on using
    // it.
    EXPECT_EQ (w.project.rangeStart, -1.0);

    w.project.range = VideoProject::Range::thirtySeconds;
    w.project.rangeStart = 20.0;
    w.resized();
    // Inside the clip, released without movement: seeks to the clicked time.
    press (w, { xOf (35.0), y });
    // The play position counts from the start of the clip and not of the take: 35 - 20 = 15.
    EXPECT_NEAR (w.playPosition, 15.0, 0.1);
    EXPECT_EQ (w.project.rangeStart, 20.0);

    // Outside: the clip is centred on the click without seeking; at the start it stops at 0.
    press (w, { xOf (70.0), y });
    // Half of the 30 seconds goes before the click, so 70 - 15 = 55, and playback returns to the
    // start of the clip. A click at 5 would give -10 and is held at 0.
    EXPECT_NEAR (w.project.rangeStart, 55.0, 0.1);
    EXPECT_EQ (w.playPosition, 0.0);
    press (w, { xOf (5.0), y });
    EXPECT_EQ (w.project.rangeStart, 0.0);

    // Dragging: not within 2 pixels; to the far right the clip's end meets the take's end, to
    // the left it stops at 0.
    w.project.rangeStart = 20.0;
    // The clip runs from 20 to 50, so the press at 30 takes hold of it 10 seconds in.
    const juce::Point<float> down ((float) xOf (30.0), (float) y);
    w.mouseDown (mouseEventAt (w, down));
    // Exactly 2 pixels still counts as a click, which keeps a shaky hand from moving the clip.
    w.mouseDrag (mouseEventAt (w, down + juce::Point<float> (2.0f, 0.0f), {}, down, true));
    EXPECT_EQ (w.project.rangeStart, 20.0);
    w.mouseDrag (mouseEventAt (w, { (float) L.getRight() + 300.0f, (float) y }, {}, down, true));
    // The pointer is far beyond the lane, so the limit decides: 100 - 30 = 70. That is free of
    // pixel rounding, hence the tiny tolerance.
    EXPECT_NEAR (w.project.rangeStart, 70.0, 1.0e-9);
    const auto clip = w.clipRange();
    EXPECT_NEAR (clip.end, 100.0, 1.0e-9);
    EXPECT_NEAR (clip.end - clip.start, 30.0, 1.0e-9) << "the clip keeps its length";
    // Still the same gesture, without a release between, so the drag must be able to come back
    // from its right limit.
    w.mouseDrag (mouseEventAt (w, { (float) L.getX() - 300.0f, (float) y }, {}, down, true));
    EXPECT_EQ (w.project.rangeStart, 0.0);
    // An arbitrary value that the release would overwrite if it were taken for a click.
    w.playPosition = 3.0;
    w.mouseUp (mouseEventAt (w, { (float) L.getX() - 300.0f, (float) y }, {}, down, true));
    EXPECT_EQ (w.playPosition, 3.0) << "a drag does not seek";
    EXPECT_FALSE (w.timelinePressed);
}

TEST_F (VideoMakerInput, TheWheelScrollsBothColumnsWithinTheirContent)
{
    auto& w = window (100.0, 1000, 720);
    // The viewport is read from the layout, and the assertion makes sure that there is something
    // to scroll at this size.
    const int V = w.settingsViewport.getHeight();
    ASSERT_GT (w.settingsContentHeight, V);
    const auto inSettings = w.settingsColumn.getCentre().toFloat();
    // Zeroed first, so that the other wheel fields do not hold chance values; only deltaY is set
    // from here on.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.25f;
    w.mouseWheelMove (mouseEventAt (w, inSettings), wheel);
    // One unit of wheel is 240 pixels, so a quarter gives 60. The -5 below asks for 1200 more and
    // stops at the end of the content.
    EXPECT_EQ (w.settingsScroll, 60);
    EXPECT_EQ (w.settingsLabels[0].getY(), w.settingsViewport.getY() - 60) << "laid out again";
    wheel.deltaY = -5.0f;
    w.mouseWheelMove (mouseEventAt (w, inSettings), wheel);
    EXPECT_EQ (w.settingsScroll, w.settingsContentHeight - V) << "never past the end";
    wheel.deltaY = 10.0f;
    w.mouseWheelMove (mouseEventAt (w, inSettings), wheel);
    EXPECT_EQ (w.settingsScroll, 0);

    wheel.deltaY = -1.0f;
    w.mouseWheelMove (mouseEventAt (w, w.backgroundColumn.getCentre().toFloat()), wheel);
    EXPECT_EQ (w.sceneScroll, 240);
    wheel.deltaY = -20.0f;
    w.mouseWheelMove (mouseEventAt (w, w.backgroundColumn.getCentre().toFloat()), wheel);
    // The 17 scenes stand in two columns, so there are 9 rows of 192 pixels. The column is 482
    // high at this window size, which gives 1728 - 482 + 98 = 1344.
    EXPECT_EQ (w.sceneScroll, 9 * 192 - w.backgroundColumn.getHeight() + 98);
    w.mouseWheelMove (mouseEventAt (w, w.previewBounds().getCentre().toFloat()), wheel);
    EXPECT_EQ (w.settingsScroll, 0) << "nothing over the preview";
}

TEST_F (VideoMakerInput, HeaderDoubleClickEscapeAndSpace)
{
    // Opened through the application's own function and not the fixture's helper, so that
    // openVideoMakerWindow() knows the window and can be seen to return null after it closes.
    ASSERT_TRUE (openVideoMakerForTake (*processor, lf, makeTake ("Song", { "Mix.wav" }, 3.0), nullptr, {}, false));
    auto* w = openVideoMakerWindow();
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (analysed (*w));

    // A double click on a header button does not maximise; on the empty header it does.
    const auto onButton = w->changeTakeButton.getCentre().toFloat();
    w->mouseDoubleClick (mouseEventAt (*w, onButton));
    EXPECT_FALSE (w->isMaximised());
    const juce::Point<float> empty (300.0f, 20.0f);
    // The point must lie outside every region, or the double click would test a button again.
    ASSERT_EQ (w->hitTest (empty.toInt()).kind, W::none);
    w->mouseDoubleClick (mouseEventAt (*w, empty));
    EXPECT_TRUE (w->isMaximised());

    // A maximised window is not dragged by its header (the by-hand test drags a restored one).
    auto drag = [&] (juce::Point<float> by) {
        // A whole gesture from the empty header: the drag and the release carry the point of the
        // press, as real events do.
        w->mouseDown (mouseEventAt (*w, empty));
        w->mouseDrag (mouseEventAt (*w, empty + by, {}, empty, true));
        w->mouseUp (mouseEventAt (*w, empty + by, {}, empty, true));
    };
    const auto maximised = w->getBounds();
    drag ({ 40.0f, 30.0f });
    EXPECT_EQ (w->getBounds(), maximised);
    EXPECT_FALSE (w->windowDragActive);
    // Back to the restored size before the keyboard part.
    w->toggleMaximised();

    // Space in the title field types a space; elsewhere it plays.
    auto* peer = w->getPeer();
    // The keys go in through the peer and not to a component directly, so the keyboard focus
    // decides who receives them, which is the point of this part.
    ASSERT_NE (peer, nullptr);
    w->titleEditor.setText ("Song", juce::dontSendNotification);
    w->titleEditor.grabKeyboardFocus();
    // The caret goes to the end so that the space lands after the word and gives "Song ".
    w->titleEditor.moveCaretToEnd();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w->titleEditor.hasKeyboardFocus (true); }, 3000));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_EQ (w->titleEditor.getText(), "Song ");
    EXPECT_FALSE (w->playing);
    w->grabKeyboardFocus();
    // The argument false leaves out child components: the window itself must hold the focus, or
    // the title field would still take the space.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w->hasKeyboardFocus (false); }, 3000));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_TRUE (w->playing);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_FALSE (w->playing);

    // Escape while exporting cancels; once the export is over it closes.
    w->exportState = W::exporting;
    // Cleared first, so that the flag seen below can only come from the Escape key.
    w->cancelRequested->store (false);
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (w->cancelRequested->load());
    EXPECT_TRUE (w->isVisible());
    w->exportState = W::idle;
    // The second Escape deletes the window, so the raw pointer must not be used after that call.
    // The SafePointer turns null by itself and tells when it is gone.
    juce::Component::SafePointer<VideoMakerWindow> gone (w);
    EXPECT_TRUE (w->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return gone == nullptr; }, 3000));
    EXPECT_EQ (openVideoMakerWindow(), nullptr);
}
