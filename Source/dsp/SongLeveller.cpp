/*
 * Measures the loudness of a song in 100 ms blocks and moves a gain so that the song comes out at
 * the target loudness. process filters and sums the input, calls blockUpdate when a block is full,
 * and applies the gliding gain to every sample. blockUpdate turns the sum into a running estimate
 * and sets the goal of the glide. prepare must come first, as it designs the filter and the block
 * length for the rate.
 */
#include "dsp/SongLeveller.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float blockSeconds = 0.1f;

// Times are summed in 0.1 s steps; half a step of slack absorbs the rounding of the sum.
inline bool reached (float value, float limit) noexcept { return value >= limit - 0.5f * blockSeconds; }
} // namespace

float SongLeveller::targetForChoice (int choice) noexcept
{
    return choice <= 0 ? -20.0f : (choice == 1 ? -18.0f : -16.0f);
}

void SongLeveller::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    weighting.design (sampleRate);
    blockLen = (int) std::lround (0.1 * sampleRate);
    if (blockLen < 2)
        blockLen = 1;
    smoothCoef = std::exp (-1.0 / (1.5 * sampleRate));
    reset();
}

void SongLeveller::reset() noexcept
{
    state = {};
    measuredLufs.store (-100.0f, std::memory_order_relaxed);
    meterGainDb.store (0.0f, std::memory_order_relaxed);
}

void SongLeveller::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr)
        return;

    if (! enabled && std::abs (state.gainDb) <= 0.005)
    {
        // After switching off, the gain first glides back to 0 dB; only when it is within 0.005 dB
        // is the state dropped and the audio left alone.
        if (state.gainDb != 0.0 || state.hasEstimate)
            reset();
        return;
    }

    if (resetRequest.exchange (false))
    {
        // Only the estimate is forgotten. The gain and its goal stay, so the level does not jump.
        state.hasEstimate = false;
        state.energy = 0.0;
        state.elapsed = 0.0f;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;

        if (enabled)
        {
            const double yl = weighting.process (state.left, l);
            const double yr = weighting.process (state.right, r);
            state.sum += yl * yl + yr * yr;
            if (++state.count >= blockLen)
                blockUpdate();
        }

        const double goal = enabled ? (double) state.gainGoalDb : 0.0;
        state.gainDb = goal + (state.gainDb - goal) * smoothCoef;
        // The power is costly, so the factor is renewed every 16 samples, beginning with the first
        // of each call.
        if ((i & 15) == 0)
            state.gainLinear = state.gainDb <= -100.0 ? 0.0f : (float) std::pow (10.0, state.gainDb / 20.0);

        left[i] = l * state.gainLinear;
        if (right != nullptr)
            right[i] = r * state.gainLinear;
    }

    meterGainDb.store ((float) state.gainDb, std::memory_order_relaxed);
}

void SongLeveller::blockUpdate() noexcept
{
    const double ms = state.sum / state.count;
    state.sum = 0.0;
    state.count = 0;
    const double loudness = KWeighting::loudness (ms + 1.0e-20);

    if (loudness < -50.0)
    {
        state.quietTime += blockSeconds;
        if (reached (state.quietTime, 1.5f) && state.hasEstimate)
        {
            state.hasEstimate = false;
            state.energy = 0.0;
            state.elapsed = 0.0f;
        }
        return;
    }

    state.quietTime = 0.0f;
    // Blocks more than 10 below the estimate change neither it nor the elapsed time, so soft
    // passages do not raise the gain.
    if (state.hasEstimate && loudness < KWeighting::loudness (state.energy + 1.0e-20) - 10.0)
        return;

    state.elapsed += blockSeconds;
    if (! state.hasEstimate)
    {
        state.energy = ms;
        state.hasEstimate = true;
    }
    else
    {
        // The second counted block has 0.2 s elapsed, so tau is 0.9 s and the block weighs about
        // 0.105. From 11.84 s on, tau stays at 30 s.
        const double tau = std::clamp (0.4 + 2.5 * (double) state.elapsed, 0.4, 30.0);
        state.energy += (ms - state.energy) * (1.0 - std::exp (-0.1 / tau));
    }

    const float measured = (float) KWeighting::loudness (state.energy + 1.0e-20);
    measuredLufs.store (measured, std::memory_order_relaxed);
    // With a target of -18, a song at -24 gets +6 dB; one at -30 would need +12 and gets +9.
    state.gainGoalDb = std::clamp (targetLufs - measured, minGainDb, maxGainDb);
}
