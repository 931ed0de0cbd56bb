// The first-time setup card: its first step, each step's texts and actions, finishing and hiding,
// the guide link, its height on the page, and a camera that appears or is refused while it shows.
#include "ui/live/LiveOnboarding.h"

#include "camera/linux/CameraDevices.h"
#include "services/ServiceAddress.h"
#include "support/MessagePump.h"
#include "support/NoFileManager.h"
#include "support/SyntheticMouse.h"
#include "support/TestCameras.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/LivePage.h"
#include "ui/live/LivePlatformLinux.h"
#include "ui/live/VirtualCameraTexts.h"

namespace
{
using mrlive::LiveOnboarding;
using mrlive::Screen;

// Drives the setup card mostly by changing the live context's state, setting currentStep and
// calling refresh(), then comparing content() and the buttons with what that state should show.
// makeCard() builds the card on a context from the rig and records each screen it asks for in the
// screens list, so an action can be checked without a page. Two tests make a whole LivePage
// instead, to see the card placed, sized and shown again by its page. Tests that need a running
// engine start it through updateEngineRunning() after the scene and camera state is set.
class LiveOnboardingTest : public mireltest::LiveContextRig
{
protected:
    void TearDown() override
    {
        // The card and the page are built on the rig's context, processor and look-and-feel, so
        // they go before the rig takes those down.
        card.reset();
        page.reset();
        // A test that ends early on an ASSERT can leave this process-wide flag set; it is cleared
        // here for the next one.
        mrcam::lx::cameraAccessDenied = false;
        LiveContextRig::TearDown();
    }

    LiveOnboarding& makeCard (mrlive::LiveContext& live)
    {
        // Assigning the new card directly would build it while the old one still exists. Resetting
        // first means there is never more than one card on the context.
        card.reset();
        // Screens are kept as plain numbers: opening the scene library adds 0, the mask step's
        // action adds 2.
        live.onShowScreen = [this] (Screen s) { screens.add ((int) s); };
        card = std::make_unique<LiveOnboarding> (live);
        // The height depends on the texts of the step the card opens on, so it can only be asked
        // for after construction. The width is the 360 px that the page gives the card.
        card->setSize (360, card->preferredHeight());
        return *card;
    }

    // The card on the desktop of the private X server, so that its timer refreshes it.
    void putOnDesktop()
    {
        card->addToDesktop (0);
        card->setVisible (true);
    }

    LiveOnboarding::Buttons& buttons() { return card->buttons(); }

    std::unique_ptr<LiveOnboarding> card;
    std::unique_ptr<mrlive::LivePage> page;
    juce::Array<int> screens;
};
} // namespace

