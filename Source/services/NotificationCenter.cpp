#include "services/NotificationCenter.h"
#include "LifecycleTrace.h"

NotificationCenter::NotificationCenter (const juce::File& file) : storeFile (file)
{
    lifecycle::note ("NotificationCenter made");
}

NotificationCenter::~NotificationCenter()
{
    lifetime->markDead();
    lifecycle::note ("NotificationCenter deleted");
}

juce::var NotificationCenter::buildSessionRequest() const
{
    return juce::var (new juce::DynamicObject());
}

void NotificationCenter::applySessionNotifications (const juce::var&, bool)
{
    // Fetching notifications is not part of this build yet.
}

void NotificationCenter::setServiceBase (const juce::String& base)
{
    const juce::ScopedLock sl (lock);
    serviceBase = base;
}

juce::String NotificationCenter::getServiceBase() const
{
    const juce::ScopedLock sl (lock);
    return serviceBase;
}
