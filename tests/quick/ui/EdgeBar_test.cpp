/*
 * Covers the bar's layout and scale, its choice of display, its behaviour as an X window (focus,
 * stacking, opacity, panels, a slow window manager) and what a timer tick repaints. The layout
 * tests use made-up displays and do not show the bar; the others show it and ask the server what
 * it really has. Where steps are counted, the timer is stopped and the test calls timerCallback or
 * updateOpacity itself. What the window manager does arrives later, so the tests wait for it
 * before they check.
 */
#include "quick/ui/EdgeBar.h"

#include "XServerWithWindowManager.h"
#include "XWindowState.h"
#include "ProcessorHarness.h"
#include "quick/EdgeBarSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
::Display* xdisplay() { return xserver.connection(); }
using mireltest::windowOf;
Atom atom (const char* name) { return XInternAtom (xdisplay(), name, False); }

std::vector<long> cardinals (::Window w, const char* property, Atom kind)
{
    return mireltest::cardinals (xdisplay(), w, property, kind);
}

bool hasState (::Window w, const char* state) { return mireltest::hasWindowState (xdisplay(), w, state); }

bool isManaged (::Window w) { return mireltest::isManaged (xdisplay(), w); }

::Window focusWindow() { return mireltest::focusWindow (xdisplay()); }

::Window frameOf (::Window w)
{
    // Stops at the window whose parent is the root: the frame if the window manager added one,
    // otherwise the window itself. 0 means that a query failed.
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (xdisplay(), w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return w;
        w = parent;
    }
}

// The server lists the root's children from the lowest to the topmost, so of two windows the one
// with the larger index is in front. -1 means that the window is not a direct child of the root.
int stackingIndex (::Window topLevel)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    if (XQueryTree (xdisplay(), DefaultRootWindow (xdisplay()), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == topLevel)
                index = (int) i;
        XFree (children);
    }
    return index;
}

// An ordinary window to set against the bar. addToDesktop gives it a native window at once, but it
// stays hidden until setVisible, so a test can still change its bounds first.
std::unique_ptr<juce::Component> makeWindow (const char* name)
{
    auto c = std::make_unique<juce::Component> (name);
    c->setBounds (100, 100, 240, 120);
    c->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    return c;
}

juce::Displays::Display display (juce::Rectangle<int> area, bool isMain)
{
    juce::Displays::Display d;
    d.totalArea = d.userArea = area;
    d.isMain = isMain;
    d.scale = 1.0;
    return d;
}

// Counts the bar's paints.
struct CountingBar : EdgeBar
{
    using EdgeBar::EdgeBar;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        EdgeBar::paint (g);
    }
    int paints = 0;
};

// Sees the bar's mouse presses.
struct PressSeen : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

// Each test makes its own bar, so settings can be written before it exists. As a local of the test
// it is destroyed before the processor and the look and feel, which belong to the fixture.
class EdgeBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available() || ! xserver.hasWindowManager())
            FAIL() << "no private X server with a window manager: " << xserver.problem();
        xserver.moveMouse (2, 2);
    }

    void setProperty (const char* name, const juce::var& value) { processor->parameters.state.setProperty (name, value, nullptr); }

    std::unique_ptr<CountingBar> makeBar()
    {
        auto b = std::make_unique<CountingBar> (*processor, lookAndFeel);
        b->clock = [this] { return clockMs; };
        return b;
    }

    // Makes the bar lay itself out on a single display of that area.
    static void useDisplays (EdgeBar& b, juce::Array<juce::Displays::Display> list)
    {
        b.listDisplays = [list] { return list; };
        // This only measures the bar; a test that checks its position has to call placeOnScreen or
        // showBar as well.
        b.relayout();
    }

    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    ModernLookAndFeel lookAndFeel;
    double clockMs = 1.0e6;
};