// Walks through the first three steps on one card. Each step is shown open first and then, for the
// scene and the mask, done, because the primary button changes its text and its action with that.
TEST_F (LiveOnboardingTest, StepsWithoutACameraAndTheirActions)
{
    i18n::applyTranslation (true);
    auto& live = make();
    auto& c = makeCard (live);
    // No camera: the first step.
    EXPECT_EQ (c.currentStep, 0);
    EXPECT_EQ (c.content().status, "No camera picture yet.");
    EXPECT_EQ (c.content().primary, "Choose a camera");
    EXPECT_EQ (buttons().primary.getIcon(), 1);
    EXPECT_FALSE (buttons().secondary.isVisible());
    EXPECT_FALSE (buttons().previous.isEnabled());
    EXPECT_TRUE (buttons().next.isEnabled());
    // triggerClick() posts the click as a message, so it takes effect only once messages are
    // pumped. The direct onClick() calls further down act at once.
    buttons().primary.triggerClick();
    mireltest::pumpFor (10);
    EXPECT_EQ (screens, juce::Array<int> ({ 3 }));

    // The previous and next buttons stop at the ends.
    buttons().previous.onClick();
    EXPECT_EQ (c.currentStep, 0);
    // There are four steps, 0 to 3, so five clicks go two past the end and must leave the card at
    // 3.
    for (int k = 0; k < 5; ++k)
        buttons().next.onClick();
    EXPECT_EQ (c.currentStep, 3);
    EXPECT_TRUE (buttons().previous.isEnabled());
    EXPECT_FALSE (buttons().next.isEnabled());

    // Scene: not chosen, then chosen with the active background's name.
    c.currentStep = 1;
    // The step is set directly here, not through a button, so refresh() is needed to bring the
    // texts and buttons in line with it.
    c.refresh();
    EXPECT_EQ (c.content().title, "Choose scene");
    EXPECT_EQ (c.content().status, "No scene picked yet.");
    EXPECT_EQ (c.content().primary, "Open the scene library");
    screens.clear();
    c.primaryAction();
    EXPECT_EQ (screens, juce::Array<int> ({ 0 }));
    live.state.sceneChosen = true;
    // The file need not exist, since only its name is shown. The expected status goes through
    // assetDisplayName() too, so this test does not fix how a name is formed.
    live.activeSceneRef().backgroundAsset = "file:/tmp/My Beach.mp4";
    c.refresh();
    EXPECT_TRUE (c.content().done);
    EXPECT_EQ (c.content().status, "In use: " + live.assetDisplayName ("file:/tmp/My Beach.mp4"));
    EXPECT_EQ (c.content().primary, "Next step");
    EXPECT_EQ (buttons().primary.getIcon(), 75);
    // On a finished step the primary button no longer opens a screen but moves on, here from step
    // 1 to step 2.
    c.primaryAction();
    EXPECT_EQ (c.currentStep, 2);

    // The mask: drawn area without the AI, then done through a camera setup.
    live.activeSceneRef().camera.personMode = 0;
    // With personMode 0 the scene keeps a drawn area, so the step asks for points to be dragged.
    c.refresh();
    EXPECT_EQ (c.content().status, "The mask has not been edited yet.");
    EXPECT_TRUE (c.content().body.startsWith ("Drag the points"));
    screens.clear();
    c.primaryAction();
    EXPECT_EQ (screens, juce::Array<int> ({ 2 }));
    // Opening the Mask screen does not finish the step; an active camera setup does.
    EXPECT_FALSE (c.isStepDone (2));
    live.createCameraSetup ("Desk");
    ASSERT_GE (live.activeSceneSetupIndex(), 0);
    EXPECT_TRUE (c.isStepDone (2));
    c.refresh();
    EXPECT_EQ (c.content().status, "The area to keep is set.");
}

// Each row gives a state of the virtual camera and what the card must offer for it. In 11, 12 and
// 1 the primary action asks for an install at once, in 3 it only turns the virtual camera on. In 9
// and 10 the output window is the one way left, so it moves to the primary button and the
// secondary one disappears.
TEST_F (LiveOnboardingTest, VirtualCameraStepFollowsTheVirtualCameraState)
{
    i18n::applyTranslation (true);
    auto& live = make();
    struct Case
    {
        int state;
        const char* status;
        const char* primary;
        const char* secondary;
        int installs;     // after the primary action
        bool virtualCamera, captureWindow;
    };
    const Case cases[] = {
        { 11, "Mirel Camera needs repair.", "Repair", "Use the output window", 1, true, false },
        { 12, "Mirel Camera is not running.", "Start", "Use the output window", 1, true, false },
        { 9, "Mirel Camera cannot run on this computer.", "Use the output window", "", 0, false, true },
        { 10, "Mirel Camera cannot run on this computer.", "Use the output window", "", 0, false, true },
        { 3, "Mirel Camera is off.", "Turn on Mirel Camera", "Use the output window", 0, true, false },
        { 1, "Mirel Camera is off.", "Turn on Mirel Camera", "Use the output window", 1, true, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.state);
        // The primary action of the previous round has turned one of the outputs on. Left on, the
        // output window alone would make the step done and hide the texts under test.
        live.state.virtualCamera = false;
        live.state.captureWindow = false;
        live.virtualCameraState = k.state;
        auto& c = makeCard (live);
        c.currentStep = 3;
        c.refresh();
        EXPECT_FALSE (c.content().done);
        EXPECT_EQ (c.content().title, "Turn on the virtual camera");
        EXPECT_EQ (c.content().status, k.status);
        EXPECT_EQ (c.content().primary, k.primary);
        EXPECT_EQ (c.content().secondary, k.secondary);
        EXPECT_EQ (buttons().secondary.isVisible(), juce::String (k.secondary).isNotEmpty());
        mrlive::VirtualCameraShortText texts;
        // Some states bring a short text of their own for the body. For the others the function
        // returns false, and the step's general text is shown, which names the output window in
        // bold markup.
        if (mrlive::virtualCameraShortTexts (k.state, texts))
            EXPECT_EQ (c.content().body, texts.body);
        else
            EXPECT_TRUE (c.content().body.contains ("**output window**"));
        if (buttons().secondary.isVisible())
        {
            // The two buttons share a row: at least 8 px between them, and the second ends inside
            // the 14 px margin, so at or before x = 346 on a card 360 px wide.
            EXPECT_GE (buttons().secondary.getX(), buttons().primary.getRight() + 8);
            EXPECT_LE (buttons().secondary.getRight(), c.getWidth() - 14);
        }

        // Both records are emptied here so that the counts below come from this one action.
        calls->installs = 0;
        screens.clear();
        c.primaryAction();
        EXPECT_EQ (calls->installs.load(), k.installs);
        EXPECT_EQ (live.state.virtualCamera, k.virtualCamera);
        EXPECT_EQ (live.state.captureWindow, k.captureWindow);
        EXPECT_EQ (screens, juce::Array<int> ({ 3 }));
    }

    // The secondary button opens the output window, which finishes the step.
    live.state.captureWindow = false;
    live.virtualCameraState = 11;
    auto& c = makeCard (live);
    c.currentStep = 3;
    c.refresh();
    buttons().secondary.onClick();
    EXPECT_TRUE (live.state.captureWindow);
    EXPECT_TRUE (c.content().done);
    EXPECT_EQ (c.content().status, "The output window is open.");
    EXPECT_EQ (c.content().primary, "Finish setup");
    EXPECT_EQ (buttons().primary.getIcon(), 46);
    EXPECT_TRUE (c.content().body.contains ("**Mirel Mix Out**"));
}

