#pragma once

#include "AsyncLifetime.h"

#include <juce_core/juce_core.h>
#include <functional>

// The notifications shown in the program, stored in a file (or nowhere, without one).
class NotificationCenter
{
public:
    explicit NotificationCenter (const juce::File& storeFile);
    ~NotificationCenter();

    // The "notif" part of the periodic status exchange request.
    juce::var buildSessionRequest() const;

    // Compares the reported revisions with the stored ones; a difference starts a fetch.
    void applySessionNotifications (const juce::var& reply, bool fromStartup);

    void setServiceBase (const juce::String& base);
    juce::String getServiceBase() const;
    juce::File getStoreFile() const { return storeFile; }

    // Describes the client (platform, version) in requests.
    std::function<juce::var()> clientDescription;

    std::shared_ptr<AsyncLifetime> lifetime = AsyncLifetime::create();

private:
    const juce::File storeFile;
    juce::CriticalSection lock;
    juce::String serviceBase; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (NotificationCenter)
};
