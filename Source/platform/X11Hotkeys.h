#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mirel::platform
{
// X key symbol of a JUCE key code, or 0 when the code names no key. Letters give their
// lower-case symbol, so 'a' and 'A' name the same key.
unsigned long keySymbolForKeyCode (int juceKeyCode);

// A connection of its own to the X server on which key combinations are grabbed on the root
// window, so they work while another application has the focus. Its socket is watched by
// JUCE's message loop: presses arrive on the message thread. Use it on the message thread only.
class X11HotkeyConnection
{
public:
    // Opens the display named by DISPLAY; isOpen() is false when there is none.
    X11HotkeyConnection();
    ~X11HotkeyConnection();

    bool isOpen() const;

    // Grabs the key with exactly the given shift / ctrl / alt modifiers (Caps Lock and Num Lock
    // may be on or off) for `id`, releasing what `id` held before. False, and nothing held for
    // `id`, when the key is not on the keyboard, when this connection holds the combination for
    // another id, or when another client holds it.
    bool grab (int id, unsigned long keySymbol, juce::ModifierKeys modifiers);
    void ungrab (int id);
    void ungrabAll();

    // Called with the id once per physical press; held keys repeat nothing.
    std::function<void (int id)> onPress;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (X11HotkeyConnection)
};
} // namespace mirel::platform
