// The Livestream page in the main window and on its own: start-up, the strip, the virtual camera,
// the notices, the keys and the move into a window of its own.
#include "ui/live/LivePage.h"

#include "LiveContextTestRig.h"
#include "LiveStudioHooks.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/ToastState.h"
#include "support/XServerWithWindowManager.h"
#include "ui/live/LiveOnboarding.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/LoadingPanel.h"
#include "ui/live/StageView.h"
#include "ui/main/PluginEditor.h"

namespace
{
using mrlive::LivePage;
using mrlive::Screen;

// Runs the Livestream page in two settings: alone through makePage(), and inside the main window
// through openEditor(). Both get it from makeTestLivePage(), which is also installed as the
// makeLivePage hook; the hook has a fixed signature, so these three variables carry the test's
// choices in and the time of making out. pagesStartTheEngine has to be set before a page is made,
// and TearDown() puts it and the hook back. Most tests call the page's mouse, key, timer and
// notice functions directly and read the result from its fields, the last toast and live.json.
bool pagesStartTheEngine = false;
std::shared_ptr<mireltest::ForwardingVideoBackend::Calls> pageCalls;
double pageMadeMs = 0.0;

std::unique_ptr<mrlive::LivePageBase> makeTestLivePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel)
{
    mrlive::LiveContext::Options options;
    options.startEngine = pagesStartTheEngine;
    // The lambda keeps its own share of the counters, so they stay alive as long as the page can
    // still make a backend.
    options.makeBackend = [shared = pageCalls] {
        return std::make_unique<mireltest::ForwardingVideoBackend> (mrcam::makeLinuxBackend(), shared);
    };
    auto page = std::make_unique<LivePage> (processor, lookAndFeel, options);
    pageMadeMs = juce::Time::getMillisecondCounterHiRes();
    return page;
}

class LivePageTest : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        // Pages count their backend calls in the rig's own counters, so a test reads them through
        // the calls member.
        pageCalls = calls;
    }

    void TearDown() override
    {
        // Both go before the rig's objects that they were built on. The hook is cleared only after
        // the editor, which may use it while it exists.
        page.reset();
        editor.reset();
        makeLivePage = nullptr;
        pagesStartTheEngine = false;
        // Lets messages that the page or the editor posted on their way out run before the rig is
        // taken down.
        mireltest::runMessageLoopFor (20);
        LiveContextRig::TearDown();
    }

    // A page of its own (not in a main window), its views made.
    LivePage& makePage (int width = 1240, int height = 820, bool english = true)
    {
        i18n::applyTranslation (english);
        // The function returns the base type, but the object it makes is always a LivePage, so the
        // static cast is valid. release() hands the ownership straight to the new pointer.
        page = std::unique_ptr<LivePage> (static_cast<LivePage*> (makeTestLivePage (*processor, lf).release()));
        page->setSize (width, height);
        // Makes the views now, so tests of a page on its own need not wait for the loading panel
        // to go.
        page->createViews();
        return *page;
    }

    LarimonAudioProcessorEditor& openEditor()
    {
        // The hook is in place before the editor exists, so the editor gets the test's page
        // whenever it asks for one.
        makeLivePage = &makeTestLivePage;
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor, LarimonAudioProcessorEditor::Context { true, false });
        editor->addToDesktop (0);
        editor->setVisible (true);
        return *editor;
    }

    // Null while there is no editor or the editor has no live page yet.
    LivePage* editorPage() { return editor != nullptr ? dynamic_cast<LivePage*> (editor->getLivePage()) : nullptr; }

    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    std::unique_ptr<LivePage> page;
};

// Gives the index of the one visible view, -1 for none and 99 for more than one, so a comparison
// with an index also fails when two views are shown together. Views that are not made yet are null
// and are passed over.
int visibleView (const LivePage& p)
{
    int shown = -1;
    for (int i = 0; i < 5; ++i)
        if (p.views[(size_t) i] != nullptr && p.views[(size_t) i]->isVisible())
            shown = shown == -1 ? i : 99;
    return shown;
}
} // namespace

