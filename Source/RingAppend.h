#pragma once

#include <atomic>

// Appends n samples to a power-of-two ring that readers follow from its write index:
// write (slot, i) stores sample i at ring position slot, then the new index is published
// (release), so a reader that loads it (acquire) sees the samples before it.
template <int Size, typename Write>
void appendToRing (std::atomic<int>& writeIndex, int n, Write&& write) noexcept
{
    static_assert (Size > 0 && (Size & (Size - 1)) == 0, "ring size must be a power of two");
    int w = writeIndex.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        write (w, i);
        w = (w + 1) & (Size - 1);
    }
    writeIndex.store (w, std::memory_order_release);
}
