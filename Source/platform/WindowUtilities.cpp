// JUCE's X11 window system, to work on its windows through its own display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowUtilities.h"

#include "platform/X11ErrorTrap.h"

#include <algorithm>
#include <vector>

namespace mirel::platform
{
SetWindowAttributeFunction getDwmSetWindowAttribute()
{
    return nullptr;
}

namespace
{
Atom atom (::Display* display, const char* name)
{
    return XInternAtom (display, name, False);
}

// Whether a window manager manages the window (it puts WM_STATE on the windows it manages).
bool isManaged (::Display* display, ::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom wmState = atom (display, "WM_STATE");
    const bool found = XGetWindowProperty (display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                                           &remaining, &data)
                           == Success
                       && type == wmState;
    if (data != nullptr)
        XFree (data);
    return found;
}

// Adds states to a window no window manager manages yet (one reads them when it takes it on).
void addStatesToProperty (::Display* display, ::Window window, std::vector<Atom> wanted)
{
    const Atom state = atom (display, "_NET_WM_STATE");
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (type == XA_ATOM && format == 32)
            states.assign ((Atom*) data, (Atom*) data + count);
        XFree (data);
    }
    for (auto a : wanted)
        if (std::find (states.begin(), states.end(), a) == states.end())
            states.push_back (a);
    XChangeProperty (display, window, state, XA_ATOM, 32, PropModeReplace, (const unsigned char*) states.data(),
                     (int) states.size());
}

// Asks the window manager to add two states to a window it manages.
void requestStates (::Display* display, ::Window window, Atom first, Atom second)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom (display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = (long) first;
    event.xclient.data.l[2] = (long) second;
    event.xclient.data.l[3] = 1; // from an ordinary application
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
} // namespace

void makeTopmostToolWindow (void* nativeWindowHandle)
{
    if (nativeWindowHandle == nullptr)
        return;
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return;
    ::Display* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindowHandle;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    X11ErrorTrap trap (display);

    // Fails for a window that no longer exists.
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return;

    // No input focus: the input hint off and no WM_TAKE_FOCUS, so the window manager never gives
    // it the focus and JUCE is never asked to take it.
    XWMHints* hints = XGetWMHints (display, window);
    if (hints == nullptr)
        hints = XAllocWMHints();
    if (hints != nullptr)
    {
        hints->flags |= InputHint;
        hints->input = False;
        XSetWMHints (display, window, hints);
        XFree (hints);
    }
    Atom* protocols = nullptr;
    int numProtocols = 0;
    if (XGetWMProtocols (display, window, &protocols, &numProtocols) != 0)
    {
        const Atom takeFocus = atom (display, "WM_TAKE_FOCUS");
        std::vector<Atom> kept;
        for (int i = 0; i < numProtocols; ++i)
            if (protocols[i] != takeFocus)
                kept.push_back (protocols[i]);
        XSetWMProtocols (display, window, kept.data(), (int) kept.size());
        XFree (protocols);
    }

    Atom utility = atom (display, "_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                     (const unsigned char*) &utility, 1);

    const Atom above = atom (display, "_NET_WM_STATE_ABOVE");
    const Atom skipTaskbar = atom (display, "_NET_WM_STATE_SKIP_TASKBAR");
    if (isManaged (display, window))
        requestStates (display, window, above, skipTaskbar);
    else
        addStatesToProperty (display, window, { above, skipTaskbar });
}
} // namespace mirel::platform
