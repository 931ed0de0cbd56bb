/*
 * Swaps in an Xlib error handler for a trap's lifetime and keeps one display's first error code in
 * globals, which a mutex held until destruction reserves for one trap.
 */
#include "platform/X11ErrorTrap.h"

#include <atomic>

#include <X11/Xlib.h>

namespace mirel::platform
{
namespace
{
std::mutex trapMutex;
std::atomic<Display*> trapped { nullptr };
std::atomic<int> trappedError { 0 };
std::atomic<XErrorHandler> previous { nullptr };

int handler (Display* d, XErrorEvent* event)
{
    if (d == trapped.load())
    {
        int none = 0;
        // Replaces only a zero, so later errors leave the first code.
        trappedError.compare_exchange_strong (none, event->error_code);
        return 0;
    }
    if (auto* before = previous.load())
        return before (d, event);
    return 0;
}
} // namespace

X11ErrorTrap::X11ErrorTrap (_XDisplay* d) : lock (trapMutex), display (d)
{
    XSync (display, False);
    trappedError.store (0);
    trapped.store (display);
    previous.store (XSetErrorHandler (handler));
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Collects errors of requests still under way before the earlier handler returns.
    XSync (display, False);
    XSetErrorHandler (previous.load());
    trapped.store (nullptr);
}

int X11ErrorTrap::sync()
{
    XSync (display, False);
    return trappedError.load();
}
} // namespace mirel::platform