// On first opening the page shows only the loading panel, and a timer then makes the views and
// removes it. The stored onboarded flag decides whether the setup card is shown with them.
TEST_F (LivePageTest, FirstOpenShowsTheLoadingPanelThenTheEditScreen)
{
    for (const bool onboarded : { false, true })
    {
        SCOPED_TRACE (onboarded);
        // The last round's editor goes before live.json is rewritten, since its page has a context
        // on the same file.
        editor.reset();
        writeLiveJson (onboarded ? "{\"onboarded\": true}" : "{}");
        auto& e = openEditor();
        ASSERT_TRUE (e.isLivestreamTabOffered());
        e.showPage (1, false);
        auto* p = editorPage();
        ASSERT_NE (p, nullptr);
        ASSERT_NE (p->loadingPanel, nullptr);
        EXPECT_TRUE (p->loadingPanel->isVisible());
        // The views must not exist yet while the panel shows, although the screen to open is
        // already set.
        EXPECT_EQ (p->views[0], nullptr);
        EXPECT_EQ (p->currentScreen, Screen::edit);

        ASSERT_TRUE (mireltest::pumpUntil ([p] { return p->views[0] != nullptr; }, 2000));
        const double after = juce::Time::getMillisecondCounterHiRes() - pageMadeMs;
        EXPECT_GE (after, 20.0) << "a 60 ms timer (the timer thread may start its count a little early)";
        // The upper limit leaves room for a slow machine above the 60 ms.
        EXPECT_LE (after, 200.0);
        EXPECT_EQ (p->loadingPanel, nullptr);
        EXPECT_EQ (visibleView (*p), 1);
        EXPECT_EQ (p->onboarding->isVisible(), ! onboarded);
        EXPECT_TRUE (p->context->pageVisible);
    }
}

// hitTestStrip() gives 0 to 4 for the tabs, 10 to 13 for the chips, detachItem for the button and
// -1 for the rest. Left and top edges belong to an item, right and bottom edges do not. The tabs
// are laid out from the left and the chips from the right, so on a narrow page the chips are the
// ones to give way.
TEST_F (LivePageTest, StripHitTestAndChipsThatDoNotFit)
{
    auto& p = makePage (1240, 820, true);
    for (int t = 0; t < 5; ++t)
    {
        const auto r = p.tabRects[(size_t) t];
        EXPECT_EQ (r.getY(), 8);
        EXPECT_EQ (r.getHeight(), 28);
        EXPECT_EQ (p.hitTestStrip (r.getTopLeft()), t);
        EXPECT_EQ (p.hitTestStrip ({ r.getRight() - 1, r.getBottom() - 1 }), t);
        EXPECT_EQ (p.hitTestStrip ({ r.getX() + 5, r.getBottom() }), -1) << "bottom edge out";
        if (t < 4)
            EXPECT_EQ (p.hitTestStrip ({ r.getRight(), r.getY() + 5 }), -1) << "the 2 px gap";
    }
    EXPECT_EQ (p.tabRects[0].getX(), 10);
    EXPECT_EQ (p.tabRects[1].getX(), p.tabRects[0].getRight() + 2);
    for (int k = 0; k < 4; ++k)
    {
        const auto r = p.chipRects[(size_t) k];
        ASSERT_FALSE (r.isEmpty()) << k;
        EXPECT_EQ (p.hitTestStrip (r.getCentre()), 10 + k);
        EXPECT_EQ (p.hitTestStrip ({ r.getRight(), r.getCentreY() }), -1) << "right edge out";
    }
    // The chips end at 1190, 10 px before the detach button, which takes up 1200 to 1230 and
    // leaves 10 px to the page's edge.
    EXPECT_EQ (p.chipRects[3].getRight(), 1240 - 50);
    EXPECT_EQ (p.detachButton, juce::Rectangle<int> (1200, 8, 30, 28));
    EXPECT_EQ (p.hitTestStrip ({ 1200, 8 }), LivePage::detachItem);
    EXPECT_EQ (p.hitTestStrip ({ 5, 20 }), -1);
    EXPECT_EQ (p.hitTestStrip ({ 600, 300 }), -1);

    // Put over a tab, the detach button is found first.
    p.tabRects[4] = p.detachButton;
    EXPECT_EQ (p.hitTestStrip (p.detachButton.getCentre()), LivePage::detachItem);

    // Vietnamese at 760 px: the chips and "First time:" go away together.
    page.reset();
    auto& narrow = makePage (760, 820, false);
    for (const auto& r : narrow.chipRects)
        EXPECT_TRUE (r.isEmpty());
    // Samples the whole space between the last tab and the button: chips that are not drawn must
    // not react either.
    for (int x = narrow.tabRects[4].getRight(); x < narrow.detachButton.getX(); x += 3)
        EXPECT_EQ (narrow.hitTestStrip ({ x, 20 }), -1) << x;
    EXPECT_GT (narrow.tabRects[4].getRight(), 0);
}

