/*
 * Feeds VocalSpaceStage a music buffer, which it changes in place, and a voice buffer that steers
 * it, then checks the music that comes out and the size of the cut it reports. The signals are
 * synthetic and mostly sines at a known power, so the expected cut can be worked out by hand.
 * State carries over from one process call to the next, so each test case prepares its own stage
 * and sets the switches before the first block.
 */
#include "dsp/VocalSpace.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double rate = 48000.0;

std::vector<float> sine (double hz, int n, float amp)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (twoPi * hz * i / rate);
    return v;
}

std::vector<float> add (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Amplitude of the hz component of x[from, from + n) (whole cycles assumed).
double toneAmplitude (const std::vector<float>& x, int from, int n, double hz)
{
    return mireltest::toneAmplitude (x, from, n, hz, rate);
}

// A sine whose mean square is at this level (dBFS power).
float amplitudeForPowerDb (double db) { return (float) std::sqrt (2.0 * std::pow (10.0, db / 10.0)); }
} // namespace

TEST (VocalSpaceStage, SilentVoiceLeavesTheMusicUntouched)
{
    const int n = (int) rate;
    const auto music = add (sine (2000, n, 0.3f), sine (150, n, 0.3f));
    const std::vector<float> silence ((size_t) n, 0.0f);
    const auto quietVoice = sine (750, n, amplitudeForPowerDb (-52.0)); // below the -50 dB floor

    for (const auto* voice : { &silence, &quietVoice })
        for (bool enabled : { true, false })
        {
            VocalSpaceStage stage;
            stage.prepare (rate);
            stage.enabled = enabled;
            auto l = music, r = music;
            for (int pos = 0; pos < n; pos += 480)
                stage.process (l.data() + pos, r.data() + pos, voice->data() + pos, nullptr, 480);
            // Exact equality holds only if the samples bypass the filtering: even a cut of 0 dB
            // could round some of them.
            EXPECT_EQ (l, music);
            EXPECT_EQ (r, music);
            EXPECT_EQ (stage.getDuckMeter(), 0.0f);
            EXPECT_TRUE (stage.isSettled());
        }
}

// Singing at -30 dB with a 3 dB depth cuts 2 kHz by 3 dB; the cut then releases with a
// 250 ms time constant, and the stage goes idle 0.2 s after it reached 0.
TEST (VocalSpaceStage, CutWhileSingingAndRelease)
{
    const int singEnd = (int) (1.0 * rate);
    const int n = (int) (4.0 * rate);
    auto voice = sine (750, n, amplitudeForPowerDb (-30.0));
    std::fill (voice.begin() + singEnd, voice.end(), 0.0f);
    const auto music = add (sine (2000, n, 0.3f), sine (200, n, 0.3f));

    for (bool stereoVoice : { false, true })
    {
        VocalSpaceStage stage;
        stage.prepare (rate);
        stage.enabled = true;
        stage.depthDb = 3.0f;
        auto l = music, r = music;

        std::vector<float> duck; // per 32-sample chunk
        std::vector<bool> settled;
        for (int pos = 0; pos < n; pos += 32)
        {
            stage.process (l.data() + pos, r.data() + pos, voice.data() + pos, stereoVoice ? voice.data() + pos : nullptr, 32);
            duck.push_back (stage.getDuckDb());
            settled.push_back (stage.isSettled());
        }

        // 0.25 s holds 500 cycles of 2 kHz and 50 of 200 Hz, the whole cycles the amplitude
        // measurement needs.
        const int from = singEnd - 12000; // the last 0.25 s of singing
        EXPECT_FLOAT_EQ (stage.getDuckDb(), 0.0f);
        EXPECT_FLOAT_EQ (duck[(size_t) (from / 32)], 3.0f);
        for (auto* ch : { &l, &r })
        {
            EXPECT_NEAR (20 * std::log10 (toneAmplitude (*ch, from, 12000, 2000) / 0.3), -3.0, 0.05);
            // 200 Hz may move by 0.2 dB at most, so the cut has to be confined to a band and not
            // lower the overall level.
            EXPECT_NEAR (20 * std::log10 (toneAmplitude (*ch, from, 12000, 200) / 0.3), 0.0, 0.2);
        }

        // Pure release: 0.25 s later the cut is e^-1 of what it was.
        const size_t a = (size_t) ((singEnd + 0.2 * rate) / 32), b = a + (size_t) (0.25 * rate / 32);
        // Chunk a is (48000 + 9600) / 32 = 1800, and b is 375 chunks later.
        EXPECT_GT (duck[a], 0.5f);
        EXPECT_NEAR (duck[b] / duck[a], std::exp (-1.0), 0.01);

        // Idle 9600 samples after the cut reached 0; from then on the music is untouched.
        size_t zero = a;
        // The scan ends at the first cut of exactly 0, so the release has to snap to 0 at some
        // point instead of decaying without end.
        while (duck[zero] > 0.0f)
            ++zero;
        size_t idle = zero;
        while (! settled[idle])
            ++idle;
        // The chunk that reaches 0 already counts as idle time, so 300 chunks of 32 samples span
        // an index difference of 299, or 9568 samples.
        EXPECT_EQ ((idle - zero) * 32, 9600u - 32u);
        // Falling from 3 dB to 0.001 dB is a factor of 3000, which at 250 ms per factor of e takes
        // 0.25 x ln 3000, about 2.0 s.
        EXPECT_NEAR ((double) zero * 32 / rate - 1.0, 0.25 * std::log (3000.0), 0.1);
        const size_t idleSample = idle * 32;
        for (size_t i = idleSample; i < (size_t) n; ++i)
            ASSERT_EQ (l[i], music[i]) << i;
    }
}

