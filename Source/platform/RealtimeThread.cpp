/*
 * Moves the calling thread to SCHED_FIFO at priority 70, or at the highest priority its real-time
 * limit permits.
 */
#include "platform/RealtimeThread.h"

#include <sys/resource.h>
#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace mirel::platform
{
void becomeRealtime()
{
    constexpr int wantedPriority = 70;
    rlimit limit {};
    if (::getrlimit (RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur < (rlim_t) wantedPriority && limit.rlim_max > limit.rlim_cur)
    {
        limit.rlim_cur = std::min<rlim_t> (limit.rlim_max, (rlim_t) wantedPriority);
        ::setrlimit (RLIMIT_RTPRIO, &limit);
    }
    int priority = wantedPriority;
    // A soft limit of 20 lowers the request to 20, because a higher one would be refused; root and
    // an unlimited limit keep 70.
    if (::getrlimit (RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && ::geteuid() != 0)
        priority = std::min (priority, (int) limit.rlim_cur);
    if (priority <= 0)
        return;
    sched_param param {};
    param.sched_priority = priority;
    ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &param);
}
} // namespace mirel::platform
