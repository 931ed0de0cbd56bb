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

    // A take's folder and stem files (empty when that stem is not recorded).
    struct TakeInfo
    {
        juce::File folder, mix, vocalProcessed, vocalDry, backing;
        double seconds = 0.0; // set when the take stops
    };

    // Starts a take in a new folder "Take <date time>" inside parentFolder, with the stems of the
    // mask (1 Mix, always; 2 processed voice, 4 dry voice, 8 backing). A running take is stopped
    // first. False with a translated error when it cannot start. Message thread.
    bool start (double rate, const juce::File& parentFolder, juce::String& error, int stemMask);

    // Ends a running take: its writers are taken out and closed, "recording.json" is finished.
    // Nothing happens when idle.
    void stop();

    TakeInfo getCurrentTake() const;
    TakeInfo getLastTake() const;

    // Free bytes of a folder's volume; the system's when empty (message thread).
    std::function<juce::int64 (const juce::File&)> freeBytesOverride;

    static constexpr juce::int64 minimumFreeBytes = 200 * 1024 * 1024;

    // Read by the audio block.
    std::atomic<bool> recording { false };
    std::atomic<int> writerLock { 0 }; // 0 free, 1 held while writers are made or removed
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writers[numStems];
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<juce::int64> samplesDropped { 0 };
    std::atomic<double> sampleRate { 48000.0 };

private:
    bool makeWriter (Stem stem, const juce::File& file, int channels, int bits, juce::String& error);
    void writeRecordingJson (const TakeInfo& take, bool finished);

    juce::TimeSliceThread diskThread { "Session Recorder Disk Writer" };
    juce::CriticalSection lock; // guards the writers while they are swapped, the takes and the provider
    std::function<juce::var()> takeSettingsProvider;
    TakeInfo currentTake, lastTake;
    juce::var startSettings;       // message thread
    juce::int64 startTimeMs = 0;   // message thread
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> pending[numStems]; // made by start

    JUCE_DECLARE_NON_COPYABLE (SessionRecorder)
};

// The recordings root: "Recordings" in the folder "Mirel Studio" of the user's documents. Not created.
juce::File getRecordingsFolder();

// The newest "recording.json" of a take folder under the recordings root written in the last
// 24 hours, or an empty file.
juce::File findRecentTakeRecord();
juce::File findRecentTakeRecord (const juce::File& root, juce::int64 nowMs);
