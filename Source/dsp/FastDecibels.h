#pragma once

#include <cstdint>
#include <cstring>

// log10 and 10^x for the per-sample level and gain of the dynamics stages, inline and in
// double precision: each result rounds to within one float step of std::log10 / std::pow.
namespace mirel::dsp
{
// log10 (x) for a positive, normal, finite x.
inline float fastLog10 (float x) noexcept
{
    // x = 2^exponent m with m in [sqrt(1/2), sqrt(2)], without a branch (the mantissas of a signal
    // are random: a branch on them is mispredicted every other time). Above the bits of sqrt(2)'s
    // mantissa the exponent steps up and m is halved.
    constexpr std::int32_t offset = 0x3f3504f4; // the float after sqrt(2), halved
    std::int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::int32_t shifted = bits - offset;
    const int exponent = shifted >> 23;
    const std::int32_t mantissaBits = bits - (std::int32_t) ((std::uint32_t) shifted & 0xff800000u);
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);
    const double m = mantissa;
    // ln m = 2 atanh (s), |s| <= 0.172: the series to s^11 leaves less than 1e-10.
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    const double lnM = 2.0 * s
                       * (1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0))))));
    constexpr double ln2 = 0.69314718055994530942, inverseLn10 = 0.43429448190325182765;
    return (float) (((double) exponent * ln2 + lnM) * inverseLn10);
}

// 10^x for |x| below 30.
inline float fastPow10 (float x) noexcept
{
    constexpr double log2Of10 = 3.32192809488736234787, ln2 = 0.69314718055994530942;
    const double t = (double) x * log2Of10;
    const double whole = (double) (int64_t) (t + (t < 0.0 ? -0.5 : 0.5)); // nearest, |t - whole| <= 0.5
    const double g = (t - whole) * ln2;
    // e^g for |g| <= 0.347: the series to g^10 leaves less than 1e-11.
    const double e = 1.0 + g * (1.0 + g * (1.0 / 2.0 + g * (1.0 / 6.0 + g * (1.0 / 24.0 + g * (1.0 / 120.0 + g * (1.0 / 720.0
                     + g * (1.0 / 5040.0 + g * (1.0 / 40320.0 + g * (1.0 / 362880.0 + g * (1.0 / 3628800.0))))))))));
    const std::uint64_t scaleBits = (std::uint64_t) ((int64_t) whole + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return (float) (e * scale);
}
} // namespace mirel::dsp
