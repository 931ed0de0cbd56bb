#pragma once

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

namespace mireltest
{
// A PulseAudio daemon of the test's own, in a private runtime folder, with null sinks whose names,
// descriptions and form factors the test chooses. While it runs, PULSE_SERVER points at it.
class PrivatePulseServer
{
public:
    struct Sink
    {
        juce::String name, description, formFactor;
    };

    PrivatePulseServer() = default;
    ~PrivatePulseServer();

    // The pulseaudio program, or a non-existent file when it is not installed.
    static juce::File findProgram (const juce::String& name = "pulseaudio");
    static bool isInstalled() { return findProgram().existsAsFile(); }

    // Starts the daemon and waits until it answers. False with the reason (and its log) on failure.
    bool start (const std::vector<Sink>& sinks, juce::String& error);
    void stop();
    bool isRunning() const { return pid > 0; }

    juce::String address() const;           // "unix:<folder>/native"
    juce::File folder() const { return dir; }
    juce::String log() const;

    // Runs a tool of pulseaudio-utils (pactl, paplay, ...) against this server and returns its exit
    // code; its output goes into `output`. Gives -1 when the tool does not end within timeoutMs.
    int runTool (const juce::String& tool, const juce::StringArray& args, juce::String* output = nullptr,
                 int timeoutMs = 10000) const;

    // Starts a tool without waiting for it; returns its process id (or -1). Stopped by stopTool or stop().
    int startTool (const juce::String& tool, const juce::StringArray& args);
    void stopTool (int toolPid);

private:
    int pid = -1;
    juce::File dir;
    std::unique_ptr<ScopedEnvironmentVariable> serverVariable;
    std::vector<int> tools;

    JUCE_DECLARE_NON_COPYABLE (PrivatePulseServer)
};
} // namespace mireltest
