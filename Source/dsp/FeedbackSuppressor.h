#pragma once

#include "dsp/RealFft.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirel::dsp
{
// Whether v stands less than `height` above the upper median of the 20 spectrum values at
// k +- 3..12 (v - median < height), without sorting them.
bool withinOfLocalFloor (const float* spectrum, int k, float v, float height) noexcept;
} // namespace mirel::dsp

// Howl suppressor for the mono microphone signal when singing through loudspeakers: a bank
// of twelve narrow peaking cuts. Slots 0-3 hold notches saved by the speaker feedback test,
// slots 4-11 notches learned from the spectrum of the suppressor's own output (the detector
// lives in FeedbackDetection.cpp). prepare() allocates; process() never allocates, locks
// or waits.
class FeedbackSuppressor
{
public:
    static constexpr int numSlots = 12;
    static constexpr int numSavedSlots = 4;
    static constexpr int numTrackers = 16;
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;   // 4096
    static constexpr int numBins = fftSize / 2;     // 2048
    static constexpr int hopSize = 1024;
    // The rings keep two transforms' worth, so an analysis can read the samples of its hop
    // while the ones after it come in.
    static constexpr int historySize = 2 * fftSize;
    // The analysis of a hop runs in three steps this many samples apart (the spectrum, the
    // music's spectrum, the decisions), so no single block carries all of it.
    static constexpr int analysisStepSpacing = 128;
    static constexpr int tickPeriod = 32;
    static constexpr float maxDepthDb = -18.0f;

    // One notch as it crosses between the saved state, the suppressor and the feedback test.
    struct NotchState
    {
        float hz = 0.0f;
        float depthDb = 0.0f;     // 0 or negative
        float widthOct = 0.1f;
        std::uint8_t saved = 0;
        std::uint8_t active = 0;
    };
    using SavedNotches = std::array<NotchState, numSavedSlots>;
    using AllNotches = std::array<NotchState, numSlots>;

    FeedbackSuppressor();
    ~FeedbackSuppressor();

    // Audio stopped. Sizes the rings, makes the transform and resets.
    void prepare (double sampleRate);

    // Audio thread: clears the rings and filters and forgets every notch, the saved ones too
    // (they are to be posted again afterwards).
    void reset() noexcept;

    // Audio thread: filters a mono block in place and analyses the output every 1024 samples.
    void process (float* samples, int numSamples) noexcept;

    // Audio thread, after process(): appends the music reference (mono average of left and
    // right; right may be null) for the detector's music check.
    void pushReference (const float* left, const float* right, int numSamples) noexcept;

    // Message thread: hands four saved notches to the audio thread (taken at a later block).
    void postSavedNotches (const SavedNotches& notches);

    // Any thread: empties the learned slots at the next block; the saved slots stay.
    void requestForgetLearned() noexcept { forgetLearnedRequest.store (true); }

    // Message thread: the twelve notches as last published by the audio thread; returns
    // how many are active.
    int exportNotchStates (AllNotches& out) const noexcept;

    // Read-outs for the feedback test.
    int getDetectionCount() const noexcept { return detectionCount.load(); }
    float getLastDetectedHz() const noexcept { return lastDetectedHz.load(); }
    bool takeDetectedFlag() noexcept { return detectedFlag.exchange (false); }

    double getSampleRate() const noexcept { return sampleRate; }

    // Per-block inputs, set on the audio thread right before process().
    bool voicePitchValid = false;
    float voicePitchHz = 0.0f;
    bool enabled = false;
    bool testMode = false;
    float sensitivity = 0.5f;

private:
    friend struct FeedbackSuppressorTestAccess;

    struct Slot
    {
        float hz = 0.0f;
        float depthDb = 0.0f;
        float widthOct = 0.1f;
        std::uint8_t saved = 0;
        std::uint8_t active = 0;
        float smoothLog2Hz = 0.0f;
        float smoothDepthDb = 0.0f;
        float smoothLog2Width = 0.0f;
        float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, m1 = 0.0f;
        float ic1 = 0.0f, ic2 = 0.0f;
        std::int64_t lastActionSample = 0;
        std::uint8_t engaged = 0;
        // Smoothed values the coefficients were last computed from (they settle after a while).
        float coeffLog2Hz = -1.0f, coeffDepthDb = 1.0f, coeffLog2Width = -1.0f;

