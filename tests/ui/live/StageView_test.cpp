// The Stage screen with the program's engine on llvmpipe: what its controls write into the active
// scene and scene.json, its layout, the quality warning, gifts and their log, the event source,
// the keys, the LED corner editor and the director's badge.
#include "ui/live/StageView.h"

#include "BuiltinTexts.h"
#include "GlobalHotkeys.h"
#include "LiveContextTestRig.h"
#include "camera/StageLayout.h"
#include "support/XServerWithWindowManager.h"

#include <X11/keysym.h>

namespace
{
// The same combination builds the shortcut texts that the Stage screen must show and the key that
// the grabber takes away in the failure test, so both speak of one shortcut.
constexpr int giftModifiers = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                              | juce::ModifierKeys::shiftModifier;

// Puts a StageView on a private X server, on top of a live context from the base rig. A test calls
// makeView() first, because stage() and savedStage() read the context that it creates.
class StageViewTest : public mireltest::LiveContextRig
{
protected:
    // A fatal failure in SetUp() keeps gtest from running the test body, so no test goes on
    // without a display.
    void SetUp() override
    {
        LiveContextRig::SetUp();
        if (! xserver.available())
            FAIL() << "no private X server: " << xserver.problem();
    }

    void TearDown() override
    {
        // The view was built on the live context, so it goes before the base class tears its own
        // things down. The key grabber is stopped last and may have been started by the test
        // itself.
        view.reset();
        LiveContextRig::TearDown();
        xserver.stopGrabber();
    }

    // A context whose active scene is a landscape stage scene (or a standard one), and the view on the screen.
    mrlive::StageView& makeView (bool stage = true)
    {
        auto& live = make();
        // The mode and orientation are in place before the view is built, so its first layout
        // already suits the scene.
        live.activeSceneRef().mode = stage ? 1 : 0;
        live.activeSceneRef().landscape = 1;
        live.sceneEdited();
        // Cleared after sceneEdited(), so that a set flag later on comes from the step under test.
        live.unsaved = false;
        view = std::make_unique<mrlive::StageView> (live);
        view->setBounds (0, 0, 1240, 760);
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);
        mireltest::runMessageLoopFor (50);
        return *view;
    }

    // A reference into the active scene. Writing through it goes past the controls and the edit
    // path, so a test calls refresh() afterwards to make the controls show the new value.
    mrcam::StageSettings& stage() { return context->activeSceneRef().stage; }

    // The scene as saved: the stage object of scene.json.
    juce::var savedStage()
    {
        // Saves first and then reads the file back from disk, so the result is what was written
        // and not what the scene holds in memory.
        context->saveActiveScene();
        juce::var parsed;
        juce::JSON::parse (sceneFile (context->activeSceneRef().id).loadFileAsString(), parsed);
        return parsed.getProperty ("stage", {});
    }

    // Both positions are relative to the target. The event counts as dragged as soon as the two
    // differ, so a press passes the same point twice and a drag passes its start as downAt.
    juce::MouseEvent mouse (juce::Component& target, juce::Point<float> at, juce::Point<float> downAt)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                 &target, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, at != downAt };
    }

    std::unique_ptr<mrlive::StageView> view;
};
} // namespace

