#pragma once

#include <juce_core/juce_core.h>
#include <memory>

struct MixOutRing;

// Renders the stream mix from the Mix Out ring to a second output device.
class MixOutSink
{
public:
    // Stops and joins the render thread.
    virtual ~MixOutSink() = default;

    virtual juce::String getDeviceName() const = 0;
    virtual double getSampleRate() const = 0;
    virtual bool isRunning() const = 0;
    virtual double getLatencyMs() const { return -1.0; }

    // A running sink on the named device fed from ring, or null with an error text.
    static std::unique_ptr<MixOutSink> create (const juce::String& deviceName, MixOutRing& ring, juce::String& error);
};

// The devices Mix Out can play into: the sound server's playback devices by their trimmed
// friendly names, without empty ones. Empty without a sound server.
juce::StringArray listMixOutDevices();
