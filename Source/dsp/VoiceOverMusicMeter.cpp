#include "dsp/VoiceOverMusicMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float step = 0.1f;

// Counters grow in 0.1 steps; half a step of slack absorbs the rounding of the sum.
inline bool reached (float value, float limit) noexcept { return value >= limit - 0.5f * step; }

inline double loudnessOrFloor (double meanSquare) noexcept
{
    return meanSquare > 0.0 ? KWeighting::loudness (meanSquare) : -200.0;
}
} // namespace

void VoiceOverMusicMeter::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockLen = (int) std::lround (0.1 * sampleRate);
    if (blockLen < 2)
        blockLen = 1;
    leak = std::exp (-0.0125);
    weighting.design (sampleRate);
    reset();
}

void VoiceOverMusicMeter::reset() noexcept
{
    voiceLeftState.clear();
    voiceRightState.clear();
    musicLeftState.clear();
    musicRightState.clear();
    voiceSum = musicSum = 0.0;
    history.fill (0.0);
    historyIndex = 0;
    historyFill = 0;
    count = 0;
    voiceAcc = musicAcc = 0.0;
    confidence = 0.0f;
    quietSteps = 20.0f;
    voiceOverMusicLu.store (0.0f, std::memory_order_relaxed);
    valid.store (false, std::memory_order_relaxed);
}

void VoiceOverMusicMeter::process (const float* voiceLeft, const float* voiceRight, const float* musicLeft,
                                   const float* musicRight, int numSamples) noexcept
{
    if (resetRequest.exchange (false))
        reset();

    if (voiceRight == nullptr)
        voiceRight = voiceLeft;
    if (musicRight == nullptr)
        musicRight = musicLeft;

    for (int i = 0; i < numSamples; ++i)
    {
        const double vl = weighting.process (voiceLeftState, voiceLeft != nullptr ? voiceLeft[i] : 0.0f);
        const double vr = weighting.process (voiceRightState, voiceRight != nullptr ? voiceRight[i] : 0.0f);
        const double ml = weighting.process (musicLeftState, musicLeft != nullptr ? musicLeft[i] : 0.0f);
        const double mr = weighting.process (musicRightState, musicRight != nullptr ? musicRight[i] : 0.0f);
        voiceSum += vl * vl + vr * vr;
        musicSum += ml * ml + mr * mr;
        if (++count >= blockLen)
            blockUpdate();
    }
}

void VoiceOverMusicMeter::blockUpdate() noexcept
{
    history[(size_t) historyIndex] = voiceSum / count;
    history[(size_t) historyIndex + 4] = musicSum / count;
    historyIndex = (historyIndex + 1) % 4;
    voiceSum = musicSum = 0.0;
    count = 0;
    const bool wasFull = historyFill >= 3;
    historyFill = std::min (historyFill + 1, 4);

    double v = 0.0, m = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        v += history[(size_t) i];
        m += history[(size_t) i + 4];
    }
    v *= 0.25;
    m *= 0.25;
    const double voiceLoudness = loudnessOrFloor (v);
    const double musicLoudness = loudnessOrFloor (m);

    if (wasFull && musicLoudness > -50.0 && voiceLoudness > -50.0 && voiceLoudness > musicLoudness - 15.0)
    {
        voiceAcc = leak * voiceAcc + v;
        musicAcc = leak * musicAcc + m;
        confidence = std::min (8.0f, confidence + step);
        quietSteps = 0.0f;
        voiceOverMusicLu.store ((float) (10.0 * std::log10 (voiceAcc / musicAcc)), std::memory_order_relaxed);
    }
    else
    {
        quietSteps += step;
        if (reached (quietSteps, 20.0f))
        {
            voiceAcc = musicAcc = 0.0;
            confidence = 0.0f;
        }
    }

    valid.store (reached (confidence, 3.0f) && ! reached (quietSteps, 20.0f), std::memory_order_relaxed);
}
