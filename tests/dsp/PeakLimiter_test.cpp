/*
 * Feeds synthetic signals to a peak limiter that works in place, and checks its samples, its
 * returned gain and its reported reduction. Limiters are prepared for a sample rate and then given
 * consecutive blocks; delayed audio and gain carry over between blocks until prepare runs again.
 * Output lags input by getLatencySamples, so expectations pair output index k with input k minus
 * that window. Several checks demand exact floats or equal bytes, since a signal under the
 * threshold may only be delayed.
 */
#include "dsp/PeakLimiter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Signal = std::function<float (int i, std::mt19937& rng)>;

// Runs a signal through the limiter in uneven blocks; returns the largest output magnitude.
float runPeak (PeakLimiter& lim, const Signal& sig, int n, bool stereo)
{
    // The fixed seed makes a failing random signal repeat on the next run.
    std::mt19937 rng (11);
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        l[(size_t) i] = sig (i, rng);
        // This second call draws fresh noise for a random signal, so the channels differ there;
        // for the other signals the right is the left times -0.7.
        r[(size_t) i] = -0.7f * sig (i, rng);
    }
    // Lengths lie on both sides of the look-ahead window, which is 44 to 96 samples at the rates
    // used here. The 5 in the index below must match the number of entries.
    const int blocks[] = { 1, 17, 64, 480, 3 };
    int pos = 0, k = 0;
    while (pos < n)
    {
        const int len = std::min (blocks[k++ % 5], n - pos);
        // A null right pointer selects mono. r then keeps its raw input, which is why the peak
        // below leaves it out.
        lim.process (l.data() + pos, stereo ? r.data() + pos : nullptr, len);
        pos += len;
    }
    float peak = 0;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (l[(size_t) i]), stereo ? std::abs (r[(size_t) i]) : 0.0f });
    return peak;
}
} // namespace

TEST (PeakLimiter, NeverExceedsTheCeiling)
{
    // The squares hold their level for 37 samples, less than a window, and for 4000, far more than
    // one. The clicks put a 1.0 directly before a -3.0, so a larger peak arrives while the gain is
    // already falling for a smaller one.
    const std::pair<const char*, Signal> signals[] = {
        { "random bursts", [] (int i, std::mt19937& rng) {
              std::uniform_real_distribution<float> d (-1.0f, 1.0f);
              // Samples 0 to 899 are loud, 900 to 2699 quiet, then the pattern repeats, so attack
              // and release both get exercised.
              const float level = (i / 900) % 3 == 0 ? 4.0f : 0.2f;
              return level * d (rng);
          } },
        { "clicks", [] (int i, std::mt19937&) { return i % 2311 == 0 ? 1.0f : (i % 2311 == 1 ? -3.0f : 0.0f); } },
        { "full-scale square", [] (int i, std::mt19937&) { return (i / 37) % 2 == 0 ? 1.0f : -1.0f; } },
        { "slow square", [] (int i, std::mt19937&) { return (i / 4000) % 2 == 0 ? 1.0f : -1.0f; } },
    };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float ceilingDb : { -1.0f, -6.0f })
            for (bool stereo : { false, true })
                for (const auto& [name, sig] : signals)
                {
                    PeakLimiter lim;
                    // Decibels to linear: -6 dB gives 10^(-0.3), about 0.501. The value is set
                    // before prepare and has to survive it.
                    lim.setThreshold (std::pow (10.0f, ceilingDb / 20.0f));
                    lim.prepare (rate);
                    // There is no tolerance: a single sample above the stored threshold fails.
                    // Casting the rate to a sample count gives one second of signal.
                    EXPECT_LE (runPeak (lim, sig, (int) rate, stereo), lim.getThreshold())
                        << name << " at " << rate << " Hz, ceiling " << ceilingDb << (stereo ? " stereo" : " mono");
                }
}

TEST (PeakLimiter, QuietSignalsPassDelayedByTheWindow)
{
    // The window is about 1 ms in whole samples: 44.1 becomes 44 and 8.001 becomes 8. The 4000 Hz
    // entry expects 48, the 48 kHz window, rather than 4.
    const std::pair<double, int> windows[] = { { 48000, 48 }, { 44100, 44 }, { 96000, 96 }, { 8001, 8 }, { 4000, 48 } };
    for (auto [rate, window] : windows)
    {
        PeakLimiter lim;
        lim.prepare (rate);
        EXPECT_EQ (lim.getLatencySamples(), window) << rate;

        std::mt19937 rng (3);
        // Staying within 0.85 keeps both channels under the default threshold of about 0.891, so
        // the gain has no reason to leave 1.
        std::uniform_real_distribution<float> d (-0.85f, 0.85f);
        std::vector<float> in (2000), l, r;
        for (auto& v : in)
            v = d (rng);
        l = in;
        r = in;
        for (auto& v : r)
            v *= -0.5f;
        lim.process (l.data(), r.data(), (int) l.size());
        EXPECT_EQ (lim.getReductionDb(), 0.0f);

        // The delay starts out cleared, so exactly one window of zeros comes out before the first
        // input sample.
        for (int i = 0; i < window; ++i)
            ASSERT_EQ (l[(size_t) i], 0.0f);
        for (size_t i = (size_t) window; i < in.size(); ++i)
        {
            ASSERT_EQ (l[i], in[i - (size_t) window]) << rate << " sample " << i;
            ASSERT_EQ (r[i], -0.5f * in[i - (size_t) window]);
        }
    }
}