// Finishing and hiding both put the card away and store onboarded at once. Only finishing shows a
// message and opens a screen.
TEST_F (LiveOnboardingTest, FinishingAndHidingSetOnboarded)
{
    i18n::applyTranslation (true);
    for (const bool finish : { true, false })
    {
        SCOPED_TRACE (finish);
        // A folder per round keeps the onboarded flag stored by the first round from being loaded
        // in the second.
        useDataFolder (temp.folder.getChildFile (finish ? "finish" : "hide"));
        auto& live = make();
        // An open output window makes the last step done, which turns its primary button into
        // "Finish setup". The hide button works the same either way.
        live.state.captureWindow = true;
        auto& c = makeCard (live);
        c.setVisible (true);
        c.currentStep = 3;
        c.refresh();
        mireltest::clearToast();
        screens.clear();
        if (finish)
            buttons().primary.onClick();
        else
            buttons().hide.onClick();
        EXPECT_FALSE (c.isVisible());
        EXPECT_TRUE (live.state.onboarded);
        EXPECT_TRUE ((bool) liveJson()["onboarded"]);
        // toastText() joins title and text with " | ", so the separator alone means that no
        // message was shown.
        EXPECT_EQ (mireltest::toastText(),
                   finish ? "Ready to go live | Everything is set. The live app steps are in Go live." : " | ");
        EXPECT_EQ (screens, finish ? juce::Array<int> ({ 3 }) : juce::Array<int>());
        EXPECT_EQ (c.currentStep, 3);
    }

    // The next start keeps the card hidden; a chip shows it again at its step.
    destroy();
    // The page makes a context of its own over the data folder of the "hide" round, whose
    // live.json already says onboarded. The rig's context is destroyed first, so that two do not
    // work on one folder.
    page = std::make_unique<mrlive::LivePage> (*processor, lf, mrlive::LiveContext::Options { false, {} });
    page->setSize (1240, 820);
    // Makes the views at once instead of waiting for the page's start-up timer.
    page->createViews();
    EXPECT_FALSE (page->onboarding->isVisible());
    // The chip at index 1 leads to step 1, so the hidden card comes back at "Choose scene" and not
    // at the step a new card would choose.
    page->mouseUp (mireltest::mouseEventIn (*page, page->chipRects[1].getCentre()));
    EXPECT_TRUE (page->onboarding->isVisible());
    EXPECT_EQ (page->onboarding->currentStep, 1);
    EXPECT_EQ (page->onboarding->content().title, "Choose scene");
}

