#pragma once

#include <csignal>
#include <sys/resource.h>

namespace mireltest
{
// While it lives, no file of this process can grow: writes fail with EFBIG (the signal ignored).
// For root, whom a folder's mode does not stop.
struct NoFileWrites
{
    explicit NoFileWrites (bool on) : active (on)
    {
        if (! active)
            return;
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previous = ::signal (SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = 0;
        ::setrlimit (RLIMIT_FSIZE, &none);
    }
    ~NoFileWrites()
    {
        if (! active)
            return;
        ::setrlimit (RLIMIT_FSIZE, &saved);
        ::signal (SIGXFSZ, previous);
    }
    NoFileWrites (const NoFileWrites&) = delete;
    NoFileWrites& operator= (const NoFileWrites&) = delete;

    bool active;
    rlimit saved {};
    void (*previous) (int) = SIG_DFL;
};
} // namespace mireltest
