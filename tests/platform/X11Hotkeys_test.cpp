#include "platform/X11Hotkeys.h"

#include "XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;
using mirel::platform::keySymbolForKeyCode;
using mirel::platform::X11HotkeyConnection;

constexpr int ctrl = ModifierKeys::ctrlModifier, alt = ModifierKeys::altModifier, shift = ModifierKeys::shiftModifier;

// A connection that records the ids it is called with. Its marker key, pressed after each key
// under test, shows when everything that key could have caused has arrived.
struct Connection
{
    static constexpr int markerId = 1000;
    static constexpr int markerModifiers = ctrl | alt | shift;

    X11HotkeyConnection connection;
    std::vector<int> ids;

    Connection()
    {
        connection.onPress = [this] (int id) { ids.push_back (id); };
        if (connection.isOpen())
        {
            EXPECT_TRUE (connection.grab (markerId, XK_F1, ModifierKeys (markerModifiers)));
        }
    }

    // Presses the marker and hands over the ids that came before it.
    std::vector<int> collect()
    {
        EXPECT_TRUE (xserver.tapKey (XK_F1, markerModifiers));
        EXPECT_TRUE (mireltest::runMessageLoopUntil (
            [this] { return std::find (ids.begin(), ids.end(), markerId) != ids.end(); }, 20000));
        std::vector<int> result;
        for (int id : std::exchange (ids, {}))
            if (id != markerId)
                result.push_back (id);
        return result;
    }

    std::vector<int> press (unsigned long keySymbol, int modifiers)
    {
        EXPECT_TRUE (xserver.tapKey (keySymbol, modifiers));
        return collect();
    }
};

class X11HotkeyConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            FAIL() << "no private X server: " << xserver.problem();
    }

    void TearDown() override { xserver.stopGrabber(); }
};