TEST_F (LiveOnboardingTest, TheGuideOpensItsAddressAsOneArgument)
{
    auto& live = make();
    auto& c = makeCard (live);
    // This test sets no language, so the expected tooltip is translated in the same way as the
    // card's.
    EXPECT_EQ (buttons().guide.getTooltip(), TRANS ("Step-by-step guide with pictures on mirel.studio"));
    // Takes the place of the desktop's opener and records what it is asked to open, so no browser
    // starts.
    mireltest::NoFileManager desktop (temp.folder);
    ASSERT_TRUE (desktop.isReady());
    buttons().guide.onClick();
    const auto expected = guideUrl ("livestream-mirel-camera-macos-thay-phong-nen-camera-ao").toString (false);
    ASSERT_TRUE (expected.isNotEmpty());
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return desktop.askedPaths().size() == 1; }, 5000));
    // Comparing the whole list also catches an address that was split into several arguments or
    // followed by another.
    EXPECT_EQ (desktop.askedPaths(), juce::StringArray (expected));
    (void) c;
}

// For each variant the card's height is worked out again from its texts and compared with the
// bounds the page gave it. refresh() is the only call made between the changes, so it has to make
// the page lay the card out anew.
TEST_F (LiveOnboardingTest, ThePageSizesTheCardAsItAsksInVietnamese)
{
    i18n::applyTranslation (false);
    page = std::make_unique<mrlive::LivePage> (*processor, lf, mrlive::LiveContext::Options { false, {} });
    page->setSize (1240, 820);
    page->createViews();
    auto& c = *page->onboarding;
    auto& live = *page->context;
    ASSERT_TRUE (c.isVisible());
    struct Variant
    {
        int step;
        int virtualCameraState;
        int personMode;
        bool captureWindow;
    };
    // The mask step appears with a drawn area and with the AI, and the last step with three states
    // of the virtual camera and once done through the output window. Each combination has texts of
    // different lengths.
    const Variant variants[] = { { 0, 3, 0, false }, { 1, 3, 0, false }, { 2, 3, 0, false }, { 2, 3, 1, false },
                                 { 3, 3, 0, false }, { 3, 11, 0, false }, { 3, 9, 0, false }, { 3, 3, 0, true } };
    for (const auto& v : variants)
    {
        SCOPED_TRACE (juce::String (v.step) + " " + juce::String (v.virtualCameraState) + " " + juce::String (v.personMode));
        live.virtualCameraState = v.virtualCameraState;
        live.activeSceneRef().camera.personMode = v.personMode;
        live.state.captureWindow = v.captureWindow;
        c.currentStep = v.step;
        c.refresh();
        const auto& t = c.content();
        // The status row is never lower than 18 px, even for a short text. The body wraps at 332
        // px, the card's 360 less a 14 px margin on each side.
        const int status = juce::jmax (18, mrlive::measureMarkupHeight (t.status, 11.5f, 312));
        const int body = mrlive::measureMarkupHeight (t.body, 12.0f, 332);
        EXPECT_GT (body, 14);
        // The height is the three measured parts plus a fixed 140. With a status of 18, a body of
        // 60 and a heading of 20 it would be 238: the status would end at 180, the button could
        // start at 188 and would end at 224.
        EXPECT_EQ (c.preferredHeight(), status + body + c.headingHeight() + 140);
        EXPECT_EQ (c.getHeight(), c.preferredHeight()) << "the card asked the page for its new height";
        // The card stays 16 px from the right and bottom edges, with x = 864 and its bottom at
        // 804, so a longer text makes it grow upwards.
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (1240 - 360 - 16, 820 - c.getHeight() - 16, 360, c.getHeight()));
        // The status line ends above the buttons.
        EXPECT_LE (c.headingHeight() + 72 + body + 10 + status, c.buttons().primary.getY() - 8);
        EXPECT_EQ (c.buttons().primary.getBottom(), c.getHeight() - 14);
        EXPECT_LE (c.buttons().primary.getRight(), c.getWidth() - 14);
    }
    // Empty text measures 0; the minimum for the status row is added by the card and not by the
    // measuring.
    EXPECT_EQ (mrlive::measureMarkupHeight ({}, 12.0f, 332), 0);
    const int one = mrlive::measureMarkupHeight ("a **b** c", 12.0f, 332);
    EXPECT_GT (one, 0);
    // At 8 px there is no room for several words side by side, so nine words must take more than
    // three lines.
    EXPECT_GT (mrlive::measureMarkupHeight ("a **b** c a b c a b c", 12.0f, 8), 3 * one) << "wrapped";
}

