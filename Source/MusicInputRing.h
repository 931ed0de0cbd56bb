#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>
#include <atomic>
#include <cmath>

// The reader of the music input ring: a small adaptive jitter buffer between the producer
// (capture thread or karaoke page, at its own rate and packet size) and the audio block. It
// keeps a target amount buffered, reads by Catmull-Rom interpolation at the ratio of the two
// rates, nudges that ratio by up to 0.4 % to hold the target, fades over 5 ms around gaps and
// adapts the target to recurring under-runs.
//
// Ring is any type with the members of the processor's music ring and reader (the processor
// itself, or a light test double). The producer only stores musicWriteIndex after the samples,
// and musicSourceRate / lastPacketFrames; no lock is taken on either side.
namespace musicring
{
constexpr int ringSize = 65536;
constexpr int ringMask = ringSize - 1;

// Ring samples are read while the producer may be overwriting old ones (it never waits for the
// reader), so both sides touch them as relaxed atomics; on the usual targets these are plain moves.
inline float loadSample (const float& slot) noexcept
{
    float v;
    __atomic_load (&slot, &v, __ATOMIC_RELAXED);
    return v;
}

inline void storeSample (float& slot, float v) noexcept
{
    __atomic_store (&slot, &v, __ATOMIC_RELAXED);
}

// Per-block inputs of the reader.
struct BlockInputs
{
    double deviceRate = 48000.0;
    float gainTarget = 0.0f; // music volume, 0 when not mixed in
    bool karaoke = false;    // the karaoke page is the source: longer buffers
};

// Reader reset, done when audio (re)starts; the ring's samples stay.
template <typename Ring>
void resetReader (Ring& r) noexcept
{
    r.musicPlaying.store (false);
    r.musicResyncPending = false;
    r.musicFade = 0.0f;
    r.musicTargetLatency = std::max (r.musicSourceRate.load(), 8000.0) * 0.05;
    r.musicClock = 0;
    r.lastUnderrunAt = -1;
    r.lastTargetRaiseAt = 0;
    r.musicReadPosition = (double) r.musicWriteIndex.load (std::memory_order_acquire);
}

inline double wrapPosition (double p) noexcept
{
    p = std::fmod (p, (double) ringSize);
    return p < 0.0 ? p + ringSize : p;
}

// One block of n samples into left/right (after volume) and reference (mono, before volume).
template <typename Ring>
void readBlock (Ring& r, const BlockInputs& in, int n, float* left, float* right, float* reference) noexcept
{
    const double rate = in.deviceRate;
    const double sourceRate = r.musicSourceRate.load();
    const double ratio = (sourceRate > 8000.0 && rate > 8000.0) ? sourceRate / rate : 1.0;
    const double src = sourceRate > 8000.0 ? sourceRate : 48000.0;
    const double deviceRate = rate > 8000.0 ? rate : 48000.0;

    const double minTarget = std::max ({ ratio * n + 256.0, 2.5 * r.lastPacketFrames.load(), 0.015 * src });
    double maxTarget = (in.karaoke ? 0.250 : 0.120) * src;
    const double relaxSeconds = in.karaoke ? 60.0 : 10.0;
    const double restartWindow = in.karaoke ? 0.3 : 0.1;
    maxTarget = std::max (maxTarget, minTarget);

    const bool wasPlaying = r.musicPlaying.load();
    bool playing = wasPlaying;
    if (playing && (double) (r.musicClock - r.lastTargetRaiseAt) > deviceRate * relaxSeconds)
        r.musicTargetLatency -= (n / deviceRate) * src * 0.003;

    r.musicTargetLatency = r.musicTargetLatency < minTarget ? minTarget : std::min (maxTarget, r.musicTargetLatency);
    const double target = r.musicTargetLatency;
    const double high = std::max (target + 0.04 * src, 2.0 * target);

    int writeIndex = r.musicWriteIndex.load (std::memory_order_acquire);
    double available = writeIndex - r.musicReadPosition;
    if (available < 0.0)
        available += ringSize;

    if (! playing)
    {
        if (available >= target)
        {
            if (available > high)
            {
                r.musicReadPosition = wrapPosition (writeIndex - target);
                available = target;
            }
            if (r.lastUnderrunAt >= 0
                && (double) (r.musicClock - r.lastUnderrunAt) < (target / src + restartWindow) * deviceRate)
            {
                r.musicTargetLatency = std::min (maxTarget, 1.5 * target + 0.005 * src);
                r.musicDropouts.fetch_add (1);
                r.lastTargetRaiseAt = r.musicClock;
            }
            r.lastUnderrunAt = -1;
            playing = true;
            r.musicFade = 0.0f;
        }
    }
    else if (available > high)
    {
        r.musicResyncPending = true;
    }

    if (playing)
        r.musicBufferedMs.store (0.95f * r.musicBufferedMs.load() + 0.05f * (float) (available * 1000.0 / src));
    r.musicTargetMs.store ((float) (target * 1000.0 / src));

    const double readStep =
        ratio * (1.0 + juce::jlimit (-0.004, 0.004, 0.004 * (available - target) / std::max (target, 1.0)));
    const float fadeStep = 1.0f / (float) std::max (deviceRate * 0.005, 1.0);
    const double lowWater = readStep / fadeStep + 4.0;

    const float* ringL = r.musicRingLeft;
    const float* ringR = r.musicRingRight;
    // A non-finite volume (or a gain it left behind) starts again from silence.
    const float gainTarget = std::isfinite (in.gainTarget) ? in.gainTarget : 0.0f;
    float gain = std::isfinite (r.musicGain) ? r.musicGain : 0.0f;
    float fade = r.musicFade;
    double position = r.musicReadPosition;

    for (int i = 0; i < n; ++i)
    {
        gain += (gainTarget - gain) * 0.004f;
        float l = 0.0f, rr = 0.0f;
        if (playing)
        {
            if (r.musicResyncPending || available < lowWater)
                fade = std::max (0.0f, fade - fadeStep);
            else
                fade = std::min (1.0f, fade + fadeStep);

            if (available >= 4.0)
            {
                const int k = (int) position;
                const float t = (float) (position - k);
                const int im1 = (k - 1) & ringMask, i0 = k & ringMask, i1 = (k + 1) & ringMask, i2 = (k + 2) & ringMask;
                const auto cubic = [t] (float xm1, float x0, float x1, float x2) noexcept {
                    return x0 + t * (0.5f * (x1 - xm1)
                                     + t * ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) + t * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1))));
                };
                l = cubic (loadSample (ringL[im1]), loadSample (ringL[i0]), loadSample (ringL[i1]),
                           loadSample (ringL[i2])) * fade;
                rr = cubic (loadSample (ringR[im1]), loadSample (ringR[i0]), loadSample (ringR[i1]),
                            loadSample (ringR[i2])) * fade;
                position += readStep;
                if (position >= ringSize)
                    position -= ringSize;
                available -= readStep;
            }

            if (r.musicResyncPending && fade <= 0.0f)
            {
                writeIndex = r.musicWriteIndex.load (std::memory_order_acquire);
                position = wrapPosition (writeIndex - target);
                available = target;
                r.musicResyncPending = false;
            }
            else if (available < 4.0)
            {
                playing = false;
                fade = 0.0f;
                r.lastUnderrunAt = r.musicClock;
            }
        }
        left[i] = l * gain;
        right[i] = rr * gain;
        reference[i] = (l + rr) * 0.5f;
    }

    r.musicGain = gain;
    r.musicFade = fade;
    r.musicReadPosition = position;
    // The message thread clears the flag to make the reader start over; a clear made during this
    // block wins over what the block found.
    if (wasPlaying)
    {
        bool expected = true;
        r.musicPlaying.compare_exchange_strong (expected, playing);
    }
    else
    {
        r.musicPlaying.store (playing);
    }
    r.musicClock += n;
}

// The producer side of the same contract, for producers that are not the processor's own feed.
template <typename Ring>
void writePacket (Ring& r, const float* left, const float* right, int count, double rate) noexcept
{
    if (count < 1 || count > ringSize)
        return;
    r.lastPacketFrames.store (count);
    if (rate > 8000.0)
        r.musicSourceRate.store (rate);
    int index = r.musicWriteIndex.load (std::memory_order_relaxed);
    for (int k = 0; k < count; ++k)
    {
        storeSample (r.musicRingLeft[index], left[k]);
        storeSample (r.musicRingRight[index], right[k]);
        index = (index + 1) & ringMask;
    }
    r.musicWriteIndex.store (index, std::memory_order_release);
}
} // namespace musicring
