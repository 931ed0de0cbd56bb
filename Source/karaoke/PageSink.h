#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

namespace karaoke
{
// The karaoke page's song audio through the sound server: a null sink of the program's own that
// the web view helper plays into (PULSE_SINK in the helper's environment), and a thread that
// records the sink's monitor and hands each block on. Nothing the page plays reaches the
// speakers. Made and ended on the message thread; the sink goes with the object.
class PageSink
{
public:
    // Called on the recording thread with each block (stereo, writable, at rate).
    using Consumer = std::function<void (float* left, float* right, int frames, double rate)>;

    explicit PageSink (Consumer consumer);
    ~PageSink();

    // Adds the sink and starts recording its monitor. False with a reason when no sound server
    // answers or the sink cannot be made; nothing is left behind then.
    bool open (juce::String& error);
    void close();
    bool isOpen() const { return moduleIndex >= 0; }

    const juce::String& sinkName() const { return name; }
    // "PULSE_SINK=<sink>" for the helper's environment; empty while closed.
    juce::String helperEnvironment() const;

    // Whether recording failed after open (the server went away).
    bool failed() const { return recordingFailed.load(); }

private:
    void record();

    Consumer consumer;
    juce::String name;
    int moduleIndex = -1;
    std::thread thread;
    std::atomic<bool> stopping { false }, recordingFailed { false };
    double sinkRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE (PageSink)
};
} // namespace karaoke
