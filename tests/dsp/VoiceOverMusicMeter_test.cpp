/*
 * Feeds synthetic voice and music, each scaled to a chosen loudness, through VoiceOverMusicMeter
 * and checks its level difference, validity and confidence. The signals are built whole; run then
 * hands a range of samples to the meter block by block, so successive ranges continue one stream
 * and the meter's history carries over. A separate integrated-loudness measurement sets the levels
 * and supplies the expected difference. prepare comes before any audio.
 */
#include "dsp/VoiceOverMusicMeter.h"

#include "support/Loudness.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
// 100 ms at 48 kHz, the step in which the validity test counts; a 400 ms history spans four of
// them.
constexpr int blockLen = 4800;

struct Stereo
{
    std::vector<float> l, r;
    int size() const { return (int) l.size(); }
};

double lufs (const Stereo& x)
{
    return mireltest::integratedLoudness (x.l.data(), x.r.data(), x.size(), rate);
}

void scaleTo (Stereo& x, double loudness)
{
    // A gain in dB moves the loudness by the same number of LU: going from -26 to -20 takes +6 dB,
    // a factor of about 2.
    const float g = (float) std::pow (10.0, (loudness - lufs (x)) / 20.0);
    for (auto* ch : { &x.l, &x.r })
        for (auto& v : *ch)
            v *= g;
}

// A sung-like voice: a vibrato tone with harmonics and a little breath, the same in both channels.
Stereo voice (double seconds, double loudness, unsigned seed)
{
    const int n = (int) (seconds * rate);
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.01f);
    Stereo v { std::vector<float> ((size_t) n), {} };
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        // The phase is accumulated because the frequency varies by 1 % around 220 Hz; multiplying
        // a varying frequency by the time would make the vibrato swing wider as the signal goes
        // on.
        phase += 2 * pi * 220.0 * (1.0 + 0.01 * std::sin (2 * pi * 5.5 * i / rate)) / rate;
        v.l[(size_t) i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase) + 0.08 * std::sin (3 * phase)) + d (rng);
    }
    v.r = v.l;
    scaleTo (v, loudness);
    return v;
}

