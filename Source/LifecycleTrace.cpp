/*
 * Passes event notes to one replaceable observer kept behind a mutex.
 */
#include "LifecycleTrace.h"

namespace lifecycle
{
static std::mutex& observerMutex()
{
    static std::mutex m;
    return m;
}

static Observer& currentObserver()
{
    static Observer o;
    return o;
}

void setObserver (Observer observer)
{
    const std::lock_guard<std::mutex> lock (observerMutex());
    currentObserver() = std::move (observer);
}

void note (const juce::String& event)
{
    Observer copy;
    {
        const std::lock_guard<std::mutex> lock (observerMutex());
        // Calling a copy after the lock is released lets an observer call note or setObserver
        // itself without a deadlock.
        copy = currentObserver();
    }
    if (copy)
        copy (event);
}
} // namespace lifecycle
