#pragma once

// A window of another X client, with a pid that is not this process's, made the active one: what
// a program in front of ours looks like to the window manager.

#include "PrivateXServer.h"

#include <juce_core/juce_core.h>

namespace mireltest
{
// Starts xmessage in `other` and activates its window (xdotool); false when a step fails.
inline bool activateOtherClientWindow (juce::ChildProcess& other)
{
    if (! other.start (juce::StringArray { "xmessage", "-geometry", "200x100+10+10", "other program" }, 0))
        return false;
    juce::String otherWindow;
    if (! runMessageLoopUntil (
            [&] {
                juce::ChildProcess search;
                if (! search.start (juce::StringArray { "xdotool", "search", "--limit", "1", "--class", "Xmessage" }))
                    return false;
                otherWindow = search.readAllProcessOutput().trim();
                return otherWindow.isNotEmpty();
            },
            10000))
        return false;
    // Xt programs leave out _NET_WM_PID; give the window one that is not ours.
    juce::ChildProcess mark;
    if (! mark.start (juce::StringArray { "xprop", "-id", otherWindow, "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", "1" }))
        return false;
    mark.waitForProcessToFinish (5000);
    juce::ChildProcess activate;
    if (! activate.start (juce::StringArray { "xdotool", "windowactivate", "--sync", otherWindow }))
        return false;
    return activate.waitForProcessToFinish (5000);
}
} // namespace mireltest
