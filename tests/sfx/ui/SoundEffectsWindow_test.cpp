// The sound effects window under openbox on a private X server: where it opens, how it closes,
// when its bounds are stored, its header dragging and its kept-above state.

#include "sfx/ui/SoundEffectsWindow.h"
#include "sfx/ui/SoundEffectsPanel.h"

#include "GlobalHotkeys.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "ui/StudioModal.h"

#include "XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "XWindowState.h"
#include "OtherClientWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#undef KeyPress // an X event code; juce::KeyPress is meant below

namespace
{
using Rect = juce::Rectangle<int>;

// Each test gets its own fixture object, so `closed` starts at 0 and the window is built anew
// around a fresh processor.
class SoundEffectsWindowDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs, and resetting the
        // empty pointers does nothing.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        processor = ProcessorHarness::make();
        ASSERT_NE (processor->quickActions, nullptr);
        // With an empty rectangle stored, opening falls back to the default size, which the checks
        // for a width of 640 rely on.
        processor->quickActions->fxWindow = {};
        modal = std::make_unique<StudioModal> (lookAndFeel);
        window = std::make_unique<SoundEffectsWindow> (*processor, lookAndFeel, *modal);
        window->onClose = [this] { ++closed; };
    }

    // Takes things down in the reverse order of SetUp: the window was handed references to the
    // processor and the modal, so it has to go before both.
    void TearDown() override
    {
        window.reset();
        modal.reset();
        processor.reset();
    }

    // Opens the window without an anchor and returns once the window manager has taken it over.
    // That happens in another process, so the message loop has to run meanwhile; 20000 ms is the
    // upper limit, not a fixed wait. The further 200 ms let late events arrive before a test
    // starts to measure or move the window.
    void openManaged()
    {
        window->open (nullptr);
        const auto w = mireltest::windowOf (*window);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::isManaged (xserver.connection(), w); }, 20000));
        mireltest::runMessageLoopFor (200);
    }

    // The bounds last recorded in the quick actions, which can lag behind where the window is now.
    Rect stored() const { return processor->quickActions->fxWindow; }

    // Declared first and so destroyed last, after the modal and the window that were built with
    // it.
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsWindow> window;
    int closed = 0;
};
} // namespace

