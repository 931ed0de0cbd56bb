#include "dsp/MultiBandEq.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double hz, double rate, int n, float amp, int offset = 0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (twoPi * hz * (i + offset) / rate);
    return v;
}

// Amplitude of the hz component of x (whole cycles assumed).
double toneAmplitude (const float* x, int n, double hz, double rate, int offset)
{
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i)
    {
        const double ph = twoPi * hz * (i + offset) / rate;
        re += x[i] * std::sin (ph);
        im += x[i] * std::cos (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

// Steady-state gain in dB of a one-band equaliser for a sine at hz.
double measuredGainDb (const EqBand& band, double rate, double hz)
{
    MultiBandEq eq (1);
    eq.prepare (rate);
    eq.bands[0] = band;
    eq.reset();

    const int settle = (int) rate;
    const int measure = (int) rate / 2; // whole cycles for even frequencies
    auto x = sine (hz, rate, settle + measure, 0.5f);
    for (int start = 0; start < (int) x.size(); start += 512)
        eq.process (x.data() + start, nullptr, std::min (512, (int) x.size() - start));
    return 20.0 * std::log10 (toneAmplitude (x.data() + settle, measure, hz, rate, settle) / 0.5);
}

float maxStep (const std::vector<float>& y, size_t from)
{
    float m = 0;
    for (size_t i = from + 1; i < y.size(); ++i)
        m = std::max (m, std::abs (y[i] - y[i - 1]));
    return m;
}
} // namespace

TEST (MultiBandEq, ResponseMatchesMeasuredSines)
{
    const int types[] = { 0, 1, 2, 3, 4, 9 };
    const float gains[] = { -12.0f, -3.0f, 6.0f };
    const double freqs[] = { 50, 400, 1000, 2600, 12000 };
    const double rates[] = { 44100, 48000 };

    for (double rate : rates)
        for (int type : types)
            for (float gain : gains)
                for (double hz : freqs)
                {
                    const EqBand band { type, 1000.0f, gain, type == 2 || type == 9 ? 1.6f : 0.9f, true };
                    const double expected = MultiBandEq::bandResponseDb (band, rate, hz);
                    EXPECT_NEAR (measuredGainDb (band, rate, hz), expected, 0.1)
                        << "type " << type << " gain " << gain << " at " << hz << " Hz, rate " << rate;
                }
}

TEST (MultiBandEq, ResponseEdgeCases)
{
    const double rate = 48000;
    // A bell reaches its gain at its own frequency and is flat at 0 dB.
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 2, 1000, 6, 1.0f, true }, rate, 1000), 6.0, 1e-3);
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 2, 250, -9, 3.0f, true }, rate, 250), -9.0, 1e-3);
    for (double hz : { 20.0, 300.0, 1000.0, 5000.0, 20000.0 })
        EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 2, 1000, 0, 1.0f, true }, rate, hz), 0.0, 1e-4);

    // An off band adds nothing.
    EXPECT_EQ (MultiBandEq::bandResponseDb ({ 0, 1000, 0, 0.707f, false }, rate, 30), 0.0f);

    // Band frequencies are designed within 10 Hz .. 0.49 x rate; evaluation below 1 Hz is at 1 Hz.
    const EqBand low { 0, 5, 0, 0.707f, true }, lowLimit { 0, 10, 0, 0.707f, true };
    const EqBand high { 4, 30000, 0, 0.707f, true }, highLimit { 4, 0.49f * 48000, 0, 0.707f, true };
    for (double hz : { 3.0, 15.0, 100.0 })
        EXPECT_NEAR (MultiBandEq::bandResponseDb (low, rate, hz), MultiBandEq::bandResponseDb (lowLimit, rate, hz), 1e-4);
    for (double hz : { 10000.0, 20000.0 })
        EXPECT_NEAR (MultiBandEq::bandResponseDb (high, rate, hz), MultiBandEq::bandResponseDb (highLimit, rate, hz), 1e-4);
    EXPECT_EQ (MultiBandEq::bandResponseDb (lowLimit, rate, 0.01), MultiBandEq::bandResponseDb (lowLimit, rate, 1.0));

    // Shelves reach their gain far from the corner; cuts pass far from it.
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 1, 200, 8, 0.707f, true }, rate, 10), 8.0, 0.05);
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 3, 2000, -8, 0.707f, true }, rate, 20000), -8.0, 0.2);
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 0, 100, 0, 0.707f, true }, rate, 5000), 0.0, 0.01);
    EXPECT_NEAR (MultiBandEq::bandResponseDb ({ 4, 8000, 0, 0.707f, true }, rate, 100), 0.0, 0.01);
}

TEST (MultiBandEq, BandCountAndDefaults)
{
    const std::pair<int, int> counts[] = { { 12, 8 }, { 0, 1 }, { -4, 1 }, { 6, 6 }, { 8, 8 } };
    for (auto [asked, got] : counts)
        EXPECT_EQ (MultiBandEq (asked).getBandCount(), got) << asked;

    MultiBandEq eq (8);
    eq.prepare (4000); // not above 8000 Hz: 48 kHz
    EXPECT_EQ (eq.getSampleRate(), 48000.0);
    const float freqs[] = { 70, 110, 380, 1200, 2800, 8500, 8500, 8500 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (eq.bands[(size_t) i].frequency, freqs[i]) << i;
        EXPECT_TRUE (eq.bands[(size_t) i].on);
    }
    EXPECT_EQ (eq.bands[7].type, 3);
    EXPECT_EQ (eq.bands[2].q, 1.1f);
}

