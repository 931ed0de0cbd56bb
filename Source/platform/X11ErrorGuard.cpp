// JUCE's X11 window system, for its display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/X11ErrorGuard.h"

#include <atomic>

namespace mirel::platform
{
namespace
{
// Xlib hands its error handlers no user pointer, so the guarded display and the earlier handler
// are kept in globals.
std::atomic<::Display*> guarded { nullptr };
std::atomic<XErrorHandler> before { nullptr };

int handler (::Display* display, XErrorEvent* event)
{
    if (display == guarded.load())
        return 0;
    if (auto* previous = before.load())
        return previous (display, event);
    return 0;
}
} // namespace

X11ErrorGuard::X11ErrorGuard()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    // Set before the handler goes in, so the first error it sees already finds its display.
    guarded.store (windowSystem != nullptr ? windowSystem->getDisplay() : nullptr);
    before.store (XSetErrorHandler (handler));
}

X11ErrorGuard::~X11ErrorGuard()
{
    if (auto* display = guarded.load())
    {
        // The sync makes the server report errors of requests still under way while this handler
        // can swallow them.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (display, False);
    }
    // Left in place when another handler came after this one.
    const auto current = XSetErrorHandler (before.load());
    if (current != handler)
        XSetErrorHandler (current);
    guarded.store (nullptr);
}
} // namespace mirel::platform