// Calls a static function with plain rectangles, so it needs neither the fixture nor an X server.
TEST (SoundEffectsWindowPlacement, OpeningBoundsTable)
{
    // `second` starts at x = 1920, where `big` ends. A stored x of 2000 is therefore on the second
    // display, while 5000 is on neither.
    const Rect big (0, 0, 1920, 1080), small (0, 0, 800, 600), second (1920, 0, 1280, 1024);
    const struct
    {
        const char* name;
        // Empty means nothing stored. Otherwise the size is first held between the 240 x 210
        // minimum and the area: 100 x 80 at (500, 500) has its centre at (550, 540), which gives
        // (550 - 120, 540 - 105) = (430, 435).
        Rect stored;
        // The point the window is centred on when the stored bounds can't be used: (900, 500) with
        // 640 x 430 gives (900 - 320, 500 - 215) = (580, 285).
        std::optional<juce::Point<int>> anchor;
        // The first area is the main one, used when neither the stored bounds nor the anchor lies
        // on a display.
        std::vector<Rect> areas;
        // Results stay inside one area: 640 x 430 stored at (1800, 900) moves to (1920 - 640, 1080
        // - 430) = (1280, 650). An anchor off every display isn't replaced by the main centre; its
        // position is pulled to the nearest corner, here (0, 0).
        Rect expected;
    } cases[] = {
        { "none stored: on the anchor", {}, juce::Point<int> (900, 500), { big }, { 580, 285, 640, 430 } },
        { "none stored, no anchor: main area centre", {}, std::nullopt, { big }, { 640, 325, 640, 430 } },
        { "none stored, 800 x 600 screen", {}, juce::Point<int> (400, 300), { small }, { 80, 85, 640, 430 } },
        { "none stored, small screen: shrunk", {}, juce::Point<int> (300, 250), { { 0, 0, 600, 460 } }, { 20, 50, 560, 400 } },
        { "below the minimum grows about its centre", { 500, 500, 100, 80 }, std::nullopt, { big }, { 430, 435, 240, 210 } },
        { "kept as stored", { 100, 120, 700, 500 }, std::nullopt, { big }, { 100, 120, 700, 500 } },
        { "over the right edge: pulled in", { 1800, 900, 640, 430 }, std::nullopt, { big }, { 1280, 650, 640, 430 } },
        { "over the left edge: pulled in", { -300, -20, 640, 430 }, std::nullopt, { big }, { 0, 0, 640, 430 } },
        { "larger than the area: cut to it", { 10, 10, 3000, 2000 }, std::nullopt, { small }, { 0, 0, 800, 600 } },
        { "on the second display", { 2000, 100, 640, 430 }, std::nullopt, { big, second }, { 2000, 100, 640, 430 } },
        { "on a missing display: centred on the anchor", { 5000, 100, 640, 430 }, juce::Point<int> (900, 500), { big },
          { 580, 285, 640, 430 } },
        { "on a missing display, no anchor: main centre", { 5000, 100, 640, 430 }, std::nullopt, { big, second },
          { 640, 325, 640, 430 } },
        { "anchor on the second display", {}, juce::Point<int> (2560, 512), { big, second }, { 2240, 297, 640, 430 } },
        { "anchor off every display: main area", {}, juce::Point<int> (-900, -900), { big }, { 0, 0, 640, 430 } },
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, as all rows share the one EXPECT below.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SoundEffectsWindow::openingBounds (c.stored, c.anchor, c.areas), c.expected);
    }
}

// The window is never opened here, so the first sizes are those it has from construction.
TEST_F (SoundEffectsWindowDesktop, LaysOutTheHeaderFooterAndContent)
{
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_EQ (window->getBounds().getWidth(), 640);
    EXPECT_EQ (window->getCloseButtonArea(), Rect (604, 6, 28, 26));
    // 378 is the height of 430 less 52; from that come off 30 and 6, leaving 342. The width is 640
    // less 12 on both sides.
    EXPECT_EQ (window->getContent().getBounds(), Rect (12, 48, 616, 378 - 30 - 6));
    // At the minimum size the same margins hold: the button still ends 8 from the right edge (204
    // + 28 = 232), and the content height is 210 - 52 - 36 = 122.
    window->setSize (240, 210);
    EXPECT_EQ (window->getCloseButtonArea(), Rect (204, 6, 28, 26));
    EXPECT_EQ (window->getContent().getBounds(), Rect (12, 48, 216, 158 - 30 - 6));
    EXPECT_TRUE (SoundEffectsWindow::subtitleFits (640));
    EXPECT_FALSE (SoundEffectsWindow::subtitleFits (240));
    EXPECT_EQ (window->getName(), "PK Sound Effects");
}

TEST_F (SoundEffectsWindowDesktop, OpensKeptAboveAndOnlyPlainEscapeCloses)
{
    openManaged();
    ASSERT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isTicking());
    EXPECT_EQ (window->getWidth(), 640);
    // The window manager sets this state in its own time, so it is polled for.
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return mireltest::hasWindowState (xserver.connection(), mireltest::windowOf (*window), "_NET_WM_STATE_ABOVE"); },
        5000));

    // Escape with a modifier must be reported as unhandled and leave the window open.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (closed, 0);
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isTicking());
    // Closing hides the window and stops its ticking but keeps it on the desktop.
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (closed, 1);
    // Closing a hidden window must not call `onClose` a second time.
    window->close();
    EXPECT_EQ (closed, 1);
}