TEST_F (StageViewTest, LeftColumnWritesThroughTheEditPathAndTheFile)
{
    auto& v = makeView();
    auto& ui = *v.ui;

    // Every slider step reports an edit.
    for (double value : { 0.42, 0.5 })
    {
        // Cleared before each step, otherwise the first edit would hide a second one that reports
        // nothing.
        context->unsaved = false;
        // The synchronous notification runs the slider's listeners before setValue() returns, so
        // no message loop is needed here.
        ui.scanlines->getSlider().setValue (value, juce::sendNotificationSync);
        EXPECT_TRUE (context->unsaved) << value;
    }
    EXPECT_FLOAT_EQ (stage().scanline, 0.5f);
    // The test never touches the pixel grid: moving the neighbouring slider must leave it at 0.3.
    EXPECT_FLOAT_EQ (stage().pixelGrid, 0.3f);

    stage().laser = 0.55f;
    v.refresh();
    EXPECT_TRUE (ui.lasers->getSwitch().getToggleState());
    // triggerClick() only posts the click, so the message loop has to run before the result can be
    // read.
    ui.lasers->getSwitch().triggerClick();
    mireltest::runMessageLoopFor (20);
    EXPECT_FLOAT_EQ (stage().laser, 0.0f);
    ui.lasers->getSwitch().triggerClick();
    mireltest::runMessageLoopFor (20);
    // Switching on again gives 0.3 and not the earlier 0.55: the switch does not remember the
    // strength it turned off.
    EXPECT_FLOAT_EQ (stage().laser, 0.3f);

    ui.presets->onPick (2);
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (stage().assetId, "fest");
    stage().assetId = "somewhere";
    v.refresh();
    EXPECT_EQ (ui.presets->selected, 2) << "an unknown stage keeps the selection";
    // Puts a known stage back after the unknown one.
    stage().assetId = "fest";

    // The mode switch reports only a change of the mode; a refresh reports nothing.
    context->unsaved = false;
    v.refresh();
    EXPECT_FALSE (context->unsaved);
    ui.stageMode->getSwitch().triggerClick();
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (context->activeSceneRef().mode, 0);
    EXPECT_TRUE (context->unsaved);
    // A standard scene hides the gift and shot controls, while the log, the sender's name and the
    // preview stay.
    EXPECT_FALSE (ui.gifts->isVisible());
    EXPECT_FALSE (ui.shots[0]->isVisible());
    EXPECT_TRUE (ui.log->isVisible() && ui.senderName->isVisible() && ui.preview.isVisible());
    context->unsaved = false;
    ui.stageMode->getSwitch().triggerClick();
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (context->activeSceneRef().mode, 1);
    EXPECT_TRUE (context->unsaved);
    EXPECT_TRUE (ui.gifts->isVisible());

    const auto saved = savedStage();
    // The values are floats in the scene and doubles in the parsed file, 0.3f being about
    // 0.30000001, hence the tolerance.
    EXPECT_NEAR ((double) saved["led"]["scanline"], 0.5, 1e-4);
    EXPECT_NEAR ((double) saved["led"]["pixelGrid"], 0.3, 1e-4);
    EXPECT_NEAR ((double) saved["effects"]["laser"], 0.3, 1e-4);
}

TEST_F (StageViewTest, CrowdVideoTakesOnlyAnExistingFile)
{
    auto& v = makeView();
    auto& ui = *v.ui;
    const auto clips = temp.folder.getChildFile ("clips");
    ASSERT_TRUE (clips.createDirectory().wasOk());
    const auto video = clips.getChildFile ("crowd.mp4");
    // One letter is enough, since the file only has to exist to be taken.
    ASSERT_TRUE (video.replaceWithText ("x"));

    v.takeCrowdFile (clips);
    v.takeCrowdFile (clips.getChildFile ("missing.mp4"));
    // An empty File stands for a file chooser that was closed without a choice.
    v.takeCrowdFile ({});
    EXPECT_TRUE (stage().crowd.isEmpty()) << "a folder, a missing file or a cancel";

    v.takeCrowdFile (video);
    mireltest::runMessageLoopFor (20);
    // The scene stores the full path behind a "file:" prefix, while the button shows just the file
    // name.
    EXPECT_EQ (stage().crowd, "file:" + video.getFullPathName());
    EXPECT_EQ (ui.crowd->getButtonText(), "crowd.mp4");
    EXPECT_TRUE (ui.crowdBack->isVisible());
    // A Windows path has to be cut at its backslashes here too, where the system's own separator
    // is a slash.
    EXPECT_EQ (mrlive::StageView::crowdLabel ("file:C:\\clips\\crowd.mp4"), "crowd.mp4");

    ui.crowdBack->triggerClick();
    mireltest::runMessageLoopFor (20);
    EXPECT_TRUE (stage().crowd.isEmpty());
    EXPECT_EQ (ui.crowd->getButtonText(), TRANS ("Crowd video..."));
    EXPECT_FALSE (ui.crowdBack->isVisible());
}

