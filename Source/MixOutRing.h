#pragma once

#include <atomic>
#include <cstdint>

// The stream mix on its way to the Mix Out renderer: written by the audio thread, read by the
// renderer thread from its own read position.
struct MixOutRing
{
    static constexpr int size = 32768;

    float left[size] {};
    float right[size] {};
    std::atomic<int> writePosition { 0 };
    std::atomic<int> readPosition { 0 };
    std::atomic<double> rate { 48000.0 };
    std::atomic<double> targetFillMs { 20.0 };
    std::atomic<int> underruns { 0 };      // incremented by the renderer when the ring runs dry
    std::atomic<std::uint8_t> resync { 0 }; // set by the camera link, taken by the renderer
    std::atomic<int> bufferedFrames { 0 };  // written by the renderer
    std::atomic<int> framesRendered { 0 };
};
