/*
 * Sums weighted samples into 100 ms block powers and turns the list of them into one gated
 * loudness figure. A partly filled block is carried from call to call, so the caller's buffer
 * sizes do not move the block borders. reset has to come first, since it fits the filter and the
 * block length to the rate.
 */
#include "dsp/LoudnessMeter.h"

#include <cmath>

void LoudnessMeter::reset (double rate, long long expectedSamples)
{
    sampleRate = rate;
    weighting.design (rate);
    channels[0].clear();
    channels[1].clear();
    blockSamples = std::max (1, (int) std::lround (0.1 * rate));
    inBlock = 0;
    sum = 0.0;
    blocks.clear();
    if (expectedSamples > 0)
        blocks.reserve ((size_t) (expectedSamples / blockSamples + 1));
}

void LoudnessMeter::process (const float* left, const float* right, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const double l = weighting.process (channels[0], (double) left[i]);
        sum += l * l;
        if (right != nullptr)
        {
            const double r = weighting.process (channels[1], (double) right[i]);
            sum += r * r;
        }
        if (++inBlock == blockSamples)
        {
            // Channel powers are added, not averaged: equal channels read about 3 dB above one
            // alone.
            blocks.push_back (sum / blockSamples);
            sum = 0.0;
            inBlock = 0;
        }
    }
}

double LoudnessMeter::integratedLufs (const std::vector<double>& p)
{
    if (p.size() < 4)
        return -200.0;
    // -70 LUFS as a mean power, with the offset of the final formula undone: (-70 + 0.691) / 10 =
    // -6.9309.
    const double absoluteGate = std::pow (10.0, -6.9309);

    double keptSum = 0.0;
    size_t kept = 0;
    // Four blocks give one window, five give two; the size check above keeps this unsigned
    // subtraction from wrapping.
    const size_t windows = p.size() - 3;
    for (size_t w = 0; w < windows; ++w)
    {
        const double power = (p[w] + p[w + 1] + p[w + 2] + p[w + 3]) / 4.0;
        if (power > absoluteGate)
        {
            keptSum += power;
            ++kept;
        }
    }
    if (kept == 0)
        return -200.0;

    const double relativeGate = 0.1 * keptSum / (double) kept;
    double sum = 0.0;
    size_t counted = 0;
    for (size_t w = 0; w < windows; ++w)
    {
        const double power = (p[w] + p[w + 1] + p[w + 2] + p[w + 3]) / 4.0;
        if (power > absoluteGate && power > relativeGate)
        {
            sum += power;
            ++counted;
        }
    }
    if (counted == 0)
        return -200.0;
    return 10.0 * std::log10 (sum / (double) counted) - 0.691;
}
