#pragma once

namespace mirel::platform
{
// The desktop compositor's window-attribute setter (frame colours and the like). X11 has none,
// so this is always null and callers leave such attributes out. Safe from any thread.
using SetWindowAttributeFunction = long (*) (void* window, unsigned long attribute, const void* value,
                                             unsigned long valueSize);
SetWindowAttributeFunction getDwmSetWindowAttribute();

// Makes a window float above all others without taking the keyboard focus and without a
// taskbar entry: a utility window that is kept above and skips the taskbar, with no input
// focus asked for. `nativeWindowHandle` is a JUCE window handle (Component::getWindowHandle());
// a null handle, or one of a window that no longer exists, does nothing. Message thread only.
void makeTopmostToolWindow (void* nativeWindowHandle);
} // namespace mirel::platform