        void reset (bool isSaved) noexcept;
        NotchState head() const noexcept { return { hz, depthDb, widthOct, saved, active }; }
    };

    struct Tracker
    {
        std::uint8_t active = 0;
        float bin = 0.0f;
        float anchorBin = 0.0f;
        std::uint8_t hits = 0;
        float level[8] {};
        int framesSinceAction = 1000;
        std::uint8_t musicHere = 0, harmonicHere = 0;
        float level2x[8] {}, level3x[8] {}, levelHalf[8] {};
        float levelMusic[8] {};

        void reset() noexcept { *this = Tracker(); }
    };

    struct Candidate
    {
        float bin = 0.0f;
        float levelDb = 0.0f;
        bool musicHere = false;
        bool harmonicHere = false;
    };

    // Published copy of one slot; written by the audio thread under a sequence counter.
    struct SnapshotEntry
    {
        std::atomic<float> hz { 0.0f }, depthDb { 0.0f }, widthOct { 0.1f };
        std::atomic<int> flags { 0 };   // bit 0 active, bit 1 saved slot
    };

    void takeRequests() noexcept;
    void updateCoefficients() noexcept;
    void refreshSnapshot() noexcept;

    // FeedbackDetection.cpp
    void startAnalysis() noexcept;
    void transformReference() noexcept;
    void finishAnalysis() noexcept;
    int findCandidates (Candidate (&candidates)[numTrackers], float prominence, bool referenceValid) noexcept;
    void ageTrackers() noexcept;
    void matchCandidates (const Candidate* candidates, int numCandidates, bool referenceValid) noexcept;
    void measureTrackers (bool referenceValid) noexcept;
    void decideFeedback (int persistence) noexcept;
    void releaseUnusedNotches() noexcept;
    void act (float hz, int severity) noexcept;
    void transformRing (const std::vector<float>& ring, int writeIndex) noexcept;
    void computeSpectrum (const std::vector<float>& ring, int writeIndex, std::vector<float>& outDb) noexcept;
    void referenceLevelsAround (int bin, float (&around)[25]) noexcept;
    float goertzelDb (const std::vector<float>& ring, int writeIndex, float bin, int block) const noexcept;
    void goertzelDb4 (const std::vector<float>& ring, int writeIndex, const float (&bins)[4], int block, float (&outDb)[4]) const noexcept;
    void startTracker (Tracker& t, float bin, bool referenceValid) const noexcept;

    double sampleRate = 48000.0;
    float binHz = 48000.0f / (float) fftSize;
    float smoothing = 0.1f;
    float fadeStep = 0.001f;
    std::unique_ptr<RealFft> fft;
    std::vector<float> history;
    std::vector<float> window4096;
    std::vector<float> fftBuffer;
    std::vector<float> spectrumDb;
    std::vector<float> window1024;
    std::vector<float> referenceHistory;
    std::vector<float> referenceMagnitude;
    bool referenceTransformed = false;

    // Running state; reset() starts it from these values (the first four slots marked saved).
    struct State
    {
        float fade = 0.0f;
        std::int64_t sampleCount = 0;
        int tickCountdown = 0;
        int hopCounter = 0;
        int historyWrite = 0;
        std::array<Slot, numSlots> slots;
        std::array<Tracker, numTrackers> trackers;
        int referenceWrite = 0;
        std::int64_t referenceWrittenAt = -1;
        // The analysis under way: its step still to run (0: none), and the rings' write
        // positions and the sample count at its hop.
        int analysisStep = 0;
        int analysisWrite = 0;
        int analysisReferenceWrite = 0;
        std::int64_t analysisSampleCount = 0;
        bool analysisReferenceValid = false;
    } state;

    std::atomic<bool> forgetLearnedRequest { false };
    std::atomic<bool> detectedFlag { false };
    std::atomic<int> detectionCount { 0 };
    std::atomic<float> lastDetectedHz { 0.0f };

    juce::SpinLock mailboxLock;
    SavedNotches mailbox {};
    std::atomic<bool> mailboxPending { false };

    std::array<SnapshotEntry, numSlots> snapshot;
    std::atomic<std::uint32_t> snapshotSequence { 0 };

    JUCE_DECLARE_NON_COPYABLE (FeedbackSuppressor)
};
