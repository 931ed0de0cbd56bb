#include "dsp/VoiceReverb.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

using mireltest::allocationCount;
using mireltest::countAllocations;
using mireltest::Stereo;

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 256;


std::vector<float> noise (int n, float amplitude, unsigned seed = 3)
{
    return mireltest::uniformNoise (n, seed, amplitude);
}

// Runs stereo input through the reverb in blocks, in place on a copy.
Stereo run (VoiceReverb& r, Stereo s)
{
    const int n = (int) s.l.size();
    for (int i = 0; i < n; i += block)
        r.process (s.l.data() + i, s.r.data() + i, std::min (block, n - i));
    return s;
}

VoiceReverb prepared (int mode, float send)
{
    VoiceReverb r;
    r.setMode (mode); // before prepare: only remembered
    r.send = send;
    r.prepare (fs);
    return r;
}

Stereo impulse (int n)
{
    Stereo s { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
    s.l[0] = s.r[0] = 1.0f;
    return s;
}

// Decay time from the Schroeder integral of the (left + right) impulse response: the time
// from -5 dB to -25 dB, scaled to 60 dB.
double decaySeconds (const Stereo& ir)
{
    const size_t n = ir.l.size();
    std::vector<double> tail (n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        tail[i] = tail[i + 1] + (double) ir.l[i] * ir.l[i] + (double) ir.r[i] * ir.r[i];
    auto timeAt = [&] (double db) {
        for (size_t i = 0; i < n; ++i)
            if (10.0 * std::log10 (tail[i] / tail[0] + 1e-300) < db)
                return (double) i / fs;
        return (double) n / fs;
    };
    return 3.0 * (timeAt (-25.0) - timeAt (-5.0));
}

using mireltest::rms;
} // namespace

//==============================================================================
TEST (VoiceReverb, ModeTableRowsAndClamping)
{
    struct Row
    {
        int mode;
        const char* name;
        double rt60;
        float duckDb;
    };
    const Row rows[] = { { 0, "Room", 0.85, 4.0f }, { 1, "Hall", 2.3, 6.0f }, { 2, "Plate", 1.7, 5.0f },
                         { 3, "Lush Echo", 2.8, 8.0f }, { -4, "Room", 0.85, 4.0f }, { 9, "Lush Echo", 2.8, 8.0f } };
    for (const auto& row : rows)
    {
        VoiceReverb r;
        r.prepare (fs);
        r.setMode (row.mode);
        EXPECT_STREQ (r.settings.name, row.name) << row.mode;
        EXPECT_EQ (r.getMode(), std::clamp (row.mode, 0, 3));
        EXPECT_DOUBLE_EQ (r.settings.rt60Seconds, row.rt60);
        EXPECT_FLOAT_EQ (r.settings.duckDepthDb, row.duckDb);
    }

    VoiceReverb fresh;
    fresh.prepare (0.0); // no mode yet: Hall, at 48 kHz
    EXPECT_EQ (fresh.getMode(), 1);
    EXPECT_DOUBLE_EQ (fresh.getSampleRate(), 48000.0);
}

TEST (VoiceReverb, DesignIsRepeatableAndWithinTheTable)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        auto a = prepared (mode, 0.5f);
        auto b = prepared (mode, 0.5f);
        const auto row = ReverbSettings::forMode (mode);
        EXPECT_EQ (a.getPreDelaySamples(), (int) (row.preDelayMs * fs / 1000.0));
        for (int s = 0; s < 4; ++s)
            for (int j = 0; j < 8; ++j)
            {
                EXPECT_EQ (a.getDiffusionLength (s, j), b.getDiffusionLength (s, j));
                EXPECT_EQ (a.getDiffusionSign (s, j), b.getDiffusionSign (s, j));
                EXPECT_GE (a.getDiffusionLength (s, j), 1);
                EXPECT_LE (a.getDiffusionLength (s, j), (int) (row.diffusionMs * fs / 1000.0 / (1 << (3 - s))));
            }
        float previous = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (a.getFdnLength (k), b.getFdnLength (k));
            EXPECT_EQ (a.getFdnPhase (k), b.getFdnPhase (k));
            EXPECT_EQ (a.getFdnRate (k), b.getFdnRate (k));
            EXPECT_GE (a.getFdnLength (k), (float) (row.fdnMinMs * fs / 1000.0) - 0.01f);
            EXPECT_LE (a.getFdnLength (k), (float) (row.fdnMaxMs * fs / 1000.0) + 0.01f);
            EXPECT_GT (a.getFdnLength (k), previous); // spread from the shortest to the longest
            previous = a.getFdnLength (k);
            EXPECT_NEAR (a.getFdnGain (k),
                         std::pow (10.0, -3.0 * a.getFdnLength (k) / (1.25 * row.rt60Seconds * fs)), 1e-6);
        }

        const auto ia = run (a, impulse (24000)), ib = run (b, impulse (24000));
        EXPECT_EQ (ia.l, ib.l) << mode;
        EXPECT_EQ (ia.r, ib.r) << mode;
    }

    // Different modes draw different lengths.
    auto room = prepared (0, 1.0f), hall = prepared (1, 1.0f);
    EXPECT_NE (room.getFdnLength (3), hall.getFdnLength (3));
}

