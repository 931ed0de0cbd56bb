// The floating recorder as a window among others, under openbox on a private X server: the
// focus stays where it was, the window stays above without a taskbar entry, its opacity steps,
// its transparent margin passes clicks to the window below, and while hidden its repaint timer rests.

#include "takes/ui/FloatingRecorder.h"

#include "PluginProcessor.h"
#include "support/XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "XWindowState.h"
#include "support/WindowShape.h"
#include "platform/RepaintTimerRest.h"
#include "platform/WindowUtilities.h"

#include "support/InstalledLookAndFeel.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace
{
::Display* xdisplay() { return xserver.connection(); }

class FloatingRecorderDesktop : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        InstalledLookAndFeel::SetUp();
        processor = ProcessorHarness::make();
        processor->stopTimer();
        processor->parameters.state.setProperty ("floatingRecorder", 1, nullptr);
        processor->parameters.state.setProperty ("floatingRecorderPos", "500 300 1", nullptr);
    }

    void TearDown() override
    {
        recorder.reset();
        other.reset();
        processor->recorder.recording = false;
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // A framed window of another program that holds the focus.
    void otherWindowTakesTheFocus (juce::Rectangle<int> bounds)
    {
        other = std::make_unique<juce::Component> ("other");
        other->setBounds (bounds);
        other->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        other->setVisible (true);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::isManaged (xdisplay(), mireltest::windowOf (*other)); }, 20000));
        other->toFront (true);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::focusWindow (xdisplay()) == mireltest::windowOf (*other); }, 5000));
    }

    FloatingRecorder& makeRecorder()
    {
        recorder = std::make_unique<FloatingRecorder> (*processor, lf);
        const auto w = mireltest::windowOf (*recorder);
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::isManaged (xdisplay(), w); }, 20000));
        mireltest::runMessageLoopFor (200);
        return *recorder;
    }

    juce::Point<int> onScreen (float ux, float uy)
    {
        return recorder->localPointToGlobal (juce::Point<float> (ux, uy) * recorder->scale).roundToInt();
    }

    bool click (juce::Point<int> p, const std::function<bool()>& done)
    {
        return xserver.moveMouse (p.x + 1, p.y) && xserver.moveMouse (p.x, p.y) && mireltest::runMessageLoopUntil ([&] { return recorder->hovered; }, 5000)
            && xserver.setMouseButtonDown (true) && xserver.setMouseButtonDown (false) && mireltest::runMessageLoopUntil (done, 5000);
    }

    double opacity()
    {
        const auto values = mireltest::cardinals (xdisplay(), mireltest::windowOf (*recorder), "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
        return values.size() == 1 ? (double) (std::uint32_t) values[0] / (double) 0xFFFFFFFFul : -1.0;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<juce::Component> other;
    std::unique_ptr<FloatingRecorder> recorder;
};
} // namespace

TEST_F (FloatingRecorderDesktop, ClicksLeaveTheFocusAndTheWindowStaysAboveWithoutATaskbarEntry)
{
    otherWindowTakesTheFocus ({ 100, 100, 300, 200 });
    const auto focused = mireltest::windowOf (*other);
    auto& f = makeRecorder();
    int records = 0;
    f.onRecord = [&] { ++records; };
    EXPECT_EQ (mireltest::focusWindow (xdisplay()), focused) << "showing takes no focus";

    ASSERT_TRUE (click (onScreen (80, 29), [&] { return records == 1; }));
    mireltest::runMessageLoopFor (150);
    EXPECT_EQ (mireltest::focusWindow (xdisplay()), focused) << "the record pill";

    processor->recorder.recording = true;
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return f.state == FloatingRecorder::recording; }, 5000));
    const auto stop = f.layout.stopButton.getCentre().toFloat();
    ASSERT_TRUE (click (onScreen (stop.x, stop.y), [&] { return records == 2; }));
    mireltest::runMessageLoopFor (150);
    EXPECT_EQ (mireltest::focusWindow (xdisplay()), focused) << "the stop button";

    const auto w = mireltest::windowOf (f);
    EXPECT_TRUE (mireltest::hasWindowState (xdisplay(), w, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE (mireltest::hasWindowState (xdisplay(), w, "_NET_WM_STATE_ABOVE"));
}

TEST_F (FloatingRecorderDesktop, OpacityStepsWithTheMouse)
{
    ASSERT_TRUE (xserver.moveMouse (5, 5));
    auto& f = makeRecorder();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return std::abs (opacity() - 0.8) < 0.01; }, 5000)) << opacity();

    const auto inside = onScreen (80, 29);
    ASSERT_TRUE (xserver.moveMouse (inside.x, inside.y));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return f.hovered && std::abs (opacity() - 1.0) < 1e-6; }, 5000)) << opacity();

    ASSERT_TRUE (xserver.moveMouse (5, 5));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! f.hovered && std::abs (opacity() - 0.8) < 0.01; }, 5000)) << opacity();
}

