/*
 * Tests GlobalHotkeys against a private X server, in which xserver taps keys and tells whether a
 * combination can still be grabbed. The display text tests need no server; the others use the
 * GlobalHotkeysTest fixture, which fails them early if there is none. Where a Recorder is used,
 * its press method taps the key under test and then a marker, and runs the message loop until the
 * marker is reported, so "nothing was called" has a definite end too. Grabs are shared by the
 * whole server, so what one owner holds decides what another can register.
 */
#include "GlobalHotkeys.h"

#include "XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <X11/keysym.h>

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;

// Plain ints, so they can be or-ed together and passed both to ModifierKeys and to xserver.tapKey.
constexpr int ctrl = ModifierKeys::ctrlModifier, alt = ModifierKeys::altModifier, shift = ModifierKeys::shiftModifier;

// An owner that records the slots it is called with and whether each call came on the message
// thread. Its own marker key, pressed after each key under test, shows when everything that key
// could have caused has arrived (the server keeps the order of one client's events).
struct Recorder
{
    // No test registers this slot itself, so press can filter it out of the results by number.
    static constexpr int markerSlot = 1000;

    GlobalHotkeys hotkeys;
    std::vector<int> slots;
    bool allOnMessageThread = true;
    unsigned long markerSymbol;

    // The two arguments must name the same key, once as a JUCE key code and once as an X key
    // symbol. Two Recorders alive at once need different markers, because the second could not
    // register a combination the first already holds.
    explicit Recorder (int markerKey = KeyPress::F1Key, unsigned long markerKeySymbol = XK_F1)
        : markerSymbol (markerKeySymbol)
    {
        // The lambda keeps a pointer to this Recorder, so it must stay where it was built. The
        // thread flag is and-ed, so a single call from another thread leaves it false for good.
        hotkeys.onHotkey = [this] (int slot) {
            slots.push_back (slot);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
        EXPECT_TRUE (hotkeys.registerHotkey (markerSlot, KeyPress (markerKey, ModifierKeys (ctrl | alt | shift), 0)));
    }

    // Presses the key and hands over the slots called for it.
    std::vector<int> press (unsigned long keySymbol, int modifiers)
    {
        slots.clear();
        // The marker has to be tapped second: once its slot shows up, any call for the first key
        // is already in the list.
        EXPECT_TRUE (xserver.tapKey (keySymbol, modifiers));
        EXPECT_TRUE (xserver.tapKey (markerSymbol, ctrl | alt | shift));
        // The wait has to run the message loop, since the callbacks are delivered on this very
        // thread and a plain sleep would hold them back.
        EXPECT_TRUE (mireltest::runMessageLoopUntil (
            [this] { return std::find (slots.begin(), slots.end(), markerSlot) != slots.end(); }, 20000));
        std::vector<int> result;
        // Taking the list out with exchange leaves slots empty, so a later check on this Recorder
        // sees only what came after this press.
        for (int slot : std::exchange (slots, {}))
            if (slot != markerSlot)
                result.push_back (slot);
        return result;
    }
};

class GlobalHotkeysTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without a
    // server.
    void SetUp() override
    {
        if (! xserver.available())
            FAIL() << "no private X server: " << xserver.problem();
    }

    // Runs after a failed ASSERT as well, so a grab held by the helper does not last into the next
    // test. It is also called when no grabber was started.
    void TearDown() override { xserver.stopGrabber(); }
};

