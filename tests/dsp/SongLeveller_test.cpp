#include "dsp/SongLeveller.h"

#include "support/Loudness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using mireltest::pi;
constexpr double rate = mireltest::testRate;
constexpr int second = 48000;

using mireltest::Stereo;

// Integrated loudness of [from, to) as libebur128 measures it.
double lufs (const Stereo& x, int from, int to)
{
    return mireltest::integratedLoudness (x.l.data() + from, x.r.data() + from, to - from, rate);
}

// A song-like stereo signal (noise with a soft top, a bass line, a 2 Hz pulse) scaled with
// libebur128 to this loudness.
Stereo song (double seconds, double loudness, unsigned seed, float pulseDepth = 0.25f)
{
    const int n = (int) (seconds * rate);
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.1f);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    float lpL = 0, lpR = 0;
    for (int i = 0; i < n; ++i)
    {
        lpL += 0.3f * (d (rng) - lpL);
        lpR += 0.3f * (d (rng) - lpR);
        // Centred on the first 100 ms block, so that block is as loud as the whole.
        const float pulse = 1.0f - pulseDepth + pulseDepth * (float) std::sin (2 * pi * 2.0 * (i / rate - 0.05));
        const float bass = 0.05f * (float) std::sin (2 * pi * 82.4 * i / rate);
        s.l[(size_t) i] = pulse * (lpL + bass);
        s.r[(size_t) i] = pulse * (lpR + bass);
    }
    const float g = (float) std::pow (10.0, (loudness - lufs (s, 0, n)) / 20.0);
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] *= g;
        s.r[(size_t) i] *= g;
    }
    return s;
}

Stereo silence (double seconds)
{
    const auto n = (size_t) (seconds * rate);
    return { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
}

void run (SongLeveller& lv, Stereo& x, int from, int to, bool stereo = true, int block = 512)
{
    for (int pos = from; pos < to; pos += block)
        lv.process (x.l.data() + pos, stereo ? x.r.data() + pos : nullptr, std::min (block, to - pos));
}

void start (SongLeveller& lv, int targetChoice)
{
    lv.prepare (rate);
    lv.enabled = true;
    lv.targetLufs = SongLeveller::targetForChoice (targetChoice);
}
} // namespace

TEST (SongLeveller, TargetChoices)
{
    const std::pair<int, float> choices[] = { { -1, -20.0f }, { 0, -20.0f }, { 1, -18.0f }, { 2, -16.0f }, { 5, -16.0f } };
    for (auto [choice, lufsTarget] : choices)
        EXPECT_EQ (SongLeveller::targetForChoice (choice), lufsTarget) << choice;
}

// The output, measured with libebur128, settles on the target within 0.5 LU; the gain
// stays within -12..+9 dB.
TEST (SongLeveller, OutputConvergesToTheTargetWithinTheGainLimits)
{
    struct Case
    {
        double inputLufs;
        int targetChoice;
        double expectedOutput;
    };
    const Case cases[] = {
        { -28, 0, -20 }, { -26, 1, -18 }, { -24, 2, -16 }, { -10, 0, -20 }, { -13, 1, -18 }, { -18, 1, -18 },
        { -40, 1, -31 }, // +9 dB at most
        { -2, 0, -14 },  // -12 dB at most
    };
    for (const auto& c : cases)
    {
        SongLeveller lv;
        start (lv, c.targetChoice);
        auto x = song (25, c.inputLufs, 7);
        run (lv, x, 0, x.size());
        EXPECT_NEAR (lufs (x, 15 * second, 25 * second), c.expectedOutput, 0.5) << c.inputLufs << " -> " << c.expectedOutput;
        EXPECT_NEAR (lv.getMeasuredLufs(), c.inputLufs, 0.3) << c.inputLufs;
        EXPECT_NEAR (lv.getGainDb(), c.expectedOutput - c.inputLufs, 0.3) << c.inputLufs;
        EXPECT_FLOAT_EQ (lv.getMeterGainDb(), lv.getGainDb());
    }

    // Mono: the one channel counts twice, as a centred stereo signal would.
    SongLeveller lv;
    start (lv, 1);
    auto x = song (20, -26, 8);
    x.r = x.l;
    const auto reference = x;
    run (lv, x, 0, x.size(), false);
    x.r = x.l;
    EXPECT_NEAR (lv.getMeasuredLufs(), lufs (reference, 0, reference.size()), 0.3);
    EXPECT_NEAR (lufs (x, 10 * second, 20 * second), -18.0, 0.5);
}

