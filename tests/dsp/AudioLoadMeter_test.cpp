#include "dsp/AudioLoadMeter.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Records blocks of 10 ms, one load each, starting at t0 seconds.
double feed (AudioLoadMeter& m, const std::vector<float>& loads, double t0)
{
    double t = t0;
    for (float load : loads)
    {
        m.recordBlock (load, 0.01, t);
        t += 0.01;
    }
    return t;
}
} // namespace

TEST (AudioLoadMeter, PercentileMinMaxAndBins)
{
    struct Case
    {
        const char* what;
        std::vector<float> loads;
        float min, p99, max;
    };
    std::vector<Case> cases;
    {
        std::vector<float> a (99, 10.0f);
        a.insert (a.begin() + 40, 80.0f);
        cases.push_back ({ "99 at 10 %, one at 80 %", a, 10.0f, 10.5f, 80.0f });
    }
    {
        std::vector<float> a (99, 25.0f);
        a.push_back (90.0f);
        cases.push_back ({ "25 % is bin 50", a, 25.0f, 25.5f, 90.0f });
    }
    cases.push_back ({ "above 199.5 % lands in the last bin", std::vector<float> (100, 250.0f), 250.0f, 200.0f, 250.0f });
    cases.push_back ({ "p99 never above the maximum", std::vector<float> (50, 12.2f), 12.2f, 12.2f, 12.2f });
    {
        std::vector<float> a (97, 5.0f);
        a.push_back (30.0f);
        a.push_back (31.0f);
        a.push_back (60.0f);
        cases.push_back ({ "three slow blocks of 100: p99 is the second slowest bin", a, 5.0f, 31.5f, 60.0f });
    }

    for (const auto& c : cases)
    {
        AudioLoadMeter m;
        const double end = feed (m, c.loads, 100.0); // all within one second
        const auto s = m.summarise (end);
        EXPECT_EQ (s.blocks, (int) c.loads.size()) << c.what;
        EXPECT_FLOAT_EQ (s.loadMinPct, c.min) << c.what;
        EXPECT_FLOAT_EQ (s.loadP99Pct, c.p99) << c.what;
        EXPECT_FLOAT_EQ (s.loadMaxPct, c.max) << c.what;
        EXPECT_FLOAT_EQ (s.deadlineMs, 10.0f) << c.what;
        EXPECT_NEAR (s.windowSeconds, end - 100.0, 1e-9) << c.what;
        EXPECT_EQ (s.overloadsTotal, 0);
        EXPECT_EQ (s.overloadsInWindow, 0);
        EXPECT_FALSE (s.overloadsWatched);
    }
}

// Fifteen seconds of blocks of 1/128 s (exact clock steps), each second at its own load:
// the summary covers the buckets that started within the last 10 s.
TEST (AudioLoadMeter, WindowOfTenSeconds)
{
    AudioLoadMeter m;
    const double blockSeconds = 1.0 / 128.0;
    double t = 0;
    for (int second = 0; second < 15; ++second)
        for (int k = 0; k < 128; ++k)
        {
            t = 50.0 + second + k * blockSeconds;
            m.recordBlock (1.0f + (float) second, blockSeconds, t);
        }

    // Buckets start at 50, 51, ... 64; at 64.5 those from 55 on are younger than 10 s.
    const auto s = m.summarise (64.5);
    EXPECT_EQ (s.blocks, 10 * 128);
    EXPECT_FLOAT_EQ (s.loadMinPct, 6.0f);
    EXPECT_FLOAT_EQ (s.loadMaxPct, 15.0f);
    EXPECT_FLOAT_EQ (s.loadP99Pct, 15.0f);
    EXPECT_DOUBLE_EQ (s.windowSeconds, 9.5);
    EXPECT_FLOAT_EQ (s.deadlineMs, 1000.0f / 128.0f);

    // A bucket that starts after "now" does not take part.
    EXPECT_EQ (m.summarise (63.5).blocks, 9 * 128);

    // Ten seconds without a block: nothing left, the last block length is kept.
    const auto late = m.summarise (t + 10.0);
    EXPECT_EQ (late.blocks, 0);
    EXPECT_EQ (late.windowSeconds, 0.0);
    EXPECT_EQ (late.loadMaxPct, 0.0f);
    EXPECT_EQ (late.loadP99Pct, 0.0f);
    EXPECT_FLOAT_EQ (late.deadlineMs, 1000.0f / 128.0f);

    // An empty meter summarises to zeros.
    const auto empty = AudioLoadMeter().summarise (5.0);
    EXPECT_EQ (empty.blocks, 0);
    EXPECT_EQ (empty.deadlineMs, 0.0f);
}

TEST (AudioLoadMeter, IgnoresEmptyBlocksAndClockJumps)
{
    AudioLoadMeter m;
    m.recordBlock (50.0f, 0.0, 1.0);
    m.recordBlock (50.0f, -0.01, 1.0);
    EXPECT_EQ (m.summarise (1.5).blocks, 0);

    m.recordBlock (20.0f, 0.005, 10.0);
    m.recordBlock (30.0f, 0.005, 10.5);
    // A clock that goes back starts a new bucket; the one in the future no longer counts.
    m.recordBlock (40.0f, 0.005, 9.0);
    const auto s = m.summarise (9.2);
    EXPECT_EQ (s.blocks, 1);
    EXPECT_FLOAT_EQ (s.loadMaxPct, 40.0f);
    EXPECT_FLOAT_EQ (s.deadlineMs, 5.0f);
    EXPECT_NEAR (s.windowSeconds, 0.2, 1e-9);
}