TEST_F (StageViewTest, ColumnsFollowTheWidth)
{
    auto& v = makeView();
    // The widths do not shrink evenly: at 800 the right column is 275 wide, more than the 245 it
    // gets at 1000. Both columns are therefore checked at each width.
    const struct { int width, left, right; } cases[] = { { 1000, 245, 245 }, { 1240, 280, 300 }, { 800, 220, 275 } };
    for (auto c : cases)
    {
        v.setSize (c.width, 700);
        EXPECT_EQ (v.ui->getWidth(), c.left) << c.width;
        EXPECT_EQ (v.ui->right.getWidth(), c.right) << c.width;
        EXPECT_GT (v.ui->preview.getHeight(), 100) << c.width;
        // The right column must end at least 10 pixels inside the view's edge.
        EXPECT_LE (v.ui->right.getRight(), c.width - 10) << c.width;
    }
}

TEST_F (StageViewTest, QualityWarningFollowsTheEnginesLevel)
{
    auto& v = makeView();
    mrcam::EngineStatus status;
    status.stageShaders = true;
    status.tempoBpm = 95.6f;
    // The view asks this function in place of the engine. It captures the local status by
    // reference, so a field changed below is seen at the next timerCallback(), which the test
    // calls itself instead of waiting for the timer.
    v.engineStatus = [&status] { return status; };
    v.timerCallback();
    EXPECT_FALSE (v.ui->qualityWarning->isVisible());
    // 95.6 is shown rounded to a whole number, 96.
    EXPECT_EQ (v.ui->tempoNote->getText(), TRANS ("Tempo in use: %s BPM").replace ("%s", "96"));

    status.stageLevel = 1;
    status.stageLowerings = 1;
    v.timerCallback();
    EXPECT_TRUE (v.ui->qualityWarning->isVisible() && v.ui->fullQualityRow->isVisible());
    const auto lighter = TRANS ("**Lighter stage**: this computer could not keep up, so haze, lasers and the floor "
                                "reflection are off.");
    EXPECT_EQ (v.ui->qualityWarning->getText(), lighter);

    status.stageLevel = 2;
    status.stageLowerings = 2;
    v.timerCallback();
    EXPECT_EQ (v.ui->qualityWarning->getText(),
               TRANS ("**Minimal stage**: this computer could not keep up, so haze, lasers, the floor reflection and "
                      "the audience's arms are off and the stage is drawn smaller."));

    v.ui->fullQuality->triggerClick();
    mireltest::runMessageLoopFor (20);
    // The status is the test's own, so the click cannot lower the level and the test does it by
    // hand. stageLowerings stays at 2: the warning goes by the current level, not by how often it
    // was lowered.
    status.stageLevel = 0;
    v.timerCallback();
    EXPECT_FALSE (v.ui->qualityWarning->isVisible() || v.ui->fullQualityRow->isVisible());

    // Only the wording changes with this flag; the tempo is still 95.6 and still reads 96.
    status.tempoFromMusic = true;
    v.timerCallback();
    EXPECT_EQ (v.ui->tempoNote->getText(), TRANS ("Following the music: %s BPM").replace ("%s", "96"));
}