TEST (VocalSpaceStage, DepthIsLimitedToSixDecibelsAndFollowsTheVoiceLevel)
{
    // goal = clamp((voice dB + 50) / 12, 0, 1) x depth
    const std::pair<double, float> cases[] = { { -56.0, 0.0f }, { -44.0, 1.5f }, { -41.0, 2.25f }, { -38.0, 3.0f }, { -20.0, 3.0f } };
    // -41 dB gives (9 / 12) x 3 = 2.25 dB. -56 dB would give a negative share and -20 dB a share
    // of 2.5, so they show the clamp at both ends.
    for (const auto& [voiceDb, expected] : cases)
    {
        VocalSpaceStage stage;
        stage.prepare (rate);
        stage.enabled = true;
        stage.depthDb = 3.0f;
        const int n = (int) rate;
        auto voice = sine (750, n, amplitudeForPowerDb (voiceDb)); // whole periods per chunk
        std::vector<float> music ((size_t) n, 0.1f);
        stage.process (music.data(), nullptr, voice.data(), nullptr, n);
        EXPECT_NEAR (stage.getDuckDb(), expected, 0.01) << voiceDb;
    }

    VocalSpaceStage stage;
    stage.prepare (rate);
    stage.enabled = true;
    stage.depthDb = 20.0f;
    const int n = (int) rate / 2;
    // Amplitude 0.5 is a power of about -9 dB, far above the -38 dB where the share reaches 1, so
    // the 6 dB limit alone decides the result.
    auto voice = sine (300, n, 0.5f);
    std::vector<float> music ((size_t) n, 0.1f);
    stage.process (music.data(), nullptr, voice.data(), nullptr, n);
    EXPECT_FLOAT_EQ (stage.getDuckDb(), 6.0f);
    EXPECT_FLOAT_EQ (stage.getDuckMeter(), 6.0f);
}

TEST (VocalSpaceStage, SwitchingOffReleasesThenStops)
{
    VocalSpaceStage stage;
    stage.prepare (rate);
    stage.enabled = true;
    const int n = (int) rate / 2;
    auto voice = sine (300, n, 0.3f);
    std::vector<float> music ((size_t) n, 0.1f);
    stage.process (music.data(), nullptr, voice.data(), nullptr, n);
    ASSERT_FLOAT_EQ (stage.getDuckDb(), 3.0f);

    stage.enabled = false; // the voice goes on; the cut still returns to 0
    // Six blocks make 3 s, enough for the release of about 2.0 s and the 0.2 s of idling after it.
    for (int k = 0; k < 6; ++k)
        stage.process (music.data(), nullptr, voice.data(), nullptr, n);
    EXPECT_EQ (stage.getDuckDb(), 0.0f);
    EXPECT_TRUE (stage.isSettled());

    std::vector<float> more ((size_t) n, 0.25f);
    const auto before = more;
    stage.process (more.data(), nullptr, voice.data(), nullptr, n);
    EXPECT_EQ (more, before);
}
