#pragma once

#include "dsp/ButterworthSvf.h"

#include <atomic>

// Lowers the centred singer of a stereo backing track: the mid signal between 150 Hz and
// 6 kHz is attenuated by `amount`; bass, highs and the sides pass. Tracks measured as mono
// (side far below mid, with -24/-30 dB hysteresis, decided every 0.1 s) are left alone.
class VocalReducer
{
public:
    static constexpr double lowSplitHz = 150.0;
    static constexpr double highSplitHz = 6000.0;

    VocalReducer();

    void prepare (double sampleRate);

    // In place; does nothing without a right channel.
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the filters and the analysis; the reduction starts from none.
    void reset() noexcept;

    // Set by the owner before each block.
    bool enabled = false; // "MUSIC_VOX_ON"
    float amount = 0.7f;  // "MUSIC_VOX_AMOUNT" / 100, 0..1

    float getAmountSmoothed() const noexcept { return (float) state.amountSmoothed; }
    // May be read from any thread.
    bool isMono() const noexcept { return mono.load (std::memory_order_relaxed); }
    bool isAnalysed() const noexcept { return analysed.load (std::memory_order_relaxed); }

    // 100 x the applied amount after the last block; may be read from any thread.
    float getReductionPercent() const noexcept { return reductionPercent.load (std::memory_order_relaxed); }

private:
    double sampleRate = 48000.0;
    ButterworthSvf lowSplit, highSplit;
    // Double: in float a coefficient this close to 1 stalls about 1e-4 short of the target.
    double smoothCoef = 0.9998;
    int blockLen = 4800;

    struct State
    {
        double amountSmoothed = 0.0;
        double midSum = 0.0, sideSum = 0.0;
        int count = 0;
    } state;
    // Written by the audio thread, read by the displays.
    std::atomic<bool> mono { true }, analysed { false };
    std::atomic<float> reductionPercent { 0.0f };
};