TEST (HotkeyDisplayText, NamesKeysAndModifiers)
{
    // Letters are shown in upper case, so 'k' with Alt gives "Alt+K". A key code of 0 gives empty
    // text even with modifiers set, not a dangling "Ctrl+".
    const struct
    {
        KeyPress key;
        const char* text;
    } cases[] = {
        { KeyPress (KeyPress::F5Key, ModifierKeys (ctrl | shift), 0), "Ctrl+Shift+F5" },
        { KeyPress ('k', ModifierKeys (alt), 0), "Alt+K" },
        { KeyPress (KeyPress::numberPad3), "Num3" },
        { KeyPress (KeyPress::spaceKey, ModifierKeys (ctrl), 0), "Ctrl+Space" },
        { KeyPress (KeyPress::F1Key), "F1" },
        { KeyPress (KeyPress::F24Key), "F24" },
        { KeyPress (KeyPress::numberPad0), "Num0" },
        { KeyPress (KeyPress::numberPad9), "Num9" },
        { KeyPress ('a'), "A" },
        { KeyPress ('1', ModifierKeys (shift | alt | ctrl), 0), "Ctrl+Alt+Shift+1" },
        { KeyPress ('/', ModifierKeys (ctrl), 0), "Ctrl+/" },
        { KeyPress (0, ModifierKeys (ctrl), 0), "" },
        { KeyPress(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hotkeyDisplayText (c.key), juce::String (c.text)) << c.text;
}

TEST (HotkeyDisplayText, KeysWithoutACharacterKeepAReadableName)
{
    // "Ctrl+" is five characters long, so substring (5) leaves the key's name. It is compared with
    // JUCE's own description, which keeps JUCE's wording out of the test.
    for (int code : { KeyPress::leftKey, KeyPress::homeKey, KeyPress::deleteKey, KeyPress::returnKey, KeyPress::tabKey })
    {
        const auto text = hotkeyDisplayText (KeyPress (code, ModifierKeys (ctrl), 0));
        EXPECT_TRUE (text.startsWith ("Ctrl+")) << text;
        EXPECT_EQ (text.substring (5), KeyPress (code).getTextDescription()) << text;
    }
}

TEST (HotkeyDisplayText, ModifierNamesInFixedOrder)
{
    // Or-ed flags carry no order, so the order of the names comes from modifierNames alone.
    EXPECT_EQ (modifierNames (ModifierKeys (shift | alt | ctrl)), juce::StringArray ({ "Ctrl", "Alt", "Shift" }));
    EXPECT_EQ (modifierNames (ModifierKeys (shift | ctrl)), juce::StringArray ({ "Ctrl", "Shift" }));
    EXPECT_EQ (modifierNames (ModifierKeys (alt)), juce::StringArray ({ "Alt" }));
    EXPECT_TRUE (modifierNames (ModifierKeys()).isEmpty());
}

TEST_F (GlobalHotkeysTest, PressReachesTheOwnerWithItsSlotOnTheMessageThread)
{
    Recorder owner;
    ASSERT_TRUE (owner.hotkeys.registerHotkey (3, KeyPress (KeyPress::F5Key, ModifierKeys (ctrl | shift), 0)));

    EXPECT_EQ (owner.press (XK_F5, ctrl | shift), std::vector<int> { 3 });
    EXPECT_TRUE (owner.allOnMessageThread);

    // Other modifiers, or none, are other combinations.
    EXPECT_TRUE (owner.press (XK_F5, ctrl).empty());
    // The marker still arrives here and press removes it, so an empty list means the key was not
    // reported, not that the wait ran out.
    EXPECT_TRUE (owner.press (XK_F5, 0).empty());
}

TEST_F (GlobalHotkeysTest, ReregisteringASlotReplacesItsKey)
{
    Recorder owner;
    ASSERT_TRUE (owner.hotkeys.registerHotkey (1, KeyPress ('k', ModifierKeys (alt), 0)));
    ASSERT_TRUE (owner.hotkeys.registerHotkey (1, KeyPress (KeyPress::F6Key, ModifierKeys (ctrl | shift), 0)));

    EXPECT_TRUE (owner.press (XK_k, alt).empty());
    // An empty press alone would also be seen if the old key were still held and its events
    // ignored, so the grab itself is tested too.
    EXPECT_TRUE (xserver.canGrab (XK_k, alt)) << "the old key stays grabbed";
    EXPECT_EQ (owner.press (XK_F6, ctrl | shift), std::vector<int> { 1 });
}

TEST_F (GlobalHotkeysTest, UnregisteringAndDestroyingFreeTheGrabs)
{
    {
        // The inner block ends the owner's life while F8 is still registered, so the last check
        // shows the work of the destructor and not of unregisterHotkey.
        Recorder owner;
        ASSERT_TRUE (owner.hotkeys.registerHotkey (0, KeyPress (KeyPress::F7Key, ModifierKeys (ctrl), 0)));
        ASSERT_TRUE (owner.hotkeys.registerHotkey (1, KeyPress (KeyPress::F8Key, ModifierKeys (ctrl), 0)));
        // Shows that canGrab does say no while the key is held, which gives the later "yes" its
        // meaning.
        EXPECT_FALSE (xserver.canGrab (XK_F7, ctrl));

        owner.hotkeys.unregisterHotkey (0);
        owner.hotkeys.unregisterHotkey (0); // nothing left to do
        owner.hotkeys.unregisterHotkey (9); // never registered
        EXPECT_TRUE (xserver.canGrab (XK_F7, ctrl));
        EXPECT_TRUE (owner.press (XK_F7, ctrl).empty());
        EXPECT_FALSE (xserver.canGrab (XK_F8, ctrl));
    }
    EXPECT_TRUE (xserver.canGrab (XK_F8, ctrl));
}

TEST_F (GlobalHotkeysTest, ACombinationAnotherProgramHoldsFailsAndLeavesTheSlotEmpty)
{
    // The helper must hold Ctrl+Alt+J before the owner asks: X lets one client at a time grab a
    // combination and refuses the next.
    ASSERT_TRUE (xserver.startGrabber (XK_j, ctrl | alt));

    Recorder owner;
    // Gives the slot a working key first, so that the failed replacement has something to lose.
    ASSERT_TRUE (owner.hotkeys.registerHotkey (2, KeyPress (KeyPress::F9Key, ModifierKeys (ctrl), 0)));
    EXPECT_FALSE (owner.hotkeys.registerHotkey (2, KeyPress ('j', ModifierKeys (ctrl | alt), 0)));

    // The slot's earlier key was given up, and nothing arrives for either key.
    EXPECT_TRUE (xserver.canGrab (XK_F9, ctrl));
    EXPECT_TRUE (owner.press (XK_F9, ctrl).empty());
    EXPECT_TRUE (owner.press (XK_j, ctrl | alt).empty());

    // Once the other program has gone, the key can be had.
    xserver.stopGrabber();
    // Polled instead of checked once, because the server drops a client's grabs when it handles
    // the end of that client's connection, which may be after stopGrabber returns.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return xserver.canGrab (XK_j, ctrl | alt); }, 20000));
    EXPECT_TRUE (owner.hotkeys.registerHotkey (2, KeyPress ('j', ModifierKeys (ctrl | alt), 0)));
    EXPECT_EQ (owner.press (XK_j, ctrl | alt), std::vector<int> { 2 });
}

TEST_F (GlobalHotkeysTest, LowerAndUpperCaseLettersAreOneKey)
{
    Recorder first, second (KeyPress::F2Key, XK_F2);
    ASSERT_TRUE (first.hotkeys.registerHotkey (4, KeyPress ('a', ModifierKeys (ctrl | shift), 0)));
    // The same combination is taken, by whichever owner asks second.
    EXPECT_FALSE (second.hotkeys.registerHotkey (4, KeyPress ('A', ModifierKeys (ctrl | shift), 0)));
    // The clash counts within one owner as well: slot 5 cannot take a combination that slot 4
    // holds. Neither refusal disturbs slot 4, as the next press shows.
    EXPECT_FALSE (first.hotkeys.registerHotkey (5, KeyPress ('A', ModifierKeys (ctrl | shift), 0)));

    EXPECT_EQ (first.press (XK_a, ctrl | shift), std::vector<int> { 4 });
    EXPECT_TRUE (second.slots.empty());

    // The first owner has to let go before the second can register. The second asks with 'A' and
    // is reached by a tap of XK_a.
    first.hotkeys.unregisterHotkey (4);
    first.slots.clear();
    ASSERT_TRUE (second.hotkeys.registerHotkey (4, KeyPress ('A', ModifierKeys (ctrl | shift), 0)));
    EXPECT_EQ (second.press (XK_a, ctrl | shift), std::vector<int> { 4 });
    EXPECT_TRUE (first.slots.empty());
}

TEST_F (GlobalHotkeysTest, TwoOwnersMayUseTheSameSlot)
{
    // Slot numbers belong to one GlobalHotkeys object. Both owners use slot 0 here with different
    // keys, and a press must call only the owner that registered that key.
    Recorder first, second (KeyPress::F2Key, XK_F2);
    ASSERT_TRUE (first.hotkeys.registerHotkey (0, KeyPress (KeyPress::F10Key, ModifierKeys (ctrl), 0)));
    ASSERT_TRUE (second.hotkeys.registerHotkey (0, KeyPress (KeyPress::F11Key, ModifierKeys (ctrl), 0)));

    EXPECT_EQ (first.press (XK_F10, ctrl), std::vector<int> { 0 });
    EXPECT_TRUE (second.slots.empty());
    first.slots.clear();
    EXPECT_EQ (second.press (XK_F11, ctrl), std::vector<int> { 0 });
    EXPECT_TRUE (first.slots.empty());
}

TEST_F (GlobalHotkeysTest, KeysThatNameNothingAreRefused)
{
    Recorder owner;
    ASSERT_TRUE (owner.hotkeys.registerHotkey (6, KeyPress (KeyPress::F12Key, ModifierKeys (ctrl), 0)));

    EXPECT_FALSE (owner.hotkeys.registerHotkey (6, KeyPress()));
    EXPECT_FALSE (owner.hotkeys.registerHotkey (6, KeyPress (0, ModifierKeys (ctrl), 0)));
    EXPECT_FALSE (xserver.canGrab (XK_F12, ctrl)) << "an empty key changes nothing";

    // Unlike the empty keys above, these have a key code, so the slot's F12 is given up before
    // they are refused. The first entry already empties the slot; the second is refused with
    // nothing left to release.
    const KeyPress unmappable[] = {
        KeyPress (0x0416 /* Cyrillic Zhe */, ModifierKeys (ctrl), 0), // not on this keyboard
        KeyPress (0x07, ModifierKeys (ctrl), 0),                      // a control character
    };
    for (const auto& key : unmappable)
        EXPECT_FALSE (owner.hotkeys.registerHotkey (6, key)) << key.getKeyCode();
    EXPECT_TRUE (xserver.canGrab (XK_F12, ctrl)) << "a key that cannot be had still empties the slot";
    EXPECT_TRUE (owner.press (XK_F12, ctrl).empty());
}

TEST_F (GlobalHotkeysTest, WithoutADisplayEveryRegistrationFails)
{
    // Copied into a String before unsetenv, since the pointer from getenv need not stay valid once
    // the environment changes.
    const juce::String display = std::getenv ("DISPLAY");
    ::unsetenv ("DISPLAY");
    {
        // Built and destroyed while DISPLAY is unset, so the object never has a server to reach.
        // Unregistering must cope with that, and the display text must not depend on it.
        GlobalHotkeys hotkeys;
        EXPECT_FALSE (hotkeys.registerHotkey (0, KeyPress (KeyPress::F2Key, ModifierKeys (ctrl), 0)));
        EXPECT_FALSE (hotkeys.registerHotkey (1, KeyPress ('q')));
        hotkeys.unregisterHotkey (0);
        EXPECT_EQ (hotkeyDisplayText (KeyPress (KeyPress::F2Key, ModifierKeys (ctrl), 0)), "Ctrl+F2");
    }
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);
    EXPECT_TRUE (xserver.canGrab (XK_F2, ctrl));
}

TEST_F (GlobalHotkeysTest, AnOwnerMayGoAwayInsideItsCallback)
{
    auto owner = std::make_unique<GlobalHotkeys>();
    int calls = 0;
    // reset destroys the GlobalHotkeys and with it the function that is running, captures
    // included. The count is therefore raised first, and nothing captured may be used after the
    // reset.
    owner->onHotkey = [&] (int) {
        ++calls;
        owner.reset();
    };
    ASSERT_TRUE (owner->registerHotkey (0, KeyPress (KeyPress::F3Key, ModifierKeys (ctrl | alt), 0)));
    ASSERT_TRUE (owner->registerHotkey (1, KeyPress (KeyPress::F4Key, ModifierKeys (ctrl | shift), 0)));

    // The second press may arrive in the same read as the first; it must find the owner gone.
    ASSERT_TRUE (xserver.tapKey (XK_F3, ctrl | alt));
    ASSERT_TRUE (xserver.tapKey (XK_F4, ctrl | shift));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return owner == nullptr; }, 20000));
    // No owner is left to report a marker, so a fixed stretch of the message loop gives a late
    // second press its chance to raise calls to 2.
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (xserver.canGrab (XK_F4, ctrl | shift));
}
} // namespace
