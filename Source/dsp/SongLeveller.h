#pragma once

#include "dsp/KWeighting.h"

#include <atomic>

// Brings every song to the same loudness. The song's K-weighted loudness is estimated per
// 100 ms block with an averaging time that grows as the song plays (0.4 s to 30 s); blocks
// far below the estimate are ignored and a pause of 1.5 s starts a new song. The gain glides
// (1.5 s) toward the target, limited to -12..+9 dB.
class SongLeveller
{
public:
    static constexpr float minGainDb = -12.0f;
    static constexpr float maxGainDb = 9.0f;

    void prepare (double sampleRate);
    void reset() noexcept;

    // In place; right may be null.
    void process (float* left, float* right, int numSamples) noexcept;

    // "MUSIC_LEVEL_TARGET" choice: 0 or less -> -20, 1 -> -18, 2 or more -> -16 LUFS.
    static float targetForChoice (int choice) noexcept;

    // Set by the owner before each block.
    bool enabled = false;      // "MUSIC_LEVEL_ON"
    float targetLufs = -18.0f;

    // May be raised from any thread: forget the current song.
    void requestReset() noexcept { resetRequest.store (true, std::memory_order_relaxed); }

    float getGainDb() const noexcept { return (float) state.gainDb; }
    bool hasSongEstimate() const noexcept { return state.hasEstimate; }

    // For meters and reports; may be read from any thread.
    float getMeasuredLufs() const noexcept { return measuredLufs.load (std::memory_order_relaxed); }
    float getMeterGainDb() const noexcept { return meterGainDb.load (std::memory_order_relaxed); }

private:
    void blockUpdate() noexcept;

    double sampleRate = 48000.0;
    KWeighting weighting;
    // Running state; reset() starts it from these values.
    struct State
    {
        KWeighting::Channel left, right;
        int count = 0;
        double sum = 0.0;
        double energy = 0.0;
        bool hasEstimate = false;
        float elapsed = 0.0f;
        float quietTime = 0.0f;
        float gainGoalDb = 0.0f;
        // Double: in float the 1.5 s glide would stall up to 0.02 dB short of its goal.
        double gainDb = 0.0;
        float gainLinear = 1.0f;
    } state;
    int blockLen = 4800;
    double smoothCoef = 0.9999;
    std::atomic<bool> resetRequest { false };
    std::atomic<float> measuredLufs { -100.0f };
    std::atomic<float> meterGainDb { 0.0f };
};