TEST_F (StageViewTest, GiftsUseTheNameOnceAndFlash)
{
    auto& v = makeView();
    auto& ui = *v.ui;
    ui.gifts->onGift (1);
    ASSERT_EQ (context->stageLog.size(), 1u);
    // Without a sender's name the headline falls back to "Someone".
    EXPECT_EQ (mrlive::StageView::Log::headline (context->stageLog[0]),
               TRANS ("Someone") + builtinTexts::separator() + TRANS ("Medium gift"));

    ui.senderName->setText ("Lan");
    ui.gifts->onGift (1);
    ASSERT_EQ (context->stageLog.size(), 2u);
    // The newest entry is at the front, so index 0 is now the second gift.
    EXPECT_EQ (context->stageLog[0].viewer, "Lan");
    EXPECT_TRUE (ui.senderName->isEmpty());
    // Clearing the field must empty its undo history as well, or Ctrl+Z would bring back a name
    // that was already used.
    EXPECT_FALSE (ui.senderName->undo()) << "nothing to bring the name back";
    EXPECT_EQ (mrlive::StageView::Log::headline (context->stageLog[0]), "Lan" + builtinTexts::separator() + TRANS ("Medium gift"));

    // The second flash replaces the first; the first one's reset ends it early.
    v.fireGift (0);
    mireltest::runMessageLoopFor (120);
    // Starts about 120 ms after the first flash. Ending within 250 ms of this point means ending
    // within about 370 ms of the first one.
    v.fireGift (2);
    const auto second = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (ui.gifts->flash, 2);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ui.gifts->flash == -1; }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - second, 250.0) << "before the second one's own reset";

    // With the name field focused, Q W E are typed into it.
    const auto entries = context->stageLog.size();
    v.toFront (true);
    // The window has to be placed by the window manager before it can be given the keyboard focus.
    ASSERT_TRUE (mireltest::waitUntilPlaced (v));
    ui.senderName->grabKeyboardFocus();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ui.senderName->hasKeyboardFocus (false); }, 2000));
    // The keys go through the X server, so they take the real route to the focused field instead
    // of calling keyPressed() directly.
    for (auto key : { XK_q, XK_w, XK_e })
        ASSERT_TRUE (xserver.tapKey (key));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ui.senderName->getText() == "qwe"; }, 3000))
        << ui.senderName->getText();
    // The same letters fire gifts when the screen itself has the focus, so the log must not have
    // grown.
    EXPECT_EQ (context->stageLog.size(), entries);

    // The rules and "Clear the guests".
    ui.rules[2]->setSelectedId (4, juce::sendNotificationSync);
    // The combo box's item ids start at 1, because JUCE keeps 0 for "nothing selected". Id 4 is
    // therefore stored as 3.
    EXPECT_EQ (stage().giftLarge, 3);
    ui.whenFull.onChange (1);
    EXPECT_EQ (stage().whenFull, 1);
    ui.clearGuests->triggerClick();
    mireltest::runMessageLoopFor (20);
    EXPECT_TRUE (context->stageLog.empty());
}

TEST_F (StageViewTest, EventSourceNamesTheShortcutsAndAFailure)
{
    auto& v = makeView();
    const auto text = v.ui->eventSource->getText();
    for (auto letter : { 'Q', 'W', 'E' })
        EXPECT_TRUE (text.contains (hotkeyDisplayText (juce::KeyPress (letter, juce::ModifierKeys (giftModifiers), 0))));
    const auto failure = TRANS ("Another app already uses one of these shortcuts: only the keys on this screen work.");
    EXPECT_FALSE (text.contains (failure));

    view.reset();
    // The context goes too, after its view, so that the next makeView() sets the shortcuts up anew
    // while another client already holds one of them.
    destroy();
    // Only Q is taken. One lost shortcut is enough for the failure line, although stageHotkeysOn
    // is still true.
    ASSERT_TRUE (xserver.startGrabber (XK_q, giftModifiers));
    auto& again = makeView();
    ASSERT_TRUE (context->stageHotkeysOn);
    EXPECT_TRUE (again.ui->eventSource->getText().endsWith ("\n" + failure));
}