TEST (KeySymbolForKeyCode, MapsJuceCodesToKeySymbols)
{
    const struct
    {
        int code;
        unsigned long symbol;
    } cases[] = {
        { 'a', XK_a },
        { 'A', XK_a },
        { 'z', XK_z },
        { 'Z', XK_z },
        { '0', XK_0 },
        { '9', XK_9 },
        { KeyPress::spaceKey, XK_space },
        { '/', XK_slash },
        { '[', XK_bracketleft },
        { 0x00e9, XK_eacute },
        { 0x00c9, XK_eacute },            // upper-case letters of Latin-1 too
        { 0x0416, 0x01000000ul | 0x0436 }, // other letters through the Unicode block, lower case
        { KeyPress::F1Key, XK_F1 },
        { KeyPress::F12Key, XK_F12 },
        { KeyPress::F24Key, XK_F24 },
        { KeyPress::numberPad0, XK_KP_0 },
        { KeyPress::numberPad9, XK_KP_9 },
        { KeyPress::numberPadAdd, XK_KP_Add },
        { KeyPress::leftKey, XK_Left },
        { KeyPress::pageDownKey, XK_Page_Down },
        { KeyPress::homeKey, XK_Home },
        { KeyPress::insertKey, XK_Insert },
        { KeyPress::deleteKey, XK_Delete },
        { KeyPress::returnKey, XK_Return },
        { KeyPress::escapeKey, XK_Escape },
        { KeyPress::tabKey, XK_Tab },
        { KeyPress::backspaceKey, XK_BackSpace },
        { KeyPress::playKey, XF86XK_AudioPlay },
        { KeyPress::stopKey, XF86XK_AudioStop },
        { KeyPress::fastForwardKey, XF86XK_AudioForward },
        { KeyPress::rewindKey, XF86XK_AudioRewind },
        { 0, 0 },
        { 0x07, 0 },
        { 0x7f, 0 },
        { 0x85, 0 },
        { 0x110000, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keySymbolForKeyCode (c.code), c.symbol) << std::hex << c.code;
}

TEST_F (X11HotkeyConnectionTest, GrabsEveryLockStateAndReleasesThemAll)
{
    Connection c;
    ASSERT_TRUE (c.connection.isOpen());
    ASSERT_TRUE (c.connection.grab (7, XK_F5, ModifierKeys (ctrl | alt)));
    for (bool caps : { false, true })
        for (bool num : { false, true })
            EXPECT_FALSE (xserver.canGrab (XK_F5, ctrl | alt, caps, num)) << caps << num;

    c.connection.ungrab (7);
    for (bool caps : { false, true })
        for (bool num : { false, true })
            EXPECT_TRUE (xserver.canGrab (XK_F5, ctrl | alt, caps, num)) << caps << num;
}

TEST_F (X11HotkeyConnectionTest, PressesArriveWithCapsLockAndNumLockOn)
{
    Connection c;
    ASSERT_TRUE (c.connection.grab (1, XK_F6, ModifierKeys (ctrl | shift)));

    const struct
    {
        std::vector<unsigned long> locks;
    } states[] = { { {} }, { { XK_Caps_Lock } }, { { XK_Num_Lock } }, { { XK_Caps_Lock, XK_Num_Lock } } };
    for (const auto& s : states)
    {
        for (auto lock : s.locks)
            ASSERT_TRUE (xserver.tapKey (lock));
        EXPECT_EQ (c.press (XK_F6, ctrl | shift), std::vector<int> { 1 }) << s.locks.size();
        for (auto lock : s.locks) // turn them off again
            ASSERT_TRUE (xserver.tapKey (lock));
    }
}

TEST_F (X11HotkeyConnectionTest, AHeldKeyCountsOnce)
{
    Connection c;
    ASSERT_TRUE (c.connection.grab (2, XK_F7, ModifierKeys (ctrl)));

    ASSERT_TRUE (xserver.setKeyDown (XK_Control_L, true));
    ASSERT_TRUE (xserver.setKeyDown (XK_F7, true));
    // Presses of a key that is down already, as auto-repeat sends them, and the server's own
    // repeat while the key is held.
    ASSERT_TRUE (xserver.setKeyDown (XK_F7, true));
    ASSERT_TRUE (xserver.setKeyDown (XK_F7, true));
    mireltest::runMessageLoopFor (1200);
    ASSERT_TRUE (xserver.setKeyDown (XK_F7, false));
    ASSERT_TRUE (xserver.setKeyDown (XK_Control_L, false));
    EXPECT_EQ (c.collect(), std::vector<int> { 2 });

    // Released and pressed again: a new press.
    EXPECT_EQ (c.press (XK_F7, ctrl), std::vector<int> { 2 });
}

TEST_F (X11HotkeyConnectionTest, OneCombinationHasOneId)
{
    Connection c;
    ASSERT_TRUE (c.connection.grab (1, XK_F8, ModifierKeys (alt)));
    EXPECT_FALSE (c.connection.grab (2, XK_F8, ModifierKeys (alt)));
    EXPECT_EQ (c.press (XK_F8, alt), std::vector<int> { 1 });

    // The refused id takes nothing away from the one that holds it.
    c.connection.ungrab (2);
    EXPECT_FALSE (xserver.canGrab (XK_F8, alt));

    // Grabbing an id again moves it.
    ASSERT_TRUE (c.connection.grab (1, XK_F9, ModifierKeys (alt)));
    EXPECT_TRUE (xserver.canGrab (XK_F8, alt));
    ASSERT_TRUE (c.connection.grab (2, XK_F8, ModifierKeys (alt)));
    EXPECT_EQ (c.press (XK_F8, alt), std::vector<int> { 2 });
    EXPECT_EQ (c.press (XK_F9, alt), std::vector<int> { 1 });

    c.connection.ungrabAll();
    EXPECT_TRUE (xserver.canGrab (XK_F8, alt));
    EXPECT_TRUE (xserver.canGrab (XK_F9, alt));
}

TEST_F (X11HotkeyConnectionTest, APartlyHeldCombinationIsGivenUpWhole)
{
    // Another program holds the combination only while Caps Lock is on.
    ASSERT_TRUE (xserver.startGrabber (XK_F10, shift, true));

    Connection c;
    EXPECT_FALSE (c.connection.grab (3, XK_F10, ModifierKeys (shift)));
    EXPECT_TRUE (xserver.canGrab (XK_F10, shift, false, false));
    EXPECT_TRUE (xserver.canGrab (XK_F10, shift, false, true));
    EXPECT_TRUE (c.press (XK_F10, shift).empty());
}

TEST_F (X11HotkeyConnectionTest, EventsReadWhileGrabbingAreNotLeftWaiting)
{
    Connection c;
    ASSERT_TRUE (c.connection.grab (1, XK_F11, ModifierKeys (ctrl)));
    // The press sits on the socket when the next grab waits for the server's answer, so Xlib
    // reads it then; it must still be handled.
    ASSERT_TRUE (xserver.tapKey (XK_F11, ctrl));
    ASSERT_TRUE (c.connection.grab (2, XK_F12, ModifierKeys (ctrl)));
    // Nothing else comes to the socket, so only the message queue can bring it.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! c.ids.empty(); }, 20000));
    EXPECT_EQ (c.ids, std::vector<int> { 1 });
}

TEST_F (X11HotkeyConnectionTest, WithoutADisplayNothingOpens)
{
    const juce::String display = std::getenv ("DISPLAY");
    ::unsetenv ("DISPLAY");
    {
        Connection c;
        EXPECT_FALSE (c.connection.isOpen());
        EXPECT_FALSE (c.connection.grab (1, XK_F2, ModifierKeys (ctrl)));
        c.connection.ungrab (1);
        c.connection.ungrabAll();
    }
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
}
} // namespace
