/*
 * Feeds synthetic stereo signals through a VocalReducer and checks the result against the input or
 * a formula. Signals are built as separate mid and side parts, turned into left and right,
 * processed in place block by block, then split again where the two parts need separate limits.
 * The reducer keeps its state between calls, so successive run calls on one instance must cover
 * the signal in order, without gaps.
 */
#include "dsp/VocalReducer.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using mireltest::pi;
constexpr double rate = mireltest::testRate;

using mireltest::Stereo;

// L = mid + side, R = mid - side.
Stereo fromMidSide (const std::vector<float>& mid, const std::vector<float>& side)
{
    // Copying mid twice only sizes the channels; the loop overwrites both. The side must be at
    // least as long as the mid.
    Stereo s { mid, mid };
    for (size_t i = 0; i < mid.size(); ++i)
    {
        s.l[i] = mid[i] + side[i];
        s.r[i] = mid[i] - side[i];
    }
    return s;
}

std::vector<float> tones (const std::vector<double>& hz, float amp, int n)
{
    std::vector<float> v ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
        for (double f : hz)
            v[(size_t) i] += amp * (float) std::sin (2 * pi * f * i / rate);
    return v;
}

std::vector<float> noise (int n, float amp, unsigned seed)
{
    // A fixed seed repeats the same sequence on each run. Different seeds give the mid and side
    // unrelated noise; amp is the standard deviation, not the peak.
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, amp);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

double toneAmplitude (const std::vector<float>& x, int from, int n, double hz)
{
    return mireltest::toneAmplitude (x, from, n, hz, rate);
}

void run (VocalReducer& vr, Stereo& x, int from, int to, int block = 480)
{
    // The last block is cut to what remains: 4799 samples in blocks of 480 make nine full blocks
    // and one of 479.
    for (int pos = from; pos < to; pos += block)
        vr.process (x.l.data() + pos, x.r.data() + pos, std::min (block, to - pos));
}

// Gain of the reduced mid: 1 - amount x (1 - LP150) x (1 - HP6k), the analogue prototypes
// at pre-warped frequencies.
double expectedMidGainDb (double hz, double amount)
{
    // Returns the second-order Butterworth low-pass and high-pass responses, with the frequency
    // scaled so that the cutoff lies at 1.
    auto proto = [hz] (double cutoff) {
        const double w = std::tan (pi * hz / rate) / std::tan (pi * cutoff / rate);
        const std::complex<double> s (0.0, w);
        return std::pair { 1.0 / (s * s + std::sqrt (2.0) * s + 1.0), s * s / (s * s + std::sqrt (2.0) * s + 1.0) };
    };
    const auto low = proto (150.0).first;
    const auto high = proto (6000.0).second;
    // The sum must stay complex, because the filters' phases decide how their leftovers add. At 1
    // kHz and amount 1 both pass about 0.02, leaving roughly -26.6 dB.
    return 20 * std::log10 (std::abs (1.0 - amount * (1.0 - low) * (1.0 - high)));
}
} // namespace

// A centred voice between 150 Hz and 6 kHz is lowered; the sides pass exactly and bass and
// highs stay.
TEST (VocalReducer, LowersTheCentreAndKeepsSidesBassAndHighs)
{
    // Only the last half second is measured, so the fade-in and filters have settled. Each tone
    // completes whole cycles in it, 60 Hz making 30.
    const std::vector<double> centre = { 60, 500, 1000, 3000, 15000 };
    const int n = 2 * (int) rate, from = n - (int) rate / 2, len = (int) rate / 2;
    const auto mid = tones (centre, 0.1f, n);
    // The side tone sits inside the reduced band, so any reduction leaking into the side would
    // show.
    auto side = tones ({ 2500 }, 0.15f, n);
    const auto sideNoise = noise (n, 0.02f, 5);
    for (size_t i = 0; i < side.size(); ++i)
        side[i] += sideNoise[i];

    for (float amount : { 1.0f, 0.5f })
    {
        VocalReducer vr;
        vr.prepare (rate);
        vr.enabled = true;
        vr.amount = amount;
        auto x = fromMidSide (mid, side);
        run (vr, x, 0, n);
        EXPECT_FALSE (vr.isMono());
        EXPECT_NEAR (vr.getReductionPercent(), 100.0f * amount, 0.01f);

        std::vector<float> outMid ((size_t) n), outSide ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            outMid[i] = 0.5f * (x.l[i] + x.r[i]);
            outSide[i] = 0.5f * (x.l[i] - x.r[i]);
        }
        for (int i = from; i < n; ++i)
            ASSERT_NEAR (outSide[(size_t) i], side[(size_t) i], 1.0e-6f) << i;

        for (double hz : centre)
        {
            const double db = 20 * std::log10 (toneAmplitude (outMid, from, len, hz) / 0.1);
            EXPECT_NEAR (db, expectedMidGainDb (hz, amount), 0.1) << hz << " Hz, amount " << amount;
        }
        if (amount == 1.0f)
        {
            // These fixed limits hold independently of the formula above.
            EXPECT_LT (20 * std::log10 (toneAmplitude (outMid, from, len, 1000) / 0.1), -25.0);
            EXPECT_GT (20 * std::log10 (toneAmplitude (outMid, from, len, 60) / 0.1), -0.3);
            EXPECT_GT (20 * std::log10 (toneAmplitude (outMid, from, len, 15000) / 0.1), -0.5);
        }
    }
}

