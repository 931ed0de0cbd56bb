#include "dsp/PeakLimiter.h"
#include "dsp/RestingBlocks.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

PeakLimiter::PeakLimiter()
{
    allocate();
    reset();
}

void PeakLimiter::allocate()
{
    delayLeft.assign ((size_t) window + 1, 0.0f);
    delayRight.assign ((size_t) window + 1, 0.0f);
    request.assign ((size_t) window + 1, 1.0f);
    average.assign ((size_t) window, 1.0f);
}

void PeakLimiter::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    window = (int) std::lround (sampleRate / 1000.0);
    if (window < 5)
        window = 4;
    allocate();
    releaseCoef = (float) (1.0 - std::exp (-1.0 / (0.08 * sampleRate)));
    reset();
}

void PeakLimiter::reset() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    std::fill (request.begin(), request.end(), 1.0f);
    std::fill (average.begin(), average.end(), 1.0f);
    state = {};
    state.averageSum = (double) window;
    state.unityRun = window + 1;
}

// With no request below 1 in the ring and every held gain of the last window 1, a block whose
// peaks stay at the threshold or under it changes nothing but the delay lines: the gain is 1.
bool PeakLimiter::delaysOnly (const float* left, const float* right, int numSamples, float thr) const noexcept
{
    if (state.requestsBelowOne != 0 || state.unityRun <= window || state.averageSum != (double) window)
        return false;
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (left[i]));
    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (right[i]));
    return peak <= thr;
}

// With the delay lines holding +0 only, a block of +0 at unity gain comes out as it went in
// and leaves the lines as they are: only the ring position moves on.
bool PeakLimiter::restsThrough (const float* left, const float* right, int numSamples) const noexcept
{
    return restingAllowed && mirel::dsp::allPositiveZero (left, numSamples) && mirel::dsp::allPositiveZero (right, numSamples)
           && mirel::dsp::allPositiveZero (delayLeft.data(), (int) delayLeft.size())
           && mirel::dsp::allPositiveZero (delayRight.data(), (int) delayRight.size());
}

float PeakLimiter::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return 1.0f;
    if (left == nullptr || numSamples <= 0)
    {
        reductionDb.store (0.0f, std::memory_order_relaxed);
        return 1.0f;
    }

    const float thr = threshold.load (std::memory_order_relaxed);
    const int ring = window + 1;
    float* const req = request.data();
    float gmin = 1.0e30f;

    // The delayed sample at the gain, clamped to the threshold; the input takes its place.
    const auto delayed = [&] (int i, float a, float b, float g) {
        delayLeft[(size_t) state.index] = a;
        delayRight[(size_t) state.index] = b;
        const int oldest = state.index + 1 == ring ? 0 : state.index + 1;
        left[i] = std::clamp (g * delayLeft[(size_t) oldest], -thr, thr);
        if (right != nullptr)
            right[i] = std::clamp (g * delayRight[(size_t) oldest], -thr, thr);
        state.index = oldest;
    };

    // Silence passes the threshold whenever delaysOnly would pass it: no need to find its peak.
    const bool unityState = state.requestsBelowOne == 0 && state.unityRun > window && state.averageSum == (double) window;
    if (unityState && thr >= 0.0f && restsThrough (left, right, numSamples))
    {
        gmin = (float) (state.averageSum / (double) window);
        state.index = (int) ((state.index + (int64_t) numSamples) % ring);
        state.unityRun = std::min (state.unityRun + numSamples, 1 << 30);
    }
    else if (delaysOnly (left, right, numSamples, thr))
    {
        const float g = (float) (state.averageSum / (double) window);
        for (int i = 0; i < numSamples; ++i)
            delayed (i, left[i], right != nullptr ? right[i] : left[i], g);
        gmin = g;
        state.unityRun = std::min (state.unityRun + numSamples, 1 << 30);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = left[i];
            const float b = right != nullptr ? right[i] : a;

            const float peak = std::max (std::abs (a), std::abs (b));
            const float wanted = peak > thr ? thr / peak : 1.0f;
            state.requestsBelowOne += (wanted != 1.0f ? 1 : 0) - (req[state.index] != 1.0f ? 1 : 0);
            req[state.index] = wanted;

            // The smallest request in the ring; 1 when all of them are.
            float m = 1.0f;
            if (state.requestsBelowOne > 0)
            {
                m = req[0];
                for (int j = 1; j < ring; ++j)
                    m = std::min (m, req[j]);
            }

            if (m < state.heldGain)
                state.heldGain = m;
            else
                state.heldGain += (m - state.heldGain) * releaseCoef;
            state.unityRun = state.heldGain == 1.0f ? std::min (state.unityRun + 1, 1 << 30) : 0;

            const int slot = state.index == window ? 0 : state.index;
            state.averageSum += (double) state.heldGain - (double) average[(size_t) slot];
            average[(size_t) slot] = state.heldGain;
            const float g = (float) (state.averageSum / (double) window);
            gmin = std::min (gmin, g);
            delayed (i, a, b, g);
        }
    }

    reductionDb.store (gmin > 0.0f ? std::clamp (-20.0f * std::log10 (gmin), 0.0f, 60.0f) : 60.0f,
                       std::memory_order_relaxed);
    return gmin;
}