TEST_F (SoundEffectsWindowDesktop, BoundsAreStoredTwoTicksAfterMovesOrAtClose)
{
    openManaged();
    const auto opened = window->getBounds();
    // A burst of moves is stored once, after the ticks have passed.
    for (int i = 1; i <= 5; ++i)
        window->setTopLeftPosition (opened.getPosition() + juce::Point<int> (10 * i, 5 * i));
    // No message loop has run since the moves, so no tick can have stored the final position, (50,
    // 25) away from the opening one.
    EXPECT_NE (stored(), window->getScreenBounds());
    const auto file = QuickActions::quickControlsFile();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return stored() == window->getScreenBounds(); }, 2000));
    // The bounds must reach the settings file too, not just the copy in memory.
    EXPECT_TRUE (file.loadFileAsString().contains ("fxWindow"));

    // Moved and closed at once: stored right away.
    window->setBounds (window->getBounds().translated (-30, 20).withSize (300, 250));
    // No tick can run between the move and this call, so the close itself has to store the bounds.
    window->close();
    EXPECT_EQ (stored(), window->getScreenBounds());

    // Opened again where it was left.
    const auto left = stored();
    window->open (nullptr);
    EXPECT_EQ (window->getScreenBounds(), left);
    window->close();
}

TEST_F (SoundEffectsWindowDesktop, HeaderDragMovesAndCloseButtonCloses)
{
    openManaged();
    const auto start = window->getScreenBounds();
    // A point in the header: above the content, which starts at y = 48, and well left of the close
    // button.
    const auto grab = start.getPosition() + juce::Point<int> (120, 18);
    ASSERT_TRUE (xserver.moveMouse (grab.x, grab.y));
    mireltest::runMessageLoopFor (100);
    ASSERT_TRUE (xserver.setMouseButtonDown (true));
    mireltest::runMessageLoopFor (100);
    // Moves in small steps with the message loop running between them, as a hand would; the total
    // is 5 x 12 = 60 across and 5 x 8 = 40 down.
    for (int step = 1; step <= 5; ++step)
    {
        ASSERT_TRUE (xserver.moveMouse (grab.x + 12 * step, grab.y + 8 * step));
        mireltest::runMessageLoopFor (50);
    }
    ASSERT_TRUE (xserver.setMouseButtonDown (false));
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return window->getScreenBounds().getPosition() == start.getPosition() + juce::Point<int> (60, 40); }, 3000))
        << window->getScreenBounds().toString();
    EXPECT_TRUE (window->isVisible());

    // Worked out after the drag, since the button has moved along with the window.
    const auto close = window->localPointToGlobal (window->getCloseButtonArea().getCentre());
    ASSERT_TRUE (xserver.moveMouse (close.x, close.y));
    mireltest::runMessageLoopFor (100);
    ASSERT_TRUE (xserver.setMouseButtonDown (true) && xserver.setMouseButtonDown (false));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! window->isVisible(); }, 3000));
    EXPECT_EQ (closed, 1);
}

TEST_F (SoundEffectsWindowDesktop, AHeldNumberKeyPlaysItsPadOnce)
{
    auto& quick = *processor->quickActions;
    ASSERT_FALSE (quick.pads.empty());
    // The presses below send a plain '1', so the first pad's key without its modifiers has to be
    // that digit.
    ASSERT_EQ (quick.bareKeyFor (quick.pads[0].key).getKeyCode(), '1');
    openManaged();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return window->numberKeysActive(); }, 5000));

    const auto one = juce::KeyPress ('1');
    // Plays are counted relative to this value.
    const auto before = quick.padPlayCount.load();
    // Holds the key down on the X server itself, because the direct `keyPressed` calls below don't
    // say whether the key is still held. Whether the X event or the first direct call plays the
    // pad, the total has to be one.
    ASSERT_TRUE (xserver.setKeyDown (XK_1, true));
    mireltest::runMessageLoopFor (100);
    // The press and its auto-repeats while the key is down.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (window->keyPressed (one));
    EXPECT_EQ (quick.padPlayCount.load(), before + 1);
    // A key state change while the key is still down must not let the pad play again. The press is
    // still reported as handled, though nothing plays.
    window->keyStateChanged (true);
    EXPECT_TRUE (window->keyPressed (one));
    EXPECT_EQ (quick.padPlayCount.load(), before + 1);

    ASSERT_TRUE (xserver.setKeyDown (XK_1, false));
    mireltest::runMessageLoopFor (100);
    // Once the key is up, this call makes the next press count as a new one, hence `before + 2`.
    window->keyStateChanged (false);
    EXPECT_TRUE (window->keyPressed (one));
    EXPECT_EQ (quick.padPlayCount.load(), before + 2);
    ASSERT_TRUE (xserver.setKeyDown (XK_1, false));
}

