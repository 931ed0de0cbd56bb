/*
 * Checks how the edge bar finds its place. Two table tests call the snapping and clamping
 * functions directly; the fixture tests run a real EdgeBar on a private X server with a window
 * manager. Pointer moves and clicks go through that server, so the message loop has to run before
 * the bar can have seen them. A drop writes its edge and display into the processor's state, and
 * the tests compare those properties with the bar's bounds.
 */
#include "quick/ui/EdgeBar.h"

#include "PluginProcessor.h"
#include "XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "quick/EdgeBarSettings.h"
#include "quick/ui/EdgeBarDropGuide.h"

#include <gtest/gtest.h>

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
::Window windowOf (juce::Component& c) { return (::Window) (juce::pointer_sized_uint) c.getWindowHandle(); }

// A window manager puts WM_STATE on the windows it manages, so one item of it is enough. A window
// without the property still gives Success, but with a count of 0, hence both conditions.
bool isManaged (::Window w)
{
    const Atom state = XInternAtom (xserver.connection(), "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (xserver.connection(), w, state, 0, 2, False, state, &type, &format, &count,
                                           &remaining, &data)
                           == Success
                       && count > 0;
    // Xlib can hand back a buffer even when the count is 0, so the release depends on the pointer
    // and not on the result.
    if (data != nullptr)
        XFree (data);
    return found;
}

::Window focusWindow()
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (xserver.connection(), &focus, &revert);
    return focus;
}

// The window's ancestor among the root's children, and its place in the root's stacking order.
::Window topLevelOf (::Window w)
{
    // Climbs until the parent is the root. A window manager may have put the window inside a
    // frame, and then the root stacks the frame. Returns 0 when a query fails.
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (xserver.connection(), w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return w;
        w = parent;
    }
}

// XQueryTree lists children from bottom to top, so a larger index is nearer the front. A window
// inside a frame is not a child of the root and gives -1; pass it through topLevelOf first.
int stackingIndex (::Window topLevel)
{
    auto* d = xserver.connection();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == topLevel)
                index = (int) i;
        XFree (children);
    }
    return index;
}

juce::Displays::Display display (juce::Rectangle<int> area, bool isMain)
{
    juce::Displays::Display d;
    d.totalArea = d.userArea = area;
    d.isMain = isMain;
    return d;
}

// Members are destroyed in reverse order of declaration, so the bar goes before the look and feel
// and the processor it was constructed with.
class EdgeBarDockingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with bar still
        // null.
        if (! xserver.available() || ! xserver.hasWindowManager())
            FAIL() << "no private X server with a window manager: " << xserver.problem();
        xserver.moveMouse (2, 2);
        bar = makeBar();
    }

    std::unique_ptr<EdgeBar> makeBar()
    {
        auto b = std::make_unique<EdgeBar> (*processor, lookAndFeel);
        b->clock = [this] { return clockMs; };
        return b;
    }
    void useDisplays (EdgeBar& b, juce::Array<juce::Displays::Display> list)
    {
        b.listDisplays = [list] { return list; };
        b.relayout();
        b.placeOnScreen();
    }
    juce::String property (const char* name) { return processor->parameters.state.getProperty (name).toString(); }

    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<EdgeBar> bar;
    double clockMs = 1.0e6;
};