TEST (VoiceReverb, ImpulseDecayFollowsTheModeOrder)
{
    // RT60: Room 0.85 s < Plate 1.7 s < Hall 2.3 s < Lush Echo 2.8 s.
    const int order[] = { 0, 2, 1, 3 };
    double previous = 0.0;
    for (int mode : order)
    {
        auto r = prepared (mode, 1.0f);
        const auto ir = run (r, impulse ((int) (8 * fs)));
        const double t = decaySeconds (ir);
        EXPECT_GT (t, previous) << ReverbSettings::forMode (mode).name;
        EXPECT_GT (t, 0.3 * ReverbSettings::forMode (mode).rt60Seconds);
        EXPECT_LT (t, 2.0 * ReverbSettings::forMode (mode).rt60Seconds);
        previous = t;

        // Left and right differ (even and odd lines), so the tail is stereo.
        EXPECT_NE (ir.l, ir.r);
    }
}

TEST (VoiceReverb, SixtySecondsOfFeedbackDoNotGrow)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        auto r = prepared (mode, 1.0f);
        const int n = (int) (60 * fs);
        const auto x = noise (n, 0.005f, 11u + (unsigned) mode); // below the ducking range
        auto out = run (r, { x, x });
        const size_t window = (size_t) (5 * fs);
        const double reference = rms (out.l, window, 2 * window);
        ASSERT_GT (reference, 0.0);
        for (size_t w = 2; w < 12; ++w)
        {
            const double level = rms (out.l, w * window, (w + 1) * window);
            EXPECT_LT (std::abs (20.0 * std::log10 (level / reference)), 1.0) << "mode " << mode << " window " << w;
        }

        // After the input stops the tail dies away to exact silence.
        Stereo silence { std::vector<float> ((size_t) (40 * fs), 0.0f), std::vector<float> ((size_t) (40 * fs), 0.0f) };
        const auto tail = run (r, silence);
        EXPECT_TRUE (std::all_of (tail.l.end() - 1000, tail.l.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (VoiceReverb, SendControlsTheDryLevel)
{
    // A full send lowers the dry signal by 15 %: the first sample has no wet part yet.
    auto full = prepared (2, 1.0f); // Plate, the shortest pre-delay
    auto first = impulse (16);
    full.process (first.l.data(), first.r.data(), 16);
    EXPECT_FLOAT_EQ (first.l[0], 0.85f);
    EXPECT_FLOAT_EQ (first.r[0], 0.85f);

    // From a full send back to 0: once settled the output is the input, bit for bit.
    auto r = prepared (1, 1.0f);
    const auto x = noise ((int) fs, 0.3f);
    run (r, { x, x });
    r.send = 0.0f;
    run (r, { std::vector<float> ((size_t) fs, 0.01f), std::vector<float> ((size_t) fs, 0.01f) });
    EXPECT_EQ (r.getSendSmoothed(), 0.0f);
    const auto y = noise (4096, 0.5f, 7);
    const auto out = run (r, { y, y });
    EXPECT_EQ (out.l, y);
    EXPECT_EQ (out.r, y);
}

TEST (VoiceReverb, MonoIsTheAverageOfTheStereoWet)
{
    auto stereo = prepared (3, 0.7f), mono = prepared (3, 0.7f);
    const auto x = noise ((int) (0.5 * fs), 0.2f);
    const auto s = run (stereo, { x, x });
    auto m = x;
    for (int i = 0; i < (int) m.size(); i += block)
        mono.process (m.data() + i, nullptr, std::min (block, (int) m.size() - i));
    for (size_t i = 0; i < m.size(); i += 97)
        EXPECT_NEAR (m[i], 0.5f * (s.l[i] + s.r[i]), 1e-5f) << i;
}

TEST (VoiceReverb, LoudInputDucksByTheModeDepth)
{
    struct Level
    {
        float amplitude; // of a square wave, so its power is constant
        double fraction; // of the duck depth
    };
    const Level levels[] = { { 0.003f, 0.0 } /* -50 dB */, { std::pow (10.0f, -35.0f / 20.0f), 0.5 }, { 0.3f, 1.0 } };
    for (int mode = 0; mode < 4; ++mode)
        for (const auto& level : levels)
        {
            auto r = prepared (mode, 1.0f);
            std::vector<float> x ((size_t) fs);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = (i / 48) % 2 == 0 ? level.amplitude : -level.amplitude;
            run (r, { x, x });
            EXPECT_NEAR (r.getDuckDb(), level.fraction * ReverbSettings::forMode (mode).duckDepthDb, 0.05)
                << "mode " << mode << " amplitude " << level.amplitude;
        }

    // The ducked wet is quieter: with the dry part removed (same input, send 0 subtracted),
    // loud singing gives a smaller wet-to-input ratio than medium singing.
    auto wetRatio = [] (float amplitude) {
        auto wet = prepared (3, 1.0f), dry = prepared (3, 0.0f);
        std::vector<float> x ((size_t) fs);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = amplitude * (float) std::sin (6.283185307179586 * 440.0 * (double) i / fs);
        const auto a = run (wet, { x, x }), b = run (dry, { x, x });
        std::vector<float> diff (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            diff[i] = a.l[i] - 0.85f * b.l[i];
        return rms (diff, x.size() / 2, x.size()) / amplitude;
    };
    const double medium = wetRatio (std::pow (10.0f, -48.0f / 20.0f)); // no ducking
    const double loud = wetRatio (0.5f);                                // full Lush Echo depth, 8 dB
    EXPECT_NEAR (20.0 * std::log10 (loud / medium), -8.0, 0.5);

    // Recovery: once the voice stops the ducking fades out.
    auto r = prepared (1, 1.0f);
    std::vector<float> loudBlock ((size_t) (0.5 * fs));
    for (size_t i = 0; i < loudBlock.size(); ++i)
        loudBlock[i] = (i / 48) % 2 == 0 ? 0.3f : -0.3f;
    run (r, { loudBlock, loudBlock });
    run (r, { std::vector<float> ((size_t) fs, 0.0f), std::vector<float> ((size_t) fs, 0.0f) });
    EXPECT_LT (r.getDuckDb(), 0.1f);
}

TEST (VoiceReverb, SetModeKeepsTheTailAndTheSameModeDoesNothing)
{
    auto r = prepared (1, 1.0f);
    run (r, impulse ((int) (0.3 * fs)));
    const double phase = r.getFdnPhase (0);

    r.setMode (1); // same mode: no redesign, the oscillators keep their place
    EXPECT_EQ (r.getFdnPhase (0), phase);

    r.setMode (0); // another mode: new design, but the lines keep ringing
    EXPECT_NE (r.getFdnPhase (0), phase);
    const auto after = run (r, { std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f) });
    EXPECT_GT (rms (after.l, 0, 4800), 1e-4);
}

TEST (VoiceReverb, AdvancedOscillatorsMatchARunningInstance)
{
    const int offset = 123457;
    auto running = prepared (3, 1.0f), jumped = prepared (3, 1.0f);
    run (running, { std::vector<float> ((size_t) offset, 0.0f), std::vector<float> ((size_t) offset, 0.0f) });
    jumped.advanceOscillators (offset);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (running.getFdnPhase (k), jumped.getFdnPhase (k));
    const auto a = run (running, impulse (48000)), b = run (jumped, impulse (48000));
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
}

TEST (VoiceReverb, RestsInSilenceAndWithoutASendAndSoundsTheSame)
{
    // Silence after a tail: an instance that may rest gives what a working one gives, bit for
    // bit, and rests once its tail has died away; a burst wakes it at once.
    struct Row { int mode; double silenceSeconds; };
    for (const auto& row : { Row { 0, 5.0 }, Row { 1, 12.0 } })
    {
        auto resting = prepared (row.mode, 0.5f), working = prepared (row.mode, 0.5f);
        working.setRestingAllowed (false);
        auto tail = impulse ((int) (row.silenceSeconds * fs));
        EXPECT_EQ (run (resting, tail).l, run (working, tail).l) << row.mode;
        EXPECT_TRUE (resting.isResting()) << row.mode;
        EXPECT_FALSE (working.isResting());

        Stereo burst { noise (24000, 0.3f), noise (24000, 0.3f, 5) };
        burst.l.resize (48000, 0.0f);
        burst.r.resize (48000, 0.0f);
        const auto a = run (resting, burst), b = run (working, burst);
        EXPECT_EQ (a.l, b.l) << row.mode;
        EXPECT_EQ (a.r, b.r) << row.mode;
        EXPECT_FALSE (resting.isResting()) << "the burst still rings";
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (resting.getFdnPhase (k), working.getFdnPhase (k));
    }

    // No send: the output is the input and the network rests; with the send back it rings again.
    auto r = prepared (1, 0.0f);
    run (r, { noise (4800, 0.3f), noise (4800, 0.3f, 4) });
    EXPECT_TRUE (r.isResting());
    const auto y = noise (4096, 0.5f, 7);
    EXPECT_EQ (run (r, { y, y }).l, y);
    r.send = 1.0f;
    const auto wet = run (r, impulse (24000));
    EXPECT_FALSE (r.isResting());
    EXPECT_GT (rms (wet.l, 4800, 24000), 1e-4);
}

TEST (VoiceReverb, TinyInputsGiveNoDenormalsOrNaN)
{
    const float levels[] = { 1e-10f, 1e-20f, 1e-30f, 1e-38f, 1e-44f };
    for (float level : levels)
    {
        auto r = prepared (1, 1.0f);
        auto x = noise ((int) fs, level);
        auto out = run (r, { x, x });
        for (size_t i = 0; i < out.l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.l[i]) && std::isfinite (out.r[i])) << level;
            ASSERT_NE (std::fpclassify (out.l[i]), FP_SUBNORMAL) << level << " at " << i;
            ASSERT_NE (std::fpclassify (out.r[i]), FP_SUBNORMAL) << level << " at " << i;
        }
    }
}

TEST (VoiceReverb, ProcessDoesNotAllocate)
{
    auto r = prepared (1, 0.5f);
    auto x = noise (4096, 0.3f);
    auto y = x;
    countAllocations = true;
    allocationCount = 0;
    r.process (x.data(), y.data(), 4096);
    r.process (x.data(), nullptr, 4096);
    r.setMode (2);
    r.setMode (2);
    r.advanceOscillators (1000);
    countAllocations = false;
    EXPECT_EQ (allocationCount, 0);
}
