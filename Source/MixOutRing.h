#pragma once

#include "MusicInputRing.h"

#include <atomic>
#include <cmath>
#include <cstdint>

// The stream mix on its way to the Mix Out renderer: written by the audio thread, read by the
// renderer thread from its own read position. No lock on either side.
struct MixOutRing
{
    // Four times the longest target (320 ms) at 192 kHz fits, so a full ring is always a resync.
    static constexpr int size = 262144;
    static constexpr int mask = size - 1;

    float left[size] {};
    float right[size] {};
    std::atomic<int> writePosition { 0 };        // next index to write, wraps at size
    std::atomic<int64_t> framesWritten { 0 };    // every frame ever written: a lapped reader sees it
    std::atomic<int> readPosition { 0 };         // written by the renderer, for display
    std::atomic<double> rate { 48000.0 };
    std::atomic<double> targetFillMs { 20.0 };
    std::atomic<int> underruns { 0 };      // incremented by the renderer when the ring runs dry
    std::atomic<std::uint8_t> resync { 0 }; // set by the camera link, taken by the renderer
    std::atomic<int> bufferedFrames { 0 };  // written by the renderer
    std::atomic<int> framesRendered { 0 };

    // The camera link's target: at least 2 ms; a move of more than 10 ms asks the reader to re-align.
    void setTargetFillMs (double ms) noexcept
    {
        const double next = ms > 2.0 ? ms : 2.0;
        if (std::abs (next - targetFillMs.exchange (next)) > 10.0)
            resync.store (1);
    }

    // Audio thread: appends n frames written at sourceRate (ignored when 8000 Hz or less).
    void write (const float* l, const float* r, int n, double sourceRate) noexcept
    {
        if (sourceRate > 8000.0)
            rate.store (sourceRate);
        int w = writePosition.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            MusicInputRing::storeSample (left[w], l[i]);
            MusicInputRing::storeSample (right[w], r[i]);
            w = (w + 1) & mask;
        }
        writePosition.store (w, std::memory_order_release);
        framesWritten.fetch_add (n, std::memory_order_release);
    }
};