TEST (EdgeBarSnapping, NearestEdgeAndAlignmentTables)
{
    struct EdgeCase { juce::Rectangle<int> area; juce::Point<int> p; edgebar::Edge edge; };
    // Ties fall in the order left, right, top, bottom: (900, 100) is 100 px from both the right
    // and the top edge and gives Right. The last area does not start at 0, so x 1150 must be
    // measured against its own right edge at 1200.
    const EdgeCase edges[] = {
        { { 0, 0, 1000, 800 }, { 500, 790 }, edgebar::Bottom }, { { 0, 0, 1000, 800 }, { 500, 5 }, edgebar::Top },
        { { 0, 0, 1000, 800 }, { 990, 400 }, edgebar::Right },  { { 0, 0, 1000, 800 }, { 5, 400 }, edgebar::Left },
        { { 0, 0, 1000, 2000 }, { 500, 1000 }, edgebar::Left },  // left and right tie
        { { 0, 0, 1000, 800 }, { 900, 100 }, edgebar::Right },   // right and top tie
        { { 0, 0, 1000, 800 }, { 500, 400 }, edgebar::Top },     // top and bottom tie
        { { 0, 0, 1000, 800 }, { 100, 700 }, edgebar::Left },    // left and bottom tie
        { { 200, 100, 1000, 800 }, { 1150, 500 }, edgebar::Right },
    };
    for (const auto& c : edges)
        EXPECT_EQ (nearestEdgeAt (c.p, c.area), c.edge) << c.p.toString();

    // A right-docked bar 500 high on an area 800 high: start at y 70, centre 150, end 230.
    const juce::Rectangle<int> area (0, 0, 1280, 800);
    struct AlignCase { int barY; edgebar::Align align; };
    // The switches lie halfway between the three places, and a tie goes to the centre: 110 is 40
    // px from both 70 and 150, 190 is 40 px from both 150 and 230, and 191 is nearer the end.
    const AlignCase aligns[] = { { 70, edgebar::Start },  { 100, edgebar::Start }, { 110, edgebar::Centre },
                                 { 150, edgebar::Centre }, { 190, edgebar::Centre }, { 191, edgebar::End },
                                 { 300, edgebar::End } };
    for (const auto& c : aligns)
    {
        const auto t = snapTarget ({ 1270, 400 }, { 1216, c.barY, 50, 500 }, area);
        EXPECT_EQ (t.first, edgebar::Right);
        EXPECT_EQ (t.second, c.align) << c.barY;
    }
    // Along a horizontal edge the distance is horizontal.
    EXPECT_EQ (snapTarget ({ 600, 795 }, { 70, 300, 500, 50 }, area), std::pair (edgebar::Bottom, edgebar::Start));
}

// A free bar stays 8 px inside every edge of its screen, upright (60 x 300) or horizontal (300 x 60).
TEST (EdgeBarSnapping, AFreeBarIsClampedInsideEachScreenEdge)
{
    // Starting at x 1280 exposes a clamp that ignores the screen's origin. An upright bar may have
    // x from 1288 to 2236 and y from 8 to 460; a coordinate already in range must come back
    // unchanged.
    const juce::Rectangle<int> screen (1280, 0, 1024, 768);
    struct Case { const char* what; int freeX, freeY, w, h; juce::Point<int> at; };
    const Case cases[] = {
        { "upright, left", 0, 300, 60, 300, { 1288, 300 } },
        { "upright, right", 4000, 300, 60, 300, { 2304 - 8 - 60, 300 } },
        { "upright, top", 1500, -50, 60, 300, { 1500, 8 } },
        { "upright, bottom", 1500, 700, 60, 300, { 1500, 768 - 8 - 300 } },
        { "horizontal, left", 0, 300, 300, 60, { 1288, 300 } },
        { "horizontal, right", 4000, 300, 300, 60, { 2304 - 8 - 300, 300 } },
        { "horizontal, top", 1500, -50, 300, 60, { 1500, 8 } },
        { "horizontal, bottom", 1500, 760, 300, 60, { 1500, 768 - 8 - 60 } },
        { "horizontal, inside", 1500, 500, 300, 60, { 1500, 500 } },
    };
    for (const auto& c : cases)
    {
        edgebar::Placement p;
        p.edge = edgebar::Free;
        p.freeX = c.freeX;
        p.freeY = c.freeY;
        EXPECT_EQ (edgeBarPosition (p, c.w, c.h, screen), c.at) << c.what;
    }
}

