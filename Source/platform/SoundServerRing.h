#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mirel::platform
{
// Interleaved float frames passed from one writer thread to one reader thread without locks.
// Sizing and reset() happen while neither side runs.
class SoundServerRing
{
public:
    void setSize (int numChannels, int minFrames)
    {
        channels = std::max (1, numChannels);
        capacity = 1;
        while (capacity < minFrames)
            capacity <<= 1;
        data.assign ((size_t) capacity * (size_t) channels, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        written.store (0);
        taken.store (0);
    }

    int numChannels() const noexcept { return channels; }
    int size() const noexcept { return capacity; }
    int readable() const noexcept { return (int) (written.load (std::memory_order_acquire) - taken.load (std::memory_order_acquire)); }
    int writable() const noexcept { return capacity - readable(); }

    // Writer side. Stores as much as fits and returns the frames stored; null source writes silence.
    int write (const float* source, int frames) noexcept
    {
        const auto w = written.load (std::memory_order_relaxed);
        const int n = std::min (frames, capacity - (int) (w - taken.load (std::memory_order_acquire)));
        if (n <= 0)
            return 0;
        copy (w, n, [&] (float* dest, int offset, int count) {
            if (source != nullptr)
                std::memcpy (dest, source + (size_t) offset * (size_t) channels, sizeof (float) * (size_t) count * (size_t) channels);
            else
                std::memset (dest, 0, sizeof (float) * (size_t) count * (size_t) channels);
        });
        written.store (w + (uint64_t) n, std::memory_order_release);
        return n;
    }

    // Reader side. Takes up to `frames` frames into dest (interleaved) and returns how many.
    int read (float* dest, int frames) noexcept
    {
        const auto t = taken.load (std::memory_order_relaxed);
        const int n = std::min (frames, (int) (written.load (std::memory_order_acquire) - t));
        if (n <= 0)
            return 0;
        copy (t, n, [&] (float* src, int offset, int count) {
            std::memcpy (dest + (size_t) offset * (size_t) channels, src, sizeof (float) * (size_t) count * (size_t) channels);
        });
        taken.store (t + (uint64_t) n, std::memory_order_release);
        return n;
    }

    // Reader side: drops the oldest frames.
    int skip (int frames) noexcept
    {
        const auto t = taken.load (std::memory_order_relaxed);
        const int n = std::min (frames, (int) (written.load (std::memory_order_acquire) - t));
        if (n > 0)
            taken.store (t + (uint64_t) n, std::memory_order_release);
        return std::max (0, n);
    }

private:
    template <class Fn>
    void copy (uint64_t position, int frames, Fn&& fn) noexcept
    {
        const int start = (int) (position & (uint64_t) (capacity - 1));
        const int first = std::min (frames, capacity - start);
        fn (data.data() + (size_t) start * (size_t) channels, 0, first);
        if (first < frames)
            fn (data.data(), first, frames - first);
    }

    std::vector<float> data;
    int channels = 1, capacity = 0;
    std::atomic<uint64_t> written { 0 }, taken { 0 };
};
} // namespace mirel::platform