TEST_F (EdgeBarTest, LayoutSizesAndScaleSteps)
{
    auto bar = makeBar();
    const juce::Array<juce::Displays::Display> wide { display ({ 0, 0, 1920, 1080 }, true) };
    useDisplays (*bar, wide);
    EXPECT_EQ (bar->getNaturalSize(), juce::Point<int> (50, 506)) << "default: right edge, upright";
    EXPECT_EQ (bar->getBounds().getWidth(), 50);

    setProperty ("edgeBarEdge", "top");
    bar->relayout();
    EXPECT_EQ (bar->getNaturalSize(), juce::Point<int> (506, 50));
    EXPECT_EQ (bar->getItems().size(), 14u) << "grip, logo, 2 separators, 10 buttons";
    EXPECT_EQ (bar->itemAt ({ 5, 5 }), EdgeBar::gripCode);
    EXPECT_EQ (bar->itemAt ({ 23, 5 }), EdgeBar::logoCode);
    EXPECT_EQ (bar->itemAt ({ 63, 5 }), -1) << "right edges lie outside";
    EXPECT_EQ (bar->itemAt ({ 461, 44 }), edgebar::Rec);

    // An empty list means no buttons at all, which leaves the grip and the logo. Removing the
    // property, as done further down, brings back the default ten.
    setProperty ("edgeBarButtons", "");
    bar->relayout();
    EXPECT_EQ (bar->getNaturalSize(), juce::Point<int> (68, 50));

    // Labels widen every cell to the widest label plus 11.
    setProperty ("edgeBarButtons", "talk,rec");
    setProperty ("edgeBarLabels", true);
    bar->relayout();
    // 40 is the smallest cell, used when no label needs more. The logo has a labelled cell too, so
    // two buttons give three cells in the expected length.
    int widest = 40;
    for (const juce::String& text : { juce::String ("Mirel"), TRANS ("Talk"), TRANS ("Rec") })
        widest = std::max (widest, (int) std::ceil (juce::Font (10.5f, juce::Font::bold).getStringWidthFloat (text)) + 11);
    EXPECT_EQ (bar->getNaturalSize().y, 62);
    EXPECT_EQ (bar->getNaturalSize().x, 3 * widest + 50);

    // Upright with labels on a work area 728 high: 638 long fits "Large" only at 1.0.
    setProperty ("edgeBarEdge", "left");
    processor->parameters.state.removeProperty ("edgeBarButtons", nullptr);
    setProperty ("edgeBarSize", 2);
    useDisplays (*bar, { display ({ 0, 0, 1280, 728 }, true) });
    // Labels make the logo and each of the ten buttons 12 px longer: 506 + 11 * 12 = 638. Keeping
    // 14 px free at both ends leaves 728 - 28 = 700 px, so a scale above about 1.097 would not
    // fit.
    EXPECT_EQ (bar->getNaturalSize().y, 638);
    EXPECT_FLOAT_EQ (bar->getScale(), 1.0f);

    edgebar::writeEdgeBarButtons (*processor, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 });
    bar->relayout();
    EXPECT_EQ (bar->getNaturalSize().y, 854);
    // Now even the unscaled bar is too long, 854 against 700, so the scale drops to about 0.82 and
    // the bar fills the room exactly.
    EXPECT_NEAR (bar->getScale(), 700.0f / 854.0f, 1e-5);
    EXPECT_EQ (bar->getHeight(), 700);

    // To fit, the scale would have to be 272 / 854, about 0.32. At the limit of 0.5 the bar is 427
    // px long, longer than the area itself.
    useDisplays (*bar, { display ({ 0, 0, 1280, 300 }, true) });
    EXPECT_FLOAT_EQ (bar->getScale(), 0.5f) << "never below half size";
}

TEST_F (EdgeBarTest, TheStoredScreenChoosesTheDisplay)
{
    auto bar = makeBar();
    const juce::Array<juce::Displays::Display> two { display ({ 0, 0, 1280, 720 }, true), display ({ 1280, 0, 1024, 768 }, false) };
    // The point lies in the second display, which runs from x 1280 to 2304, so the bar docks at
    // that display's right edge: x is 2240, and y is 131 to centre 506 px in 768.
    setProperty ("edgeBarScreen", "1500 300");
    useDisplays (*bar, two);
    bar->placeOnScreen();
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (1280 + 1024 - 50 - 14, (768 - 506) / 2, 50, 506));

    // This point is on neither display. The bar goes to the first one, which is here both the main
    // display and the nearest.
    setProperty ("edgeBarScreen", "-50 300");
    bar->reloadAndPlace();
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (1280 - 50 - 14, (720 - 506) / 2, 50, 506));
}

