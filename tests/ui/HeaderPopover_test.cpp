#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/ScreenInput.h"
#include "ui/HeaderPopover.h"

#include <gtest/gtest.h>
#include <X11/keysym.h>

namespace
{
class FixedPopover : public HeaderPopover
{
public:
    FixedPopover (ModernLookAndFeel& lf, int w, int h) : HeaderPopover (lf), width (w), height (h) {}
    int getPopoverWidth() override { return width; }
    int getContentHeight (int) override { return height; }
    void paintContent (juce::Graphics&, juce::Rectangle<int> card) override { lastCard = card; }
    void popoverShown() override { ++shown; }

    int width, height, shown = 0;
    juce::Rectangle<int> lastCard;
};

class HeaderPopoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
    }

    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
};
} // namespace

TEST_F (HeaderPopoverTest, PlacementUnderTheAnchor)
{
    struct Case
    {
        const char* what;
        int parentW, parentH;
        juce::Rectangle<int> anchor;
        bool right;
        int cardW, contentH;
        int cardLeft, arrowX, height;
    };
    const Case cases[] = {
        // Far left: the card keeps 8 px, the arrow stays 16 px in.
        { "far left", 1000, 700, { 0, 10, 20, 30 }, false, 320, 200, 8, 16, 200 },
        // Left-aligned in the middle: the card starts 14 px left of the anchor.
        { "middle", 1000, 700, { 400, 10, 40, 30 }, false, 320, 200, 386, 34, 200 },
        // Far right, aligned right: the card ends 10 px right of the anchor.
        { "far right", 1000, 700, { 900, 10, 40, 30 }, true, 384, 200, 566, 354, 200 },
        // Aligned right, but 10 px more would leave under 8 px to the parent's edge.
        { "right edge", 1000, 700, { 960, 10, 36, 30 }, true, 384, 200, 608, 368, 200 },
        // A parent narrower than the card: the left margin wins; short of height, the card shrinks.
        { "small parent", 300, 200, { 250, 10, 30, 30 }, true, 384, 400, 8, 257, 200 - 44 - 15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component parent;
        parent.setSize (c.parentW, c.parentH);
        FixedPopover p (lf, c.cardW, c.contentH);
        p.showAt (parent, c.anchor, c.right);
        EXPECT_EQ (p.getParentComponent(), &parent);
        EXPECT_EQ (p.getX() + HeaderPopover::sideMargin, c.cardLeft);
        EXPECT_EQ (p.getY(), c.anchor.getBottom() + 4);
        EXPECT_EQ (p.getWidth(), c.cardW + 28);
        EXPECT_EQ (p.getHeight(), c.height + 21);
        EXPECT_EQ (p.getArrowX(), c.arrowX);
        EXPECT_GE (p.getArrowX(), 16);
        EXPECT_LE (p.getArrowX(), c.cardW - 16);
        // Where the card reaches, the arrow points at the anchor's middle.
        const int tip = p.getX() + HeaderPopover::sideMargin + p.getArrowX();
        if (c.anchor.getCentreX() - c.cardLeft > 15 && c.anchor.getCentreX() - c.cardLeft <= c.cardW - 16)
        {
            EXPECT_EQ (tip, c.anchor.getX() + c.anchor.getWidth() / 2);
        }
        EXPECT_EQ (p.shown, 1);
        p.dismiss();
    }

    // Without a parent nothing moves.
    FixedPopover loose (lf, 200, 100);
    loose.setBounds (1, 2, 3, 4);
    loose.updatePosition();
    EXPECT_EQ (loose.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST_F (HeaderPopoverTest, HitTestLeavesTheShadowMarginsOut)
{
    juce::Component parent;
    parent.setSize (800, 600);
    FixedPopover p (lf, 300, 100);
    p.showAt (parent, { 100, 10, 40, 30 }, false);
    EXPECT_TRUE (p.hitTest (14, 0));
    EXPECT_TRUE (p.hitTest (p.getWidth() - 15, p.getHeight() - 8));
    EXPECT_FALSE (p.hitTest (13, 50));
    EXPECT_FALSE (p.hitTest (p.getWidth() - 14, 50));
    EXPECT_FALSE (p.hitTest (50, p.getHeight() - 7));
    p.dismiss();
}

TEST_F (HeaderPopoverTest, DismissRunsOnDismissOnceAndOnlyForAShownPopover)
{
    juce::Component parent;
    parent.setSize (800, 600);
    FixedPopover p (lf, 300, 100);
    int dismissed = 0;
    p.onDismiss = [&] { ++dismissed; };
    p.dismiss();
    EXPECT_EQ (dismissed, 0);
    p.showAt (parent, { 100, 10, 40, 30 }, false);
    p.dismiss();
    p.dismiss();
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (p.getParentComponent(), nullptr);
    EXPECT_FALSE (p.isVisible());
}

TEST_F (HeaderPopoverTest, RealClicksAndKeys)
{
    ASSERT_TRUE (xserver.moveMouse (0, 0));
    mireltest::InputWindow window (700, 500);
    ASSERT_TRUE (window.waitUntilShown());
    juce::Component anchorButton;
    anchorButton.setBounds (100, 10, 40, 30);
    window.addAndMakeVisible (anchorButton);

    FixedPopover p (lf, 300, 200);
    int dismissed = 0;
    p.onDismiss = [&] { ++dismissed; };
    const auto show = [&] {
        p.showAt (window, anchorButton.getBounds(), false);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return p.hasKeyboardFocus (true); }));
    };
    show();

    // Inside the card, and on the anchor: it stays.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, p, { 100, 100 }));
    ASSERT_TRUE (mireltest::clickAt (xserver, window, anchorButton, { 20, 15 }));
    mireltest::runMessageLoopFor (100);
    EXPECT_TRUE (p.isShowing());
    EXPECT_EQ (dismissed, 0);

    // Shift+Escape is not taken; Escape is.
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_Escape, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (p.isShowing());
    EXPECT_EQ (dismissed, 0);
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_Escape));
    EXPECT_FALSE (p.isShowing());
    EXPECT_EQ (dismissed, 1);

    // A click on the shadow margin beside the card closes it, once.
    show();
    ASSERT_TRUE (mireltest::clickAt (xserver, window, p, { 5, 60 }));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! p.isShowing(); }));
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (dismissed, 2);
    EXPECT_EQ (p.getParentComponent(), nullptr);

    // Once dismissed, clicks elsewhere reach nothing.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, window, { 600, 400 }));
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (dismissed, 2);
}
