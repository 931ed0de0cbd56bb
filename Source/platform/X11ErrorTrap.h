#pragma once

#include <mutex>

struct _XDisplay;

namespace mirel::platform
{
// Catches the X errors one display reports while it lives, instead of the process-wide handler
// (Xlib's own ends the process). Errors of other displays go on to the handler installed before.
// It synchronises with the server when made, so earlier errors are not counted. One at a time.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap (_XDisplay* display);
    ~X11ErrorTrap();

    // Waits for the server to answer every request so far; the first error code caught, or 0.
    int sync();

private:
    std::lock_guard<std::mutex> lock;
    _XDisplay* display;

    X11ErrorTrap (const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator= (const X11ErrorTrap&) = delete;
};
} // namespace mirel::platform