TEST_F (EdgeBarTest, AClickLeavesTheFocusAndTheBarStaysAboveWithoutFrameOrTaskbarEntry)
{
    auto focused = makeWindow ("focused");
    focused->setVisible (true);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (*focused)); }, 20000));
    focused->toFront (true);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return focusWindow() == windowOf (*focused); }, 5000));

    auto bar = makeBar();
    // This test runs on real clicks and leaves the bar's timer alone, so it needs a clock that
    // moves.
    bar->clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    PressSeen presses;
    bar->addMouseListener (&presses, false);
    bar->showBar();
    const auto w = windowOf (*bar);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (w); }, 20000));
    mireltest::runMessageLoopFor (300);
    EXPECT_EQ (focusWindow(), windowOf (*focused)) << "showing takes no focus";

    for (int i = 0; i < 3; ++i)
    {
        const auto target = bar->itemScreenBounds (edgebar::Mic).getCentre();
        ASSERT_TRUE (xserver.moveMouse (target.x, target.y));
        ASSERT_TRUE (xserver.setMouseButtonDown (true));
        // The press must have reached the bar before the button is released, and the release
        // before the next click; otherwise the focus check could not be tied to one click.
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return presses.downs == i + 1; }, 5000));
        ASSERT_TRUE (xserver.setMouseButtonDown (false));
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return presses.ups == i + 1; }, 5000));
        mireltest::runMessageLoopFor (150);
        EXPECT_EQ (focusWindow(), windowOf (*focused)) << "click " << i;
    }
    EXPECT_TRUE (focused->getPeer()->isFocused());

    EXPECT_TRUE (hasState (w, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE (hasState (w, "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ (cardinals (w, "_NET_FRAME_EXTENTS", XA_CARDINAL), (std::vector<long> { 0, 0, 0, 0 })) << "no decorations";

    auto later = makeWindow ("later");
    // Covers the bar with 20 px to spare on each side. It is then raised and focused, which would
    // put it in front of a bar without the above state.
    later->setBounds (bar->getScreenBounds().expanded (20));
    later->setVisible (true);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (*later)); }, 20000));
    later->toFront (true);
    mireltest::runMessageLoopUntil ([&] { return focusWindow() == windowOf (*later); }, 3000);
    mireltest::runMessageLoopFor (200);
    EXPECT_GT (stackingIndex (frameOf (w)), stackingIndex (frameOf (windowOf (*later))));
    // The listener was declared after the bar and is destroyed first, so the bar must let go of it
    // here.
    bar->removeMouseListener (&presses);
}