TEST (SongLeveller, GainGlidesWithATimeConstantOfOneAndAHalfSeconds)
{
    SongLeveller lv;
    start (lv, 1);
    auto x = song (8, -12, 3, 0.0f);
    std::vector<float> gain;
    for (int pos = 0; pos < x.size(); pos += 480)
    {
        lv.process (x.l.data() + pos, x.r.data() + pos, 480);
        gain.push_back (lv.getGainDb());
    }
    // The goal (-6 dB) is known after the first 0.1 s block.
    for (double t : { 0.85, 1.6, 3.1, 7.9 })
        EXPECT_NEAR (gain[(size_t) (t * 100) - 1], -6.0 * (1.0 - std::exp (-(t - 0.1) / 1.5)), 0.2) << t;
}

// A pause of 1.5 s or more starts a fresh estimate for the next song; a shorter one keeps it,
// and the next song's blocks far below the estimate are then ignored.
TEST (SongLeveller, PauseBetweenSongs)
{
    for (double pause : { 1.0, 1.4, 1.6, 2.5 })
    {
        SongLeveller lv;
        start (lv, 1);
        auto x = song (10, -8, 1);
        const int songB = x.size() + (int) (pause * rate);
        x.append (silence (pause));
        x.append (song (10, -26, 2));
        run (lv, x, 0, x.size());

        // The last block of a song is not silent yet (filter tail): 1.5 s of silence take 1.6 s here.
        const bool fresh = pause >= 1.5;
        EXPECT_NEAR (lv.getMeasuredLufs(), fresh ? -26.0 : -8.0, 0.5) << pause;
        EXPECT_NEAR (lufs (x, songB + 5 * second, x.size()), fresh ? -18.0 : -36.0, 0.5) << pause;
    }
}

TEST (SongLeveller, QuietPassagesDoNotPullTheEstimateDown)
{
    for (double breakLufs : { -28.0, -20.0 })
    {
        SongLeveller lv;
        start (lv, 1);
        auto x = song (20, -14, 4);
        run (lv, x, 0, x.size());
        auto quiet = song (20, breakLufs, 5);
        run (lv, quiet, 0, quiet.size());
        if (breakLufs < -24.0)
            EXPECT_NEAR (lv.getMeasuredLufs(), -14.0, 0.5); // more than 10 LU below: ignored
        else
            EXPECT_LT (lv.getMeasuredLufs(), -15.0); // counted, with the long averaging of a playing song
        EXPECT_TRUE (lv.hasSongEstimate());
    }
}

TEST (SongLeveller, ResetRequestForgetsTheSong)
{
    SongLeveller lv;
    start (lv, 1);
    auto a = song (10, -8, 1);
    run (lv, a, 0, a.size());
    ASSERT_NEAR (lv.getMeasuredLufs(), -8.0, 0.5);

    lv.requestReset();
    auto b = song (10, -26, 2);
    run (lv, b, 0, b.size());
    EXPECT_NEAR (lv.getMeasuredLufs(), -26.0, 0.5);
    EXPECT_NEAR (lufs (b, 5 * second, b.size()), -18.0, 0.5);
}

TEST (SongLeveller, SwitchedOffItGlidesBackAndThenPassesExactly)
{
    {
        SongLeveller lv;
        lv.prepare (rate);
        auto x = song (3, -30, 1);
        const auto in = x;
        run (lv, x, 0, x.size());
        EXPECT_EQ (x.l, in.l);
        EXPECT_EQ (x.r, in.r);
    }

    SongLeveller lv;
    start (lv, 1);
    auto x = song (10, -12, 1);
    run (lv, x, 0, x.size());
    ASSERT_NEAR (lv.getGainDb(), -6.0, 0.5);
    const double before = lv.getGainDb();

    lv.enabled = false;
    auto y = song (20, -12, 2);
    const auto in = y;
    run (lv, y, 0, 3 * second);
    EXPECT_NEAR (lv.getGainDb(), before * std::exp (-3.0 / 1.5), 0.01);
    run (lv, y, 3 * second, 15 * second);
    EXPECT_EQ (lv.getGainDb(), 0.0f);
    EXPECT_FALSE (lv.hasSongEstimate());
    EXPECT_EQ (lv.getMeasuredLufs(), -100.0f);
    run (lv, y, 15 * second, y.size());
    for (int i = 15 * second; i < y.size(); ++i)
        ASSERT_EQ (y.l[(size_t) i], in.l[(size_t) i]) << i;
}
