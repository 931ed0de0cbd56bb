#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace mrlive
{
class LivePageBase;
}

// Whether this computer can run the Livestream tab. The reason may come translated already; pass it
// through TRANS when shown.
struct LivestreamAvailability
{
    bool available = true;
    juce::String reason;
    juce::String gpuText;
};

// The hooks through which the main window reaches the live studio without depending on it.
// The program sets them once during static initialisation (before main); the plug-in sets none.
using MakeLivePageHook = std::unique_ptr<mrlive::LivePageBase> (*) (LarimonAudioProcessor& processor,
                                                                    ModernLookAndFeel& lookAndFeel);
using LivestreamAvailabilityProbe = LivestreamAvailability (*)();
using KillSwitchMatcher = bool (*) (const juce::String& rulesText, const juce::String& programVersion);

extern std::atomic<MakeLivePageHook> makeLivePage;
extern std::atomic<LivestreamAvailabilityProbe> livestreamAvailabilityProbe;
extern std::atomic<KillSwitchMatcher> killSwitchMatcher;

// The probe's answer, asked once per process and kept (and logged); available with empty texts
// when no probe is set. Any thread.
const LivestreamAvailability& getLivestreamAvailability();