TEST_F (EdgeBarTest, OpacityFadesByTicksToTheIdleValue)
{
    auto bar = makeBar();
    setProperty ("edgeBarOpacity", 0.2);
    bar->showBar();
    bar->stopTimer();
    const auto w = windowOf (*bar);
    auto stored = [&] {
        const auto v = cardinals (w, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
        // The opacity is a 32-bit fraction of 0xFFFFFFFF. Xlib delivers it in a long that may be
        // sign-extended, so it is cut to 32 bits first; otherwise full opacity could read as a
        // negative number. A missing property gives -1.0, which fails the checks.
        return v.size() == 1 ? (double) (std::uint32_t) v[0] / (double) 0xFFFFFFFFul : -1.0;
    };
    EXPECT_NEAR (stored(), 1.0, 1e-9);

    std::vector<double> seen;
    for (int i = 0; i < 12; ++i)
    {
        bar->updateOpacity();
        seen.push_back (stored());
    }
    // Each call takes off 0.08, so 1.0 reaches 0.2 on the tenth call and stays there.
    const std::vector<double> down { 0.92, 0.84, 0.76, 0.68, 0.60, 0.52, 0.44, 0.36, 0.28, 0.20, 0.20, 0.20 };
    for (size_t i = 0; i < down.size(); ++i)
        EXPECT_NEAR (seen[i], down[i], 1e-6) << i;

    // clockMs stands still, so the highlight lasts for all five calls. Rising is faster than
    // fading, by 0.2 a call: from 0.2 to 1.0 takes four.
    bar->highlightUntil = clockMs + 1600.0;
    seen.clear();
    for (int i = 0; i < 5; ++i)
    {
        bar->updateOpacity();
        seen.push_back (stored());
    }
    const std::vector<double> up { 0.4, 0.6, 0.8, 1.0, 1.0 };
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_NEAR (seen[i], up[i], 1e-6) << i;
    EXPECT_NEAR (bar->getAlpha(), 1.0f, 1e-6);
}

TEST_F (EdgeBarTest, APanelStrutShrinksTheAreaTheDockedBarKeepsAwayFrom)
{
    auto* d = xdisplay();
    const int screenWidth = DisplayWidth (d, DefaultScreen (d)), screenHeight = DisplayHeight (d, DefaultScreen (d));
    const ::Window panel = XCreateSimpleWindow (d, DefaultRootWindow (d), screenWidth - 60, 0, 60, (unsigned) screenHeight, 0, 0, 0);
    const long dock = (long) atom ("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty (d, panel, atom ("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace, (const unsigned char*) &dock, 1);
    // The second entry reserves 60 px on the right; the seventh and eighth give the rows this
    // covers, from 0 to the last one.
    const long strut[12] = { 0, 60, 0, 0, 0, 0, 0, screenHeight - 1, 0, 0, 0, 0 };
    XChangeProperty (d, panel, atom ("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace, (const unsigned char*) strut, 12);
    XMapWindow (d, panel);
    XFlush (d);
    auto workWidth = [&] {
        const auto v = cardinals (DefaultRootWindow (d), "_NET_WORKAREA", XA_CARDINAL);
        return v.size() >= 4 ? (int) v[2] : -1;
    };
    // The bar is made only after the work area has shrunk, as it could otherwise be placed by the
    // old one.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return workWidth() == screenWidth - 60; }, 10000));

    auto bar = makeBar();
    bar->showBar();
    EXPECT_EQ (bar->screenArea(), juce::Rectangle<int> (0, 0, screenWidth - 60, screenHeight));
    EXPECT_EQ (bar->getBounds().getRight(), screenWidth - 60 - 14);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (*bar)); }, 20000));
    mireltest::runMessageLoopFor (200);
    EXPECT_EQ (bar->getScreenBounds().getRight(), screenWidth - 60 - 14) << "the window manager leaves it there";

    // The work area belongs to the server, so the test waits until the full width is back before
    // the next test starts.
    XDestroyWindow (d, panel);
    XFlush (d);
    mireltest::runMessageLoopUntil ([&] { return workWidth() == screenWidth; }, 10000);
}

// Where the X server has the window (its frame's place, when it has one).
juce::Rectangle<int> serverBounds (::Window w)
{
    return mireltest::serverBounds (xdisplay(), w);
}

// On a busy machine the window manager may handle a window's requests late. The hidden bar's window
// is made before the bar is placed; shown while the window manager is behind, the bar must still show
// at its place, and not where its window was made (at the top left, under the resting pointer, which
// would keep it opaque).
TEST_F (EdgeBarTest, ABarShownWhileTheWindowManagerIsBehindShowsAtItsPlace)
{
    auto bar = makeBar();
    // The window manager has made the hidden window; the bar has not read its answer yet.
    const auto made = windowOf (*bar);
    // Sleeps instead of running the message loop, as the loop would let the bar read the window
    // manager's answer, and the test needs that answer to be still waiting. Gives up after 1000 *
    // 10 ms, about 10 s.
    for (int i = 0; i < 1000 && serverBounds (made).getHeight() != bar->getHeight(); ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (serverBounds (made).getHeight(), bar->getHeight());

    ASSERT_TRUE (xserver.pauseWindowManager (true));
    bar->showBar();
    bar->stopTimer();
    const auto place = bar->getScreenBounds();
    // The pointer rests at (2, 2). A place that contained it would keep the bar opaque, and the
    // fade at the end could not be seen.
    ASSERT_FALSE (place.contains (2, 2));
    // Another event wakes the bar: it reads the answers waiting for it (the place its window was made
    // at, as the window manager has not moved it yet), and paints.
    const long any = 1;
    XChangeProperty (xdisplay(), windowOf (*bar), atom ("MIREL_TEST_WAKE"), XA_CARDINAL, 32, PropModeReplace,
                     (const unsigned char*) &any, 1);
    XFlush (xdisplay());
    mireltest::runMessageLoopFor (300);
    if (auto* peer = bar->getPeer())
        peer->performAnyPendingRepaintsNow();
    mireltest::runMessageLoopFor (100);
    ASSERT_TRUE (xserver.pauseWindowManager (false));

    const auto w = windowOf (*bar);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (w); }, 20000));
    // Until the window's place has held for half a second.
    auto held = serverBounds (w);
    // Any move sets quiet back to 0, so it takes ten equal readings in a row, 50 ms apart. After
    // 200 readings, about 10 s, the loop ends even if the window has not settled.
    for (int quiet = 0, i = 0; quiet < 10 && i < 200; ++i)
    {
        mireltest::runMessageLoopFor (50);
        quiet = serverBounds (w) == held ? quiet + 1 : 0;
        held = serverBounds (w);
    }
    EXPECT_EQ (serverBounds (w).toString(), place.toString()) << "where the server shows it";
    EXPECT_EQ (bar->getScreenBounds().toString(), place.toString());

    // The pointer, resting away from it, leaves it to fade.
    for (int i = 0; i < 5; ++i)
    {
        // With steps of 0.08, as in the fade test, 1.0 gets to the idle value of 0.8 on the third
        // tick, so five are enough.
        clockMs += 33.0;
        bar->timerCallback();
    }
    EXPECT_NEAR (bar->getOpacity(), 0.8f, 1e-6);
}