TEST_F (FloatingRecorderDesktop, TheMarginPassesClicksToTheWindowBelow)
{
    auto& f = makeRecorder();

    // A window of another client under the whole recorder, counting the presses it gets.
    auto* d = xdisplay();
    const auto area = f.getScreenBounds().expanded (40);
    const auto below = XCreateSimpleWindow (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                            (unsigned) area.getHeight(), 0, 0, 0);
    XSizeHints hints {};
    hints.flags = USPosition | USSize;
    hints.x = area.getX();
    hints.y = area.getY();
    hints.width = area.getWidth();
    hints.height = area.getHeight();
    XSetWMNormalHints (d, below, &hints);
    XSelectInput (d, below, ButtonPressMask);
    XMapWindow (d, below);
    XFlush (d);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::isManaged (d, below); }, 20000));
    mireltest::runMessageLoopFor (300);
    int presses = 0;
    const auto pressesBelow = [&] {
        for (XEvent e; XCheckWindowEvent (d, below, ButtonPressMask, &e);)
            ++presses;
        return presses;
    };

    // The corner of the recorder's window lies in its transparent margin.
    const auto margin = f.getScreenPosition() + juce::Point<int> (2, 2);
    ASSERT_TRUE (xserver.moveMouse (margin.x, margin.y));
    mireltest::runMessageLoopFor (100);
    EXPECT_FALSE (f.hovered);
    ASSERT_TRUE (xserver.setMouseButtonDown (true));
    ASSERT_TRUE (xserver.setMouseButtonDown (false));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return pressesBelow() == 1; }, 5000)) << "the click went to the recorder";

    // On the card itself the recorder takes it.
    int shows = 0;
    f.onShowApp = [&] { ++shows; };
    ASSERT_TRUE (xserver.moveMouse (5, 5));
    mireltest::runMessageLoopFor (200);
    ASSERT_TRUE (click (onScreen (47, 29), [&] { return shows == 1; }));
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (pressesBelow(), 1);
    XDestroyWindow (d, below);
    XFlush (d);
}

// A window of this program put on the desktop after the recorder and under it leaves its card
// the mouse.
TEST_F (FloatingRecorderDesktop, ALaterWindowOfTheProgramUnderTheCardLeavesItTheClicks)
{
    auto& f = makeRecorder();
    otherWindowTakesTheFocus (f.getScreenBounds().expanded (40));
    int shows = 0;
    f.onShowApp = [&] { ++shows; };
    ASSERT_TRUE (xserver.moveMouse (5, 5));
    mireltest::runMessageLoopFor (200);
    ASSERT_TRUE (click (onScreen (47, 29), [&] { return shows == 1; }));
}

