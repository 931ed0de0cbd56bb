#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

namespace mirel::platform
{
struct PlaybackDevice;
}

// What a device name says about the device behind it. No state; every function is pure except
// guessHeadphonesOrSpeakers, which also asks the sound server for the device's form factor.
namespace routing
{
enum class DeviceClass
{
    ordinary,     // a physical device, or anything not recognised
    virtualCable, // a virtual audio cable or virtual mixer
    loopbackMix,  // a recording device that plays back what the sound card outputs
    appDevice,    // a device installed by a conferencing, camera or noise-suppression application
    multiOutput   // an aggregate or multi-output device
};

struct MatchRules
{
    std::function<DeviceClass (const juce::String&)> classify;
    std::function<juce::StringArray (const juce::String&)> tokens; // extra name pieces to compare
};

// The program's one rule set: classifyDevice, and no extra tokens.
const MatchRules& systemMatchRules();

bool nameContainsAny (const juce::String& name, const juce::StringArray& words);
DeviceClass classifyDevice (const juce::String& name);
bool isBluetoothDevice (const juce::String& name);

// True when the output is judged to be loudspeakers; false for headphones, headsets and the rest.
bool guessHeadphonesOrSpeakers (const juce::String& outputName);
// The same, deciding by the given playback devices instead of asking the sound server.
bool guessHeadphonesOrSpeakers (const juce::String& outputName,
                                const std::vector<mirel::platform::PlaybackDevice>& devices);

juce::String hardwareKey (const juce::String& name);
bool sameHardwareKey (const juce::String& a, const juce::String& b, const MatchRules& rules);
bool sameDevice (const juce::String& a, const juce::String& b, const MatchRules& rules);
bool isSameAudioHardware (const juce::String& name, const juce::String& other, const juce::String& typeName);
bool isSameEndpointName (const juce::String& name, const juce::String& other, const juce::String& typeName);
juce::StringArray significantTokens (const juce::String& name);
bool sameHardwareByTokens (const juce::String& a, const juce::String& b);
} // namespace routing
