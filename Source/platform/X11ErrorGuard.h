#pragma once

namespace mirel::platform
{
// Keeps the X errors of JUCE's display from ending the process while it lives: JUCE installs such
// a handler in a program of its own only, and a host may have none (Xlib's own ends the process,
// for example on a display without a window manager, whose atoms JUCE asks about). Errors of other
// displays go on to the handler installed before. Share one through juce::SharedResourcePointer;
// message thread.
class X11ErrorGuard
{
public:
    X11ErrorGuard();
    ~X11ErrorGuard();

    X11ErrorGuard (const X11ErrorGuard&) = delete;
    X11ErrorGuard& operator= (const X11ErrorGuard&) = delete;
};
} // namespace mirel::platform