// Without a compositing manager nothing blends the transparent margin: the window shows the card
// alone, with the hide button while the mouse is over it.
TEST_F (FloatingRecorderDesktop, WithoutACompositorOnlyTheCardShows)
{
    ASSERT_FALSE (mirel::platform::hasCompositingManager());
    ASSERT_TRUE (xserver.moveMouse (5, 5));
    auto& f = makeRecorder();
    const auto shown = [&] (float ux, float uy) {
        return mireltest::windowShapeHolds (xdisplay(), mireltest::windowOf (f), (juce::Point<float> (ux, uy) * f.scale).roundToInt());
    };
    const auto hide = f.layout.hideButton.getCentre().toFloat();
    const float middle = (float) f.layout.content.getCentreX();
    struct Point { const char* what; float x, y; bool idle, hovered; };
    const Point points[] = {
        { "the record pill", 80.0f, 29.0f, true, true },
        { "the card's middle, at its top edge", middle, 9.0f, true, true },
        { "the margin above the card", middle, 4.0f, false, false },
        { "the margin below the card", middle, 54.0f, false, false },
        { "the window's corner", 2.0f, 2.0f, false, false },
        { "outside the rounded end of the card without the grip", 30.0f, 12.0f, false, true },
        { "outside the rounded end of the card with the grip", 11.0f, 12.0f, false, false },
        { "the grip", 17.0f, 29.0f, false, true },
        { "the hide button", hide.x, hide.y, false, true },
    };
    for (const auto& p : points)
        EXPECT_EQ (shown (p.x, p.y), p.idle) << p.what << " idle";

    const auto inside = onScreen (80, 29);
    ASSERT_TRUE (xserver.moveMouse (inside.x, inside.y));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return f.hovered; }, 5000));
    for (const auto& p : points)
        EXPECT_EQ (shown (p.x, p.y), p.hovered) << p.what << " hovered";

    ASSERT_TRUE (xserver.moveMouse (5, 5));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! f.hovered; }, 5000));
    EXPECT_FALSE (shown (hide.x, hide.y)) << "the hide button goes with the mouse";
}

TEST_F (FloatingRecorderDesktop, WhileHiddenItsWindowsRepaintTimerRests)
{
    // JUCE's window repaint timer drives vblank listeners: their calls over a period count its ticks.
    processor->parameters.state.setProperty ("floatingRecorder", 0, nullptr);
    recorder = std::make_unique<FloatingRecorder> (*processor, lf);
    ASSERT_NE (recorder->getPeer(), nullptr);
    ASSERT_FALSE (recorder->isVisible());
    int vblanks = 0;
    juce::VBlankAttachment vblank (recorder.get(), [&] { ++vblanks; });
    auto vblanksOver = [&] (int ms) {
        vblanks = 0;
        mireltest::runMessageLoopFor (ms);
        return vblanks;
    };
    const int resting = 2 * mirel::platform::restingHz + 2;
    // The rest comes a few hidden updates on; on a loaded machine the server's answer to the hide
    // may come later and wake the timer until the next rest.
    auto settle = [&] {
        for (int i = 0; i < 10; ++i)
            if (vblanksOver (500) <= mirel::platform::restingHz / 2 + 1)
                return;
    };

    mireltest::runMessageLoopFor (600);
    settle();
    EXPECT_LE (vblanksOver (2000), resting) << "hidden";

    // Woken by something else while hidden (here put back on the display's rate, as a late answer
    // of the server does), it rests again at its next update.
    mirel::platform::restRepaintTimer (*recorder->getPeer(), false);
    mireltest::runMessageLoopFor (600);
    EXPECT_LE (vblanksOver (1000), mirel::platform::restingHz + 2) << "woken while hidden";

    // The server's answer to a move wakes the timer; it rests again.
    recorder->setTopLeftPosition (recorder->getX() - 40, recorder->getY());
    mireltest::runMessageLoopFor (800);
    settle();
    EXPECT_LE (vblanksOver (2000), resting) << "moved while hidden";

    // A take shows the window, which repaints at the display's rate.
    processor->recorder.recording = true;
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return recorder->isVisible(); }, 2000));
    EXPECT_GT (vblanksOver (1000), 20) << "shown";
    // Three seconds into a silent take the card widens for its microphone warning, and the
    // server's answer to that resize wakes the timer: hidden before it (as a loaded machine
    // makes it), the card would be woken inside the measured rest.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return recorder->layout.warning == 1; }, 10000));

    // Hidden by its setting, it rests again. The window manager lets the unmapped window go by
    // putting it back on the root window, and the server's answer to that wakes the timer too:
    // the rest is measured after it.
    processor->parameters.state.setProperty ("floatingRecorder", 2, nullptr);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! recorder->isVisible(); }, 2000));
    const auto window = mireltest::windowOf (*recorder);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::isUnframed (xdisplay(), window); }, 20000));
    mireltest::runMessageLoopFor (600);
    settle();
    EXPECT_LE (vblanksOver (2000), resting) << "hidden by its setting";
}
