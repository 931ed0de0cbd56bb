/*
 * Finds sharp peaks in raw audio blocks and records their times in milliseconds. Each block is cut
 * into windows of about 1 ms, whose peaks are tested against a slowly following background level.
 * That level, the last clap time and the start delay live in atomics, so detection carries on from
 * block to block until arm() resets them.
 */
#include "dsp/ClapDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

void ClapDetector::arm() noexcept
{
    count.store (0, relaxed);
    envelope.store (0.0f, relaxed);
    armAfterMs.store (-1.0, relaxed);
    // Far enough in the past that the 250 ms spacing test cannot reject the first clap.
    lastClapMs.store (-1.0e9, relaxed);
    enabled.store (true, std::memory_order_release);
}

int ClapDetector::disarm (double* out, int maxTimes) noexcept
{
    enabled.store (false, std::memory_order_seq_cst);
    const int n = std::min ({ count.load (std::memory_order_acquire), maxTimes, maxClaps });
    for (int i = 0; i < n; ++i)
        out[i] = times[(size_t) i].load (relaxed);
    return std::max (0, n);
}

double ClapDetector::getClapTimeMs (int i) const noexcept
{
    // arm() leaves old times in place, so only indices below getCount() belong to the current
    // record.
    return i >= 0 && i < maxClaps ? times[(size_t) i].load (relaxed) : 0.0;
}

void ClapDetector::scanBlock (const float* left, const float* right, int numSamples, double sampleRate, double nowMs) noexcept
{
    if (! enabled.load (std::memory_order_acquire) || left == nullptr || numSamples < 1 || sampleRate < 8000.0)
        return;

    const double msPerSample = 1000.0 / sampleRate;
    const double blockStartMs = nowMs - numSamples * msPerSample;

    double armAfter = armAfterMs.load (relaxed);
    if (armAfter < 0.0)
    {
        // The first block scanned after arming sets the delay: claps count from 300 ms after its
        // start.
        armAfter = blockStartMs + 300.0;
        armAfterMs.store (armAfter, relaxed);
    }

    int n = count.load (relaxed);
    float env = envelope.load (relaxed);
    double lastClap = lastClapMs.load (relaxed);

    auto level = [left, right] (int i) {
        const float a = std::abs (left[i]);
        return right != nullptr ? std::max (a, std::abs (right[i])) : a;
    };

    const int w = std::max (1, (int) (sampleRate * 0.001));
    for (int start = 0; start < numSamples; start += w)
    {
        const int end = std::min (numSamples, start + w);
        float peak = 0.0f;
        int p = start;
        for (int i = start; i < end; ++i)
        {
            const float v = level (i);
            if (v > peak)
            {
                peak = v;
                p = i;
            }
        }

        const double windowMs = start * msPerSample + blockStartMs;
        if (peak > 0.03f && peak > 6.0f * env && windowMs >= armAfter && windowMs - lastClap > 250.0)
        {
            int onset = p;
            for (int i = start; i <= p; ++i)
            {
                // Dates the clap by its rising edge: with a peak of 0.8, the window's first sample
                // above 0.4.
                if (level (i) > peak * 0.5f)
                {
                    onset = i;
                    break;
                }
            }
            const double t = onset * msPerSample + blockStartMs;
            if (n < maxClaps)
            {
                times[(size_t) n].store (t, relaxed);
                ++n;
                count.store (n, std::memory_order_release);
            }
            // Moves even when the record is full, so the spacing rule still holds.
            lastClap = t;
        }

        // Updated after the test, once per window. The slow rise keeps a clap from lifting its own
        // threshold: one peak of 1.0 takes 0 to 0.002.
        env += (peak - env) * (peak < env ? 0.05f : 0.002f);
    }

    envelope.store (env, relaxed);
    lastClapMs.store (lastClap, relaxed);
}
