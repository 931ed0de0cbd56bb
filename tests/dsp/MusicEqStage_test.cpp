/*
 * Compares the equaliser stage's output sample by sample with the dry music or with reference
 * stages that receive the same noise. Fixed seeds make the noise repeatable, so exact equality can
 * be demanded wherever no cross-fade is running. The helper run feeds a signal in place, block by
 * block, and continues from any sample, which lets a test flip the enabled flag between two calls.
 * What the flag holds when prepare is called decides whether a stage starts fully on or has to
 * fade in.
 */
#include "dsp/MusicEqStage.h"

#include "ParameterLayout.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int n, unsigned seed, float amp = 0.5f)
{
    return mireltest::uniformNoise (n, seed, amp);
}

// A curve that changes every sample it touches.
std::array<EqBand, 8> boostedBands()
{
    // Type, frequency, Q and on state stay at the stage's defaults; only three gains are changed.
    MusicEqStage defaults;
    auto b = defaults.musicBands;
    b[2].gain = 9.0f;
    b[4].gain = -8.0f;
    b[6].gain = 6.0f;
    return b;
}

using mireltest::Stereo;

// Different seeds keep the channels unlike each other, so mixing them up would show. The same call
// returns the same noise again.
Stereo stereoNoise (int n)
{
    return { noise (n, 1), noise (n, 2) };
}

// Processes samples from (included) to to (excluded) in place; the last block may be shorter. With
// stereo false the right pointer is null and x.r stays as it was.
void run (MusicEqStage& s, Stereo& x, int from, int to, bool stereo, int block = 256)
{
    for (int pos = from; pos < to; pos += block)
    {
        const int len = std::min (block, to - pos);
        s.process (x.l.data() + pos, stereo ? x.r.data() + pos : nullptr, len);
    }
}
} // namespace

TEST (MusicEqStage, DefaultBandsAgreeWithTheParameterLayout)
{
    MusicEqStage stage;
    for (int i = 0; i < MusicEqStage::numBands; ++i)
    {
        const auto& b = stage.musicBands[(size_t) i];
        const auto& d = musicEqBandDefaults[i];
        EXPECT_EQ (b.type, d.type) << i;
        EXPECT_FLOAT_EQ (b.frequency, d.frequency) << i;
        EXPECT_FLOAT_EQ (b.gain, d.gain) << i;
        EXPECT_FLOAT_EQ (b.q, d.q) << i;
        EXPECT_EQ (b.on, d.on) << i;
    }
}

TEST (MusicEqStage, FlatBandsAndOffLeaveTheMusicUntouched)
{
    for (bool enabled : { true, false })
        for (bool stereo : { true, false })
        {
            MusicEqStage stage;
            stage.enabled = enabled;
            stage.prepare (44100.0);
            auto x = stereoNoise (20000);
            const auto in = x;
            run (stage, x, 0, 20000, stereo);
            EXPECT_EQ (x.l, in.l) << enabled << stereo;
            EXPECT_EQ (x.r, in.r) << enabled << stereo;
        }
}

// Switching off cross-fades linearly to the dry music over 20 ms, then nothing is processed;
// switching back on fades in from cleared filters.
TEST (MusicEqStage, SwitchingFadesOver20Milliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int ramp = 960; // 20 ms
    const int n = 24000, offAt = 6000, onAt = 12000;

    for (bool stereo : { true, false })
    {
        MusicEqStage stage, wetBefore, wetAfter;
        for (auto* s : { &stage, &wetBefore, &wetAfter })
        {
            // Set before prepare so that the stage starts with the fade complete. Set afterwards,
            // it would begin with a fade-in and the exact comparison before offAt would fail.
            s->enabled = true;
            s->setBands (boostedBands());
            s->prepare (rate);
        }

        auto x = stereoNoise (n);
        const auto dry = x;
        auto wet1 = x, wet2 = x;
        run (wetBefore, wet1, 0, n, stereo);
        // The fade-in starts from cleared filters: a stage prepared at the switch-on point.
        run (wetAfter, wet2, onAt, n, stereo);

        run (stage, x, 0, offAt, stereo);
        stage.enabled = false;
        // Blocks of 100 make the 960-sample fade end inside the tenth block, so the change from
        // fading to dry is tested in mid-block.
        run (stage, x, offAt, offAt + 2000, stereo, 100);
        EXPECT_FALSE (stage.needsProcessing());
        // While off the owner does not call it; the output is the dry music.
        stage.setBand (3, { 2, 500.0f, 12.0f, 2.0f, true });
        // Puts band 3 back before switching on, because the reference wetAfter has only ever had
        // the boosted curve.
        stage.setBand (3, boostedBands()[3]);
        run (stage, x, offAt + 2000, onAt, stereo);
        stage.enabled = true;
        run (stage, x, onAt, n, stereo, 100);

        auto check = [&] (const std::vector<float>& y, const std::vector<float>& d, const std::vector<float>& w1,
                          const std::vector<float>& w2) {
            for (int i = 0; i < offAt; ++i)
                ASSERT_EQ (y[(size_t) i], w1[(size_t) i]) << i;
            for (int i = offAt; i < onAt; ++i)
            {
                // The fade has already moved one step on the first sample: 959/960 at offAt, 0.5
                // at offAt + 479 and 0 from offAt + 959 on.
                const float fade = std::max (0.0f, 1.0f - (float) (i - offAt + 1) / ramp);
                const float expected = d[(size_t) i] + (w1[(size_t) i] - d[(size_t) i]) * fade;
                ASSERT_NEAR (y[(size_t) i], expected, 2.0e-5f) << i;
                // Past the ramp a small tolerance is no longer enough: the output has to equal the
                // dry music bit for bit.
                if (i > offAt + ramp)
                {
                    ASSERT_EQ (y[(size_t) i], d[(size_t) i]) << i;
                }
            }
            for (int i = onAt; i < n; ++i)
            {
                const float fade = std::min (1.0f, (float) (i - onAt + 1) / ramp);
                const float expected = d[(size_t) i] + (w2[(size_t) i] - d[(size_t) i]) * fade;
                ASSERT_NEAR (y[(size_t) i], expected, 2.0e-5f) << i;
            }
        };
        check (x.l, dry.l, wet1.l, wet2.l);
        if (stereo)
            check (x.r, dry.r, wet1.r, wet2.r);
        EXPECT_FLOAT_EQ (stage.getFade(), 1.0f);
    }
}

TEST (MusicEqStage, LongBlocksAreProcessedWhole)
{
    for (bool fading : { false, true })
    {
        MusicEqStage whole, sliced;
        for (auto* s : { &whole, &sliced })
        {
            // With fading true the stage is prepared while off and then enabled, so the long block
            // also contains the fade-in.
            s->enabled = ! fading;
            s->setBands (boostedBands());
            s->prepare (48000.0);
            s->enabled = true;
        }
        auto a = stereoNoise (10000);
        auto b = a;
        whole.process (a.l.data(), a.r.data(), 10000);
        run (sliced, b, 0, 10000, true, 4096);
        EXPECT_EQ (a.l, b.l) << fading;
        EXPECT_EQ (a.r, b.r) << fading;
        // Guards against a pass in which both stages did nothing: the last sample must differ from
        // the regenerated input.
        EXPECT_NE (a.l[9999], stereoNoise (10000).l[9999]);
    }
}
