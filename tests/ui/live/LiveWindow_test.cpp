// The Livestream page's own window on a screen with a window manager: where it opens, its header
// buttons, the drag and the double-click maximise.
#include "ui/live/LiveWindow.h"

#include "ModernLookAndFeel.h"
#include "platform/WindowUtilities.h"
#include "support/InstalledLookAndFeel.h"
#include "support/PrivateXServer.h"
#include "support/MessagePump.h"
#include "support/PrivateXServer.h"
#include "support/SyntheticMouse.h"
#include "support/XServerWithWindowManager.h"

namespace
{
// Opens the window around a plain component and records the bounds it reports. The tests call the
// mouse handlers directly with made-up events, so no real pointer has to move.
class LiveWindowTest : public mireltest::InstalledLookAndFeel
{
protected:
    // The window was built with the base class's look and feel, so it goes first; the short
    // message loop then handles what its closing left pending before the base cleans up.
    void TearDown() override
    {
        window.reset();
        mireltest::runMessageLoopFor (20);
        InstalledLookAndFeel::TearDown();
    }

    // The callback is set before the window is shown, so the report made while opening lands in
    // the list too. A test that opens twice must reset the window first, because both would hold
    // the same content.
    mrlive::LiveWindow& open (juce::Rectangle<int> saved)
    {
        window = std::make_unique<mrlive::LiveWindow> (lf);
        window->onBoundsChanged = [this] (juce::Rectangle<int> r) { reported.push_back (r); };
        window->showWithPage (&content, saved, nullptr);
        return *window;
    }

    // Gives an empty rectangle when there is no primary display, instead of dereferencing null.
    juce::Rectangle<int> userArea() const
    {
        const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return d != nullptr ? mirel::platform::userAreaOf (*d) : juce::Rectangle<int>();
    }

    // Declared before the window, which shows it by pointer, and therefore destroyed after it.
    juce::Component content;
    std::unique_ptr<mrlive::LiveWindow> window;
    std::vector<juce::Rectangle<int>> reported;
};
} // namespace

TEST_F (LiveWindowTest, SavedBoundsRaisedToTheMinimum)
{
    // The position is kept while 500 x 400 grows to the minimum of 760 x 600.
    auto& w = open ({ 100, 100, 500, 400 });
    EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (100, 100, 760, 600));
    EXPECT_EQ (w.getName(), "Mirel Studio - Livestream");
    EXPECT_TRUE (w.isOnDesktop() && w.isVisible());
    EXPECT_EQ (content.getParentComponent(), &w);
    // The page starts below the 38 pixel header and leaves one pixel at the left, right and
    // bottom: 760 - 2 = 758 wide and 600 - 38 - 1 = 561 high.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (1, 38, 758, 600 - 39));
    // Both buttons are placed from the right edge: x is 688 here and 724 for the next, which
    // leaves 8 pixels between them and 8 at the edge.
    EXPECT_EQ (w.showMainButton, juce::Rectangle<int> (760 - 72, 6, 28, 26));
    EXPECT_EQ (w.putBackButton, juce::Rectangle<int> (760 - 36, 6, 28, 26));
    // Stops the test on an empty list, where back() would be undefined.
    ASSERT_FALSE (reported.empty());
    EXPECT_EQ (reported.back(), w.getScreenBounds());
    EXPECT_FALSE (mirel::platform::windowHasSystemRoundedCorners (w));
}

TEST_F (LiveWindowTest, OffScreenOrNoSavedBoundsCentreTheDefaultSize)
{
    // The first rectangle is empty, meaning nothing was saved; the second has a usable size but
    // lies outside the screen. Both must lead to the same default.
    for (const auto saved : { juce::Rectangle<int>(), juce::Rectangle<int> (-5000, -5000, 800, 600) })
    {
        window.reset();
        auto& w = open (saved);
        const auto area = userArea();
        // The default is capped at 40 pixels less than the area: 1920 x 1080 gives 1240 x 820, and
        // 1200 x 800 gives 1160 x 760.
        const int width = juce::jmin (1240, area.getWidth() - 40), height = juce::jmin (820, area.getHeight() - 40);
        EXPECT_EQ (w.getWidth(), width) << saved.toString();
        EXPECT_EQ (w.getHeight(), height);
        // Halving an odd difference rounds, so the centres may be one pixel apart.
        EXPECT_NEAR (w.getBounds().getCentreX(), area.getCentreX(), 1);
        EXPECT_NEAR (w.getBounds().getCentreY(), area.getCentreY(), 1);
    }
}