// A full-scale click over a quiet 0.1 floor: the gain falls one window ahead of the click
// and recovers with an 80 ms time constant.
TEST (PeakLimiter, ClickLookAheadAndRelease)
{
    const double rate = 48000;
    PeakLimiter lim;
    lim.prepare (rate);
    const int w = lim.getLatencySamples();
    const float thr = lim.getThreshold();
    EXPECT_NEAR (thr, 0.891f, 1e-6f);

    const int click = 10000, n = 48000;
    std::vector<float> x ((size_t) n, 0.1f);
    x[(size_t) click] = 1.0f;

    // process returns the lowest gain of the block. This block ends one sample before the click,
    // so the limiter cannot have seen it yet.
    float gminBefore = lim.process (x.data(), nullptr, click);
    EXPECT_EQ (gminBefore, 1.0f);
    EXPECT_EQ (lim.getReductionDb(), 0.0f);
    float gmin = lim.process (x.data() + click, nullptr, n - click);
    // A click of 1.0 needs a gain of thr / 1.0, so the lowest gain is the threshold itself; the
    // reduction is reported as positive decibels, here about 1.0.
    EXPECT_NEAR (gmin, thr, 1e-4f);
    EXPECT_NEAR (lim.getReductionDb(), -20.0f * std::log10 (thr), 1e-3f);

    // Output index k carries input k - w. The gain starts falling when the click enters.
    EXPECT_EQ (x[(size_t) click - 1], 0.1f);
    EXPECT_LT (x[(size_t) click], 0.1f);
    EXPECT_LE (x[(size_t) (click + w)], thr);
    // The line above sets the hard ceiling; this one also rules out pulling the click down further
    // than needed.
    EXPECT_NEAR (x[(size_t) (click + w)], thr, 1e-4f);

    // The input floor is 0.1, so output / 0.1 is the gain and this is its distance from unity: an
    // output of 0.09 gives 0.1.
    auto deficit = [&] (int i) { return 1.0 - x[(size_t) i] / 0.1; };
    // Sample 10154, well after the click left at 10048, so only the release is measured. Dividing
    // by the deficit at t0 cancels its depth, leaving about 0.368 after one tau (3840 samples) and
    // 0.135 after two.
    const int t0 = click + 3 * w + 10;
    const int tau = (int) (0.08 * rate);
    EXPECT_NEAR (deficit (t0 + tau) / deficit (t0), std::exp (-1.0), 0.01);
    EXPECT_NEAR (deficit (t0 + 2 * tau) / deficit (t0), std::exp (-2.0), 0.01);

    // Empty block.
    EXPECT_EQ (lim.process (x.data(), nullptr, 0), 1.0f);
    // The reduction describes the latest call only; the click's 1 dB does not linger after an
    // empty block.
    EXPECT_EQ (lim.getReductionDb(), 0.0f);
}

TEST (PeakLimiter, PrepareKeepsThresholdAndClears)
{
    PeakLimiter lim;
    lim.setThreshold (0.5f);
    lim.prepare (48000);
    std::vector<float> x (200, 0.9f);
    lim.process (x.data(), nullptr, (int) x.size());
    // 0.9 against a threshold of 0.5 calls for 20 log10(1.8), about 5.1 dB, and 200 samples leave
    // room for the 48-sample window to get there.
    EXPECT_GT (lim.getReductionDb(), 5.0f);

    lim.prepare (44100);
    EXPECT_EQ (lim.getThreshold(), 0.5f);
    std::vector<float> y (100, 0.25f);
    lim.process (y.data(), nullptr, (int) y.size());
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ (y[(size_t) i], 0.0f); // no old audio left in the delay
    // Exact equality also shows that prepare reset the gain: a leftover reduction would scale this
    // first delayed sample.
    EXPECT_EQ (y[44], 0.25f);
    EXPECT_EQ (lim.getReductionDb(), 0.0f);
}

