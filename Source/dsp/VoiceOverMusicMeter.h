#pragma once

#include "dsp/KWeighting.h"

#include <array>
#include <atomic>

// How many LU the processed voice sits above the music while the user sings. K-weighted
// 100 ms blocks are averaged over 400 ms; blocks where both are present (voice no more than
// 15 LU under the music) feed leaky sums. Valid after 3 s of singing, kept through 20 s of
// silence. Reads only.
class VoiceOverMusicMeter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // A null right channel repeats its left; a null left channel counts as silence.
    void process (const float* voiceLeft, const float* voiceRight, const float* musicLeft, const float* musicRight,
                  int numSamples) noexcept;

    // May be raised from any thread: start a new measurement.
    void requestReset() noexcept { resetRequest.store (true, std::memory_order_relaxed); }

    // May be read from any thread.
    float getVoiceOverMusicLu() const noexcept { return voiceOverMusicLu.load (std::memory_order_relaxed); }
    bool isValid() const noexcept { return valid.load (std::memory_order_relaxed); }

    float getConfidence() const noexcept { return state.confidence; }

    // Off: the filters run through silence too, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

private:
    void blockUpdate() noexcept;
    bool silentAfterShelves (const float* voiceLeft, const float* voiceRight, const float* musicLeft,
                             const float* musicRight, int n) const noexcept;

    double sampleRate = 48000.0;
    double leak = 0.0;
    int blockLen = 4800;
    bool restingAllowed = true;
    // Running state; reset() starts it from these values.
    struct State
    {
        int count = 0;
        KWeighting::Channel voiceLeftState, voiceRightState, musicLeftState, musicRightState;
        double voiceSum = 0.0, musicSum = 0.0;
        std::array<double, 8> history {}; // four voice block mean squares, then four of the music
        int historyIndex = 0;
        int historyFill = 0;
        double voiceAcc = 0.0, musicAcc = 0.0;
        float confidence = 0.0f;
        float quietSteps = 20.0f;
    } state;
    KWeighting weighting;
    std::atomic<float> voiceOverMusicLu { 0.0f };
    std::atomic<bool> valid { false };
    std::atomic<bool> resetRequest { false };
};
