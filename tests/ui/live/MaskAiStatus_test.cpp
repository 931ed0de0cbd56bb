// The Mask screen's background removal: the mode chips, the quality row and the AI note.
#include "ui/live/MaskView.h"

#include "LiveContextTestRig.h"
#include "support/MessagePump.h"
#include "support/XServerWithWindowManager.h"
#include "ui/ShownOnScreen.h"
#include "ui/live/MaskCanvas.h"

namespace
{
using mrlive::MaskView;

mrcam::EngineStatus aiStatus (int state, juce::String cameraText = "Test camera", int tier = 2, float ms = 33.333f,
                              float fps = 29.6f, std::string error = {})
{
    mrcam::EngineStatus s;
    s.running = true;
    s.cameraText = std::move (cameraText);
    s.segmentation.state = state;
    s.segmentation.quality = tier;
    s.segmentation.averageMs = ms;
    s.segmentation.runsPerSecond = fps;
    s.segmentation.message = std::move (error);
    return s;
}

// Holds a Mask screen whose engine status comes from the status member, so a test changes that
// member and refreshes to see the effect.
class MaskAiStatusTest : public mireltest::LiveContextRig
{
protected:
    void TearDown() override
    {
        // The view was given a reference to the rig's context, so it is destroyed before the rig
        // cleans up.
        view.reset();
        LiveContextRig::TearDown();
    }

    MaskView& makeView()
    {
        auto& live = make();
        view = std::make_unique<MaskView> (live);
        view->ui->canvas->cameraPicture = [] (int) { return juce::Image(); };
        view->ui->canvas->composedPicture = [] (int) { return juce::Image(); };
        view->ui->canvas->cameraBlocked = [] { return 0; };
        // Reads the member at the time of the call, so later changes to it are seen, and counts
        // the reads for the Try again check.
        view->engineStatus = [this] { ++statusReads; return status; };
        view->setSize (1280, 720);
        return *view;
    }

    // Looks the active scene up on each call, so no test keeps a reference to a camera that may
    // have been replaced.
    mrcam::SceneCamera& cam() { return context->activeSceneRef().camera; }

    mrcam::EngineStatus status;
    int statusReads = 0;
    std::unique_ptr<MaskView> view;
};
} // namespace

TEST_F (MaskAiStatusTest, StatusTextsColoursAndOffers)
{
    mrcam::SceneCamera ai;
    ai.personMode = 1;
    mrcam::SceneCamera drawn;
    drawn.personMode = 0;
    auto withArea = ai;
    withArea.maskShapes.resize (1);
    // Begins with a line break because it is added to the state's own text as a second paragraph;
    // a single drawn area is enough to leave it out.
    const juce::String missing = "\n**No area is drawn yet, so the whole camera is kept.** Draw the area to keep, or use "
                                 "the green screen.";

    struct Case
    {
        mrcam::SceneCamera camera;
        mrcam::EngineStatus status;
        juce::String text;
        int colour;
        bool tryAgain;
        bool offer;
    };
    // Still state 0, but with the engine stopped the text must say the AI is waiting for the
    // picture, not that it is starting.
    auto stopped = aiStatus (0);
    stopped.running = false;
    // After the text come the colour, Try again and the offer of the usual area. Tier 7 is out of
    // range and reads as Fast. State 3 with an empty camera text must wait for a picture instead
    // of claiming to be on. An empty error leaves "()" in the text. With personMode 0 there is no
    // text, yet the offer stays while no area is drawn, and state 9 matches nothing and gives
    // neither.
    const Case cases[] = {
        { ai, aiStatus (0), "Starting the AI...", 0, false, false },
        { ai, stopped, "The AI starts when the picture runs.", 0, false, false },
        { ai, aiStatus (1, "cam", 3), "Loading the AI model (Accurate)...", 0, false, false },
        { ai, aiStatus (2, "cam", 7), "Measuring this computer (Fast)...", 0, false, false },
        { ai, aiStatus (3), "**AI on:** Balanced, 33.3 ms per frame, 30 frames per second.", 1, false, false },
        { ai, aiStatus (3, {}), "The AI starts once there is a camera picture.", 0, false, false },
        { withArea, aiStatus (4),
          "**AI turned off:** this computer is too slow for it right now, so the drawn areas are used. Close other "
          "heavy apps, then try again.",
          2, true, false },
        { withArea, aiStatus (5), "**AI stopped** after an error, so the drawn areas are used. ()", 2, true, false },
        { ai, aiStatus (6),
          "AI background removal comes to Linux in a later update. The drawn areas are used meanwhile." + missing, 2,
          false, true },
        { drawn, aiStatus (6), {}, 0, false, true },
        { withArea, aiStatus (9), {}, 0, false, false },
    };
    for (const auto& c : cases)
    {
        const auto r = MaskView::aiStatusFor (c.camera, c.status);
        EXPECT_EQ (r.text, c.text) << c.status.segmentation.state;
        EXPECT_EQ (r.colour, c.colour) << c.status.segmentation.state;
        EXPECT_EQ (r.tryAgain, c.tryAgain) << c.status.segmentation.state;
        EXPECT_EQ (r.offerUsualArea, c.offer) << c.status.segmentation.state;
    }

    // The green screen overrides the AI: the same state 6 that gave a warning and an offer above
    // now gives neither.
    auto green = ai;
    green.chromaEnabled = true;
    EXPECT_EQ (MaskView::aiStatusFor (green, aiStatus (6)).text, juce::String());
    EXPECT_FALSE (MaskView::aiStatusFor (green, aiStatus (6)).offerUsualArea);
}

