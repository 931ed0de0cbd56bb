#pragma once

#include <cstdint>
#include <cstring>

// Blocks of silence, found in one pass without a branch per sample.
namespace mirel::dsp
{
// Every sample zero, of either sign (a null block counts as silent).
inline bool allZero (const float* x, int n) noexcept
{
    if (x == nullptr)
        return true;
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        bits |= b & 0x7fffffffu;
    }
    return bits == 0;
}

// Every sample +0, bit for bit.
inline bool allPositiveZero (const float* x, int n) noexcept
{
    std::uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        bits |= b;
    }
    return bits == 0;
}
} // namespace mirel::dsp