TEST_F (SoundEffectsWindowDesktop, KeptAboveOnlyWhileTheProgramIsInFront)
{
    openManaged();
    const auto ours = mireltest::windowOf (*window);
    // Asks the X server anew on each call, so it can serve as the condition for both waits.
    auto above = [&] { return mireltest::hasWindowState (xserver.connection(), ours, "_NET_WM_STATE_ABOVE"); };
    ASSERT_TRUE (mireltest::runMessageLoopUntil (above, 5000));

    // A window of another client, with a pid that is not ours, becomes the active one.
    juce::ChildProcess other;
    ASSERT_TRUE (mireltest::activateOtherClientWindow (other));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! above(); }, 3000));
    // The number keys must go quiet along with the kept-above state, so digits typed elsewhere
    // play nothing.
    EXPECT_FALSE (window->numberKeysActive());

    // The other client goes first, so that its window can't stay the active one when ours comes to
    // the front.
    other.kill();
    window->toFront (true);
    EXPECT_TRUE (mireltest::runMessageLoopUntil (above, 3000));
}

TEST_F (SoundEffectsWindowDesktop, TilesShowBareKeysWhileNumberKeysAreActive)
{
    auto& quick = *processor->quickActions;
    // The labels "1" to "8" expected below depend on the default shortcuts.
    quick.restoreDefaultPads();
    auto& panel = window->getContent();
    openManaged();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return window->numberKeysActive(); }, 5000));
    // The panel's timer takes the key mode in.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return panel.padKeyLabel (0) == "1"; }, 2000));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (panel.padKeyLabel (i), juce::String (i + 1)) << i;

    // Two bindings on one bare key: neither shows it.
    quick.setPadShortcut (3, juce::KeyPress ('2', juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier, 0));
    // Pad 3 now has Ctrl+Shift+2, whose bare key is the 2 of pad 1, so both tiles fall back to
    // their full shortcuts.
    EXPECT_EQ (panel.padKeyLabel (1), hotkeyDisplayText (quick.pads[1].key));
    EXPECT_EQ (panel.padKeyLabel (3), hotkeyDisplayText (quick.pads[3].key));
    // A failed hotkey is no warning while the bare key plays the pad.
    quick.failedSlots.insert (QuickActions::firstPadSlot + 4);
    // Failed slots are numbered from `firstPadSlot`, so the one inserted belongs to pad 4, whose
    // bare key is 5.
    EXPECT_EQ (panel.padKeyLabel (4), "5");

    // Not on the Manage tab: there the labels go back to the full shortcuts, with the warning.
    panel.setTab (SoundEffectsPanel::manageTab);
    // The tab switch turns the keys off at once, while the labels follow later and have to be
    // waited for.
    EXPECT_FALSE (window->numberKeysActive());
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return panel.padKeyLabel (0) != "1"; }, 2000));
    EXPECT_EQ (panel.padKeyLabel (4), "! " + hotkeyDisplayText (quick.pads[4].key));
    const auto before = quick.padPlayCount.load();
    // An inactive number key is left unhandled and plays nothing.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('1')));
    EXPECT_EQ (quick.padPlayCount.load(), before);
    panel.setTab (SoundEffectsPanel::padsTab);
    EXPECT_TRUE (window->numberKeysActive());
}
