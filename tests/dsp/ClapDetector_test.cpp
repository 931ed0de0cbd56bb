/*
 * Builds synthetic clap tracks and checks the times a ClapDetector reports for them. clapTrack
 * puts noise bursts at known milliseconds, feed passes the track on in blocks stamped with a clock
 * that begins at clockStartMs, and heard disarms the detector and turns its clock times back into
 * track times. A detector is armed before the track is fed, or it records nothing. The tests vary
 * sample rate, block length, channel, clap spacing, number of claps and unusable input.
 */
#include "dsp/ClapDetector.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double clockStartMs = 250000.0;

// Quiet noise with decaying noise bursts starting at the given times (ms from the start).
std::vector<float> clapTrack (double rate, double seconds, const std::vector<double>& clapsMs, std::vector<float>* right = nullptr)
{
    // The fixed seed gives the same track on every run, so a failing case can be repeated.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    const int n = (int) (rate * seconds);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = 0.003f * d (rng);
    for (double ms : clapsMs)
    {
        // Rounding to a whole sample moves a clap by half a sample at most: 913.3 ms at 44100 Hz
        // is 40276.53, so sample 40277 or 913.31 ms, far inside the 1 ms tolerance.
        const int at = (int) std::lround (ms * rate / 1000.0);
        for (int i = 0; i < (int) (0.03 * rate) && at + i < n; ++i)
        {
            const float env = 0.7f * std::exp (-(float) i / (float) (0.004 * rate));
            // The first sample takes the full 0.7 instead of a random value, which could be near
            // zero and blur the onset the tests compare with.
            x[(size_t) (at + i)] += env * (i == 0 ? 1.0f : d (rng));
        }
    }
    if (right != nullptr)
        right->assign (x.size(), 0.0f);
    return x;
}

// Feeds the track block by block, each block stamped with the clock time of its end.
void feed (ClapDetector& det, const std::vector<float>& l, const std::vector<float>* r, double rate, int block)
{
    for (int pos = 0; pos < (int) l.size(); pos += block)
    {
        const int n = std::min (block, (int) l.size() - pos);
        // A short last block is stamped by its own length n. At 48 kHz the first block of 480
        // samples gets 250010 ms.
        det.scanBlock (l.data() + pos, r != nullptr ? r->data() + pos : nullptr, n, rate, clockStartMs + (pos + n) * 1000.0 / rate);
    }
}

std::vector<double> heard (ClapDetector& det)
{
    double t[ClapDetector::maxClaps];
    // disarm copies out the recorded times and ends the measurement, so a detector must be armed
    // again before it is fed anew.
    const int n = det.disarm (t, ClapDetector::maxClaps);
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back (t[i] - clockStartMs);
    return v;
}
} // namespace

TEST (ClapDetector, FindsClapsWithinAMillisecond)
{
    const std::vector<double> claps = { 420.0, 913.3, 1500.7, 2222.2 };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 64, 441, 4096 })
            for (bool stereo : { false, true })
            {
                std::vector<float> other;
                auto l = clapTrack (rate, 3.0, claps, stereo ? &other : nullptr);
                ClapDetector det;
                det.arm();
                if (stereo)
                    feed (det, other, &l, rate, block); // the claps on the right channel only
                else
                    feed (det, l, nullptr, rate, block);
                const auto got = heard (det);
                // The size is asserted, not just expected, because the loop below indexes got by
                // the length of claps.
                ASSERT_EQ (got.size(), claps.size()) << rate << " Hz, block " << block;
                for (size_t i = 0; i < claps.size(); ++i)
                    EXPECT_NEAR (got[i], claps[i], 1.0) << rate << " Hz, block " << block << ", clap " << i;
                EXPECT_FALSE (det.isEnabled());
            }
}

TEST (ClapDetector, SpacingAndArmingTimes)
{
    struct Case
    {
        const char* what;
        std::vector<double> claps;
        std::vector<double> expected;
    };
    // The limits are bracketed, not hit exactly: the spacing limit between 200 and 260 ms, the
    // wait after arming between 250 and 310 ms.
    const Case cases[] = {
        { "200 ms after a clap is ignored", { 500, 700 }, { 500 } },
        { "260 ms after a clap is recorded", { 500, 760 }, { 500, 760 } },
        { "the ignored clap still follows the recorded one", { 500, 700, 960 }, { 500, 960 } },
        { "nothing in the first 300 ms after arming", { 250, 620 }, { 620 } },
        { "from 300 ms on", { 310 }, { 310 } },
    };
    const double rate = 48000;
    for (const auto& c : cases)
    {
        auto l = clapTrack (rate, 1.5, c.claps);
        ClapDetector det;
        det.arm();
        feed (det, l, nullptr, rate, 480);
        const auto got = heard (det);
        ASSERT_EQ (got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], c.expected[i], 1.0) << c.what;
    }
}

TEST (ClapDetector, KeepsThirtyTwoAndStillTracksTheLast)
{
    std::vector<double> claps;
    // The last clap falls at 400 + 300 * 39 = 12100 ms, inside the 13 s track, and the 300 ms
    // spacing is wide enough for each clap to count.
    for (int i = 0; i < 40; ++i)
        claps.push_back (400.0 + 300.0 * i);
    const double rate = 48000;
    auto l = clapTrack (rate, 13.0, claps);

    ClapDetector det;
    det.arm();
    feed (det, l, nullptr, rate, 512);
    EXPECT_EQ (det.getCount(), 32);
    // The last clap time moves on after the list is full: it reads 12100 ms while the stored list
    // ends with claps[31] at 9700 ms.
    EXPECT_NEAR (det.getLastClapMs() - clockStartMs, claps.back(), 1.0);
    const auto got = heard (det);
    ASSERT_EQ (got.size(), 32u);
    EXPECT_NEAR (got.back(), claps[31], 1.0);

    // Re-arming starts a fresh measurement.
    det.arm();
    EXPECT_EQ (det.getCount(), 0);
    EXPECT_EQ (det.getLastClapMs(), -1.0e9);
}

TEST (ClapDetector, DoesNothingWhenOffOrOutOfRange)
{
    const std::vector<double> claps = { 500.0 };
    struct Case
    {
        const char* what;
        double rate;
        bool arm;
        int block;
    };
    // Both rows use blocks of about 10 ms and a clap at 500 ms, well after the arming wait, so
    // only the missing arm call or the low rate can keep the count at 0.
    const Case cases[] = {
        { "not armed", 48000, false, 480 },
        { "rate below 8000 Hz", 7999, true, 80 },
    };
    for (const auto& c : cases)
    {
        auto l = clapTrack (c.rate, 1.0, claps);
        ClapDetector det;
        if (c.arm)
            det.arm();
        feed (det, l, nullptr, c.rate, c.block);
        EXPECT_EQ (det.getCount(), 0) << c.what;
    }

    ClapDetector det;
    det.arm();
    float x[4] = { 0.9f, -0.9f, 0.9f, 0.9f };
    // An empty block with valid data, then a null left channel with a length of 4: both must
    // return without recording anything.
    det.scanBlock (x, nullptr, 0, 48000, clockStartMs);
    det.scanBlock (nullptr, nullptr, 4, 48000, clockStartMs);
    EXPECT_EQ (det.getCount(), 0);
}
