#pragma once

// What the processor's music ring carries: its newest samples, and which of the stand-in video
// site's tones is strongest in them.
#include "PluginProcessor.h"
#include "Signals.h"

#include <initializer_list>
#include <vector>

namespace mireltest
{
// The last `frames` samples of the processor's music ring (left channel).
inline std::vector<float> musicRingTail (const LarimonAudioProcessor& p, int frames)
{
    const auto& ring = p.musicRing;
    const int size = LarimonAudioProcessor::musicRingSize;
    const int end = ring.musicWriteIndex.load (std::memory_order_acquire);
    std::vector<float> out ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        out[(size_t) i] = ring.musicRingLeft[((end - frames + i) % size + size) % size];
    return out;
}

// The strongest of the site's tones (300 to 1280 Hz in steps of 20) and the other tones in x.
inline int strongestSiteTone (const std::vector<float>& x, double rate, std::initializer_list<int> others = {})
{
    int best = 0;
    double bestAmplitude = 0.0;
    auto consider = [&] (int hz)
    {
        const double a = toneAmplitude (x, 0, (int) x.size(), hz, rate);
        if (a > bestAmplitude)
        {
            bestAmplitude = a;
            best = hz;
        }
    };
    for (int hz = 300; hz <= 1280; hz += 20)
        consider (hz);
    for (int hz : others)
        consider (hz);
    return best;
}
} // namespace mireltest
