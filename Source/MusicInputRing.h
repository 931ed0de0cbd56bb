#pragma once

#include "RingAppend.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <atomic>
#include <cmath>

// The music input ring and its reader: a small adaptive jitter buffer between the producer
// (capture thread or karaoke page, at its own rate and packet size) and the audio block. It
// keeps a target amount buffered, reads by Catmull-Rom interpolation at the ratio of the two
// rates, nudges that ratio by up to 0.4 % to hold the target, fades over 5 ms around gaps and
// adapts the target to recurring under-runs. A start drops what stands beyond the target at once.
//
// The producer writes the samples, then stores musicWriteIndex (release), and musicSourceRate /
// lastPacketFrames; everything else is the audio thread's (the reader), and its atomics may be
// read by any thread. No lock is taken on either side.
struct MusicInputRing
{
    static constexpr int ringSize = 65536;
    static constexpr int ringMask = ringSize - 1;

    // Per-block inputs of the reader.
    struct BlockInputs
    {
        double deviceRate = 48000.0;
        float gainTarget = 0.0f; // music volume, 0 when not mixed in
        bool karaoke = false;    // the karaoke page is the source: longer buffers
    };

    // Producer side.
    float musicRingLeft[ringSize] {};
    float musicRingRight[ringSize] {};
    std::atomic<int> musicWriteIndex { 0 };
    std::atomic<double> musicSourceRate { 48000.0 };
    std::atomic<int> lastPacketFrames { 0 };

    // Reader clock and state.
    double musicTargetLatency = 2400.0;
    juce::int64 musicClock = 0, lastUnderrunAt = -1, lastTargetRaiseAt = 0;
    double musicReadPosition = 0.0;
    std::atomic<bool> musicPlaying { false }; // the message thread may clear it to make the reader start over
    float musicFade = 0.0f;
    bool musicResyncPending = false;
    float musicGain = 0.8f;

    // Reader readouts.
    std::atomic<float> musicBufferedMs { 0.0f };
    std::atomic<float> musicTargetMs { 50.0f };
    std::atomic<int> musicDropouts { 0 };

    // Ring samples are read while the producer may be overwriting old ones (it never waits for the
    // reader), so both sides touch them as relaxed atomics; on the usual targets these are plain moves.
    static float loadSample (const float& slot) noexcept
    {
        float v;
        __atomic_load (&slot, &v, __ATOMIC_RELAXED);
        return v;
    }

    static void storeSample (float& slot, float v) noexcept
    {
        __atomic_store (&slot, &v, __ATOMIC_RELAXED);
    }

    static double wrapPosition (double p) noexcept
    {
        p = std::fmod (p, (double) ringSize);
        return p < 0.0 ? p + ringSize : p;
    }

    // Reader reset, done when audio (re)starts; the ring's samples stay.
    void resetReader() noexcept
    {
        musicPlaying.store (false);
        musicResyncPending = false;
        musicFade = 0.0f;
        musicTargetLatency = std::max (musicSourceRate.load(), 8000.0) * 0.05;
        musicClock = 0;
        lastUnderrunAt = -1;
        lastTargetRaiseAt = 0;
        musicReadPosition = (double) musicWriteIndex.load (std::memory_order_acquire);
    }

    // One block of n samples into left/right (after volume) and reference (mono, before volume).
    void readBlock (const BlockInputs& in, int n, float* left, float* right, float* reference) noexcept;

    // The producer side, for producers that are not the processor's own feed.
    void writePacket (const float* left, const float* right, int count, double rate) noexcept;
};

