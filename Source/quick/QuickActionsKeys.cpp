/*
 * Stores the keyboard shortcuts, hands them to the system-wide hotkeys and routes key presses that
 * reach the window. A slot number ties the parts together: a toggle's slot is its kind, a pad's is
 * firstPadSlot plus its index. The setters take the key from its old holder, store it, then let
 * finishShortcut register, save and notify. A press with the full shortcut goes through
 * handleKeyPress; a press without modifiers goes through handleBareKeyPress, which serves only
 * stop-all and the pads.
 */
#include "quick/QuickActions.h"

namespace
{
constexpr int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

// The key of a bare-key binding: keypad digits folded to "0".."9"; 0 for keys that take no part.
int bareBase (int keyCode)
{
    // Digit 0 is a valid result, so the test is >= 0; keypad 5 and the top-row 5 then share the
    // base '5'.
    if (const int digit = numberPadDigit (keyCode); digit >= 0)
        return '0' + digit;
    if (functionKeyNumber (keyCode) > 0)
        return keyCode;
    return keyCode >= 33 && keyCode <= 126 ? keyCode : 0;
}

// Codes below 256 compare without regard to case, so 'n' matches 'N'; larger codes must be
// identical.
bool sameBase (int a, int b)
{
    if (a < 256 && b < 256)
        return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) a)
               == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) b);
    return a == b;
}
} // namespace

void QuickActions::setDefaultKeys()
{
    // In the order of the toggle kinds; it needs at least as many letters as toggleKeys has
    // entries.
    const char letters[] = { 'N', 'M', 'T', 'V', 'B', 'E' };
    for (size_t i = 0; i < toggleKeys.size(); ++i)
        toggleKeys[i] = juce::KeyPress (letters[i], ctrlAlt, 0);
    stopAllKey = juce::KeyPress ('0', ctrlAlt, 0);
    recordKey = juce::KeyPress ('R', ctrlAlt, 0);
    talkKey = juce::KeyPress ('C', ctrlAlt, 0);
}

// Keeps a key from starting two actions. Modifiers count in the comparison, so Ctrl+Alt+1 leaves
// Ctrl+Shift+1 alone.
void QuickActions::clearKeyEverywhere (const juce::KeyPress& key)
{
    if (key.getKeyCode() == 0)
        return;
    auto clear = [&key] (juce::KeyPress& binding) {
        if (binding == key)
            binding = {};
    };
    for (auto& k : toggleKeys)
        clear (k);
    for (auto& pad : pads)
        clear (pad.key);
    clear (stopAllKey);
    clear (recordKey);
    clear (talkKey);
}

// False means the system refused the key; the binding is stored and saved all the same. An empty
// key is not a failure.
bool QuickActions::finishShortcut (int slot)
{
    registerHotkeys();
    save();
    postChange();
    return failedSlots.count (slot) == 0;
}

bool QuickActions::setToggleShortcut (int kind, const juce::KeyPress& key)
{
    if (kind < Music || kind > Echo)
        return false;
    // Clearing must come before the assignment, or it would wipe the new binding too.
    clearKeyEverywhere (key);
    toggleKeys[(size_t) kind] = key;
    return finishShortcut (kind);
}

bool QuickActions::setPadShortcut (int index, const juce::KeyPress& key)
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return false;
    clearKeyEverywhere (key);
    pads[(size_t) index].key = key;
    return finishShortcut (firstPadSlot + index);
}

bool QuickActions::setStopAllShortcut (const juce::KeyPress& key)
{
    clearKeyEverywhere (key);
    stopAllKey = key;
    return finishShortcut (stopAllSlot);
}

bool QuickActions::setTalkShortcut (const juce::KeyPress& key)
{
    clearKeyEverywhere (key);
    talkKey = key;
    return finishShortcut (talkSlot);
}

void QuickActions::registerHotkeys()
{
    // Runs over maxPads, not pads.size(), so the slot of a removed pad is released too. Releasing
    // first also lets a key move from one slot to another.
    for (int slot = 0; slot < firstPadSlot + maxPads; ++slot)
        hotkeys.unregisterHotkey (slot);
    failedSlots.clear();
    for (int kind = Music; kind <= Echo; ++kind)
        registerHotkey (kind, toggleKeys[(size_t) kind]);
    registerHotkey (stopAllSlot, stopAllKey);
    registerHotkey (recordSlot, recordKey);
    registerHotkey (talkSlot, talkKey);
    for (int i = 0; i < (int) pads.size(); ++i)
        registerHotkey (firstPadSlot + i, pads[(size_t) i].key);
}

void QuickActions::registerHotkey (int slot, const juce::KeyPress& key)
{
    if (hotkeysSuspended || ! globalHotkeys || key.getKeyCode() == 0)
        return;
    if (! hotkeys.registerHotkey (slot, key))
        failedSlots.insert (slot);
}

bool QuickActions::handleKeyPress (const juce::KeyPress& key)
{
    if (key.getKeyCode() == 0)
        return false;
    int slot = -1;
    for (int kind = Music; kind <= Echo && slot < 0; ++kind)
        if (toggleKeys[(size_t) kind] == key)
            slot = kind;
    if (slot < 0 && stopAllKey == key)
        slot = stopAllSlot;
    if (slot < 0 && recordKey == key)
        slot = recordSlot;
    if (slot < 0 && talkKey == key)
        slot = talkSlot;
    for (int i = 0; i < (int) pads.size() && slot < 0; ++i)
        if (pads[(size_t) i].key == key)
            slot = firstPadSlot + i;
    if (slot < 0)
        return false;
    // Returning true without acting keeps one press from running the slot twice; a refused key is
    // performed below instead.
    if (globalHotkeys && failedSlots.count (slot) == 0)
        return true; // the system-wide hotkey acts on this key
    performSlot (slot);
    return true;
}

// Ctrl+Alt+5 on one pad yields plain 5. If another pad holds Ctrl+Shift+5, there are two holders
// and the result is empty.
juce::KeyPress QuickActions::bareKeyFor (const juce::KeyPress& key) const
{
    const int base = bareBase (key.getKeyCode());
    if (base == 0)
        return {};
    int holders = sameBase (bareBase (stopAllKey.getKeyCode()), base) ? 1 : 0;
    for (const auto& pad : pads)
        if (sameBase (bareBase (pad.key.getKeyCode()), base))
            ++holders;
    return holders == 1 ? juce::KeyPress (base) : juce::KeyPress();
}

bool QuickActions::handleBareKeyPress (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    const int base = bareBase (key.getKeyCode());
    if (base == 0)
        return false;
    // An ambiguous or unset binding gives key code 0, which cannot match because base is non-zero
    // here.
    if (sameBase (bareKeyFor (stopAllKey).getKeyCode(), base))
    {
        sfx.stopAll();
        return true;
    }
    for (int i = 0; i < (int) pads.size(); ++i)
    {
        if (sameBase (bareKeyFor (pads[(size_t) i].key).getKeyCode(), base))
        {
            performSlot (firstPadSlot + i);
            return true;
        }
    }
    return false;
}