TEST (MultiBandEq, NeutralBandsAreTransparent)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    std::vector<float> in (4096);
    for (auto& v : in)
        v = dist (rng);

    // Bells at 0 dB, and bands that are off after a jump, leave the signal alone (stereo and mono).
    for (bool on : { true, false })
    {
        MultiBandEq eq (8);
        eq.prepare (48000);
        for (auto& b : eq.bands)
            b = on ? EqBand { 2, 700, 0, 2.0f, true } : EqBand { 0, 700, 12, 2.0f, false };
        eq.reset();

        auto l = in, r = in;
        eq.process (l.data(), r.data(), (int) l.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (l[i], in[i], 1e-5f) << i;
            ASSERT_EQ (l[i], r[i]) << i;
        }
    }
}

// A band change while a 200 Hz tone plays: the output never jumps, and the band has
// reached its new setting after the glide. The same change made as a jump (without glide
// or fade) shows the step this test is looking for.
TEST (MultiBandEq, ChangesGlideWithoutSteps)
{
    struct Case
    {
        const char* what;
        EqBand from, to;
        bool jumpShows; // whether a jump would step at the tone's peak
    };
    const Case cases[] = {
        { "bell glide", { 2, 300, 0, 1.0f, true }, { 2, 1200, 9, 2.0f, true }, false },
        { "bell down in frequency", { 2, 4000, 9, 1.0f, true }, { 2, 250, -9, 4.0f, true }, false },
        { "bell to low cut", { 2, 200, 9, 1.0f, true }, { 0, 1000, 0, 0.707f, true }, true },
        { "high cut to high shelf", { 4, 300, 0, 0.707f, true }, { 3, 3000, 6, 0.707f, true }, true },
        { "shelf off", { 1, 400, 9, 0.707f, true }, { 1, 400, 9, 0.707f, false }, true },
        { "shelf on", { 1, 400, 9, 0.707f, false }, { 1, 400, 9, 0.707f, true }, false },
    };

    const double rate = 48000, hz = 200;
    const int pre = 9600, post = 48000, block = 480;
    // A 0.5 tone boosted by 9 dB steps by at most 0.04 per sample; the fades move once per
    // 32 samples, a type change's fast fade-out by up to about 0.14 here. A jump steps by 0.6 or more.
    const float bound = 0.2f;

    for (const auto& c : cases)
    {
        for (bool glide : { true, false })
        {
            MultiBandEq eq (1);
            eq.prepare (rate);
            eq.bands[0] = c.from;
            eq.reset();

            // The tone is at its peak when the band changes.
            auto y = sine (hz, rate, pre + post, 0.5f, (int) (rate / hz / 4));
            for (int start = 0; start < pre; start += block)
                eq.process (y.data() + start, nullptr, block);
            eq.bands[0] = c.to;
            if (! glide)
                eq.reset();
            for (int start = pre; start < pre + post; start += block)
                eq.process (y.data() + start, nullptr, block);

            const float step = maxStep (y, (size_t) pre - 100);
            if (glide)
            {
                EXPECT_LT (step, bound) << c.what;
                const int tail = 24000;
                const double got = 20.0 * std::log10 (toneAmplitude (y.data() + pre + post - tail, tail, hz, rate, pre + post - tail + 60) / 0.5);
                EXPECT_NEAR (got, MultiBandEq::bandResponseDb (c.to, rate, hz), 0.1) << c.what;
            }
            else if (c.jumpShows)
            {
                EXPECT_GT (step, 3.0f * bound) << c.what;
            }
        }
    }
}

// Bell to Low Cut: the bell fades out at four times the normal speed (under 20 ms to the
// switch), the output passes through the dry signal, then the Low Cut fades in.
TEST (MultiBandEq, TypeChangeFadesThroughDry)
{
    const double rate = 48000, hz = 200;
    MultiBandEq eq (1);
    eq.prepare (rate);
    eq.bands[0] = { 2, 200, 9, 1.0f, true };
    eq.reset();

    const int pre = 9600, post = 9600;
    const auto dry = sine (hz, rate, pre + post, 0.5f);
    auto y = dry;
    eq.process (y.data(), nullptr, pre);
    eq.bands[0] = { 0, 1000, 0, 0.707f, true };
    eq.process (y.data() + pre, nullptr, post);

    // Largest wet-minus-dry difference of each 32-sample step after the change.
    std::vector<float> diff;
    for (int s = pre; s < pre + post; s += 32)
    {
        float m = 0;
        for (int i = s; i < s + 32; ++i)
            m = std::max (m, std::abs (y[(size_t) i] - dry[(size_t) i]));
        diff.push_back (m);
    }
    const auto quietest = std::min_element (diff.begin(), diff.end());
    const double atMs = (double) (quietest - diff.begin()) * 32.0 * 1000.0 / rate;
    EXPECT_LT (*quietest, 0.03f * diff.front());
    EXPECT_GT (atMs, 12.0);
    EXPECT_LT (atMs, 22.0);
    // By the end the Low Cut takes most of the tone away.
    EXPECT_GT (diff.back(), 0.3f);
}
