#pragma once

#include "ProcessStat.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace mireltest
{
// True when nothing listens on the socket file (a server that ended without removing it).
inline bool socketIsStale (const juce::File& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socket.getFullPathName();
    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool refused = ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
                         && errno == ECONNREFUSED;
    ::close (fd);
    return refused;
}

// Removes a file by its path. juce::File::deleteFile takes a socket for a folder (its mode shares the
// folder bit) and fails on it with rmdir.
inline void removePath (const juce::File& f)
{
    ::unlink (f.getFullPathName().toRawUTF8());
}

// True when X display number n can be taken: no lock file and no socket, or what is left of an
// X server that no longer runs (a lock file naming a dead process, a socket nobody listens on);
// those are removed then, as the X server itself would.
inline bool xDisplayNumberIsFree (int n)
{
    const juce::File lock ("/tmp/.X" + juce::String (n) + "-lock");
    const juce::File socket ("/tmp/.X11-unix/X" + juce::String (n));
    if (lock.exists())
    {
        const auto pid = lock.loadFileAsString().trim().getIntValue();
        if (pid <= 0 || ::kill ((pid_t) pid, 0) == 0 || errno != ESRCH)
            return false;
        removePath (lock);
        removePath (socket);
        return ! lock.exists() && ! socket.exists();
    }
    if (socket.exists() && socketIsStale (socket))
        removePath (socket);
    return ! socket.exists();
}

// True when the lock file of X display number n names a running child of this process: the server
// this process started holds the number, not one that another process started on it meanwhile.
inline bool xDisplayIsHeldByChild (int n)
{
    const auto pid = juce::File ("/tmp/.X" + juce::String (n) + "-lock").loadFileAsString().trim().getIntValue();
    if (pid <= 0)
        return false;
    const auto stat = processStat (pid);
    return ! stat.name.empty() && stat.parent == (int) ::getpid();
}
} // namespace mireltest
