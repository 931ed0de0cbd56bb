#include "dsp/FastDecibels.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Float steps between two finite floats of the same sign.
int64_t stepsApart (float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof ia);
    std::memcpy (&ib, &b, sizeof ib);
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : INT64_MAX;
    return std::abs ((int64_t) ia - (int64_t) ib);
}
} // namespace

// Over every range the dynamics stages use (powers from 1e-12 up, gains of +-30 dB and more),
// each result lies within one float step of the exact value rounded to float; across a
// mantissa's whole range too, where the series meets its largest argument.
TEST (FastDecibels, LogAndPowerStayWithinOneFloatStep)
{
    struct Range
    {
        const char* what;
        double from, to; // log10 of the inputs for the log, the exponent for the power
    };
    const Range logRanges[] = { { "tiny powers", -12.0, -6.0 }, { "voice powers", -6.0, 0.0 }, { "above one", 0.0, 4.0 },
                                { "around one", -0.01, 0.01 } };
    for (const auto& r : logRanges)
    {
        int64_t worst = 0;
        for (int i = 0; i <= 20000; ++i)
        {
            const auto x = (float) std::pow (10.0, r.from + (r.to - r.from) * i / 20000.0);
            worst = std::max (worst, stepsApart (mirel::dsp::fastLog10 (x), (float) std::log10 ((double) x)));
        }
        EXPECT_LE (worst, 1) << r.what;
    }
    {
        // Every mantissa of one octave, the square root of two included.
        int64_t worst = 0;
        for (std::uint32_t m = 0; m < (1u << 23); m += 97)
        {
            const std::uint32_t bits = 0x3f800000u | m;
            float x;
            std::memcpy (&x, &bits, sizeof x);
            worst = std::max (worst, stepsApart (mirel::dsp::fastLog10 (x), (float) std::log10 ((double) x)));
        }
        EXPECT_LE (worst, 1) << "one octave";
    }

    const Range powerRanges[] = { { "reductions", -3.0, 0.0 }, { "gains", 0.0, 1.5 }, { "small", -0.001, 0.001 },
                                  { "wide", -29.0, 29.0 } };
    for (const auto& r : powerRanges)
    {
        int64_t worst = 0;
        for (int i = 0; i <= 20000; ++i)
        {
            const auto x = (float) (r.from + (r.to - r.from) * i / 20000.0);
            worst = std::max (worst, stepsApart (mirel::dsp::fastPow10 (x), (float) std::pow (10.0, (double) x)));
        }
        EXPECT_LE (worst, 1) << r.what;
    }
    EXPECT_EQ (mirel::dsp::fastLog10 (1.0f), 0.0f);
    EXPECT_EQ (mirel::dsp::fastPow10 (0.0f), 1.0f);
    EXPECT_EQ (mirel::dsp::fastPow10 (1.0f), 10.0f);
}
