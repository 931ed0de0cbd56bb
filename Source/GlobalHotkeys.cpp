/*
 * Registers system-wide shortcut keys as X11 grabs and turns presses back into slot numbers. Each
 * slot has a grab id at a fixed offset; a successful grab puts the id on a list, which the
 * unregister call and the destructor use to release what is still held. The free functions build
 * the text shown for a key, modifiers first.
 */
#include "GlobalHotkeys.h"

#include "platform/X11Hotkeys.h"

#include <algorithm>
#include <vector>

namespace
{
// Slot 3 is grabbed as id 259, and a press of id 259 is reported as slot 3.
constexpr int firstHotkeyId = 256;
} // namespace

struct GlobalHotkeys::Window
{
    explicit Window (GlobalHotkeys& o) : owner (o)
    {
        auto c = std::make_unique<mirel::platform::X11HotkeyConnection>();
        // The connection is kept only when it is open; a null pointer is how registerHotkey knows
        // that no key can be grabbed.
        if (! c->isOpen())
            return;
        c->onPress = [this] (int id) {
            // The callback is copied before the call, so a handler that replaces onHotkey does not
            // destroy the function it is running in.
            if (auto callback = owner.onHotkey)
                callback (id - firstHotkeyId);
        };
        connection = std::move (c);
    }

    GlobalHotkeys& owner;
    std::unique_ptr<mirel::platform::X11HotkeyConnection> connection; // null without an X display
    std::vector<int> registeredIds;                                   // in registration order
};

GlobalHotkeys::GlobalHotkeys() : window (std::make_unique<Window> (*this)) {}

GlobalHotkeys::~GlobalHotkeys()
{
    // An id enters the list only after a successful grab, so a list with entries implies a
    // connection.
    for (int id : window->registeredIds)
        window->connection->ungrab (id);
    window.reset();
}

bool GlobalHotkeys::registerHotkey (int slot, const juce::KeyPress& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (key.getKeyCode() == 0 || window->connection == nullptr)
        return false;

    // Releasing the old key first lets the slot take the same combination again, and it means that
    // a failure further down leaves the slot empty.
    unregisterHotkey (slot);

    const auto keySymbol = mirel::platform::keySymbolForKeyCode (key.getKeyCode());
    if (keySymbol == 0)
        return false;

    const int id = firstHotkeyId + slot;
    if (! window->connection->grab (id, keySymbol, key.getModifiers()))
        return false;
    window->registeredIds.push_back (id);
    return true;
}

void GlobalHotkeys::unregisterHotkey (int slot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& ids = window->registeredIds;
    const auto it = std::find (ids.begin(), ids.end(), firstHotkeyId + slot);
    if (it == ids.end())
        return;
    // The id is read through the iterator before the erase invalidates it.
    window->connection->ungrab (*it);
    ids.erase (it);
}

juce::StringArray modifierNames (juce::ModifierKeys modifiers)
{
    juce::StringArray names;
    if (modifiers.isCtrlDown())
        names.add ("Ctrl");
    if (modifiers.isAltDown())
        names.add ("Alt");
    if (modifiers.isShiftDown())
        names.add ("Shift");
    return names;
}

int functionKeyNumber (int keyCode)
{
    using K = juce::KeyPress;
    // The position in the table gives the number, so the order matters: K::F5Key is at index 4 and
    // returns 5.
    static const int functionKeys[] = { K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,
                                        K::F7Key,  K::F8Key,  K::F9Key,  K::F10Key, K::F11Key, K::F12Key,
                                        K::F13Key, K::F14Key, K::F15Key, K::F16Key, K::F17Key, K::F18Key,
                                        K::F19Key, K::F20Key, K::F21Key, K::F22Key, K::F23Key, K::F24Key };
    for (int i = 0; i < (int) std::size (functionKeys); ++i)
        if (keyCode == functionKeys[i])
            return i + 1;
    return 0;
}

int numberPadDigit (int keyCode)
{
    using K = juce::KeyPress;
    static const int numberPadDigits[] = { K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                                           K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9 };
    for (int i = 0; i < (int) std::size (numberPadDigits); ++i)
        if (keyCode == numberPadDigits[i])
            return i;
    // 0 is a valid digit, so "not found" needs a negative value.
    return -1;
}

static juce::String keyName (int code)
{
    using K = juce::KeyPress;
    // The named keys are tested before the character range, so a code in either table is not shown
    // as a character.
    if (const int f = functionKeyNumber (code); f > 0)
        return "F" + juce::String (f);
    if (const int digit = numberPadDigit (code); digit >= 0)
        return "Num" + juce::String (digit);
    if (code == K::spaceKey)
        return "Space";

    // Keys that are no printable character (cursor keys, Tab, Return...) keep JUCE's own name.
    const bool printable = code > 0x20 && code <= 0x10ffff && (code < 0x7f || code >= 0xa0);
    // 0x41 counts as printable and shows as "A"; 0x09 and the control range 0x7f to 0x9f do not.
    if (! printable)
        return K (code).getTextDescription();
    return juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
}

juce::String hotkeyDisplayText (const juce::KeyPress& key)
{
    // An empty key gives no text even when it carries modifiers.
    if (key.getKeyCode() == 0)
        return {};
    auto parts = modifierNames (key.getModifiers());
    const auto name = keyName (key.getKeyCode());
    // A key without a name adds no part, which avoids a trailing "+".
    if (name.isNotEmpty())
        parts.add (name);
    return parts.joinIntoString ("+");
}