TEST_F (MaskAiStatusTest, ChipsSetTheModeAndTheSectionFollows)
{
    auto& v = makeView();
    cam().personMode = 1;
    cam().chromaEnabled = false;
    cam().maskShapes.clear();
    status = aiStatus (3);

    // Chip 2 turns the green screen on and leaves personMode at 1; the AI note and quality row
    // must hide all the same.
    v.ui->modeChips->onClick (2);
    v.refreshControls();
    EXPECT_TRUE (cam().chromaEnabled);
    EXPECT_EQ (cam().personMode, 1);
    EXPECT_EQ (v.ui->modeChips->selected, 2);
    EXPECT_FALSE (v.ui->aiNote->isVisible());
    EXPECT_FALSE (v.ui->qualityRow->isVisible());
    EXPECT_TRUE (v.ui->greenScreenSection->isVisible());

    // Chip 0 must also switch the green screen off, or it would go on hiding the AI controls.
    v.ui->modeChips->onClick (0);
    v.refreshControls();
    EXPECT_FALSE (cam().chromaEnabled);
    EXPECT_EQ (cam().personMode, 1);
    EXPECT_TRUE (v.ui->qualityRow->isVisible());
    EXPECT_FALSE (v.ui->greenScreenSection->isVisible());
    EXPECT_TRUE (v.ui->aiNote->isVisible());
    EXPECT_FALSE (v.ui->aiButtonsRow->isVisible()) << "a running AI offers no ready-made area";

    v.ui->modeChips->onClick (3);
    v.refreshControls();
    EXPECT_EQ (cam().personMode, 0);
    EXPECT_EQ (v.ui->modeNote->getText(), MaskView::modeNoteText (3));
    EXPECT_FALSE (v.ui->aiNote->isVisible());
    // The offer appears because personMode is now 0 and the shapes were cleared at the start,
    // although the engine still reports state 3.
    EXPECT_TRUE (v.ui->addUsualAreaButton.isVisible());
    EXPECT_FALSE (v.ui->tryAgainButton.isVisible());

    v.ui->modeChips->onClick (1);
    // Chip 1 stands for personMode 2, so the chip index and the stored mode are different numbers.
    v.ui->qualitySeg.onChange (3);
    v.refreshControls();
    EXPECT_EQ (cam().personMode, 2);
    EXPECT_EQ (cam().personQuality, 3);
    EXPECT_EQ (v.ui->qualitySeg.selected, 3);

    // State 6 without areas: the amber note, the offer, no Try again; Try again reads the status anew.
    cam().personMode = 1;
    // State 5 makes Try again visible first; otherwise its absence after the click would prove
    // nothing.
    status = aiStatus (5, "cam", 2, 0, 0, "boom");
    v.refreshControls();
    EXPECT_TRUE (v.ui->tryAgainButton.isVisible());
    EXPECT_TRUE (v.ui->aiNote->getText().contains ("(boom)"));
    status = aiStatus (6);
    // Earlier refreshes have already raised the counter, so the click is measured against its
    // present value.
    const int reads = statusReads;
    int retries = 0;
    v.retrySegmentation = [&] { ++retries; };
    // No refresh is called between the change to state 6 and the checks, so the click itself must
    // read the status and update the note and buttons.
    v.ui->tryAgainButton.onClick();
    EXPECT_EQ (retries, 1);
    EXPECT_EQ (statusReads, reads + 1);
    EXPECT_FALSE (v.ui->tryAgainButton.isVisible());
    EXPECT_TRUE (v.ui->addUsualAreaButton.isVisible());
    // The line break comes from the paragraph about the missing area, which shows that the empty
    // shape list was taken into account.
    EXPECT_TRUE (v.ui->aiNote->getText().contains ("\n"));
}