TEST (VocalReducer, IdenticalChannelsAndMissingRightAreLeftAlone)
{
    const int n = (int) rate;
    const auto mono = noise (n, 0.2f, 9);
    VocalReducer vr;
    vr.prepare (rate);
    vr.enabled = true;
    vr.amount = 1.0f;
    Stereo x { mono, mono };
    run (vr, x, 0, n);
    // Vector equality demands bit-exact samples, so even rounding from a mid/side round trip would
    // fail.
    EXPECT_EQ (x.l, mono);
    EXPECT_EQ (x.r, mono);
    EXPECT_TRUE (vr.isAnalysed());
    EXPECT_TRUE (vr.isMono());
    EXPECT_EQ (vr.getReductionPercent(), 0.0f);

    auto single = mono;
    VocalReducer other;
    other.prepare (rate);
    other.enabled = true;
    other.process (single.data(), nullptr, n);
    EXPECT_EQ (single, mono);
}

// The first decision falls after 0.1 s; then mono -> stereo above -24 dB and
// stereo -> mono below -30 dB side/mid.
TEST (VocalReducer, MonoDecisionHysteresis)
{
    struct Step
    {
        double sideToMidDb;
        bool monoAfter;
    };
    // The order matters, since levels between -30 and -24 dB keep the previous decision: -27 stays
    // mono at first, yet -28 stays stereo after -21.
    const Step steps[] = { { -27, true }, { -25.5, true }, { -21, false }, { -28, false }, { -25, false },
                           { -33, true }, { -27, true }, { -6, false } };

    VocalReducer vr;
    vr.prepare (rate);
    vr.enabled = true;
    vr.amount = 1.0f;
    const int seg = (int) rate;
    // Mid and side share one noise level, so the scale factor alone sets their ratio: -21 dB
    // multiplies the side by about 0.089.
    const auto mid = noise (seg, 0.1f, 1);
    const auto sideShape = noise (seg, 0.1f, 2);

    bool first = true;
    for (const auto& st : steps)
    {
        auto side = sideShape;
        for (auto& v : side)
            v *= (float) std::pow (10.0, st.sideToMidDb / 20.0);
        auto x = fromMidSide (mid, side);
        if (first)
        {
            // Stopping one sample short of 4800 pins the decision to the exact sample; these
            // literals mean 0.1 s at 48 kHz.
            run (vr, x, 0, 4799, 4799);
            EXPECT_FALSE (vr.isAnalysed());
            run (vr, x, 4799, 4800, 1);
            EXPECT_TRUE (vr.isAnalysed());
            run (vr, x, 4800, seg);
            first = false;
        }
        else
            run (vr, x, 0, seg);
        EXPECT_EQ (vr.isMono(), st.monoAfter) << st.sideToMidDb << " dB";
        // The wide tolerance leaves room for smoothing: above 0.65 counts as stereo, below 0.35 as
        // mono.
        EXPECT_NEAR (vr.getAmountSmoothed(), st.monoAfter ? 0.0f : 1.0f, 0.35f) << st.sideToMidDb << " dB";
    }
}

TEST (VocalReducer, SwitchedOffItFadesThenPassesExactly)
{
    const int n = 3 * (int) rate;
    const auto mid = tones ({ 1000 }, 0.2f, n);
    const auto side = noise (n, 0.1f, 4);
    auto x = fromMidSide (mid, side);
    // Processing overwrites x, so the comparison at the end needs this copy.
    const auto in = x;

    VocalReducer vr;
    vr.prepare (rate);
    vr.enabled = true;
    vr.amount = 1.0f;
    run (vr, x, 0, (int) rate);
    ASSERT_GT (vr.getAmountSmoothed(), 0.99f);

    vr.enabled = false;
    run (vr, x, (int) rate, (int) (1.2 * rate));
    EXPECT_GT (vr.getAmountSmoothed(), 0.1f); // still fading
    run (vr, x, (int) (1.2 * rate), 2 * (int) rate);
    // The fade must land on exactly zero; a remainder, however small, could alter the samples
    // compared below.
    EXPECT_EQ (vr.getAmountSmoothed(), 0.0f);
    EXPECT_FALSE (vr.isAnalysed());
    EXPECT_TRUE (vr.isMono());
    EXPECT_EQ (vr.getReductionPercent(), 0.0f);

    run (vr, x, 2 * (int) rate, n);
    for (int i = 2 * (int) rate; i < n; ++i)
    {
        ASSERT_EQ (x.l[(size_t) i], in.l[(size_t) i]) << i;
        ASSERT_EQ (x.r[(size_t) i], in.r[(size_t) i]) << i;
    }
}
