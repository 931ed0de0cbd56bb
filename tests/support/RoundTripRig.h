#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace mireltest
{
// Measures a running program's mic-to-speaker delay on a sound server from outside: a click train
// file plays into a sink ("feed") whose monitor's left channel is the virtual microphone; the
// program sends what it hears to the right channel of its output, and the feed's monitor is
// recorded, so clicks and their echoes share one timeline.
class RoundTripRig
{
public:
    explicit RoundTripRig (const juce::String& serverAddress);
    ~RoundTripRig();

    int pactl (const juce::StringArray& args, juce::String* output = nullptr) const;

    // A stereo null sink; returns the module index or -1.
    int addSink (const juce::String& name, int rate, juce::String& error);
    // A sink that plays into another one (the master), as a second choice of the same speakers;
    // rate 0 takes the master's. It runs on the master's clock.
    int addSinkOnto (const juce::String& name, const juce::String& master, juce::String& error, int rate = 0);
    // Source "mic": the left channel of the sink's monitor.
    int addMic (const juce::String& sink, juce::String& error);

    // Clicks at irregular distances (so that matching them is unambiguous); left channel only.
    // Returns the click times in seconds.
    static std::vector<double> writeClickTrain (const juce::File& file, double seconds, int rate);

    bool startFeed (const juce::File& wav, const juce::String& sink);
    // Another player beside the feed (music from the system), stopped with the rig.
    bool startPlayer (const juce::File& wav, const juce::String& sink);
    bool startRecording (const juce::String& sink, int rate);
    // Stops the recording and returns its left and right channel.
    bool finishRecording (std::vector<float>& left, std::vector<float>& right, double& rate);

    // Starts mirel-soundserver-loop and waits for its "ready" line; returns its pid or -1.
    int startLoop (const juce::StringArray& args, int timeoutMs = 15000);
    juce::String loopOutput() const;
    void stopLoop();

    double secondsSinceRecordingStart() const;
    // How far the recording has got, in seconds of its own samples: the time at which what happens
    // now is heard in it. The recorder's first sample comes some time after it was started (over a
    // second at times on a loaded machine), so events are placed by this, not by the wall clock.
    double recordedSeconds() const;

    static std::vector<double> onsets (const std::vector<float>& x, double rate);

    struct Delay
    {
        double time = 0;    // when the echo was heard, seconds into the recording
        double seconds = 0; // how late it was
    };
    // Pairs each echo with its click by the distances to the following ones; echoes later than
    // maxDelay are left unpaired.
    static std::vector<Delay> matchDelays (const std::vector<double>& clicks, const std::vector<double>& echoes,
                                           double maxDelay = 4.0);
    // The delays of the echoes heard from `from` up to `to` seconds into the recording.
    static std::vector<double> delaysBetween (const std::vector<Delay>& delays, double from, double to);
    static double median (std::vector<double> v);

    juce::File folder() const { return dir; }

private:
    int spawnTool (const juce::String& tool, const juce::StringArray& args, const juce::File& output);

    juce::String address;
    juce::File dir, recording;
    int feedPid = -1, recorderPid = -1, loopPid = -1;
    std::vector<int> players;
    double recordingStart = 0;
    int recordingRate = 48000;
    std::vector<int> modules;
};
} // namespace mireltest