TEST_F (LivePageTest, ReleaseDecidesTheTabAndChipsOpenTheCard)
{
    auto& p = makePage();
    const auto scenes = p.tabRects[0].getCentre(), stage = p.tabRects[4].getCentre();
    // The last argument is where the button was pressed: down on the first tab, up on the last.
    // The page goes by the release.
    p.mouseUp (mireltest::mouseEventIn (p, stage, {}, 1, scenes));
    EXPECT_EQ (p.currentScreen, Screen::stage);
    EXPECT_EQ (visibleView (p), 4);

    // The card is hidden first, so the chip itself has to bring it back. Chip 2 opens the Mask
    // screen and sets the card to step 2 together.
    p.onboarding->setVisible (false);
    p.mouseUp (mireltest::mouseEventIn (p, p.chipRects[2].getCentre()));
    EXPECT_EQ (p.currentScreen, Screen::mask);
    EXPECT_EQ (p.onboarding->currentStep, 2);
    EXPECT_TRUE (p.onboarding->isVisible());

    p.mouseMove (mireltest::mouseEventIn (p, p.detachButton.getCentre()));
    EXPECT_EQ (p.hoveredItem, LivePage::detachItem);
    EXPECT_EQ (p.getTooltip(), "");
}

// The result tells the caller what happened: 0 when the virtual camera was turned on without an
// install, 1 when it was on already, 2 when an install was asked for first. Turning it off also
// closes the output window.
TEST_F (LivePageTest, TurningTheVirtualCameraOnAndOff)
{
    auto& p = makePage();
    auto& live = *p.context;

    live.virtualCameraState = 3;
    mireltest::clearToast();
    EXPECT_EQ (p.turnVirtualCameraOn(), 0);
    EXPECT_TRUE (live.state.virtualCamera);
    EXPECT_EQ (mireltest::toastText(),
               "Mirel Camera on | Pick \"Mirel Camera\" as the camera in TikTok LIVE Studio or OBS. Click the button again "
               "to turn it off.");
    EXPECT_EQ (mireltest::toastKind(), 0);
    EXPECT_EQ (p.turnVirtualCameraOn(), 1);
    EXPECT_EQ (calls->installs.load(), 0);

    for (const int state : { 1, 0 })
    {
        live.state.virtualCamera = false;
        live.virtualCameraState = state;
        // The count keeps growing from round to round, so each round compares with its own
        // starting value.
        const int before = calls->installs.load();
        EXPECT_EQ (p.turnVirtualCameraOn(), 2) << state;
        EXPECT_TRUE (live.state.virtualCamera);
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return calls->installs.load() > before; }, 3000)) << state;
    }

    live.state.captureWindow = true;
    EXPECT_EQ (p.turnVirtualCameraOn(), 1) << "the output window counts as on";
    mireltest::clearToast();
    p.turnVirtualCameraOff();
    EXPECT_FALSE (live.state.virtualCamera);
    EXPECT_FALSE (live.state.captureWindow);
    EXPECT_EQ (mireltest::toastText(),
               "Mirel Camera off | Live apps no longer get Mirel's picture. Click the button to turn it on again.");
}

// The pill changes only inside refreshCameraPill(), which calls onCameraPillChanged when the new
// pill differs from the last. Of the many refreshes during each wait, just one may reach the
// callback.
TEST_F (LivePageTest, PillFollowsTheEngineAndTheFrameChannel)
{
    EXPECT_EQ (mrlive::CameraPill::offPill().shortLabel, "Off");
    EXPECT_EQ (mrlive::CameraPill::onAirPill().shortLabel, "On air");
    // The short label is the part after the colon with a capital first letter, as in "Mirel
    // Camera: on air" and "On air".
    EXPECT_EQ (mrlive::cameraPillShortLabel ("Camera pill: ready now"), "Ready now");

    pagesStartTheEngine = true;
    // Set before the page and its engine are made, so whatever they look up under the runtime
    // folder stays inside the test's own.
    const mireltest::ScopedEnvironmentVariable runtime ("XDG_RUNTIME_DIR", temp.folder.getFullPathName());
    auto& p = makePage();
    int changes = 0;
    p.onCameraPillChanged = [&changes] { ++changes; };
    // The visible page keeps the engine running after the virtual camera is turned off, so the
    // pill must turn off without the engine stopping.
    p.context->pageVisible = true;
    p.context->state.virtualCamera = true;
    p.context->updateEngineRunning();
    ASSERT_TRUE (p.context->engine->isRunning());
    const bool published = mireltest::pumpUntil ([&] {
        p.refreshCameraPill();
        return p.getCameraPill().state == 1;
    }, 5000);
    if (! published)
        GTEST_SKIP() << "the frame channel does not open on this machine";
    EXPECT_EQ (p.getCameraPill().label, "Mirel Camera: on air");
    EXPECT_EQ (p.getCameraPill().shortLabel, "On air");
    EXPECT_TRUE (p.isVirtualCameraOn());
    EXPECT_EQ (changes, 1);
    p.refreshCameraPill();
    EXPECT_EQ (changes, 1) << "no change, no call";

    p.context->state.virtualCamera = false;
    p.context->applyCameraSettings();
    EXPECT_TRUE (mireltest::pumpUntil ([&] {
        p.refreshCameraPill();
        return p.getCameraPill().state == 0;
    }, 5000));
    EXPECT_EQ (p.getCameraPill(), mrlive::CameraPill::offPill());
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (p.isVirtualCameraOn()) << "the engine runs for the page, not for the virtual camera";
}

