#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// The periodic status exchange with the product's web service. Owners register what they add to
// each request and what they take from each reply; one process-wide thread, running while any
// owner is registered, posts each owner's exchange 5 s after registration and then every 10 min,
// waiting longer (up to 60 min) after failures. The callbacks run on that thread.
namespace statusexchange
{
struct Callbacks
{
    std::function<juce::var()> client; // the "client" object of the request; may be empty
    std::function<juce::var()> buildNotificationRequest;
    std::function<void (const juce::var& notifications, bool ok)> applyNotifications;
    std::function<void (int revision)> presetRevision; // the reply's "presets"."rev", when present
};

struct Timing
{
    int firstDelayMs = 5000;
    int intervalMs = 10 * 60 * 1000;
    int longestIntervalMs = 60 * 60 * 1000; // after failures the interval doubles up to this
};

// For tests: the schedule of owners registered from now on.
void setTiming (Timing timing);
Timing defaultTiming();

void registerCallbacks (const void* owner, Callbacks callbacks);

// Returns once that owner's running exchange (if any) has ended: it is cancelled, and its
// callbacks are never called again.
void clearCallbacks (const void* owner);
bool hasCallbacks (const void* owner);
bool isExchangeThreadRunning();
} // namespace statusexchange
