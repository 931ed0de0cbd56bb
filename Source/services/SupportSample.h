#pragma once

#include "takes/SessionRecorder.h"
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

class LarimonAudioProcessor;

namespace support
{
// Records a short audio sample for a support case through the processor's take recorder (the
// stream mix and the dry microphone), then converts the two WAV files to FLAC on a worker
// thread. Message thread, but for the worker.
class SupportSample : public juce::Timer
{
public:
    enum class State
    {
        Idle = 0,
        Recording = 1,
        Processing = 2,
        Ready = 3,
        Failed = 4
    };

    struct SampleFile
    {
        juce::String name; // "mix" or "dry"
        juce::File file;
        juce::int64 bytes = 0;
        double sampleRate = 0.0;
        int channels = 0;
        float peakDb = -120.0f;
        juce::int64 clippedSamples = 0;
    };

    explicit SupportSample (LarimonAudioProcessor& processor);
    ~SupportSample() override;

    bool start (juce::String& error);
    void stop();
    void discard();

    // In Ready: {"seconds", "droppedSamples", "files": [...], "recording"}; else void.
    juce::var statsJson() const;

    State getState() const { return state; }
    double getSeconds() const { return seconds; }
    const std::vector<SampleFile>& getFiles() const { return files; }
    const juce::String& getError() const { return error; }
    juce::File getTakeFolder() const { return ownTake.folder; }

    std::function<void()> onChange;

    void timerCallback() override;

private:
    struct Result
    {
        std::vector<SampleFile> files;
        juce::String error;
        juce::var recording;
    };
    static Result recordRun (SessionRecorder::TakeInfo take, juce::File samplesFolder);
    void applyResult (juce::int64 generationOfResult, Result result);
    bool ownTakeIsRunning() const;
    void changed();

    LarimonAudioProcessor& processor;
    State state = State::Idle;
    juce::File folder;
    SessionRecorder::TakeInfo ownTake; // the sample's own take, as started
    double seconds = 0.0;
    juce::int64 droppedSamples = 0;
    std::vector<SampleFile> files;
    juce::var recording;
    juce::String error;
    juce::int64 generation = 0; // a worker's result counts only while this is unchanged
    std::shared_ptr<std::atomic<bool>> alive { std::make_shared<std::atomic<bool>> (true) };

    JUCE_DECLARE_NON_COPYABLE (SupportSample)
};

// The longest sample at a rate: 30 s, or shorter where 20,905,984 bytes of stereo 24-bit last.
int maxSampleSeconds (double sampleRate);

// "Support Samples" in the program's local data folder; not created.
juce::File supportSamplesFolder();

// Creates the folder for this user only (0700) and checks that it is a real folder of this user.
bool prepareSupportSamplesFolder (const juce::File& folder);

// Converts one sound file to 24-bit FLAC (at most two channels), limiting samples to -1..1.
bool writeSupportSampleFlac (const juce::File& source, const juce::File& destination,
                             SupportSample::SampleFile& stats, juce::String& error);
} // namespace support