TEST_F (LiveWindowTest, ButtonsActOnPressAndTheHeaderDrags)
{
    auto& w = open ({ 100, 100, 900, 700 });
    int putBack = 0, showMain = 0;
    w.onPutBack = [&putBack] { ++putBack; };
    w.onShowMainWindow = [&showMain] { ++showMain; };

    // No mouseUp follows: the press alone must act, and a press on a button must not begin a drag.
    w.mouseDown (mireltest::mouseEventIn (w, w.putBackButton.getCentre()));
    EXPECT_EQ (putBack, 1);
    EXPECT_FALSE (w.dragging);
    w.mouseDown (mireltest::mouseEventIn (w, w.showMainButton.getCentre()));
    EXPECT_EQ (showMain, 1);

    // Row 37 is the last of the header and row 38 the first of the page, so these two presses pin
    // the exact edge.
    w.mouseDown (mireltest::mouseEventIn (w, { 300, 37 }));
    EXPECT_TRUE (w.dragging);
    w.mouseUp (mireltest::mouseEventIn (w, { 300, 37 }));
    EXPECT_FALSE (w.dragging);
    w.mouseDown (mireltest::mouseEventIn (w, { 300, 38 }));
    EXPECT_FALSE (w.dragging);

    w.mouseMove (mireltest::mouseEventIn (w, w.putBackButton.getCentre()));
    EXPECT_EQ (w.hoveredButton, 1);
    w.mouseExit (mireltest::mouseEventIn (w, { 300, 300 }));
    EXPECT_EQ (w.hoveredButton, -1);
}

TEST_F (LiveWindowTest, DoubleClickMaximisesAndRestores)
{
    auto& w = open ({ 100, 100, 900, 700 });
    const auto before = w.getBounds();
    const auto area = mirel::platform::userAreaOf (*juce::Desktop::getInstance().getDisplays().getDisplayForRect (before));

    w.mouseDoubleClick (mireltest::mouseEventIn (w, { 300, 20 }, {}, 2));
    EXPECT_EQ (w.getBounds(), area);
    w.mouseDoubleClick (mireltest::mouseEventIn (w, { 300, 20 }, {}, 2));
    EXPECT_EQ (w.getBounds(), before);

    // A drag in between forgets the bounds to go back to: the next double-click maximises again.
    w.mouseDoubleClick (mireltest::mouseEventIn (w, { 300, 20 }, {}, 2));
    w.mouseDown (mireltest::mouseEventIn (w, { 300, 20 }));
    EXPECT_TRUE (w.restoreBounds.isEmpty());
    w.mouseUp (mireltest::mouseEventIn (w, { 300, 20 }));
    w.mouseDoubleClick (mireltest::mouseEventIn (w, { 300, 20 }, {}, 2));
    EXPECT_EQ (w.getBounds(), area);

    // Below the header nothing happens.
    w.mouseDoubleClick (mireltest::mouseEventIn (w, { 300, 200 }, {}, 2));
    // The last double-click stored bounds to go back to, so a click wrongly taken as a header
    // click would change the size here.
    EXPECT_EQ (w.getBounds(), area);
    EXPECT_EQ (reported.back(), w.getScreenBounds());
}

TEST_F (LiveWindowTest, DefaultSizeOnASmallScreen)
{
    // When the helper returns false the checks below are skipped and the test ends without a
    // failure of its own.
    if (! mireltest::onScreenOfSize (1200, 800))
        return;
    auto& w = open ({});
    const auto area = userArea();
    EXPECT_EQ (w.getWidth(), juce::jmin (1240, area.getWidth() - 40));
    EXPECT_EQ (w.getHeight(), juce::jmin (820, area.getHeight() - 40));
    EXPECT_EQ (w.getBounds().getCentre(), area.getCentre());
    // The fixed numbers hold only if nothing reserves screen space: 1200 - 40 = 1160 and 800 - 40
    // = 760, centred with 20 pixels on each side.
    if (area == juce::Rectangle<int> (0, 0, 1200, 800))
        EXPECT_EQ (w.getBounds(), juce::Rectangle<int> (20, 20, 1160, 760));
}
