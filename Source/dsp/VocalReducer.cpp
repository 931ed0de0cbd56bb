/*
 * Splits each sample into mid and side and takes a share of the mid's middle band away. While
 * enabled, the same loop sums mid and side energy, and every blockLen samples their ratio decides
 * whether the track counts as mono, which sets the goal to 0. The applied amount glides to its
 * goal, so switching off fades out before process() goes idle.
 */
#include "dsp/VocalReducer.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

VocalReducer::VocalReducer()
{
    lowSplit.design (lowSplitHz, sampleRate);
    highSplit.design (highSplitHz, sampleRate);
}

void VocalReducer::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    lowSplit.design (lowSplitHz, sampleRate);
    highSplit.design (highSplitHz, sampleRate);
    smoothCoef = std::exp (-1.0 / (0.1 * sampleRate));
    blockLen = (int) std::lround (0.1 * sampleRate);
    if (blockLen < 2)
        blockLen = 1;
    reset();
}

void VocalReducer::reset() noexcept
{
    lowSplit.clear();
    highSplit.clear();
    state = {};
    // Mono until measured: the goal stays 0 until a first loud enough block has been judged.
    mono.store (true, std::memory_order_relaxed);
    analysed.store (false, std::memory_order_relaxed);
    reductionPercent.store (0.0f, std::memory_order_relaxed);
}

void VocalReducer::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr || right == nullptr)
        return;
    if (! enabled && state.amountSmoothed <= 0.0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const double mid = 0.5 * ((double) left[i] + right[i]);
        const double side = 0.5 * ((double) left[i] - right[i]);

        double goal = 0.0;
        if (enabled)
        {
            ++state.count;
            state.midSum += mid * mid;
            state.sideSum += side * side;
            if (state.count >= blockLen)
            {
                const double m = state.midSum / state.count;
                const double s = state.sideSum / state.count;
                state.midSum = state.sideSum = 0.0;
                state.count = 0;
                // A mean square under 1e-7 (-70 dB) gives no verdict, so silence leaves the last
                // one standing.
                if (m >= 1.0e-7)
                {
                    const double r = 10.0 * std::log10 ((s + 1.0e-20) / m);
                    const bool wasMono = mono.load (std::memory_order_relaxed);
                    // The first verdict has a single threshold, -24 dB. After that, a ratio of -27
                    // dB keeps a mono track mono and a stereo one stereo.
                    if (! analysed.load (std::memory_order_relaxed))
                    {
                        analysed.store (true, std::memory_order_relaxed);
                        mono.store (r < -24.0, std::memory_order_relaxed);
                    }
                    else if (wasMono && r > -24.0)
                        mono.store (false, std::memory_order_relaxed);
                    else if (! wasMono && r < -30.0)
                        mono.store (true, std::memory_order_relaxed);
                }
            }
            goal = mono.load (std::memory_order_relaxed) ? 0.0 : (double) std::clamp (amount, 0.0f, 1.0f);
        }

        state.amountSmoothed = goal + (state.amountSmoothed - goal) * smoothCoef;
        // The glide only nears 0. Landing on it lets the idle test at the top of process() hold
        // and the reset at its end run.
        if (! enabled && state.amountSmoothed < 1.0e-4f)
            state.amountSmoothed = 0.0;

        // low + high + (rest - high)(1 - a), written so that a = 0 gives the mid back.
        const double low = lowSplit.lowPass (mid);
        const double rest = mid - low;
        const double high = highSplit.highPass (rest);
        // With an amount of 0.7, 0.3 of the band between the splits remains.
        const double newMid = mid - (rest - high) * state.amountSmoothed;

        left[i] = (float) (newMid + side);
        right[i] = (float) (newMid - side);
    }

    reductionPercent.store ((float) (100.0 * state.amountSmoothed), std::memory_order_relaxed);
    // The fade is over: the next switch-on starts from cleared filters and a new verdict.
    if (state.amountSmoothed <= 0.0 && ! enabled)
        reset();
}