TEST_F (StageViewTest, KeysPickShotsAndGiftsOnlyOnAStage)
{
    auto& v = makeView();
    const char* keys = "asdfg";
    const char* shots[] = { "Wide", "Close on the LED", "Over the audience", "Left angle", "Right angle" };
    for (int i = 0; i < 5; ++i)
    {
        // The keys map to the shots by position: "a" picks shot 0, "Wide", and "g" picks shot 4,
        // "Right angle".
        EXPECT_TRUE (v.keyPressed (juce::KeyPress (keys[i], 0, (juce::juce_wchar) keys[i])));
        EXPECT_EQ (context->engine->stageDirectorStatus().shotTitle, shots[i]) << keys[i];
    }
    EXPECT_EQ (v.ui->shots[1]->getTooltip(), TRANS ("Key %s").replace ("%s", "S"));
    EXPECT_EQ (v.ui->shots[1]->getButtonText(), mrlive::directorLabel ("Close on the LED"));

    // With a modifier held the letter is not a shot key. Returning false leaves the key press to
    // other handlers.
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's')));
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 'A')));
    EXPECT_TRUE (v.keyPressed (juce::KeyPress ('w', 0, 'w')));
    ASSERT_EQ (context->stageLog.size(), 1u);
    // "w" gives size 1, the same as onGift (1) from the gift buttons.
    EXPECT_EQ (context->stageLog[0].size, 1);
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('x', 0, 'x')));

    // Real key presses of the X server reach the focused screen.
    v.toFront (true);
    ASSERT_TRUE (mireltest::waitUntilPlaced (v));
    v.grabKeyboardFocus();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return v.hasKeyboardFocus (false); }, 2000));
    ASSERT_TRUE (xserver.tapKey (XK_d));
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return context->engine->stageDirectorStatus().shotTitle == "Over the audience"; }, 3000));
    ASSERT_TRUE (xserver.tapKey (XK_g, juce::ModifierKeys::ctrlModifier));
    // Nothing is expected to happen, so there is no condition to wait for, just a fixed time in
    // which a wrong shot change would show. A plain G would have switched to "Right angle".
    mireltest::runMessageLoopFor (200);
    EXPECT_EQ (context->engine->stageDirectorStatus().shotTitle, "Over the audience") << "Ctrl+G does nothing";

    context->activeSceneRef().mode = 0;
    context->sceneEdited();
    for (char k : { 'a', 'q' })
        EXPECT_FALSE (v.keyPressed (juce::KeyPress (k, 0, (juce::juce_wchar) k))) << k;
    // Still the one entry from "w": the refused "q" added nothing.
    EXPECT_EQ (context->stageLog.size(), 1u);
}

TEST_F (StageViewTest, CornerEditorDragsClampedPointsAndEndsOffTheStage)
{
    auto& v = makeView();
    auto& ui = *v.ui;
    auto& preview = ui.preview;
    ui.adjustCorners.triggerClick();
    mireltest::runMessageLoopFor (20);
    ASSERT_TRUE (preview.editingCorners);

    const auto area = preview.pictureArea();
    ASSERT_FALSE (area.isEmpty());
    EXPECT_NEAR (area.getWidth() / area.getHeight(), 16.0f / 9.0f, 0.01f);
    const auto own = mrcam::ledWallCorners (stage(), true);
    // Corners are kept as fractions of the picture, so they are scaled by the picture area and
    // moved by its origin to get a point in the preview.
    const juce::Point<float> corner2 { area.getX() + own[2].x * area.getWidth(), area.getY() + own[2].y * area.getHeight() };
    // A point 5 pixels off both ways, about 7 in a straight line, still catches the corner; -1
    // means that no corner is near.
    EXPECT_EQ (preview.cornerAt (corner2 + juce::Point<float> (5.0f, 5.0f)), 2);
    EXPECT_EQ (preview.cornerAt (area.getCentre()), -1);

    // Leaves the wide shot on purpose. No message loop runs before the shot is checked below, so
    // it is the mouse handling that brings "Wide" back.
    context->engine->goToStageShot (3);
    preview.mouseDown (mouse (preview, corner2, corner2));
    EXPECT_EQ (preview.draggedCorner, 2);
    context->unsaved = false;
    // Far outside the picture on both axes. The drag is clamped to a tenth beyond the edges: x
    // stops at 1.1 and y at -0.1.
    const juce::Point<float> far { area.getRight() + 2000.0f, area.getY() - 2000.0f };
    preview.mouseDrag (mouse (preview, far, corner2));
    // Moving one corner stores all four in the scene, with corner 0 where it was before.
    ASSERT_EQ (stage().corners.size(), 4u);
    EXPECT_FLOAT_EQ (stage().corners[2].x, 1.1f);
    EXPECT_FLOAT_EQ (stage().corners[2].y, -0.1f);
    EXPECT_EQ (stage().corners[0], own[0]);
    EXPECT_TRUE (context->unsaved);
    EXPECT_EQ (context->engine->stageDirectorStatus().shotTitle, "Wide");
    preview.mouseUp (mouse (preview, far, corner2));
    EXPECT_EQ (preview.draggedCorner, -1);

    context->engine->goToStageShot (4);
    // Outside a drag it is the timer that returns to the wide shot while the corners are being
    // edited.
    v.timerCallback();
    EXPECT_EQ (context->engine->stageDirectorStatus().shotTitle, "Wide") << "held on the wide shot while editing";

    ui.resetCorners.triggerClick();
    mireltest::runMessageLoopFor (20);
    // An empty list means that the stage's own corners apply, which is why the corner is found at
    // its first place again.
    EXPECT_TRUE (stage().corners.empty());
    EXPECT_EQ (preview.cornerAt (corner2), 2) << "the stage's own corners again";

    // A standard scene ends the editing.
    context->activeSceneRef().mode = 0;
    // The button is not touched: the edit alone has to switch it off, end the editing and hide it.
    context->sceneEdited();
    mireltest::runMessageLoopFor (50);
    EXPECT_FALSE (ui.adjustCorners.getToggleState());
    EXPECT_FALSE (preview.editingCorners);
    EXPECT_FALSE (ui.adjustCorners.isVisible());
}