TEST_F (EdgeBarDockingTest, AGripDragStartsAtThreePixelsTurnsTheBarAndSnapsOnRelease)
{
    bar->showBar();
    bar->stopTimer();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (*bar)); }, 20000));
    mireltest::runMessageLoopFor (300);
    ASSERT_TRUE (bar->isVertical());
    const auto area = bar->screenArea();
    const auto start = bar->getScreenBounds();

    const auto grip = bar->itemScreenBounds (EdgeBar::gripCode).getCentre();
    xserver.moveMouse (grip.x, grip.y);
    mireltest::runMessageLoopFor (100);
    xserver.setMouseButtonDown (true);
    mireltest::runMessageLoopFor (150);
    xserver.moveMouse (grip.x - 2, grip.y);
    mireltest::runMessageLoopFor (150);
    EXPECT_FALSE (bar->isDragging());
    EXPECT_EQ (bar->getScreenBounds(), start);
    xserver.moveMouse (grip.x - 3, grip.y);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return bar->isDragging(); }, 3000));
    // Once the third pixel starts the drag, the bar moves by the whole 3 px, not just by the
    // distance past the threshold.
    EXPECT_EQ (bar->getScreenBounds().getX(), start.getX() - 3);

    // Toward the bottom: flat, with the grip still under the pointer and the guide on the bottom edge.
    const juce::Point<int> low (area.getCentreX() + 100, area.getBottom() - 30);
    xserver.moveMouse (low.x, low.y);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! bar->isVertical(); }, 3000));
    mireltest::runMessageLoopFor (200);
    EXPECT_TRUE (bar->itemScreenBounds (EdgeBar::gripCode).expanded (1).contains (low));
    auto* guide = bar->getDropGuide();
    ASSERT_NE (guide, nullptr);
    EXPECT_TRUE (guide->isVisible());
    // The docked bar keeps 14 px from the edge, and the guide reaches 7 px past it above and
    // below. With an area ending at 800, the bar would end at 786 and the guide at 793.
    EXPECT_EQ (guide->getBounds().getBottom(), area.getBottom() - 14 + 7);
    EXPECT_EQ (guide->getHeight(), bar->getHeight() + 14);
    // The guide is looked up by its own window, the bar by its ancestor under the root, as it may
    // sit in a frame. A difference of 1 means that nothing lies between them.
    EXPECT_EQ (stackingIndex (windowOf (*guide)) + 1, stackingIndex (topLevelOf (windowOf (*bar)))) << "right below the bar";

    xserver.setMouseButtonDown (false);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! bar->isDragging(); }, 3000));
    EXPECT_FALSE (guide->isVisible());
    EXPECT_EQ (property ("edgeBarEdge"), "bottom");
    EXPECT_FALSE (bar->isVertical());
    EXPECT_EQ (bar->getBounds().getBottom(), area.getBottom() - 14);

    // A release the bar never saw ends the drag on the next tick, at the pointer.
    const auto grip2 = bar->itemScreenBounds (EdgeBar::gripCode).getCentre();
    xserver.moveMouse (grip2.x, grip2.y);
    mireltest::runMessageLoopFor (100);
    xserver.setMouseButtonDown (true);
    mireltest::runMessageLoopFor (150);
    xserver.moveMouse (grip2.x, grip2.y - 200);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return bar->isDragging(); }, 3000));
    const juce::Point<int> side (area.getX() + 20, area.getCentreY());
    // The server's button is still down, but the replaced functions report it as up and the
    // pointer as 20 px from the left edge. The tick must dock the bar there, not where the last
    // mouse move went.
    bar->pointerPosition = [side] { return side; };
    bar->isMouseButtonDown = [] { return false; };
    bar->timerCallback();
    EXPECT_FALSE (bar->isDragging());
    EXPECT_EQ (property ("edgeBarEdge"), "left");
    EXPECT_EQ (bar->getBounds().getX(), area.getX() + 14);
    // Only now is the real button let go; left pressed, it would carry over into the next test on
    // this server.
    xserver.setMouseButtonDown (false);
    mireltest::runMessageLoopFor (200);
    xserver.moveMouse (2, 2);
}

