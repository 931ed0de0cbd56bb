#pragma once

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

namespace mireltest
{
// A PipeWire sound server of the test's own with its PulseAudio front (pipewire, wireplumber and
// pipewire-pulse on a private D-Bus session bus), the way a desktop runs one. While it runs,
// PULSE_SERVER points at its PulseAudio socket.
class PrivatePipeWireServer
{
public:
    PrivatePipeWireServer() = default;
    ~PrivatePipeWireServer();

    static bool isInstalled();

    bool start (juce::String& error);
    void stop();
    bool isRunning() const { return ! children.empty(); }

    juce::String address() const; // "unix:<folder>/pulse/native"
    juce::File folder() const { return dir; } // its runtime folder: PipeWire's socket and the session bus
    juce::String log() const;

private:
    juce::File dir;
    std::vector<int> children;
    std::unique_ptr<ScopedEnvironmentVariable> serverVariable;

    JUCE_DECLARE_NON_COPYABLE (PrivatePipeWireServer)
};
} // namespace mireltest
