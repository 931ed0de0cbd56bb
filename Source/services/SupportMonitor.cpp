#include "services/SupportMonitor.h"
#include "LifecycleTrace.h"

namespace support
{
SupportMonitor::SupportMonitor (Probes p) : probes (std::move (p))
{
    lifecycle::note ("SupportMonitor made");
}

SupportMonitor::~SupportMonitor()
{
    stopTimer();
    lifecycle::note ("SupportMonitor deleted");
}

void SupportMonitor::timerCallback()
{
    if (probes.xrunCount)
        lastXruns.store (probes.xrunCount());
}
} // namespace support