TEST_F (StageViewTest, DirectorBadgeAndModes)
{
    using Status = mrcam::CameraEngine::StageDirectorStatus;
    // The zoom is shown with two decimals and left out when it is practically 1: 1.3 gives
    // "1.30x", but 1.005 gives nothing. "Free angle" stands in when there is neither a shot nor a
    // move, and a title without a translation, such as "My shot", is shown as it is.
    const struct { Status status; juce::String expected; } cases[] = {
        { { "Wide", "Push in", 1.25f },
          mrlive::directorLabel ("Wide") + builtinTexts::separator() + mrlive::directorLabel ("Push in") + builtinTexts::separator() + "1.25x" },
        { { {}, {}, 1.0f }, TRANS ("Free angle") },
        { { {}, {}, 1.3f }, TRANS ("Free angle") + builtinTexts::separator() + "1.30x" },
        { { {}, "Cut", 1.005f }, mrlive::directorLabel ("Cut") },
        { { "My shot", {}, 1.0f }, "My shot" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mrlive::directorBadgeText (c.status), c.expected);
    i18n::applyTranslation (false);
    EXPECT_EQ (mrlive::directorLabel ("Push in"), juce::String::fromUTF8 ("\xc4\x90\xe1\xba\xa9y v\xc3\xa0o"));
    EXPECT_EQ (mrlive::directorLabel ("Follows the event"), juce::String::fromUTF8 ("Theo s\xe1\xbb\xb1 ki\xe1\xbb\x87n"));
    // A label is looked up as a whole: "Push" is not translated just because "Push in" is.
    EXPECT_EQ (mrlive::directorLabel ("Push"), "Push");
    // The language applies to the whole process, so English is put back before the view is built
    // and for the tests that follow.
    i18n::applyTranslation (true);

    auto& v = makeView();
    for (int stored : { 0, 2, 3, 7, -1 })
    {
        // 0, 1 and 2 select themselves and everything else selects 3, so 7 and -1 both show as 3.
        stage().mode = stored;
        v.refresh();
        EXPECT_EQ (v.ui->cameraMode.selected, stored >= 0 && stored <= 2 ? stored : 3) << stored;
    }
    v.ui->cameraMode.onChange (1);
    EXPECT_EQ (stage().mode, 1);
}