// The page remembers the counters it saw last, and a notice is raised when one has risen. The same
// status object is carried through the whole test, so counters that are not touched stay at values
// already reported and must remain silent.
TEST_F (LivePageTest, NoticesRaiseOneToastPerChange)
{
    auto& p = makePage();
    // Clears the old toast first, so the text comes from this one call. A result of " | " means
    // that nothing was shown.
    const auto toastAfter = [&] (auto&& duty) {
        mireltest::clearToast();
        duty();
        return mireltest::toastText();
    };
    mrcam::EngineStatus s;

    struct AiCase
    {
        int changes, reason;
        juce::String toast;
    };
    // The counter decides whether there is something to tell and the reason decides what. The
    // second row has a new reason but the old counter, the last a new counter but reason 0; both
    // stay silent.
    const AiCase aiCases[] = {
        { 1, 1, "AI background removal uses a lighter quality | This computer could not keep up, so the picture stays "
                "smooth with a faster AI." },
        { 1, 2, " | " }, // the same counter again
        { 2, 2, "AI background removal turned off | This computer is too slow for it right now. The drawn areas are "
                "used; you can try again in Mask." },
        { 3, 3, "AI background removal stopped | The picture keeps running with the drawn areas. You can try again in Mask." },
        { 4, 4, "AI background removal stopped | The picture keeps running with the drawn areas. You can try again in Mask." },
        { 5, 0, " | " },
    };
    for (const auto& c : aiCases)
    {
        s.segmentation.changes = c.changes;
        s.segmentation.reason = c.reason;
        EXPECT_EQ (toastAfter ([&] { p.showAiQualityNotice (s); }), c.toast) << c.changes;
    }

    s.ambientLowerings = 1;
    s.ambientLevel = 1;
    EXPECT_TRUE (toastAfter ([&] { p.showAmbientQualityNotice (s); }).startsWith ("Ambient effects made lighter | "));
    EXPECT_EQ (toastAfter ([&] { p.showAmbientQualityNotice (s); }), " | ");
    s.ambientLowerings = 2;
    s.ambientLevel = 2;
    EXPECT_TRUE (toastAfter ([&] { p.showAmbientQualityNotice (s); }).startsWith ("Ambient effects turned off | "));

    s.gpuResets = 1;
    EXPECT_TRUE (toastAfter ([&] { p.showPictureNotices (s); }).startsWith ("Picture back | ")) << "without a reduction";
    s.gpuResets = 2;
    EXPECT_TRUE (toastAfter ([&] { p.showPictureNotices (s); }).startsWith ("Picture back | "));
    // gpuResets is still 2 and already reported, so the finished benchmark with its lower tier is
    // the only news.
    s.benchmarksDone = 1;
    s.effectiveTier = 1;
    EXPECT_TRUE (toastAfter ([&] { p.showPictureNotices (s); }).startsWith ("Lighter picture for this computer | "));

    s.stageLowerings = 1;
    s.stageShaders = true;
    EXPECT_TRUE (toastAfter ([&] { p.showStageNotices (s); }).startsWith ("Lighter stage effects | "));

    // The stage cannot be drawn: told once per page life, and only for a stage scene.
    s.stageShaders = false;
    s.gpu.gpuReady = true;
    p.context->activeSceneRef().mode = 0;
    EXPECT_EQ (toastAfter ([&] { p.showStageNotices (s); }), " | ");
    p.context->activeSceneRef().mode = 1;
    EXPECT_EQ (toastAfter ([&] { p.showStageNotices (s); }),
               "Stage mode is not available | The graphics of this computer cannot draw the stage. The scene is shown as "
               "a normal one.");
    EXPECT_EQ (toastAfter ([&] { p.showStageNotices (s); }), " | ");
}