// The output does not depend on how the signal is cut into blocks, bit for bit: blocks that stay
// under the threshold at unity gain only run the delay, the others go sample by sample.
TEST (PeakLimiter, BlockSizesGiveTheSameSamples)
{
    struct Case
    {
        const char* name;
        float thresholdLinear;
        std::function<float (int i, float noise)> signal;
    };
    // The cases sit on the edges of the unity-gain path: peaks exactly equal to the threshold,
    // negative zeros, and values near 1e-39, which are subnormal floats. The burst crosses from
    // one path to the other and back.
    const Case cases[] = {
        { "quiet", 0.891f, [] (int, float x) { return 0.5f * x; } },
        { "burst then quiet", 0.891f, [] (int i, float x) { return (i > 3000 && i < 3100 ? 1.6f : 0.4f) * x; } },
        { "at the threshold", 0.5f, [] (int i, float) { return i % 2 == 0 ? 0.5f : -0.5f; } },
        { "zeros and tiny values", 0.891f, [] (int i, float x) { return i % 7 == 0 ? -0.0f : 1.0e-39f * x; } },
        { "loud from the start", 0.25f, [] (int, float x) { return x; } },
    };
    // Single samples serve as the reference. 48 and 49 are the window length at 48 kHz and one
    // more, where an off-by-one in the delay would show.
    const std::vector<std::vector<int>> blockings = { { 1 }, { 17, 64, 480, 3 }, { 4096 }, { 48, 49 } };
    for (const auto& c : cases)
    {
        std::mt19937 rng (21);
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        std::vector<float> inL (12000), inR (12000);
        for (size_t i = 0; i < inL.size(); ++i)
        {
            // One draw per channel and sample, left first, even for signals that ignore the noise.
            inL[i] = c.signal ((int) i, d (rng));
            inR[i] = c.signal ((int) i, d (rng));
        }
        std::vector<std::vector<float>> outputs;
        for (const auto& blocks : blockings)
        {
            PeakLimiter lim;
            lim.prepare (48000.0);
            lim.setThreshold (c.thresholdLinear);
            auto l = inL, r = inR;
            for (int pos = 0, k = 0; pos < (int) l.size(); ++k)
            {
                const int len = std::min (blocks[(size_t) k % blocks.size()], (int) l.size() - pos);
                lim.process (l.data() + pos, r.data() + pos, len);
                pos += len;
            }
            // Joining right onto left lets one comparison cover both channels.
            l.insert (l.end(), r.begin(), r.end());
            outputs.push_back (std::move (l));
        }
        // Comparing bytes is stricter than comparing floats: it tells -0 from +0.
        for (size_t b = 1; b < outputs.size(); ++b)
            ASSERT_EQ (0, std::memcmp (outputs[0].data(), outputs[b].data(), outputs[0].size() * sizeof (float)))
                << c.name << ", blocking " << b;
    }
}

TEST (PeakLimiter, SilenceThroughEmptyDelayLinesGivesTheSamplesOfTheLines)
{
    // Bursts over the ceiling, silence (+0, then -0, which is not taken at once), bursts again:
    // a limiter that takes silence at once gives the samples, gains and reductions of one that
    // runs its delay lines through it, bit for bit, stereo and mono, in any block size.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
    std::vector<float> l, r;
    const auto burst = [&] (int n) {
        for (int i = 0; i < n; ++i)
        {
            l.push_back (noise (rng));
            r.push_back (0.5f * noise (rng));
        }
    };
    // The zero is passed in so that its sign reaches the buffers; +0 and -0 compare equal but
    // differ in their bits.
    const auto pause = [&] (int n, float zero) {
        l.insert (l.end(), (size_t) n, zero);
        r.insert (r.end(), (size_t) n, zero);
    };
    burst (9000);
    // 30000 samples are 625 ms, nearly eight release time constants of 80 ms, so the gain has
    // almost recovered before the next burst.
    pause (30000, 0.0f);
    burst (5000);
    pause (12000, -0.0f);
    pause (4000, 0.0f);
    burst (3000);
    for (const bool stereo : { true, false })
        for (const int block : { 128, 97, 256 })
        {
            PeakLimiter resting, running;
            for (auto* lim : { &resting, &running })
            {
                lim->prepare (48000.0);
                lim->setThreshold (0.5f);
            }
            // This switch is the only difference between the two limiters, so any mismatch comes
            // from the resting path.
            running.setRestingAllowed (false);
            auto al = l, ar = r, bl = l, br = r;
            for (size_t pos = 0; pos < l.size(); pos += (size_t) block)
            {
                const int n = (int) std::min<size_t> ((size_t) block, l.size() - pos);
                const float ga = resting.process (al.data() + pos, stereo ? ar.data() + pos : nullptr, n);
                const float gb = running.process (bl.data() + pos, stereo ? br.data() + pos : nullptr, n);
                // Gains and reductions are compared per block, which reports the first position
                // where the two drift apart.
                ASSERT_EQ (ga, gb) << block << " at " << pos;
                ASSERT_EQ (resting.getReductionDb(), running.getReductionDb()) << block << " at " << pos;
            }
            EXPECT_EQ (std::memcmp (al.data(), bl.data(), sizeof (float) * al.size()), 0) << block;
            // In mono neither right copy is processed, so both still hold the input.
            EXPECT_EQ (std::memcmp (ar.data(), br.data(), sizeof (float) * ar.size()), 0) << block;
        }
}
