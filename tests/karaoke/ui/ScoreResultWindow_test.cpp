// The result view as its own frameless modal window over a program window, on a private display.
#include "karaoke/ui/ScoreResultView.h"

#include "ModernLookAndFeel.h"
#include "platform/WindowUtilities.h"

#include "ProcessorHarness.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
class ScoreResultWindow : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
    }
};

TEST_F (ScoreResultWindow, CoversTheWindowModallyAndLeavesOnClose)
{
    auto processor = ProcessorHarness::make();
    karaokescore::LiveScorer scorer (*processor);
    scorer.demoMode = false;
    juce::Component window;
    window.setBounds (60, 40, 900, 640);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    karaokescore::ScoreResult result;
    result.song = "Song";
    auto view = std::make_unique<karaokescore::ScoreResultView> (lf, scorer, std::move (result));
    int closed = 0;
    view->onClose = [&] {
        ++closed;
        view.reset(); // the owner deletes the view from its callback
    };
    view->showOver (window);
    ASSERT_TRUE (view->isOnDesktop());
    EXPECT_EQ (view->getScreenBounds(), window.getScreenBounds());
    EXPECT_TRUE (view->isCurrentlyModal());
    EXPECT_TRUE (view->isVisible());
    EXPECT_EQ (view->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);

    // Moving the window later does not move the view.
    const auto shownAt = view->getScreenBounds();
    window.setBounds (200, 100, 700, 500);
    mireltest::pumpFor (50);
    EXPECT_EQ (view->getScreenBounds(), shownAt);

    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (view->isCurrentlyModal());
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return closed > 0; }));
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (view, nullptr);
    window.removeFromDesktop();
}

// No compositor blends the dimming with the window under it (none runs here): the view draws
// what that window showed, dimmed, instead of black.
TEST_F (ScoreResultWindow, WithoutACompositorTheDimmedWindowShowsNotBlack)
{
    ASSERT_FALSE (mirel::platform::hasCompositingManager());
    auto processor = ProcessorHarness::make();
    karaokescore::LiveScorer scorer (*processor);
    scorer.demoMode = false;
    struct Red : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } window;
    window.setBounds (60, 40, 900, 640);
    window.addToDesktop (0);
    window.setVisible (true);
    karaokescore::ScoreResult result;
    result.song = "Song";
    karaokescore::ScoreResultView view (lf, scorer, std::move (result));
    view.showOver (window);
    mireltest::pumpFor (50);
    const auto picture = view.createComponentSnapshot (view.getLocalBounds());
    const auto corner = picture.getPixelAt (4, 4);
    EXPECT_GT (corner.getRed(), 60) << corner.toDisplayString (true);
    EXPECT_LT (corner.getGreen(), 20);
    view.exitModalState (0);
}
} // namespace
