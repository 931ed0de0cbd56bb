// The windows that stand in for later pages: they open with their real window's size on the
// anchor's display, never over its edge, and Escape closes them.
#include "ModernLookAndFeel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "takes/ui/TakeToolPages.h"
#include "ui/StandInWindow.h"
#include "ui/StudioModal.h"

#include "MessagePump.h"
#include "XServerWithoutWindowManager.h"
#include "ProcessorHarness.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace
{
// The primary display's work area, without panels and docks. The display pointer is used
// unchecked, so call this after the test has found its X server.
juce::Rectangle<int> userArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

juce::KeyPress escape() { return juce::KeyPress (juce::KeyPress::escapeKey); }
} // namespace

TEST (StandInWindow, BoundsAreTheRealSizeInsideTheDisplay)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    const auto area = userArea();
    // Two centres in the middle, one with an ordinary and one with a large size, then two corners
    // that would push the window over the edge. A rectangle's bottom right is exclusive, so one
    // pixel is taken off to stay inside.
    const struct { juce::Point<int> centre; int w, h; } cases[] = {
        { area.getCentre(), 640, 430 },
        { area.getCentre(), 1440, 960 },
        { area.getTopLeft(), 640, 430 },
        { area.getBottomRight() - juce::Point<int> (1, 1), 1240, 880 },
    };
    for (const auto& c : cases)
    {
        const auto r = standin::boundsFor (c.centre, c.w, c.h);
        SCOPED_TRACE (r.toString());
        // A size is cut to 40 less than the work area: in an area 1280 wide, 1440 becomes 1240 and
        // 640 stays.
        EXPECT_EQ (r.getWidth(), juce::jmin (c.w, area.getWidth() - 40));
        EXPECT_EQ (r.getHeight(), juce::jmin (c.h, area.getHeight() - 40));
        EXPECT_TRUE (area.contains (r));
        // The centre is kept only where half the window plus 20 px fits on every side; elsewhere
        // the window has to shift to stay inside.
        if (area.reduced (c.w / 2 + 20, c.h / 2 + 20).contains (c.centre))
        {
            EXPECT_EQ (r.getCentre(), c.centre);
        }
    }
    EXPECT_TRUE (standin::isCloseKey (escape()));
    EXPECT_FALSE (standin::isCloseKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (standin::isCloseKey (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (StandInWindow, EachOpensAtItsSizeAndEscapeClosesIt)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    auto processor = ProcessorHarness::make();
    ModernLookAndFeel lookAndFeel;
    StudioModal modal (lookAndFeel);
    juce::Component anchor;
    // Placed on the desktop because the windows open on the display where their anchor is.
    anchor.setBounds (userArea().withSizeKeepingCentre (900, 600));
    anchor.addToDesktop (0);
    anchor.setVisible (true);
    const auto area = userArea();
    auto expectedSize = [&] (int w, int h) {
        return juce::Point<int> (juce::jmin (w, area.getWidth() - 40), juce::jmin (h, area.getHeight() - 40));
    };
    auto sizeOf = [] (juce::Component& c) { return juce::Point<int> (c.getWidth(), c.getHeight()); };

    {
        SoundEffectsWindow pads (*processor, lookAndFeel, modal);
        pads.open (&anchor);
        EXPECT_EQ (sizeOf (pads), expectedSize (SoundEffectsWindow::openWidth, SoundEffectsWindow::openHeight));
        EXPECT_TRUE (area.contains (pads.getBounds()));
        EXPECT_TRUE (pads.keyPressed (escape()));
        EXPECT_FALSE (pads.isVisible());
        // Closing by Escape also stops the window's ticking, not just its drawing.
        EXPECT_FALSE (pads.isTicking());
    }
    {
        // The video maker works on a take folder, so one is made under the test home first.
        const auto take = mireltest::testHome().getChildFile ("StandInWindows").getChildFile ("Take 1");
        ASSERT_TRUE (take.createDirectory());
        ASSERT_TRUE (openVideoMakerForTake (*processor, lookAndFeel, take, &anchor, {}, false));
        // The opening call reports only success, so the window is fetched separately.
        auto* maker = openVideoMakerWindow();
        ASSERT_NE (maker, nullptr);
        EXPECT_EQ (sizeOf (*maker), expectedSize (VideoMakerWindow::openWidth, VideoMakerWindow::openHeight));
        EXPECT_EQ (maker->getBounds().getCentre(), anchor.getScreenBounds().getCentre());
        EXPECT_TRUE (maker->keyPressed (escape()));
        // The window goes away through the message loop, so it is looked up afresh here and maker
        // isn't used again. Waiting also ends it before the processor and look-and-feel it was
        // given.
        EXPECT_TRUE (mireltest::pumpUntil ([] { return openVideoMakerWindow() == nullptr; }, 3000));
    }
}
