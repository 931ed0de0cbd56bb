#pragma once

#include <atomic>
#include <vector>

// Look-ahead brick-wall limiter for stereo or mono blocks. The look-ahead window (about
// 1 ms) is also its latency. Nothing is allocated outside the constructor and prepare().
class PeakLimiter
{
public:
    PeakLimiter();

    // Sets the rate and window, allocates the rings and resets; the threshold is kept.
    void prepare (double sampleRate);

    void reset() noexcept;

    // In place; right may be null. Returns the smallest gain applied in the block (1 when empty).
    float process (float* left, float* right, int numSamples) noexcept;

    // Linear ceiling; may be set from another thread, taken at the start of each block.
    void setThreshold (float linear) noexcept { threshold.store (linear, std::memory_order_relaxed); }
    float getThreshold() const noexcept { return threshold.load (std::memory_order_relaxed); }

    // Largest gain reduction of the last block, 0..60 dB.
    float getReductionDb() const noexcept { return reductionDb.load (std::memory_order_relaxed); }

    // Look-ahead in samples, which is also the output delay.
    int getLatencySamples() const noexcept { return window; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Off: silence runs through the delay lines too, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

private:
    void allocate();
    bool delaysOnly (const float* left, const float* right, int numSamples, float thr) const noexcept;
    bool restsThrough (const float* left, const float* right, int numSamples) const noexcept;

    double sampleRate = 48000.0;
    int window = 48;
    std::atomic<float> threshold { 0.891f };
    float releaseCoef = 0.001f;
    bool restingAllowed = true;
    std::vector<float> delayLeft, delayRight, request, average;
    // Running state; reset() starts it from these values.
    struct State
    {
        int index = 0;
        double averageSum = 0.0; // reset() starts it at the window length (every gain 1)
        float heldGain = 1.0f;
        int requestsBelowOne = 0; // entries of the request ring that are not 1
        int unityRun = 0;         // samples since the held gain was last below 1
    } state;
    std::atomic<float> reductionDb { 0.0f };
};