// A number key picks a scene by its place in the list, so '3' gives index 2, but with Shift or
// Ctrl it is left to others. Keys that the page does not use itself go to the stage view, and only
// while the Stage screen is shown.
TEST_F (LivePageTest, NumberKeysSwitchScenesAndTheStageGetsTheRest)
{
    for (const auto& name : { "One", "Two", "Three" })
        writeScene (name);
    auto& p = makePage();
    ASSERT_GE (p.context->scenes.size(), 3u);
    p.showScreen (Screen::scenes);
    const int before = p.context->activeIndex;
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('3', juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('3', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (p.context->activeIndex, before);
    EXPECT_TRUE (p.keyPressed (juce::KeyPress ('3')));
    EXPECT_EQ (p.context->activeIndex, 2);

    // view() gives the stage view without switching to it, so the first 'A' below is pressed with
    // the Scenes screen still current.
    auto* stage = dynamic_cast<mrlive::StageView*> (p.view (Screen::stage));
    ASSERT_NE (stage, nullptr);
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('A')));
    EXPECT_FALSE (stage->lastKey.isValid()) << "not on the Stage screen";
    p.showScreen (Screen::stage);
    p.keyPressed (juce::KeyPress ('A'));
    EXPECT_EQ (stage->lastKey, juce::KeyPress ('A'));
}

// Putting the page back hides its window but keeps it, and detaching again uses the same one. Each
// move is stored in live.json at once, while a changed window position waits for the timer.
TEST_F (LivePageTest, DetachPutBackDetachKeepsOneWindow)
{
    auto& e = openEditor();
    e.showPage (1, false);
    auto* p = editorPage();
    ASSERT_NE (p, nullptr);
    std::vector<bool> told;
    const auto editorsOwn = p->onDetachedChanged;
    // The callback is wrapped and not replaced: the editor's own must still run, or the main
    // window would not learn of the move.
    p->onDetachedChanged = [&told, editorsOwn] (bool d) {
        told.push_back (d);
        editorsOwn (d);
    };
    // A missing key reads as false, the same as a stored false.
    const auto detachedOnDisk = [this] { return (bool) liveJson().getProperty ("detached", juce::var()); };

    p->detachToWindow();
    auto* first = p->window.get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (p->getParentComponent(), first);
    EXPECT_TRUE (first->isOnDesktop() && first->isVisible());
    EXPECT_TRUE (detachedOnDisk());
    EXPECT_EQ (p->getTooltip(), "");

    p->attachToMainWindow();
    EXPECT_EQ (p->getParentComponent(), &e);
    EXPECT_FALSE (first->isVisible());
    EXPECT_FALSE (detachedOnDisk());

    p->detachToWindow();
    EXPECT_EQ (p->window.get(), first);
    EXPECT_TRUE (detachedOnDisk());
    EXPECT_EQ (told, (std::vector<bool> { true, false, true }));

    // The window's moves reach live.json at the next tick.
    first->setTopLeftPosition (first->getX() + 30, first->getY() + 20);
    // Read back instead of computed, because the window manager may place the window elsewhere
    // than asked.
    const auto expected = first->getScreenBounds();
    // Calls the tick directly, so the test does not depend on the timer's pace.
    p->timerCallback();
    EXPECT_EQ (mrlive::parseWindowBounds (liveJson().getProperty ("windowBounds", "").toString()), expected);

    // The main window goes while the page is in its own window: the window goes with the page.
    juce::Component::SafePointer<juce::Component> window (first);
    editor.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}

// Needs no rig, since only text is parsed. Spaces, commas, semicolons and tabs all separate
// numbers, and leading spaces are skipped. Missing numbers count as 0, so "10 20" gives a
// rectangle without a size at (10, 20), and empty text gives the empty rectangle.
TEST (LivePageFunctions, WindowBoundsText)
{
    EXPECT_EQ (mrlive::parseWindowBounds ("100 100 500 400"), juce::Rectangle<int> (100, 100, 500, 400));
    EXPECT_EQ (mrlive::parseWindowBounds ("  10,20;30\t40"), juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_EQ (mrlive::parseWindowBounds ("10 20"), juce::Rectangle<int> (10, 20, 0, 0));
    EXPECT_EQ (mrlive::parseWindowBounds (""), juce::Rectangle<int>());
}
