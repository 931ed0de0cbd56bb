#include "dsp/RestingBlocks.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using mirel::dsp::FactorOf;

// A factor is worked out again exactly when its input changes bit for bit (the two zeros differ,
// a NaN matches itself), and reads what the work gives for the input of the block.
TEST (RestingBlocks, FactorFollowsItsInputBitForBit)
{
    struct Step
    {
        double input;
        bool worked;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Step steps[] = { { 0.0, true },  { 0.0, false }, { -0.0, true }, { -6.0, true }, { -6.0, false },
                           { nan, true },  { nan, false }, { 3.5, true },  { 0.0, true } };
    FactorOf factor;
    int works = 0;
    const auto work = [&works] (double db) {
        ++works;
        return std::copysign (std::pow (10.0f, (float) db / 20.0f), (float) db);
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.input);
        const int before = works;
        const float got = factor.get (step.input, work);
        EXPECT_EQ (works - before, step.worked ? 1 : 0);
        const float wanted = std::copysign (std::pow (10.0f, (float) step.input / 20.0f), (float) step.input);
        if (std::isnan (wanted))
            EXPECT_TRUE (std::isnan (got));
        else
            EXPECT_TRUE (mirel::dsp::sameBits (got, wanted));
    }
}
