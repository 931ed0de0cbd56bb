#pragma once

#include <csignal>
#include <sys/resource.h>

namespace mireltest
{
// While it lives, no file of this process can grow past maxBytes (by default at all): writes
// fail with EFBIG (the signal ignored). Also for root, whom a folder's mode does not stop.
struct NoFileWrites
{
    explicit NoFileWrites (bool on, rlim_t maxBytes = 0) : active (on)
    {
        if (! active)
            return;
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previous = ::signal (SIGXFSZ, SIG_IGN);
        rlimit none = saved;
        none.rlim_cur = maxBytes;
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
