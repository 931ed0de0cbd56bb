#pragma once

// The voice chain's benchmark signal and settings, shared by its benchmarks.

#include "dsp/VoiceChain.h"

#include <cmath>
#include <random>
#include <vector>

namespace benchsupport
{
// A sung-like tone (harmonics of 220 Hz with vibrato) and a little noise, long enough to loop.
inline std::vector<float> voiceSignal (int n, double rate)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> d (-0.01f, 0.01f);
    std::vector<float> x ((size_t) n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        phase += 2.0 * 3.141592653589793 * 220.0 * (1.0 + 0.01 * std::sin (2.0 * 3.141592653589793 * 5.5 * i / rate)) / rate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (h * phase) / h;
        x[(size_t) i] = 0.2f * (float) s + d (rng);
    }
    return x;
}

inline VoiceChainParams everyStageOn()
{
    VoiceChainParams p;
    p.autotuneAmount = 80.0f;
    p.scaleMask = 0xAB5;
    p.harmonyOn = true;
    p.compAmount = 60.0f;
    p.voiceFxMode = 4;
    p.deEssAmount = 50.0f;
    p.echoMix = 20.0f;
    p.reverbShortMix = 15.0f;
    p.reverbMix = 35.0f;
    p.reverbMode = 1;
    for (int i = 0; i < 6; ++i)
        p.eqBands[(size_t) i] = MultiBandEq::defaultVoiceBand (i);
    return p;
}
} // namespace benchsupport
