#include "ChannelChildModes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace mireltest
{
namespace
{
void writeLine (const std::string& line)
{
    const auto text = line + "\n";
    ::send (3, text.data(), text.size(), MSG_NOSIGNAL);
}

std::string openDescriptors()
{
    std::string list;
    DIR* dir = ::opendir ("/proc/self/fd");
    if (dir == nullptr)
        return "?";
    const int own = ::dirfd (dir);
    while (const auto* entry = ::readdir (dir))
    {
        if (entry->d_name[0] == '.' || std::atoi (entry->d_name) == own)
            continue;
        list += (list.empty() ? "" : ",") + std::string (entry->d_name);
    }
    ::closedir (dir);
    return list;
}

// Calls back with each line read from the channel; false at its end.
template <class OnLine>
bool readLines (OnLine&& onLine)
{
    std::string pending;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (3, buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        pending.append (buffer, (size_t) n);
        for (auto at = pending.find ('\n'); at != std::string::npos; at = pending.find ('\n'))
        {
            const auto line = pending.substr (0, at);
            pending.erase (0, at + 1);
            if (! onLine (line))
                return true;
        }
    }
}

// Writes back every line until "quit" or the end of the channel.
int echoUntilQuit()
{
    readLines ([] (const std::string& line) {
        if (line == "quit")
            return false;
        writeLine (line);
        return true;
    });
    return 0;
}
} // namespace

int runChannelChild (const char* mode)
{
    const std::string m (mode);
    if (m == "report")
    {
        const char* env = std::getenv ("MIREL_TEST_CHANNEL_ENV");
        // Descriptors, ordered by the listing: sorted by the reader.
        writeLine ("fds=" + openDescriptors() + " pgid=" + std::to_string (::getpgrp()) + " pid=" + std::to_string (::getpid())
                   + " env=" + (env != nullptr ? env : ""));
        return echoUntilQuit();
    }
    if (m == "burst")
    {
        // Numbered lines in bursts of 500, then "done"; then it echoes.
        const char* count = std::getenv ("MIREL_TEST_CHANNEL_LINES");
        const int n = count != nullptr ? std::atoi (count) : 10000;
        std::string burst;
        for (int i = 0; i < n; ++i)
        {
            burst += "n=" + std::to_string (i) + "\n";
            if ((i + 1) % 500 == 0 || i + 1 == n)
            {
                ::send (3, burst.data(), burst.size(), MSG_NOSIGNAL);
                burst.clear();
                ::usleep (2000);
            }
        }
        writeLine ("done");
        return echoUntilQuit();
    }
    if (m == "junk")
    {
        const std::string binary ("\x00\xff\xfe{\x01}", 6);
        writeLine ("not json");
        writeLine ("{\"half\": ");
        writeLine (binary);
        writeLine ("");
        writeLine ("after");
        return echoUntilQuit();
    }
    if (m == "long-line")
    {
        // 9 MiB without an end of line: the reader gives up and the writes then fail.
        const std::string chunk (1 << 20, 'x');
        writeLine ("before");
        for (int i = 0; i < 9; ++i)
            ::send (3, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        writeLine ("");
        return echoUntilQuit();
    }
    if (m == "deaf")
    {
        // Reads nothing: what is sent to it piles up.
        writeLine ("ready");
        for (;;)
            ::pause();
    }
    if (m == "stubborn")
        std::signal (SIGTERM, SIG_IGN);
    writeLine ("ready");
    readLines ([] (const std::string&) { return true; });
    for (;;)
        ::pause();
}
} // namespace mireltest
