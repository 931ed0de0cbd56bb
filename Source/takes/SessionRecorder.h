#pragma once

#include "platform/JobQueue.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The take recorder: the audio thread hands every slice to one lock-free queue per stem, which
// the disk thread drains into the WAV files.
class SessionRecorder
{
public:
    enum Stem { mixStem, processedStem, dryStem, backingStem, numStems };

    static constexpr int queueFrames = 131072;
    static constexpr int maxSliceFrames = 4096;
    static constexpr juce::int64 minimumFreeBytes = 200 * 1024 * 1024;

    SessionRecorder();
    ~SessionRecorder();

    // Installs (under the info lock) the callback whose result becomes the take's settings.
    void setTakeSettingsProvider (std::function<juce::var()> provider);
    bool hasTakeSettingsProvider() const;

    // A take's folder and stem files (empty when that stem is not recorded).
    struct TakeInfo
    {
        juce::File folder, mix, vocalProcessed, vocalDry, backing;
        double seconds = 0.0; // set when the take stops
        int writeError = 0;   // set when the take stops: the errno of a failed stem write, 0 when none failed
    };

    // Starts a take in a new folder "Take <date time>" inside root, with the stems of the mask
    // (1 Mix, always; 2 processed voice, 4 dry voice, 8 backing). A running take is stopped first.
    // False with an error when it cannot start. Message thread.
    bool start (double rate, const juce::File& root, juce::String& error, int stemMask);

    // Ends a running take: the queues are drained, the files closed, "recording.json" finished.
    // Nothing happens when idle.
    void stop();

    // Audio thread; never waits. Hands one slice (at most maxSliceFrames) to every open stem, or
    // to none when any queue lacks room or a write failed (then counted as dropped). The mix's
    // right pointer may equal its left; the stems not recorded are not read.
    void writeBlock (int numSamples, const float* const* mix, const float* const* processed, const float* dry,
                     const float* const* backing) noexcept;

    // Audio thread, once per block: the devices' running count of input frames they filled with
    // silence (platform/MissingInput.h). What it grew by during a take counts as dropped.
    void noteMissingInput (juce::int64 totalFrames) noexcept;

    TakeInfo getCurrentTake() const;
    TakeInfo getLastTake() const;

    // Read without a lock by the audio thread and the user interface.
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> samplesWritten { 0 };  // frames every open stem accepted
    std::atomic<juce::int64> droppedSamples { 0 };  // frames refused, or never delivered by the input
    std::atomic<juce::int64> slowDiskSamples { 0 }; // frames refused while every file could be written: a full queue
    std::atomic<juce::int64> missedInputSamples { 0 }; // of droppedSamples: what the input never delivered
    std::atomic<double> sampleRate { 48000.0 };

    // Free bytes of a folder's volume; the system's when empty (message thread).
    std::function<juce::int64 (const juce::File&)> freeBytesOverride;
    // The local time that names take folders; the system clock when empty.
    std::function<juce::Time()> clock;
    // A stem's write or flush failed in this take: from then on every slice is refused (counted as
    // dropped, but not as a slow disk's). The take should be stopped.
    bool hasWriteFailed() const noexcept;
    // What a take whose write failed kept: "The disk is full: the take stopped at %time%", or the
    // system's reason; empty for a take whose writes all worked.
    static juce::String writeFailureText (const TakeInfo& take);
    // A finished "recording.json" that could not be written (a full disk) is kept and written by
    // this call, by the next start or stop and at destruction; true when none is left waiting.
    bool retryPendingRecord();

    // Test seams: the n-th stem open of a start fails (1 the mix); the disk thread sleeps once.
    int failStemOpen = 0;
    void stallDiskOnce (int ms) noexcept;
    bool isDiskStalled() const noexcept;

    struct Take;
    struct DiskState;

private:
    bool openStem (Take& take, Stem stem, const juce::File& file, int channels, int bits, juce::String& error);
    bool writeRecordingJson (const TakeInfo& take, bool finished);
    juce::Time now() const;

    std::shared_ptr<DiskState> disk;      // shared with the disk thread's loop
    std::shared_ptr<Take> running;        // message thread
    std::unique_ptr<mirel::platform::JobQueue> diskThread; // made by the first successful start
    juce::SpinLock writerLock;     // guards `live` between the message thread and the audio thread
    Take* live = nullptr;          // the running take's queues, read by the audio thread
    mutable juce::CriticalSection infoLock; // guards the takes and the provider
    std::function<juce::var()> settingsProvider;
    TakeInfo currentTake, lastTake;
    juce::var startSettings;       // message thread
    juce::int64 startTimeMs = 0;   // message thread
    std::mutex pendingLock;        // guards the finished recording.json still to write, and its text
    juce::File pendingRecord;
    juce::String pendingRecordText;
    juce::int64 lastMissingInput = -1; // audio thread

    JUCE_DECLARE_NON_COPYABLE (SessionRecorder)
};

// The recordings root: "Recordings" in the folder "Mirel Studio" of the user's documents. Not created.
juce::File getRecordingsFolder();

// The newest "recording.json" of a take folder under the recordings root written in the last
// 24 hours, or an empty file.
juce::File findRecentTakeRecord();
juce::File findRecentTakeRecord (const juce::File& root, juce::int64 nowMs);
