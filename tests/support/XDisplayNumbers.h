#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace mireltest
{
// True when X display number n can be taken: no lock file and no socket, or a lock file left by
// an X server that is no longer running (both are removed then, as the X server itself would).
inline bool xDisplayNumberIsFree (int n)
{
    const juce::File lock ("/tmp/.X" + juce::String (n) + "-lock");
    const juce::File socket ("/tmp/.X11-unix/X" + juce::String (n));
    if (lock.exists())
    {
        const auto pid = lock.loadFileAsString().trim().getIntValue();
        if (pid <= 0 || ::kill ((pid_t) pid, 0) == 0 || errno != ESRCH)
            return false;
        lock.deleteFile();
        socket.deleteFile();
        return ! lock.exists() && ! socket.exists();
    }
    return ! socket.exists();
}
} // namespace mireltest