TEST_F (EdgeBarDockingTest, TheDropRemembersTheDisplayAndKeepsAFreeBarInside)
{
    const juce::Array<juce::Displays::Display> two { display ({ 0, 0, 1280, 800 }, true), display ({ 1280, 0, 1024, 768 }, false) };
    useDisplays (*bar, two);
    // On the second display x 1500 is 220 px from the left edge, nearer than the 368 px to the
    // bottom, so the bar docks left. The display is remembered by its centre: 1280 + 1024 / 2 =
    // 1792 and 768 / 2 = 384.
    bar->dropAt ({ 1500, 400 });
    EXPECT_EQ (property ("edgeBarScreen"), "1792 384");
    EXPECT_EQ (property ("edgeBarEdge"), "left");

    auto next = makeBar();
    next->listDisplays = [two] { return two; };
    next->showBar();
    next->stopTimer();
    EXPECT_EQ (next->getBounds().getX(), 1280 + 14) << "placed on the second display";
    next.reset();

    auto& state = processor->parameters.state;
    state.setProperty ("edgeBarEdge", "free", nullptr);
    state.setProperty ("edgeBarFree", "300 200 v", nullptr);
    useDisplays (*bar, two);
    bar->setTopLeftPosition (-25, 100);
    bar->updateDropGuide ({ 0, 400 });
    EXPECT_TRUE (bar->getDropGuide() == nullptr || ! bar->getDropGuide()->isVisible()) << "no guide for a free bar";
    bar->dropAt ({ 0, 400 });
    EXPECT_EQ (property ("edgeBarEdge"), "free");
    // The stored x stays at -25, as dropped; the 8 px limit shows only in the bar's bounds. Y 100
    // is already in range and is kept.
    EXPECT_EQ (edgebar::readEdgeBarPlacement (*processor).freeX, -25);
    EXPECT_EQ (bar->getBounds().getX(), 8);
    EXPECT_EQ (bar->getBounds().getY(), 100);
    EXPECT_EQ (property ("edgeBarScreen"), "640 400");
}

TEST_F (EdgeBarDockingTest, TheGuideLetsClicksThroughAndNeverTakesTheFocus)
{
    auto* d = xserver.connection();
    const auto area = bar->screenArea();
    bar->updateDropGuide ({ area.getRight() - 5, area.getCentreY() });
    auto* guide = bar->getDropGuide();
    ASSERT_NE (guide, nullptr);
    ASSERT_TRUE (guide->isVisible());
    const auto g = guide->getScreenBounds();

    // Another program's window under the guide, focused.
    const ::Window beneath = XCreateSimpleWindow (d, DefaultRootWindow (d), g.getX() - 40, g.getY() - 40,
                                                  (unsigned) g.getWidth() + 80, (unsigned) g.getHeight() + 80, 0, 0, 0);
    // Unmanaged, so that no window manager's click handling stands between it and the pointer.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    XChangeWindowAttributes (d, beneath, CWOverrideRedirect, &attributes);
    XSelectInput (d, beneath, ButtonPressMask | StructureNotifyMask);
    XMapRaised (d, beneath);
    // Giving the focus to a window that is not yet viewable is an X error, so the map request must
    // have been carried out first.
    XSync (d, False);
    XSetInputFocus (d, beneath, RevertToParent, CurrentTime);
    XSync (d, False);
    XRaiseWindow (d, beneath);
    XSync (d, False);
    // The guide was first shown before the other window existed. Showing it again tests the case
    // where that window holds the focus and has just been raised.
    guide->setVisible (false);
    bar->updateDropGuide ({ area.getRight() - 5, area.getCentreY() });
    mireltest::runMessageLoopFor (400);
    ASSERT_TRUE (guide->isVisible());
    EXPECT_EQ (focusWindow(), beneath) << "showing the guide took the focus";

    // Above the window, yet the pointer finds the window through it.
    EXPECT_GT (stackingIndex (windowOf (*guide)), stackingIndex (beneath));
    const auto middle = g.getCentre();
    xserver.moveMouse (middle.x, middle.y);
    mireltest::runMessageLoopFor (100);
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The server reports the root's child that the pointer is in. A guide that took pointer input
    // would be that child, as it is higher in the stack.
    XQueryPointer (d, DefaultRootWindow (d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ (child, beneath) << "the pointer goes through the guide";
    xserver.setMouseButtonDown (true);
    mireltest::runMessageLoopFor (100);
    xserver.setMouseButtonDown (false);
    mireltest::runMessageLoopFor (200);
    EXPECT_NE (focusWindow(), windowOf (*guide));
    XDestroyWindow (d, beneath);
    XFlush (d);
    xserver.moveMouse (2, 2);
}
} // namespace
