#pragma once

namespace mirel::platform
{
// Asks for SCHED_FIFO for the calling thread, raising the soft real-time limit where the hard one
// allows; quiet when denied. For the threads that feed a sound server's device from a short buffer.
void becomeRealtime();
} // namespace mirel::platform
