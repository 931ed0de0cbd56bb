#include "services/StatusExchange.h"
#include "LifecycleTrace.h"

#include <map>
#include <mutex>

namespace statusexchange
{
static std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

static std::map<const void*, Callbacks>& registry()
{
    static std::map<const void*, Callbacks> r;
    return r;
}

void registerCallbacks (const void* owner, Callbacks callbacks)
{
    {
        const std::lock_guard<std::mutex> lock (registryMutex());
        registry()[owner] = std::move (callbacks);
    }
    lifecycle::note ("status exchange callbacks registered");
}

void clearCallbacks (const void* owner)
{
    size_t erased = 0;
    {
        const std::lock_guard<std::mutex> lock (registryMutex());
        erased = registry().erase (owner);
    }
    if (erased > 0)
        lifecycle::note ("status exchange callbacks cleared");
}

bool hasCallbacks (const void* owner)
{
    const std::lock_guard<std::mutex> lock (registryMutex());
    return registry().count (owner) > 0;
}
} // namespace statusexchange
