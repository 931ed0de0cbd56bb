#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

// The once-per-block guard of the DSP stages: a NaN or infinity in a block (from the input, a
// setting or the stage's own state) makes the stage clear its running state and the block, so
// that it never stays poisoned. One pass without a branch per sample.
namespace mirel::dsp
{
inline bool allFinite (const float* x, int n) noexcept
{
    if (x == nullptr)
        return true;
    std::uint32_t largest = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        largest = std::max (largest, bits & 0x7fffffffu);
    }
    return largest < 0x7f800000u;
}

inline bool allFinite (const float* left, const float* right, int n) noexcept
{
    return allFinite (left, n) && allFinite (right, n);
}

inline void clearBlock (float* left, float* right, int n) noexcept
{
    if (left != nullptr && n > 0)
        std::fill (left, left + n, 0.0f);
    if (right != nullptr && n > 0)
        std::fill (right, right + n, 0.0f);
}
} // namespace mirel::dsp

namespace mirel::dsp
{
// Guards one block of a stage processed in place: a non-finite input block resets the stage
// and is cleared (check `skip` and return), a non-finite result does the same on leaving.
template <typename Stage>
struct FiniteBlockGuard
{
    FiniteBlockGuard (Stage& s, float* l, float* r, int count) noexcept
        : FiniteBlockGuard (s, l, r, count, allFinite (l, r, count))
    {
    }

    // For a stage whose input is not its output: inputFinite tells whether the input was finite.
    FiniteBlockGuard (Stage& s, float* l, float* r, int count, bool inputFinite) noexcept
        : stage (s), left (l), right (r), n (count), skip (! inputFinite)
    {
        if (skip)
            recover();
    }

    ~FiniteBlockGuard()
    {
        if (! skip && ! allFinite (left, right, n))
            recover();
    }

    void recover() noexcept
    {
        stage.reset();
        clearBlock (left, right, n);
    }

    Stage& stage;
    float* left;
    float* right;
    int n;
    const bool skip;
};
} // namespace mirel::dsp