Stereo music (double seconds, double loudness, unsigned seed)
{
    const int n = (int) (seconds * rate);
    std::mt19937 rng (seed);
    std::normal_distribution<float> d (0.0f, 0.1f);
    Stereo m { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    float a = 0, b = 0;
    for (int i = 0; i < n; ++i)
    {
        // One-pole low-passes darken the noise, and separate draws keep left and right
        // uncorrelated, unlike the voice. The beat moves the level between 0.6 and 1.0 twice a
        // second.
        a += 0.2f * (d (rng) - a);
        b += 0.2f * (d (rng) - b);
        const float beat = 0.8f + 0.2f * (float) std::sin (2 * pi * 2.0 * i / rate);
        m.l[(size_t) i] = beat * a;
        m.r[(size_t) i] = beat * b;
    }
    scaleTo (m, loudness);
    return m;
}

Stereo silence (double seconds)
{
    const auto n = (size_t) (seconds * rate);
    return { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
}

// Sends samples from (inclusive) to to (exclusive). One position indexes both signals, so they
// stay aligned and both must be at least that long. The last block may be shorter.
void run (VoiceOverMusicMeter& meter, const Stereo& v, const Stereo& m, int from, int to, bool voiceStereo = true,
          int block = 480)
{
    for (int pos = from; pos < to; pos += block)
    {
        const int len = std::min (block, to - pos);
        meter.process (v.l.data() + pos, voiceStereo ? v.r.data() + pos : nullptr, m.l.data() + pos, m.r.data() + pos, len);
    }
}

} // namespace

// The voice-over-music difference agrees with libebur128's loudness of the separate signals.
TEST (VoiceOverMusicMeter, AgreesWithLibebur128)
{
    const std::pair<double, double> levels[] = { { -20, -20 }, { -16, -24 }, { -30, -22 }, { -14, -27 }, { -33, -20 } };
    for (auto [voiceLufs, musicLufs] : levels)
        for (bool voiceStereo : { true, false })
        {
            const auto v = voice (12, voiceLufs, 1), m = music (12, musicLufs, 2);
            VoiceOverMusicMeter meter;
            meter.prepare (rate);
            run (meter, v, m, 0, v.size(), voiceStereo);
            ASSERT_TRUE (meter.isValid()) << voiceLufs << " / " << musicLufs;
            // lufs (v) counts both voice channels in either case, so a null right channel must
            // read as a copy of the left; counting the left once would read 3 LU lower.
            EXPECT_NEAR (meter.getVoiceOverMusicLu(), lufs (v) - lufs (m), 0.3) << voiceLufs << " / " << musicLufs;
        }
}

// Valid after 30 accepted blocks (the first one needs a full 400 ms history), kept through
// 20 s of silence, then forgotten.
TEST (VoiceOverMusicMeter, ValidAfterThreeSecondsAndThroughTwentySecondsOfSilence)
{
    VoiceOverMusicMeter meter;
    meter.prepare (rate);
    const auto v = voice (5, -20, 1), m = music (40, -22, 2);
    auto quiet = silence (35);
    Stereo vv = v;
    vv.l.insert (vv.l.end(), quiet.l.begin(), quiet.l.end());
    vv.r.insert (vv.r.end(), quiet.r.begin(), quiet.r.end());

    for (int block = 1; block <= 50; ++block)
    {
        run (meter, vv, m, (block - 1) * blockLen, block * blockLen);
        // Block 4 is the first with 400 ms behind it, so the 30th accepted block is 4 + 29 = 33.
        EXPECT_EQ (meter.isValid(), block >= 33) << "block " << block;
    }
    EXPECT_NEAR (meter.getVoiceOverMusicLu(), 2.0f, 0.5f);

    // The voice stops after block 50; its 400 ms mean is gone from block 54 on.
    run (meter, vv, m, 50 * blockLen, 53 * blockLen);
    // Block 53 is the last whose 400 ms window (blocks 50 to 53) still touches the voice, so this
    // is the value to be held.
    const float lu = meter.getVoiceOverMusicLu();
    run (meter, vv, m, 53 * blockLen, 252 * blockLen);
    EXPECT_TRUE (meter.isValid());
    EXPECT_FLOAT_EQ (meter.getVoiceOverMusicLu(), lu);
    // Blocks 54 to 252 are 199 steps without voice, 19.9 s; block 253 completes the 20 s.
    run (meter, vv, m, 252 * blockLen, 253 * blockLen);
    EXPECT_FALSE (meter.isValid());
    EXPECT_EQ (meter.getConfidence(), 0.0f);
}

TEST (VoiceOverMusicMeter, SingingFarBelowTheMusicOrQuietMusicIsNotCounted)
{
    struct Case
    {
        double voiceLufs, musicLufs;
        bool counted;
    };
    const Case cases[] = {
        { -38, -20, false }, // 18 LU below the music
        { -33, -20, true },  // 13 LU below
        { -20, -55, false }, // music under -50 LUFS
        { -55, -60, false }, // both too quiet
        { -20, -45, true },
    };
    for (const auto& c : cases)
    {
        VoiceOverMusicMeter meter;
        meter.prepare (rate);
        // Eight seconds make 80 steps, well past the 33 needed, so only the levels can keep the
        // meter invalid.
        const auto v = voice (8, c.voiceLufs, 3), m = music (8, c.musicLufs, 4);
        run (meter, v, m, 0, v.size());
        EXPECT_EQ (meter.isValid(), c.counted) << c.voiceLufs << " / " << c.musicLufs;
        EXPECT_EQ (meter.getConfidence() > 0.0f, c.counted) << c.voiceLufs << " / " << c.musicLufs;
    }
}

TEST (VoiceOverMusicMeter, MissingChannelsAndResetRequest)
{
    const auto v = voice (6, -20, 1), m = music (6, -20, 2);

    // A missing left channel is silence.
    for (bool voiceMissing : { false, true })
    {
        VoiceOverMusicMeter meter;
        meter.prepare (rate);
        for (int pos = 0; pos < v.size(); pos += 480)
        {
            if (voiceMissing)
                meter.process (nullptr, nullptr, m.l.data() + pos, m.r.data() + pos, 480);
            else
                meter.process (v.l.data() + pos, nullptr, nullptr, nullptr, 480);
        }
        EXPECT_FALSE (meter.isValid()) << voiceMissing;
        EXPECT_EQ (meter.getConfidence(), 0.0f) << voiceMissing;
    }

    VoiceOverMusicMeter meter;
    meter.prepare (rate);
    run (meter, v, m, 0, v.size());
    ASSERT_TRUE (meter.isValid());
    meter.requestReset();
    // One 10 ms call is too short to become valid again, so the zeros below show that the six
    // seconds before the request no longer count.
    run (meter, v, m, 0, 480);
    EXPECT_FALSE (meter.isValid());
    EXPECT_EQ (meter.getVoiceOverMusicLu(), 0.0f);
    EXPECT_EQ (meter.getConfidence(), 0.0f);
}

// Silent stretches of either part (the filters rest once their state has died away) give the
// same read-outs after every block as filters that always run, in any block size.
TEST (VoiceOverMusicMeter, RestingThroughSilenceChangesNoReadOut)
{
    struct Row
    {
        bool musicGap, voiceStereo, flushDenormals;
        int block;
    };
    // Blocks of 128 and 333 do not divide the 4800-sample step and 6000 exceeds it, so steps also
    // end in the middle of a process call.
    const Row rows[] = { { false, true, true, 480 }, { true, true, true, 128 }, { true, false, false, 333 },
                         { true, true, false, 6000 } };
    auto v = voice (20, -20, 5), m = music (20, -24, 6);
    // Zeroing after the scaling leaves the sounding parts at their level. The voice rests from 4
    // to 12 s and the music, where it has a gap, from 6 to 15 s, which covers each part resting
    // alone and both together.
    for (auto* ch : { &v.l, &v.r })
        std::fill (ch->begin() + (int) (4 * rate), ch->begin() + (int) (12 * rate), 0.0f);
    for (const auto& row : rows)
    {
        auto mm = m;
        if (row.musicGap)
            for (auto* ch : { &mm.l, &mm.r })
                std::fill (ch->begin() + (int) (6 * rate), ch->begin() + (int) (15 * rate), 0.0f);
        // The guard makes the CPU flush denormals for as long as it lives. Being optional, it can
        // stay empty for a row whose filter tails should decay through denormals, and both meters
        // run under the same setting.
        std::optional<juce::ScopedNoDenormals> flush;
        if (row.flushDenormals)
            flush.emplace();
        VoiceOverMusicMeter resting, running;
        resting.prepare (rate);
        running.prepare (rate);
        running.setRestingAllowed (false);
        for (int pos = 0; pos < v.size(); pos += row.block)
        {
            const int end = std::min (pos + row.block, v.size());
            // The range is at most one block long, so each run is a single process call and the
            // read-outs are compared, for exact equality, after every one.
            run (resting, v, mm, pos, end, row.voiceStereo, row.block);
            run (running, v, mm, pos, end, row.voiceStereo, row.block);
            ASSERT_EQ (resting.getVoiceOverMusicLu(), running.getVoiceOverMusicLu()) << row.block << " at " << pos;
            ASSERT_EQ (resting.isValid(), running.isValid()) << row.block << " at " << pos;
            ASSERT_EQ (resting.getConfidence(), running.getConfidence()) << row.block << " at " << pos;
        }
        EXPECT_TRUE (resting.isValid()) << row.block;
    }
}
