#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <functional>
#include <memory>

// The take recorder: stems are handed to threaded writers that its disk thread drains.
class SessionRecorder
{
public:
    enum Stem { mixStem, processedStem, dryStem, backingStem, numStems };

    SessionRecorder();
    ~SessionRecorder();

    // Installs (under the recorder's lock) the callback whose result becomes the take's settings.
    void setTakeSettingsProvider (std::function<juce::var()> provider);
    bool hasTakeSettingsProvider() const;

    // Ends a running take: its writers are taken out and closed. Nothing happens when idle.
    void stop();

    // Read by the audio block.
    std::atomic<bool> recording { false };
    std::atomic<int> writerLock { 0 }; // 0 free, 1 held while writers are made or removed
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writers[numStems];
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<juce::int64> samplesDropped { 0 };
    std::atomic<double> sampleRate { 48000.0 };

private:
    juce::TimeSliceThread diskThread { "Session Recorder Disk Writer" };
    juce::CriticalSection lock;
    std::function<juce::var()> takeSettingsProvider;

    JUCE_DECLARE_NON_COPYABLE (SessionRecorder)
};