TEST_F (EdgeBarTest, TimerFollowsTheRecorderThePulseAndRepaintsOnlyOnChange)
{
    auto bar = makeBar();
    bar->showBar();
    bar->stopTimer();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (*bar)); }, 20000));
    auto tick = [&] (double ms = 33.0) {
        clockMs += ms;
        bar->timerCallback();
    };

    // A take that stops with its folder on disk shows the saved state for 5 s.
    const auto parent = juce::File::createTempFile ("edgebar-takes");
    parent.createDirectory();
    juce::String error;
    ASSERT_TRUE (processor->recorder.start (48000.0, parent, error, 1)) << error;
    // Lets the bar see the recorder running before it stops. The 5 s then count from the tick that
    // finds it stopped: 4900 ms later the state still shows, and at 5000 it has ended.
    tick();
    processor->recorder.stop();
    tick();
    EXPECT_TRUE (bar->isTakeJustSaved());
    tick (4900.0);
    EXPECT_TRUE (bar->isTakeJustSaved());
    tick (100.0);
    EXPECT_FALSE (bar->isTakeJustSaved());

    // ... one whose folder is gone does not.
    ASSERT_TRUE (processor->recorder.start (48000.0, parent, error, 1)) << error;
    tick();
    processor->recorder.stop();
    // Deleted before the next tick, so the folder is already gone when the bar notices the stop.
    processor->recorder.getLastTake().folder.deleteRecursively();
    tick();
    EXPECT_FALSE (bar->isTakeJustSaved());
    parent.deleteRecursively();

    // With nothing changing, no tick repaints.
    tick();
    // Paints still due from the steps above have to happen before the count is set to 0.
    mireltest::runMessageLoopFor (200);
    bar->paints = 0;
    for (int i = 0; i < 60; ++i)
    {
        tick();
        mireltest::runMessageLoopFor (33);
    }
    EXPECT_EQ (bar->paints, 0);

    // The highlight repaints every tick for its 1600 ms and then stops.
    bar->highlightUntil = clockMs + 1600.0;
    // The pulse lasts about 1600 / 33 = 48 ticks, and fading from 1.0 back to 0.8 takes three more
    // at 0.08 each. That matches the middle value 1700 / 33 = 51 below, with 2 ticks allowed
    // either way; the rest of the 60 must not paint.
    int ticksThatPainted = 0;
    for (int i = 0; i < 60; ++i)
    {
        const int before = bar->paints;
        tick (33.0);
        // A repaint the tick asked for is drawn now, or within the wait on a busy machine.
        if (auto* peer = bar->getPeer())
            peer->performAnyPendingRepaintsNow();
        if (mireltest::runMessageLoopUntil ([&] { return bar->paints > before; }, 300))
            ++ticksThatPainted;
    }
    EXPECT_GE (ticksThatPainted, 1700 / 33 - 2);
    EXPECT_LE (ticksThatPainted, 1700 / 33 + 2);
    EXPECT_NEAR (bar->getOpacity(), 0.8f, 1e-6) << "faded back after the pulse";

    // A level change repaints.
    const int before = bar->paints;
    // 0.1 is on the normalised 0 to 1 scale, not in the parameter's units. The paint is expected
    // once the next tick has been handled.
    processor->parameters.getParameter ("MIC_VOLUME")->setValueNotifyingHost (0.1f);
    tick();
    mireltest::runMessageLoopFor (50);
    EXPECT_GT (bar->paints, before);
}
} // namespace
