#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// The periodic status exchange with the product's web service: owners register what they add to
// each request and what they take from each reply.
namespace statusexchange
{
struct Callbacks
{
    std::function<juce::var()> buildNotificationRequest;
    std::function<void (const juce::var& notifications, bool fromStartup)> applyNotifications;
    std::function<void (int revision)> presetRevision;
};

void registerCallbacks (const void* owner, Callbacks callbacks);
void clearCallbacks (const void* owner);
bool hasCallbacks (const void* owner);
} // namespace statusexchange
