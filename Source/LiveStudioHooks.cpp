/*
 * Holds the hook pointers, null until something registers, and keeps the first answer about
 * availability.
 */
#include "LiveStudioHooks.h"

// Constant-initialised, so they are null before any registration runs.
std::atomic<MakeLivePageHook> makeLivePage { nullptr };
std::atomic<LivestreamAvailabilityProbe> livestreamAvailabilityProbe { nullptr };
std::atomic<KillSwitchMatcher> killSwitchMatcher { nullptr };

const LivestreamAvailability& getLivestreamAvailability()
{
    // The static initialiser runs once and concurrent first callers wait for it. A probe set after
    // the first call is therefore not asked.
    static const LivestreamAvailability answer = [] {
        const auto probe = livestreamAvailabilityProbe.load();
        if (probe == nullptr)
            return LivestreamAvailability {};
        auto a = probe();
        juce::Logger::writeToLog ("Livestream availability: " + juce::String (a.available ? "available" : "not available")
                                  + (a.reason.isNotEmpty() ? " (" + a.reason + ")" : juce::String())
                                  + (a.gpuText.isNotEmpty() ? ", graphics: " + a.gpuText : juce::String()));
        return a;
    }();
    return answer;
}
