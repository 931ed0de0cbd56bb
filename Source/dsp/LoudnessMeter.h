#pragma once

#include "dsp/KWeighting.h"

#include <cstddef>
#include <vector>

// Integrated loudness of one measurement: K-weighted 100 ms block powers, gated at -70 LUFS and
// 10 dB under the mean of the windows kept.
class LoudnessMeter
{
public:
    // Clears everything for a new measurement at this rate; expectedSamples, when known, sizes
    // the block list once.
    void reset (double sampleRate, long long expectedSamples = 0);
    // Feeds samples; without a right channel only the left is weighted and summed.
    void process (const float* left, const float* right, int count);

    double integratedLufs() const { return integratedLufs (blocks); }
    const std::vector<double>& getBlockPowers() const { return blocks; }
    int getBlockSamples() const { return blockSamples; }

    // Gated loudness of 100 ms block powers (400 ms windows moving by one block); -200 when
    // nothing passes the gates or there are fewer than four blocks.
    static double integratedLufs (const std::vector<double>& blockPowers);

private:
    double sampleRate = 48000.0;
    KWeighting weighting;
    KWeighting::Channel channels[2];
    int blockSamples = 4800, inBlock = 0;
    double sum = 0.0;
    std::vector<double> blocks;
};