TEST_F (MaskAiStatusTest, ARunningAiOnScreenMarksTheMaskDone)
{
    auto& v = makeView();
    cam().personMode = 1;
    cam().chromaEnabled = false;
    context->state.maskDone = false;

    // Not on screen, or no camera picture yet: not done.
    v.refreshAiStatus (aiStatus (3));
    EXPECT_FALSE (context->state.maskDone);
    // The view needs a window of its own, because the mask counts as done only while the view is
    // really shown.
    v.addToDesktop (0);
    v.setVisible (true);
    // The window system shows a window some time after the request, so messages are pumped until
    // it is up. The result is not checked here; a window that never appears fails the last
    // maskDone check.
    mireltest::pumpUntil ([&] { return isShownOnScreen (v); }, 5000);
    // The view is now shown and the state is still 3, so the empty camera text is the one thing
    // keeping the mask from being done.
    v.refreshAiStatus (aiStatus (3, {}));
    EXPECT_FALSE (context->state.maskDone);
    EXPECT_EQ (v.ui->aiNote->getText(), "The AI starts once there is a camera picture.");
    v.refreshAiStatus (aiStatus (3));
    EXPECT_TRUE (context->state.maskDone);
    v.removeFromDesktop();
}

TEST_F (MaskAiStatusTest, TheNoteFollowsTheEngineOnlyWhileShowing)
{
    auto& v = makeView();
    cam().personMode = 1;
    cam().chromaEnabled = false;
    status = aiStatus (1, "cam", 1);
    // Handled now, because a late change message could refresh the note during the hidden wait and
    // look like a fault of the timer.
    mireltest::pumpFor (200); // the model's pending change messages
    v.refreshControls();
    const auto loading = v.ui->aiNote->getText();

    // Hidden: the once-a-second refresh leaves the note alone.
    status = aiStatus (3);
    // Longer than one refresh period, so at least one tick falls within the wait while the view is
    // hidden.
    mireltest::pumpFor (1300);
    EXPECT_EQ (v.ui->aiNote->getText(), loading);

    v.addToDesktop (0);
    v.setVisible (true);
    // Nothing calls refreshControls after the view is shown, so the new text has to come from the
    // view itself; 1500 ms leaves room for a full period.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return v.ui->aiNote->getText() != loading; }, 1500));
    EXPECT_TRUE (v.ui->aiNote->getText().startsWith ("**AI on:**"));
    v.removeFromDesktop();
}