inline void MusicInputRing::readBlock (const BlockInputs& in, int n, float* left, float* right, float* reference) noexcept
{
    const double rate = in.deviceRate;
    const double sourceRate = musicSourceRate.load();
    const double ratio = (sourceRate > 8000.0 && rate > 8000.0) ? sourceRate / rate : 1.0;
    const double src = sourceRate > 8000.0 ? sourceRate : 48000.0;
    const double deviceRate = rate > 8000.0 ? rate : 48000.0;

    const double minTarget = std::max ({ ratio * n + 256.0, 2.5 * lastPacketFrames.load(), 0.015 * src });
    double maxTarget = (in.karaoke ? 0.250 : 0.120) * src;
    const double relaxSeconds = in.karaoke ? 60.0 : 10.0;
    const double restartWindow = in.karaoke ? 0.3 : 0.1;
    maxTarget = std::max (maxTarget, minTarget);

    const bool wasPlaying = musicPlaying.load();
    bool playing = wasPlaying;
    if (playing && (double) (musicClock - lastTargetRaiseAt) > deviceRate * relaxSeconds)
        musicTargetLatency -= (n / deviceRate) * src * 0.003;

    musicTargetLatency = musicTargetLatency < minTarget ? minTarget : std::min (maxTarget, musicTargetLatency);
    // A start that follows no under-run and no raise begins at the lower bound, where clean
    // playback would relax to: the start value relaxed by resampling took 15-30 s at +0.3 %.
    const bool freshStart = ! playing && lastUnderrunAt < 0 && lastTargetRaiseAt == 0;
    if (freshStart)
        musicTargetLatency = minTarget;
    const double target = musicTargetLatency;
    const double high = std::max (target + 0.04 * src, 2.0 * target);

    int writeIndex = musicWriteIndex.load (std::memory_order_acquire);
    double available = writeIndex - musicReadPosition;
    if (available < 0.0)
        available += ringSize;

    if (! playing)
    {
        if (available >= target)
        {
            // What came beyond the target before the start is dropped at once (the fade is at
            // zero), not caught up by reading faster.
            if (available > target)
            {
                musicReadPosition = wrapPosition (writeIndex - target);
                available = target;
            }
            if (lastUnderrunAt >= 0
                && (double) (musicClock - lastUnderrunAt) < (target / src + restartWindow) * deviceRate)
            {
                musicTargetLatency = std::min (maxTarget, 1.5 * target + 0.005 * src);
                musicDropouts.fetch_add (1);
                lastTargetRaiseAt = musicClock;
            }
            lastUnderrunAt = -1;
            playing = true;
            musicFade = 0.0f;
        }
    }
    else if (available > high)
    {
        musicResyncPending = true;
    }

    if (playing)
        musicBufferedMs.store (0.95f * musicBufferedMs.load() + 0.05f * (float) (available * 1000.0 / src));
    musicTargetMs.store ((float) (target * 1000.0 / src));

    const double readStep =
        ratio * (1.0 + juce::jlimit (-0.004, 0.004, 0.004 * (available - target) / std::max (target, 1.0)));
    const float fadeStep = 1.0f / (float) std::max (deviceRate * 0.005, 1.0);
    const double lowWater = readStep / fadeStep + 4.0;

    const float* ringL = musicRingLeft;
    const float* ringR = musicRingRight;
    // A non-finite volume (or a gain it left behind) starts again from silence.
    const float gainTarget = std::isfinite (in.gainTarget) ? in.gainTarget : 0.0f;
    float gain = std::isfinite (musicGain) ? musicGain : 0.0f;
    float fade = musicFade;
    double position = musicReadPosition;

    for (int i = 0; i < n; ++i)
    {
        gain += (gainTarget - gain) * 0.004f;
        float l = 0.0f, rr = 0.0f;
        if (playing)
        {
            if (musicResyncPending || available < lowWater)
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

            if (musicResyncPending && fade <= 0.0f)
            {
                writeIndex = musicWriteIndex.load (std::memory_order_acquire);
                position = wrapPosition (writeIndex - target);
                available = target;
                musicResyncPending = false;
            }
            else if (available < 4.0)
            {
                playing = false;
                fade = 0.0f;
                lastUnderrunAt = musicClock;
            }
        }
        left[i] = l * gain;
        right[i] = rr * gain;
        reference[i] = (l + rr) * 0.5f;
    }

    musicGain = gain;
    musicFade = fade;
    musicReadPosition = position;
    // The message thread clears the flag to make the reader start over; a clear made during this
    // block wins over what the block found.
    if (wasPlaying)
    {
        bool expected = true;
        musicPlaying.compare_exchange_strong (expected, playing);
    }
    else
    {
        musicPlaying.store (playing);
    }
    musicClock += n;
}

inline void MusicInputRing::writePacket (const float* left, const float* right, int count, double rate) noexcept
{
    if (count < 1 || count > ringSize)
        return;
    lastPacketFrames.store (count);
    if (rate > 8000.0)
        musicSourceRate.store (rate);
    appendToRing<ringSize> (musicWriteIndex, count, [this, left, right] (int slot, int k) {
        storeSample (musicRingLeft[slot], left[k]);
        storeSample (musicRingRight[slot], right[k]);
    });
}