// The scene asks for the AI with personMode 1, but the engine refuses to run it. The card has to
// follow the engine's state and show the drawn-area text that personMode 0 would give.
TEST_F (LiveOnboardingTest, TheAiOffOnThisComputerAsksForADrawnArea)
{
    i18n::applyTranslation (true);
    // The AI crash guard left from the last run keeps the AI off (state 5).
    ASSERT_TRUE (data.getChildFile ("ai-running.marker").create().wasOk());
    auto& live = make (true);
    // The marker file is in place and its path is handed over before the engine starts, because
    // the guard decides then whether the AI may run.
    live.engine->setAiCrashGuardMarker (data.getChildFile ("ai-running.marker"));
    live.activeSceneRef().camera.personMode = 1;
    live.activeSceneRef().camera.chromaEnabled = false;
    live.sceneEdited();
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine->isRunning());
    // The running engine reports state 5 some time after its start, and the card reads the status
    // when it is refreshed, so the state is awaited before the card is made.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.engine->getStatus().segmentation.state == 5; }, 5000));
    auto& c = makeCard (live);
    c.currentStep = 2;
    c.refresh();
    EXPECT_TRUE (c.content().body.startsWith ("Drag the points"));
    EXPECT_EQ (c.content().status, "The AI is off on this computer: draw the area to keep instead.");
    EXPECT_EQ (c.content().primary, "Open Mask");
}

// Access is refused first and the camera does not exist yet, so the card starts on the blocked
// text. Later the camera is added, the retry button opens it, and the card has to notice the
// picture through its own timer.
TEST_F (LiveOnboardingTest, CameraPictureArrivingOrRefused)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    i18n::applyTranslation (true);
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;

    auto& live = make (true);
    // The id is chosen before any such camera is offered, so the later retry has something to
    // open.
    live.state.camera = "pipewire:onboarding-cam";
    mrcam::lx::cameraAccessDenied = true;
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine->isRunning());

    // Refused: the system's text and a retry.
    auto& c = makeCard (live);
    putOnDesktop();
    EXPECT_EQ (c.currentStep, 0);
    EXPECT_EQ (c.content().status, mrlive::cameraBlockedText());
    EXPECT_EQ (c.content().primary, "Try the camera again");

    // The camera comes up later; the retry opens it.
    ASSERT_TRUE (cameras.add (mireltest::TestCameras::nv12 ("onboarding-cam", "Onboarding-Cam", 640, 360), error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "onboarding-cam" })) << cameras.log();
    buttons().primary.onClick();
    // Notes the moment the engine first names the camera. Counting from there leaves out the time
    // the camera takes to start and measures only how long the card lags behind.
    double seenMs = 0.0;
    ASSERT_TRUE (mireltest::pumpUntil (
        [&] {
            if (seenMs == 0.0 && live.engine->getStatus().cameraText.isNotEmpty())
                seenMs = juce::Time::getMillisecondCounterHiRes();
            return c.content().done;
        },
        20000))
        << cameras.log();
    // Half a second for one refresh interval and 150 ms for a slow machine.
    EXPECT_LE (juce::Time::getMillisecondCounterHiRes() - seenMs, 650.0) << "the half-second refresh";
    const auto cameraText = live.engine->getStatus().cameraText;
    EXPECT_EQ (c.content().status, "Picture from " + cameraText);
    EXPECT_EQ (c.content().primary, "Next step");
    EXPECT_EQ (buttons().primary.getIcon(), 75);

    // A new card opens on the first step not done: the scene, or with the first three done the last.
    EXPECT_EQ (makeCard (live).currentStep, 1);
    // makeCard() has deleted the card that c referred to, so from here on the new one is reached
    // through the card member.
    EXPECT_EQ (card->content().status, "No scene picked yet.");
    // The scene and the mask count as done through these stored flags, without a camera setup.
    // With the virtual camera off, the last step is the first one left open.
    live.state.sceneChosen = true;
    live.state.maskDone = true;
    live.state.virtualCamera = false;
    EXPECT_EQ (makeCard (live).currentStep, 3);
    EXPECT_EQ (card->content().status, "Mirel Camera is off.");
    // The camera is closed before its producer and the server go.
    card.reset();
    destroy();
}
