#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace mirel::platform
{
namespace pulse
{
class Connection;
}

// What the sound server offers to record from and play to, as the device type shows it.
struct SoundServerEndpoint
{
    juce::String name;        // the server's name of the source or sink
    juce::String description; // the friendly name
    uint32_t index = 0;       // creation order
    int channels = 2;
    double sampleRate = 48000;

    bool operator== (const SoundServerEndpoint& o) const
    {
        return name == o.name && description == o.description && index == o.index && channels == o.channels
               && sampleRate == o.sampleRate;
    }
};

struct SoundServerDeviceList
{
    bool serverRunning = false;
    std::vector<SoundServerEndpoint> sinks, sources; // sources without sink monitors, in creation order
    juce::String defaultSink, defaultSource;
    juce::String error;

    bool operator== (const SoundServerDeviceList& o) const
    {
        return serverRunning == o.serverRunning && sinks == o.sinks && sources == o.sources
               && defaultSink == o.defaultSink && defaultSource == o.defaultSource;
    }
    bool operator!= (const SoundServerDeviceList& o) const { return ! (*this == o); }

    // The endpoint the server plays to or records from by default; null when there is none.
    const SoundServerEndpoint* defaultEndpoint (bool input) const;

    // Friendly names in order, with a number added where two endpoints share one.
    juce::StringArray names (bool input) const;

    // The endpoint shown under the given friendly name; null when none is.
    const SoundServerEndpoint* find (bool input, const juce::String& shownName) const;
};

// Reads the lists over a connection that is ready. False when the server did not answer in time.
bool readSoundServerDevices (pulse::Connection& connection, SoundServerDeviceList& result, int timeoutMs);

// Connects, reads and disconnects. A server that is missing or does not answer gives an empty list.
SoundServerDeviceList readSoundServerDevices (int timeoutMs);
} // namespace mirel::platform
