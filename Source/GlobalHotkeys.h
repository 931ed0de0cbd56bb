#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Process-wide shortcut keys that work while another application has the focus. Each key is
// registered for a numbered slot; a press calls onHotkey with the slot on the message thread.
// A combination that another program (or another owner) holds already cannot be registered:
// the first to register a key gets it. Make, use and destroy it on the message thread.
class GlobalHotkeys
{
public:
    GlobalHotkeys();
    ~GlobalHotkeys();

    std::function<void (int slot)> onHotkey;

    // Gives the slot this key, replacing the key it had. False, with the slot left empty, when
    // the key is empty or not on the keyboard, when the combination is taken, or when there is
    // no X display (then every registration fails and nothing else changes).
    bool registerHotkey (int slot, const juce::KeyPress& key);
    void unregisterHotkey (int slot);

    struct Window;

private:
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (GlobalHotkeys)
};

// 1 to 24 for JUCE's key codes of F1 to F24 (not consecutive on every system), else 0.
int functionKeyNumber (int keyCode);
// 0 to 9 for the key codes of the numeric keypad's digits, else -1.
int numberPadDigit (int keyCode);

// "Ctrl", "Alt", "Shift" for the modifiers that are down, in that order.
juce::StringArray modifierNames (juce::ModifierKeys modifiers);

// The text shown for a key in menus, tooltips and shortcut fields, e.g. "Ctrl+Shift+F5",
// "Alt+K", "Num3", "Ctrl+Space"; empty for an empty key.
juce::String hotkeyDisplayText (const juce::KeyPress& key);
