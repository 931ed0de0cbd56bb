#pragma once

#include "dsp/MultiBandEq.h"

#include <array>
#include <atomic>
#include <vector>

// The eight-band Music EQ of the music path. Switching it on or off fades the whole stage
// over 20 ms; a completed fade-out clears the filters so the next switch-on starts fresh.
class MusicEqStage
{
public:
    static constexpr int numBands = 8;
    static constexpr int maxBlock = 4096;

    MusicEqStage();

    void prepare (double sampleRate);

    // In place; right may be null. Longer blocks are taken in slices of maxBlock.
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the filters and jumps the fade to the switch.
    void reset() noexcept;

    // Written by the owner before each block: the bands go into musicBands and the
    // equaliser's targets, which glide toward them.
    void setBands (const std::array<EqBand, numBands>& bands) noexcept;
    void setBand (int index, const EqBand& band) noexcept;

    // True while the stage has to be called: on, or still fading out.
    bool needsProcessing() const noexcept { return enabled || fade > 0.0f; }
    float getFade() const noexcept { return fade; }
    double getSampleRate() const noexcept { return sampleRate; }

    MultiBandEq& getEqualiser() noexcept { return eq; }

    std::array<EqBand, numBands> musicBands;
    bool enabled = false; // set by the owner before each block ("MUSIC_EQ_ON")

private:
    void processSlice (float* left, float* right, int n) noexcept;

    MultiBandEq eq { numBands };
    std::vector<float> dryLeft, dryRight;
    double sampleRate = 48000.0;
    float rampStep = 0.001f;
    float fade = 0.0f;
};
