#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel::platform
{
// The desktop compositor's window-attribute setter (frame colours and the like). X11 has none,
// so this is always null and callers leave such attributes out. Safe from any thread.
using SetWindowAttributeFunction = long (*) (void* window, unsigned long attribute, const void* value,
                                             unsigned long valueSize);
SetWindowAttributeFunction getDwmSetWindowAttribute();

// Whether the system gives this window rounded corners of its own (a full-screen window never
// has them). No Linux window manager does, so always false here.
bool windowHasSystemRoundedCorners (const juce::Component& window);

// Makes a window float above all others without taking the keyboard focus and without a
// taskbar entry: a utility window that is kept above and skips the taskbar, with no input
// focus asked for. `nativeWindowHandle` is a JUCE window handle (Component::getWindowHandle());
// a null handle, or one of a window that no longer exists, does nothing. Message thread only.
void makeTopmostToolWindow (void* nativeWindowHandle);

// Keeps the window from taking the input focus when it is clicked. JUCE answers every button
// press with an input-focus request stamped with the window's _NET_WM_USER_TIME; that time is
// set to the oldest there is, so the X server ignores the request and the focus stays where it
// was. Message thread only; a null or vanished window does nothing.
void ignoreFocusRequests (void* nativeWindowHandle);

// Raises the window above its siblings without activating it (JUCE's toFront always asks the
// window manager to activate). Message thread only.
void raiseWithoutActivating (void* nativeWindowHandle);

// Sets _NET_WM_WINDOW_OPACITY to round (alpha × 0xFFFFFFFF), alpha clamped to 0..1: a compositor
// draws the window that see-through. Message thread only.
void setWindowOpacity (void* nativeWindowHandle, float alpha);

// The part of a display that windows may use: the window manager's work area (_NET_WORKAREA)
// intersected with the display, or the display's whole area when there is none. Logical pixels.
juce::Rectangle<int> userAreaOf (const juce::Displays::Display& display);

// Whether a compositing manager draws the screen (someone owns _NET_WM_CM_S<screen>).
bool hasCompositingManager();

// Cuts the window's corners away with the X Shape extension, so that a window drawn with
// rounded corners shows the desktop there without a compositor. Sizes in physical pixels; a
// radius of 0 gives the whole rectangle back. Does nothing for a null or vanished window.
void cutRoundedCorners (void* nativeWindowHandle, int width, int height, int radius);

// The same for a window on the desktop, with the radius in its logical pixels, when no
// compositor draws the screen; with one the transparent corners already show what lies under.
void cutRoundedCornersOf (juce::Component& window, float radius);

// Gives the window an empty input shape, so the X server passes every pointer event to the
// window beneath it. A null or vanished window does nothing. Message thread only.
void passMouseThrough (void* nativeWindowHandle);

// Gives the window an input shape of these rectangles (physical pixels from its top-left), so
// that pointer events elsewhere in it go to the window beneath; a window manager's frame around
// it gets the same shape, moved by the window's place in it (a frame keeps its full shape
// otherwise and takes those events). True when such a frame was shaped too. Does nothing for a
// null or vanished window. Message thread only.
bool setInputArea (void* nativeWindowHandle, const juce::RectangleList<int>& area);

// Shows only these rectangles of the window (physical pixels from its top-left); the rest of it
// is cut away, for windows with transparent parts where no compositing manager blends them.
// Does nothing for a null or vanished window. Message thread only.
void setVisibleArea (void* nativeWindowHandle, const juce::RectangleList<int>& area);

// Stacks an unmanaged window directly below another window (below the window manager's frame
// of it when it has one). Null or vanished windows do nothing. Message thread only.
void stackBelow (void* nativeWindowHandle, void* referenceWindowHandle);

// Puts the window into, or takes it out of, the kept-above state of the window manager: a
// request once the manager handles the window, else written into its _NET_WM_STATE before mapping.
void setKeptAbove (void* nativeWindowHandle, bool above);

// Whether the window manager's active window (_NET_ACTIVE_WINDOW) belongs to this process by
// its _NET_WM_PID; no active window, or one without a pid, counts as ours. Message thread only.
bool foregroundIsOurs();

// Whether the key of this JUCE key code is held down now (XQueryKeymap on its keycode). A code
// with no key on the keyboard, or no display, reads as up. Message thread only.
bool isKeyDown (int juceKeyCode);

// Sets _GTK_THEME_VARIANT ("dark" or "light") on the window, which window managers and
// compositors read to draw a dark or light frame. A null or vanished window does nothing.
void setThemeVariant (void* nativeWindowHandle, bool dark);

// Writes the title as UTF-8 into _NET_WM_NAME and _NET_WM_ICON_NAME, which task bars and window
// lists read before WM_NAME (JUCE sets only that). A null or vanished window does nothing.
// Message thread only.
void setWindowTitle (void* nativeWindowHandle, const juce::String& title);

// Asks the window manager to offer only moving and closing for the window (no minimising,
// maximising or resizing) and to draw no frame (Motif hints). Set it before the window is shown.
// A null or vanished window does nothing. Message thread only.
void offerOnlyMoveAndClose (void* nativeWindowHandle);
} // namespace mirel::platform
