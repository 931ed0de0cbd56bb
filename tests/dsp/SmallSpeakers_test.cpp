/*
 * Streams fixed-seed test music through SmallSpeakers and compares the in-place result with a copy
 * of the input taken beforehand. Each test calls prepare, sets the public controls and feeds the
 * signal in blocks through run; where the controls must first glide to a new value, the samples
 * before they settle are left out. The checks cover exact pass-through, scaling of the left-right
 * difference, and the harmonics added to a bass note.
 */
#include "dsp/SmallSpeakers.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using mireltest::pi;
constexpr double rate = mireltest::testRate;

using mireltest::Stereo;

// The 55 Hz sine is common to both channels while the noise differs between them, so bass and
// width both have something to act on. A given seed returns the same samples on each call.
Stereo music (int n, unsigned seed = 3)
{
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.1f);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        const float common = 0.3f * (float) std::sin (2 * pi * 55 * i / rate);
        s.l[(size_t) i] = common + d (rng);
        s.r[(size_t) i] = common + d (rng);
    }
    return s;
}

// Overwrites x, so a caller that needs the input must copy it first. A null right pointer selects
// mono, and the last block is cut to what is left: 1000 samples go in as 480, 480 and 40.
void run (SmallSpeakers& sp, Stereo& x, int from, int to, bool stereo = true, int block = 480)
{
    for (int pos = from; pos < to; pos += block)
        sp.process (x.l.data() + pos, stereo ? x.r.data() + pos : nullptr, std::min (block, to - pos));
}

double toneAmplitude (const std::vector<float>& x, int from, int n, double hz)
{
    return mireltest::toneAmplitude (x, from, n, hz, rate);
}
} // namespace

TEST (SmallSpeakers, OffIsAnExactPassThrough)
{
    const int n = 3 * (int) rate;

    // Never switched on, and on with neutral settings.
    for (bool enabled : { false, true })
    {
        SmallSpeakers sp;
        sp.prepare (rate);
        sp.enabled = enabled;
        sp.bass = 0.0f;
        sp.width = 1.0f;
        auto x = music (n);
        const auto in = x;
        run (sp, x, 0, n);
        EXPECT_EQ (x.l, in.l);
        EXPECT_EQ (x.r, in.r);
        EXPECT_TRUE (sp.isNeutral());
    }

    // Switched off after use: exact once the smoothing has settled.
    SmallSpeakers sp;
    sp.prepare (rate);
    sp.enabled = true;
    sp.bass = 0.8f;
    sp.width = 1.5f;
    auto x = music (n);
    const auto in = x;
    // Three stages of one second each: the effect runs, it is switched off and settles, and only
    // then must the output match the input bit for bit.
    run (sp, x, 0, (int) rate);
    EXPECT_FALSE (sp.isNeutral());
    sp.enabled = false;
    run (sp, x, (int) rate, 2 * (int) rate);
    EXPECT_TRUE (sp.isNeutral());
    EXPECT_EQ (sp.getBassSmoothed(), 0.0f);
    EXPECT_EQ (sp.getWidthSmoothed(), 1.0f);
    run (sp, x, 2 * (int) rate, n);
    for (int i = 2 * (int) rate; i < n; ++i)
    {
        ASSERT_EQ (x.l[(size_t) i], in.l[(size_t) i]) << i;
        ASSERT_EQ (x.r[(size_t) i], in.r[(size_t) i]) << i;
    }
}

TEST (SmallSpeakers, WidthScalesTheSides)
{
    const int n = 2 * (int) rate, from = (int) rate;
    for (float width : { 0.0f, 0.5f, 1.5f })
    {
        SmallSpeakers sp;
        sp.prepare (rate);
        sp.enabled = true;
        sp.bass = 0.0f;
        sp.width = width;
        auto x = music (n);
        const auto in = x;
        run (sp, x, 0, n);
        for (int i = from; i < n; ++i)
        {
            const auto k = (size_t) i;
            // Width may only touch the side part: at 1.5 a side of 0.1 becomes 0.15, at 0 both
            // channels collapse to the mid.
            const float mid = 0.5f * (in.l[k] + in.r[k]), side = 0.5f * (in.l[k] - in.r[k]);
            ASSERT_NEAR (0.5f * (x.l[k] + x.r[k]), mid, 1.0e-6f) << width << " @" << i;
            ASSERT_NEAR (0.5f * (x.l[k] - x.r[k]), side * width, 1.0e-6f) << width << " @" << i;
        }
    }
}

// A 55 Hz bass gains harmonics at 110 and 220 Hz, scaled by `bass`, in both channels alike;
// a missing right channel is taken as mono.
TEST (SmallSpeakers, BassHarmonics)
{
    const int n = 2 * (int) rate, from = (int) rate, len = (int) rate;
    double previous = 0.0;
    for (float bass : { 0.0f, 0.5f, 1.0f })
        for (bool stereo : { true, false })
        {
            SmallSpeakers sp;
            sp.prepare (rate);
            sp.enabled = true;
            sp.bass = bass;
            auto x = music (n);
            const auto in = x;
            run (sp, x, 0, n, stereo);

            // Output minus input for the left channel, so the 55 Hz already in the music does not
            // count as added.
            std::vector<float> added ((size_t) n);
            for (size_t i = 0; i < added.size(); ++i)
                added[i] = x.l[i] - (stereo ? 0.5f * (in.l[i] + in.r[i]) + 0.5f * (in.l[i] - in.r[i]) : in.l[i]);
            const double h2 = toneAmplitude (added, from, len, 110), h4 = toneAmplitude (added, from, len, 220);
            if (bass == 0.0f)
            {
                EXPECT_LT (h2, 1.0e-6) << stereo;
                continue;
            }
            EXPECT_GT (h2, 0.02 * bass) << bass << stereo;
            EXPECT_GT (h4, 0.002 * bass) << bass << stereo;
            EXPECT_LT (toneAmplitude (added, from, len, 55), 0.1 * h2) << bass << stereo;
            if (stereo && bass == 1.0f)
            {
                // Bass rises in the outer loop, so previous still holds the stereo result for 0.5;
                // doubling the setting must double the harmonic.
                EXPECT_NEAR (h2, 2.0 * previous, 0.05 * h2);
            }
            if (stereo)
                previous = h2;
            if (stereo)
            {
                // An unchanged left-right difference shows that both channels received the same
                // addition.
                for (int i = from; i < n; ++i)
                    ASSERT_NEAR (x.l[(size_t) i] - x.r[(size_t) i], in.l[(size_t) i] - in.r[(size_t) i], 1.0e-6f);
            }
        }
}
