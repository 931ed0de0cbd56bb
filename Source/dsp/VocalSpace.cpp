/*
 * Follows the voice's energy in chunks of up to 32 samples and turns it into a cut for the single
 * EQ band that the music runs through. The cut jumps up to a higher goal at once and falls back
 * slowly. settleCount measures how long the cut has been 0; once it reaches settleSamples, the EQ
 * is cleared and left out until the cut rises again.
 */
#include "dsp/VocalSpace.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

VocalSpaceStage::VocalSpaceStage()
{
    setCut (0.0f);
    eq.reset();
}

void VocalSpaceStage::setCut (float cutDb) noexcept
{
    eq.bands[0] = { 2, centreHz, -cutDb, bandQ, true };
}

void VocalSpaceStage::prepare (double rate)
{
    eq.prepare (rate);
    sampleRate = eq.getSampleRate();
    // A step covers a chunk, not a sample: at 48 kHz, exp (-32 / 480) is about 0.936.
    envCoef = (float) std::exp (-(double) chunkSamples / (0.01 * sampleRate));
    releaseCoef = (float) std::exp (-(double) chunkSamples / (0.25 * sampleRate));
    settleSamples = (int) (0.2 * sampleRate);
    reset();
}

void VocalSpaceStage::reset() noexcept
{
    setCut (0.0f);
    eq.reset();
    settleCount = settleSamples;
    voiceEnv = 0.0f;
    duckDb = 0.0f;
    duckMeter.store (0.0f, std::memory_order_relaxed);
}

void VocalSpaceStage::process (float* musicLeft, float* musicRight, const float* voiceLeft, const float* voiceRight,
                               int numSamples) noexcept
{
    if (musicLeft == nullptr || numSamples <= 0)
        return;
    // The voice is checked too, as a single NaN in it would stay in voiceEnv.
    const mirel::dsp::FiniteBlockGuard guard (*this, musicLeft, musicRight, numSamples,
                                              mirel::dsp::allFinite (musicLeft, musicRight, numSamples)
                                                  && mirel::dsp::allFinite (voiceLeft, voiceRight, numSamples));
    if (guard.skip)
        return;
    if (! enabled && settleCount >= settleSamples)
        return;

    const float depth = std::clamp (depthDb, 0.0f, 6.0f);

    for (int start = 0; start < numSamples; start += chunkSamples)
    {
        const int len = std::min (chunkSamples, numSamples - start);

        double e = 0.0;
        if (voiceLeft != nullptr)
        {
            const float* vl = voiceLeft + start;
            const float* vr = voiceRight != nullptr ? voiceRight + start : vl;
            for (int i = 0; i < len; ++i)
                e += 0.5 * ((double) vl[i] * vl[i] + (double) vr[i] * vr[i]);
            e /= len;
        }
        voiceEnv = (float) e + (voiceEnv - (float) e) * envCoef;

        float goal = 0.0f;
        // Rises from no cut at -50 dB to full depth at -38 dB: an envelope of 2.5e-5 is about -46
        // dB, a third of the way, so 1 dB at a depth of 3.
        if (enabled)
            goal = std::clamp ((10.0f * std::log10 (voiceEnv + 1.0e-12f) + 50.0f) / 12.0f, 0.0f, 1.0f) * depth;

        if (goal >= duckDb)
            duckDb = goal;
        else
            duckDb = goal + (duckDb - goal) * releaseCoef;
        // The release only nears its goal. Without this landing on 0, settleCount would keep
        // restarting long after the voice has stopped.
        if (duckDb < 0.001f)
            duckDb = 0.0f;

        if (duckDb > 0.0f)
            settleCount = 0;
        else
            settleCount = std::min (settleCount + len, settleSamples);

        if (settleCount < settleSamples)
        {
            setCut (duckDb);
            eq.process (musicLeft + start, musicRight != nullptr ? musicRight + start : nullptr, len);
            duckMeter.store (duckDb, std::memory_order_relaxed);
        }
        else
        {
            setCut (0.0f);
            eq.reset();
            duckMeter.store (0.0f, std::memory_order_relaxed);
            // While enabled the loop goes on, since a later chunk may bring voice. Disabled, the
            // goal stays 0 for the rest of the block.
            if (! enabled)
                return;
        }
    }
}
