#pragma once

#include <cstdint>
#include <cstring>

// What lets a stage take a block of silence at once: the block is silent, and a step of a running
// value leaves it as it is (with denormals flushed, a decaying value stops short of its goal).
// The blocks are read in one pass without a branch per sample; a null block counts as silent.
namespace mirel::dsp
{
// The bits of every sample under the mask, or'ed together.
inline std::uint32_t orOfBits (const float* x, int n, std::uint32_t mask) noexcept
{
    std::uint32_t bits = 0;
    if (x == nullptr)
        return bits;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        bits |= b & mask;
    }
    return bits;
}

// Every sample zero, of either sign.
inline bool allZero (const float* x, int n) noexcept { return orOfBits (x, n, 0x7fffffffu) == 0; }

// Every sample +0, bit for bit.
inline bool allPositiveZero (const float* x, int n) noexcept { return orOfBits (x, n, 0xffffffffu) == 0; }

// The same float, bit for bit (+0 and -0 differ; a NaN matches only its own bits).
inline bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// A factor worked out from one input (a level in dB, an exponent), worked out again only when
// that input changes bit for bit: between changes the block reads the same factor it would make.
struct FactorOf
{
    template <typename Work>
    float get (double input, Work&& work) noexcept
    {
        if (! known || std::memcmp (&input, &lastInput, sizeof (double)) != 0)
        {
            value = work (input);
            lastInput = input;
            known = true;
        }
        return value;
    }

private:
    double lastInput = 0.0;
    float value = 0.0f;
    bool known = false;
};
} // namespace mirel::dsp
