#pragma once

// What the X server and the window manager say of a window: its properties, its _NET_WM_STATE
// and who holds the input focus.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace mireltest
{
inline ::Window windowOf (juce::Component& c)
{
    return (::Window) (juce::pointer_sized_uint) c.getWindowHandle();
}

// The 32-bit values of a property of the window (empty when it has none of that type).
inline std::vector<long> cardinals (::Display* display, ::Window w, const char* property, Atom kind)
{
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, w, XInternAtom (display, property, False), 0, 64, False, kind, &type, &format, &count,
                            &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32)
            values.assign ((long*) data, (long*) data + count);
        XFree (data);
    }
    return values;
}

inline bool hasWindowState (::Display* display, ::Window w, const char* state)
{
    const auto states = cardinals (display, w, "_NET_WM_STATE", XA_ATOM);
    return std::find (states.begin(), states.end(), (long) XInternAtom (display, state, False)) != states.end();
}

// The window manager has taken the window on.
inline bool isManaged (::Display* display, ::Window w)
{
    return ! cardinals (display, w, "WM_STATE", XInternAtom (display, "WM_STATE", False)).empty();
}

// The window's parent is the root window: a window manager that framed it has let it go again.
inline bool isUnframed (::Display* display, ::Window w)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree (children);
    return parent == root;
}

// Where the X server has the window: its top-left on the screen and its size; empty when it is gone.
inline juce::Rectangle<int> serverBounds (::Display* display, ::Window w)
{
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    ::Window child = 0;
    if (XGetWindowAttributes (display, w, &attributes) == 0
        || ! XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

inline ::Window focusWindow (::Display* display)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus;
}
} // namespace mireltest
