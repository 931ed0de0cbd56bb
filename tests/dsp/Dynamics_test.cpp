/*
 * Drives VoiceGate, VoiceCompressor and DeEsser with synthetic signals at 48 kHz and checks their
 * gains, timing and exact output. The gate returns a gain that the caller multiplies in, the
 * compressor returns the processed sample or works on a block in place, and the de-esser works in
 * place on one or two channels. Each stage is prepared, then given its settings, then fed. The
 * earlier tests compare settled levels and times with formulas and limits written here; the last
 * two run a stage beside a twin with shortcuts switched off and expect the same samples.
 */
#include "dsp/Dynamics.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double twoPi = 6.283185307179586;

float dbToAmp (double db)
{
    // Amplitude decibels, so the divisor is 20: -20 dB gives 0.1, the literal the gate tests pass
    // to square.
    return (float) std::pow (10.0, db / 20.0);
}

// A square wave has a constant square, so the power envelopes settle on its exact level.
float square (int i, float amplitude, int period = 96)
{
    // The default period of 96 samples is 500 Hz at 48 kHz. Callers that change the level keep
    // counting i, so the wave goes on without a phase jump.
    return (i % period) < period / 2 ? amplitude : -amplitude;
}

// Amplitude of one frequency in a block (single-bin DFT).
double toneAmplitude (const std::vector<float>& x, double hz, int start, int count)
{
    double re = 0, im = 0;
    for (int i = start; i < start + count; ++i)
    {
        re += x[(size_t) i] * std::cos (twoPi * hz * i / fs);
        im += x[(size_t) i] * std::sin (twoPi * hz * i / fs);
    }
    // The factor 2 / count turns the sums into a peak amplitude. The windows used hold whole
    // cycles (7000 Hz over 12000 samples is 1750 of them), so the other tones of a mix cancel out
    // of the result.
    return 2.0 * std::sqrt (re * re + im * im) / count;
}

std::vector<float> tones (std::initializer_list<std::pair<double, double>> hzAndDb, int n)
{
    std::vector<float> x ((size_t) n, 0.0f);
    // Tones start at phase 0 and add up, so the peak can reach the sum of the amplitudes: -12 dB
    // and -6 dB give at most about 0.25 + 0.50.
    for (auto [hz, db] : hzAndDb)
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += dbToAmp (db) * (float) std::sin (twoPi * hz * i / fs);
    return x;
}
} // namespace

//==============================================================================
TEST (VoiceGate, RangeSetsTheFloorOfAClosedGate)
{
    struct Case
    {
        float rangeDb, expectedGain;
    };
    // A positive range acts like 0 dB, so the gate never amplifies. -40 dB gives 10^(-40/20) =
    // 0.01, and from -100 dB down the floor is full silence.
    const Case cases[] = { { 0.0f, 1.0f }, { 6.0f, 1.0f }, { -40.0f, 0.01f }, { -100.0f, 0.0f }, { -120.0f, 0.0f } };
    for (const auto& c : cases)
    {
        VoiceGate gate;
        gate.prepare (fs);
        gate.setParameters (-54.0f, c.rangeDb);
        float gain = 1.0f;
        // Three seconds are about 20 time constants of the 140 ms closing glide, so the gain has
        // reached its floor before it is compared.
        for (int i = 0; i < (int) (3 * fs); ++i)
            gain = gate.processSample (0.0f);
        EXPECT_NEAR (gain, c.expectedGain, 1e-5f) << c.rangeDb;
    }
}

TEST (VoiceGate, OpensFastHoldsSeventyMillisecondsThenCloses)
{
    VoiceGate gate;
    gate.prepare (fs);
    gate.setParameters (-54.0f, -40.0f);
    // A second of silence brings the gate to its closed floor; the opening time below is only
    // meaningful from there.
    for (int i = 0; i < (int) fs; ++i)
        gate.processSample (0.0f);
    ASSERT_FALSE (gate.state.gateOpen);

    // Open: a -20 dB signal lifts the gain from the floor to 0.9 in about 3.4 ms (1.5 ms glide).
    int openAt = -1;
    // processSample stands first in the condition, so the gate is still fed after openAt is set.
    // Rising from 0.01 to 0.9 takes 1.5 ms * ln(0.99 / 0.1), about 3.4 ms or 165 samples.
    for (int i = 0; i < (int) (0.5 * fs); ++i)
        if (gate.processSample (square (i, 0.1f)) >= 0.9f && openAt < 0)
            openAt = i;
    EXPECT_GT (openAt, (int) (0.0025 * fs));
    EXPECT_LT (openAt, (int) (0.0045 * fs));

    // Close: once the level falls below threshold - 4 dB the gate stays open for the hold time.
    const float closePower = std::pow (10.0f, -58.0f / 10.0f);
    int belowAt = -1, closedAt = -1;
    float gainBeforeClose = 0.0f, gain = 0.0f;
    for (int i = 0; i < (int) fs && closedAt < 0; ++i)
    {
        const float before = gain;
        gain = gate.processSample (0.0f);
        // gateEnv is a power, so -58 dB is compared as 10^(-58/10), about 1.6e-6, and not with the
        // divisor 20 used for amplitudes. The first sample below it starts the hold count.
        if (belowAt < 0 && gate.state.gateEnv < closePower)
            belowAt = i;
        if (! gate.state.gateOpen)
        {
            closedAt = i;
            // The gain from the call before is kept, because the call that closes the gate may
            // already return a lowered one.
            gainBeforeClose = before;
        }
    }
    ASSERT_GE (belowAt, 0);
    ASSERT_GE (closedAt, 0);
    // The hold is checked to the sample: 0.07 * 48000 = 3360 samples between the level falling
    // below the closing threshold and the gate closing.
    EXPECT_EQ (closedAt - belowAt, (int) (0.07 * fs));
    EXPECT_GT (gainBeforeClose, 0.999f);

    // Then it glides to the floor with a 140 ms time constant.
    for (int i = 0; i < (int) (0.14 * fs) - 1; ++i)
        gain = gate.processSample (0.0f);
    // One time constant covers 1 - 1/e of the way from 1 down to 0.01, which leaves about 0.374.
    // The loop runs one sample short of 6720 because the closing call already counts as the first
    // step.
    EXPECT_NEAR (gain, 0.01f + 0.99f * std::exp (-1.0f), 0.01f);
}

TEST (VoiceGate, StaysOpenBetweenTheTwoThresholds)
{
    VoiceGate gate;
    gate.prepare (fs);
    gate.setParameters (-54.0f, -40.0f);
    // i is shared by all three loops so that the square wave keeps its phase when the level
    // changes.
    int i = 0;
    for (; i < (int) (0.2 * fs); ++i)
        gate.processSample (square (i, 0.1f));

    // -56 dB lies between -58 and -54: open indefinitely.
    float gain = 0.0f;
    // 4.8 s at -56 dB is many times the 70 ms hold, so a gate that compared with the opening
    // threshold alone would have closed long before the end.
    for (; i < (int) (5.0 * fs); ++i)
        gain = gate.processSample (square (i, dbToAmp (-56.0)));
    EXPECT_TRUE (gate.state.gateOpen);
    EXPECT_FLOAT_EQ (gain, 1.0f);

    // -60 dB lies below both: closed after about 70 ms plus the envelope's fall.
    int closedAfter = -1;
    // k counts from the drop in level, while i only carries the phase of the wave on.
    for (int k = 0; k < (int) fs && closedAfter < 0; ++k, ++i)
    {
        gate.processSample (square (i, dbToAmp (-60.0)));
        if (! gate.state.gateOpen)
            closedAfter = k;
    }
    // The hold begins only when the envelope has fallen from -56 dB to below -58 dB, so the close
    // must come later than the 3360 samples of the hold itself.
    EXPECT_GT (closedAfter, (int) (0.07 * fs));
    EXPECT_LT (closedAfter, (int) (0.12 * fs));
}

//==============================================================================
namespace
{
// One compressor setting with a label for failure messages. mode is an index from 0 to 3 into the
// tables of the tests, and a capDb of 1000 leaves the makeup gain without an effective cap.
struct CompCase
{
    const char* name;
    float amount;
    int mode;
    float threshDb, ratio, makeupDb, capDb;
};

// The curve the compressor must settle on for a steady level.
double expectedGainDb (const CompCase& c, double levelDb)
{
    const double scales[] = { 1.0, 0.7, 1.2, 1.4 };
    // The weight is 1 at an amount of 50 % and 2 at 100 %, so the given ratio and makeup apply
    // unscaled at the middle setting in mode 0.
    const double w = c.amount / 50.0;
    // Only the part of the ratio above 1 is weighted. Vocal 40% gives (3 - 1) * 0.8 + 1 = 2.6; the
    // last case gives (28 - 1) * 2 + 1 = 55 and is held at 20.
    const double ratio = std::clamp ((scales[c.mode] * c.ratio - 1.0) * w + 1.0, 1.0, 20.0);
    // Up to 50 % the threshold stays as given; beyond that it drops by as much as 4 dB, so Vocal
    // 100% works from -19 dB.
    const double threshold = c.threshDb - 4.0 * std::max (w - 1.0, 0.0);
    const double slope = 1.0 - 1.0 / ratio;
    const double over = levelDb - threshold;
    double reduction = 0.0;
    // The knee is 6 dB wide and meets both straight parts without a step: the square gives 0 at -3
    // dB and 36 * slope / 12 = 3 * slope at +3 dB, the same as the line. At the threshold itself
    // the reduction is 0.75 * slope.
    if (over >= 3.0)
        reduction = over * slope;
    else if (over > -3.0)
        reduction = (over + 3.0) * (over + 3.0) * slope / 12.0;
    // Makeup stops growing at a weight of 1.5, and the cap applies before the reduction is taken
    // off. Broadcast 60% asks for 1.2 * 6 = 7.2 dB and gets 3.
    return std::min ((double) c.capDb, std::min (1.5, w) * c.makeupDb) - reduction;
}

double measuredGainDb (const CompCase& c, double levelDb)
{
    VoiceCompressor comp;
    comp.prepare (fs);
    comp.setParameters (c.amount, c.mode, c.threshDb, c.ratio, c.makeupDb, c.capDb, false);
    const float a = dbToAmp (levelDb);
    float y = 0.0f;
    for (int i = 0; i < (int) (1.5 * fs); ++i)
        y = comp.processSample (square (i, a));
    // The last sample falls in the negative half of the wave, so the logarithm needs its absolute
    // value. Dividing by the input amplitude leaves the settled gain alone.
    return 20.0 * std::log10 (std::abs (y) / a);
}
} // namespace

TEST (VoiceCompressor, SteadyTonesFollowTheStaticCurveAndKnee)
{
    const CompCase cases[] = {
        { "Vocal 40%", 40.0f, 0, -15.0f, 3.0f, 3.0f, 1000.0f },
        { "Vocal 100%", 100.0f, 0, -15.0f, 3.0f, 3.0f, 1000.0f },
        { "Soft 20%", 20.0f, 1, -20.0f, 4.0f, 2.0f, 1000.0f },
        { "Punchy 75%", 75.0f, 2, -10.0f, 6.0f, 4.0f, 1000.0f },
        { "Broadcast 60% capped", 60.0f, 3, -18.0f, 8.0f, 6.0f, 3.0f },
        { "ratio clamped at 20", 100.0f, 3, -12.0f, 20.0f, 0.0f, 1000.0f },
    };
    // -20 and -3.5 lie below the knee, -2 to 1.5 inside it, 3 on its upper edge and the last two
    // on the straight part.
    const double offsets[] = { -20.0, -3.5, -2.0, 0.0, 1.5, 3.0, 6.0, 12.0 }; // around the threshold
    for (const auto& c : cases)
    {
        const double threshold = c.threshDb - 4.0 * std::max (c.amount / 50.0 - 1.0, 0.0);
        for (double off : offsets)
        {
            // Keeps the input below full scale. Only Punchy 75% needs it: its threshold is -12 dB,
            // so an offset of 12 would reach 0 dBFS.
            const double level = std::min (threshold + off, -0.5);
            EXPECT_NEAR (measuredGainDb (c, level), expectedGainDb (c, level), 0.05)
                << c.name << " at " << level << " dBFS";
        }
    }
}

TEST (VoiceCompressor, AmountAtOrBelowOnePercentOrBypassTurnsItOff)
{
    struct Case
    {
        float amount;
        bool bypass, active;
    };
    // 1.0 and 1.01 pin the limit down: exactly one percent is still off. In the last row bypass
    // wins over an amount that would be active.
    const Case cases[] = { { 0.0f, false, false }, { 1.0f, false, false }, { 1.01f, false, true },
                           { 40.0f, false, true }, { 40.0f, true, false } };
    for (const auto& c : cases)
    {
        VoiceCompressor comp;
        comp.prepare (fs);
        comp.setParameters (c.amount, 0, -15.0f, 3.0f, 3.0f, 1000.0f, c.bypass);
        EXPECT_EQ (comp.isActive(), c.active) << c.amount << " " << c.bypass;
    }
}

TEST (VoiceCompressor, ModesSetTheGainAttackAndRelease)
{
    // Time for the reduction to reach 63 % of its step, after a jump from quiet to loud and back.
    auto timeConstants = [] (int mode) {
        VoiceCompressor comp;
        comp.prepare (fs);
        // An amount of 50 leaves the threshold at -30 dB, and zero makeup keeps the measurement to
        // the reduction alone.
        comp.setParameters (50.0f, mode, -30.0f, 4.0f, 0.0f, 1000.0f, false);
        int i = 0;
        for (; i < (int) fs; ++i)
            comp.processSample (square (i, dbToAmp (-60.0)));
        for (; i < (int) (2 * fs); ++i)
            comp.processSample (square (i, dbToAmp (-6.0)));
        // The settled reduction differs between modes because the mode scales the ratio, so the 63
        // % and 37 % marks are taken from a measured value and not from a fixed one.
        const float full = comp.state.compReductionDb;
        // Attack from rest.
        VoiceCompressor fresh;
        // The attack is measured on a new compressor, since comp already holds its full reduction;
        // comp then goes on from there for the release.
        fresh.prepare (fs);
        fresh.setParameters (50.0f, mode, -30.0f, 4.0f, 0.0f, 1000.0f, false);
        int attack = 0;
        // The limit of one second ends the loop if the mark is never reached. The result is then
        // 1000 ms, which fails the upper bounds below.
        while (fresh.state.compReductionDb < 0.632f * full && attack < (int) fs)
            fresh.processSample (square (attack++, dbToAmp (-6.0)));
        int release = 0;
        while (comp.state.compReductionDb > 0.368f * full && release < (int) fs)
            comp.processSample (square (release++, dbToAmp (-60.0)));
        return std::pair<double, double> (attack * 1000.0 / fs, release * 1000.0 / fs);
    };

    // Both tables are indexed by mode, in the order Vocal, Soft, Punchy, Broadcast.
    const double attackMs[] = { 5.0, 15.0, 25.0, 2.0 };
    const double releaseMs[] = { 120.0, 250.0, 90.0, 180.0 };
    double releases[4];
    for (int mode = 0; mode < 4; ++mode)
    {
        const auto [attack, release] = timeConstants (mode);
        // The measured time must exceed the bare time constant because the level envelope has to
        // rise first. For Vocal that allows 5 to 7.5 ms.
        EXPECT_GT (attack, attackMs[mode]) << mode;
        EXPECT_LT (attack, attackMs[mode] + 2.5) << mode;
        EXPECT_GT (release, releaseMs[mode]) << mode;
        EXPECT_LT (release, releaseMs[mode] + 100.0) << mode; // plus the 30 ms envelope's fall
        releases[mode] = release;
    }
    // Punchy < Vocal < Broadcast < Soft.
    EXPECT_LT (releases[2], releases[0]);
    EXPECT_LT (releases[0], releases[3]);
    EXPECT_LT (releases[3], releases[1]);
}

//==============================================================================
TEST (DeEsser, ZeroAmountLeavesTheVoiceUntouched)
{
    DeEsser deEsser;
    deEsser.prepare (fs);
    deEsser.setAmount (0.0f);
    auto left = tones ({ { 300.0, -12.0 }, { 7000.0, -6.0 } }, 9600);
    auto right = left;
    const auto original = left;
    deEsser.process (left.data(), right.data(), (int) left.size());
    // Exact equality: an amount of 0 must hand the input through, as splitting it into bands and
    // adding them up again could already change the rounding.
    EXPECT_EQ (left, original);
    EXPECT_EQ (right, original);
    EXPECT_EQ (deEsser.getPeakReductionDb(), 0.0f);
}

TEST (DeEsser, ReducesOnlyTheBandAboveTheCrossoverAndNeverBeyondItsCap)
{
    struct Case
    {
        float amount;
        double sibilantDb;
        double expectedReductionDb; // of the settled high band
    };
    // A pure sibilant is as loud in the high band as in full band: the goal exceeds the cap.
    // One 20 dB under a voice stays below the -12 dB threshold of full amount.
    const Case cases[] = { { 25.0f, -10.0, 3.5 }, { 50.0f, -10.0, 7.0 }, { 100.0f, -10.0, 14.0 },
                           { 100.0f, -65.0, 0.0 } };
    for (const auto& c : cases)
    {
        DeEsser deEsser;
        deEsser.prepare (fs);
        deEsser.setAmount (c.amount);
        auto x = tones ({ { 7000.0, c.sibilantDb } }, 24000);
        const auto original = x;
        float peak = 0.0f;
        for (int start = 0; start < (int) x.size(); start += 480)
        {
            deEsser.process (x.data() + start, nullptr, 480);
            // The largest value over all 50 blocks is kept, so an overshoot of the cap during the
            // attack fails the test even when the last block has settled below it.
            peak = std::max (peak, deEsser.getPeakReductionDb());
        }
        EXPECT_LE (peak, 14.0f * c.amount / 100.0f + 1e-4f);
        EXPECT_NEAR (deEsser.getReductionDb(), c.expectedReductionDb, 0.05) << c.amount;
        // Only the second half of the signal is measured, which leaves the first 250 ms for the
        // reduction to settle.
        const double measured = 20.0 * std::log10 (toneAmplitude (x, 7000.0, 12000, 12000)
                                                   / toneAmplitude (original, 7000.0, 12000, 12000));
        // The sibilant itself drops by about the band's reduction (the low-pass part near the
        // crossover keeps a little of it, and its phase adds a little at small amounts).
        if (c.expectedReductionDb > 0.0)
        {
            // For a cap of 14 dB the measured drop must lie between 8.4 and 15.5 dB, and for 3.5
            // dB between 2.1 and 5 dB.
            EXPECT_GE (-measured, 0.6 * c.expectedReductionDb) << c.amount;
            EXPECT_LE (-measured, c.expectedReductionDb + 1.5) << c.amount;
        }
        else
        {
            EXPECT_EQ (peak, 0.0f);
            EXPECT_NEAR (measured, 0.0, 0.01);
        }
    }

    // A voice keeps its low band; the high band is reduced only once it comes near the full level.
    struct MixCase
    {
        double highHz, highDb;
        bool reduced;
    };
    // The 1000 Hz tone lies below the crossover and must not count as sibilance. The 8000 Hz tones
    // stand 20 dB, 6 dB and 0 dB under the voice tone at 300 Hz, and only the last two are close
    // enough to be reduced.
    const MixCase mixes[] = { { 1000.0, -18.0, false }, { 8000.0, -32.0, false }, { 8000.0, -18.0, true },
                              { 8000.0, -12.0, true } };
    for (const auto& m : mixes)
    {
        DeEsser deEsser;
        deEsser.prepare (fs);
        deEsser.setAmount (100.0f);
        auto x = tones ({ { 300.0, -12.0 }, { m.highHz, m.highDb } }, 24000);
        for (int i = 0; i < 960; ++i) // a soft onset, whose click would be sibilant itself
            x[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (M_PI * i / 960.0));
        const auto original = x;
        // The whole signal goes through in one call, so the peak read below also covers the onset.
        deEsser.process (x.data(), nullptr, (int) x.size());
        EXPECT_NEAR (toneAmplitude (x, 300.0, 12000, 12000), toneAmplitude (original, 300.0, 12000, 12000), 2e-3)
            << m.highHz << " " << m.highDb;
        if (m.reduced)
            EXPECT_LT (toneAmplitude (x, m.highHz, 12000, 12000), 0.9 * toneAmplitude (original, m.highHz, 12000, 12000))
                << m.highDb;
        else
            EXPECT_EQ (deEsser.getPeakReductionDb(), 0.0f) << m.highHz << " " << m.highDb;
    }
}

TEST (DeEsser, TheLeftChannelDecidesForBoth)
{
    DeEsser deEsser;
    deEsser.prepare (fs);
    deEsser.setAmount (100.0f);
    auto left = tones ({ { 7000.0, -10.0 } }, 9600);
    auto right = left;
    // A right channel without sibilance still gets the reduction of its (small) high band.
    auto quietRight = tones ({ { 200.0, -10.0 }, { 7000.0, -50.0 } }, 9600);
    deEsser.process (left.data(), right.data(), (int) left.size());
    // Equal inputs must leave as equal outputs, sample for sample, so neither channel may get a
    // gain or filter of its own.
    EXPECT_EQ (left, right);

    DeEsser second;
    second.prepare (fs);
    second.setAmount (100.0f);
    auto left2 = tones ({ { 7000.0, -10.0 } }, 9600);
    const auto original = quietRight;
    // The 7000 Hz part of this right channel is 40 dB under its own 200 Hz tone, too little to
    // cause a reduction by itself. Any drop in it must therefore come from the sibilant on the
    // left.
    second.process (left2.data(), quietRight.data(), (int) left2.size());
    EXPECT_LT (toneAmplitude (quietRight, 7000.0, 4800, 4800), 0.95 * toneAmplitude (original, 7000.0, 4800, 4800));
    EXPECT_NEAR (toneAmplitude (quietRight, 200.0, 4800, 4800), toneAmplitude (original, 200.0, 4800, 4800), 1e-3);
}

//==============================================================================
constexpr int shortcutBlock = 128;

// A per-sample stage fed x with its quiet shortcut and without, its settings given every block:
// the same samples come out.
template <typename Stage, typename Settings>
void expectSameWithoutQuietShortcut (const std::vector<float>& x, Settings&& settings, const std::string& what)
{
    // Both instances see the same settings at the same sample, so their only difference is the
    // switch on plain. What is compared is whatever the stage returns: gains for the gate,
    // processed samples for the compressor.
    Stage fast, plain;
    fast.prepare (fs);
    plain.prepare (fs);
    plain.setQuietShortcutAllowed (false);
    std::vector<float> a, b;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (i % shortcutBlock == 0)
        {
            settings (fast);
            settings (plain);
        }
        a.push_back (fast.processSample (x[i]));
        b.push_back (plain.processSample (x[i]));
    }
    EXPECT_EQ (a, b) << what;
}

TEST (Dynamics, QuietPassagesAndSilenceTakeShortcutsWithoutChangingASample)
{
    // Tones on both sides of the de-esser's crossover and noise, swept from -130 dB up to full
    // scale and down again, 6 s of silence (the reductions settle on exactly 0), then bursts that
    // stop while the de-esser reduces: through settings whose thresholds the sweep crosses, each
    // stage gives the same samples with its shortcuts as without them.
    std::vector<float> x;
    {
        unsigned seed = 17;
        auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed fit a float exactly; divided by 2^23 and shifted by 1
            // they give values from -1 to just under 1. The unsigned multiplication may wrap,
            // which is well defined.
            return (float) (seed >> 8) / 8388608.0f - 1.0f;
        };
        const int ramp = (int) (4 * fs);
        for (int i = 0; i < 2 * ramp; ++i)
        {
            // The level climbs in a straight line in dB, from -130 at the start through -65 after
            // 2 s to 0 after 4 s, and then falls the same way. The weights 0.4, 0.4 and 0.2 add up
            // to 1, so the sum stays within full scale.
            const double db = -130.0 + 130.0 * (i < ramp ? i : 2 * ramp - i) / ramp;
            x.push_back (dbToAmp (db) * (0.4f * (float) std::sin (twoPi * 3000.0 * i / fs)
                                         + 0.4f * (float) std::sin (twoPi * 7000.0 * i / fs) + 0.2f * noise()));
        }
        x.resize (x.size() + (size_t) (6 * fs), 0.0f);
        for (double gap : { 0.8, 1.0 })
        {
            for (int i = 0; i < (int) (0.3 * fs); ++i)
                x.push_back (0.5f * noise());
            x.resize (x.size() + (size_t) (gap * fs), 0.0f);
        }
    }
    struct GateRow { float threshDb, rangeDb; };
    for (const auto& row : { GateRow { -54.0f, -40.0f }, GateRow { -20.0f, -100.0f }, GateRow { -90.0f, -10.0f } })
        expectSameWithoutQuietShortcut<VoiceGate> (
            x, [&] (VoiceGate& g) { g.setParameters (row.threshDb, row.rangeDb); }, "gate at " + std::to_string (row.threshDb));

    struct CompRow { float amount; int mode; float threshDb; };
    for (const auto& row : { CompRow { 50.0f, 0, -15.0f }, CompRow { 100.0f, 3, -40.0f }, CompRow { 30.0f, 2, 0.0f } })
        expectSameWithoutQuietShortcut<VoiceCompressor> (
            x, [&] (VoiceCompressor& c) { c.setParameters (row.amount, row.mode, row.threshDb, 4.0f, 6.0f, 1000.0f, false); },
            "compressor at " + std::to_string (row.threshDb));
    // The compressor's block path gives the samples of its per-sample one, blocks of any length.
    for (const auto& row : { CompRow { 50.0f, 0, -15.0f }, CompRow { 100.0f, 3, -40.0f } })
        for (int blockLength : { shortcutBlock, 200 })
        {
            VoiceCompressor block, sample;
            block.prepare (fs);
            sample.prepare (fs);
            std::vector<float> a = x, b = x;
            for (size_t i = 0; i < x.size(); i += (size_t) blockLength)
            {
                // Limits the length to what is left of the signal, so no block reads past its end.
                const int n = (int) std::min<size_t> ((size_t) blockLength, x.size() - i);
                for (auto* c : { &block, &sample })
                    c->setParameters (row.amount, row.mode, row.threshDb, 4.0f, 6.0f, 1000.0f, false);
                block.processBlock (a.data() + i, n);
                for (int k = 0; k < n; ++k)
                    b[i + (size_t) k] = sample.processSample (b[i + (size_t) k]);
            }
            EXPECT_EQ (a, b) << "compressor block of " << blockLength << " at " << row.threshDb;
        }

    // The de-esser also rests through silence once its filters and levels have died away (with
    // denormals flushed, as in the processor, they reach 0).
    struct DeEssRow { float amount; bool flushDenormals; };
    for (const auto& row : { DeEssRow { 0.0f, false }, DeEssRow { 50.0f, true }, DeEssRow { 100.0f, true },
                             DeEssRow { 100.0f, false } })
    {
        const float amount = row.amount;
        DeEsser fast, plain;
        fast.prepare (fs);
        plain.prepare (fs);
        fast.setAmount (amount);
        plain.setAmount (amount);
        plain.setQuietShortcutAllowed (false);
        // The de-esser has two separate switches; both must be off for plain to compute each
        // sample in full.
        plain.setRestingAllowed (false);
        // Held in an optional so that a row can leave denormals alone. The floating-point mode is
        // restored when flush goes out of scope at the end of the row, and it applies to both
        // instances alike.
        std::optional<juce::ScopedNoDenormals> flush;
        if (row.flushDenormals)
            flush.emplace();
        // process overwrites its input, so each instance needs its own copy of both channels.
        auto left = x, right = x, plainLeft = x, plainRight = x;
        for (size_t i = 0; i < x.size(); i += (size_t) shortcutBlock)
        {
            const int n = (int) std::min<size_t> ((size_t) shortcutBlock, x.size() - i);
            fast.process (left.data() + i, right.data() + i, n);
            plain.process (plainLeft.data() + i, plainRight.data() + i, n);
        }
        EXPECT_EQ (left, plainLeft) << "de-esser at " << amount;
        EXPECT_EQ (right, plainRight) << "de-esser at " << amount;
    }
}

TEST (Dynamics, SettledLevelsTakeLongSilenceAtOnceWithTheSameSamples)
{
    // Loud bursts, pauses long enough for the levels to decay as far as they go (with denormals
    // flushed they stop short of 0), bursts again: a gate, a compressor and a de-esser that take
    // the settled silence at once give the samples of ones that run through it, bit for bit.
    std::vector<float> x;
    unsigned seed = 3;
    const auto burst = [&] (double seconds) {
        for (int i = 0; i < (int) (seconds * fs); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float hiss = (float) (seed >> 8) / 8388608.0f - 1.0f;
            x.push_back (0.6f * (float) std::sin (twoPi * 220.0 * i / fs) + 0.3f * hiss);
        }
    };
    burst (0.5);
    x.resize (x.size() + (size_t) (9 * fs), 0.0f);
    burst (0.3);
    // This pause consists of negative zeros. They compare equal to 0.0f but differ in the sign
    // bit, which the bitwise comparison below can see in the output.
    x.resize (x.size() + (size_t) (4 * fs), -0.0f);
    burst (0.2);
    const auto same = [] (const std::vector<float>& a, const std::vector<float>& b) {
        // memcmp compares the stored bits, where == on the vectors would accept 0.0f in place of
        // -0.0f.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
    };
    struct Row
    {
        float amount;
        int mode, block;
        bool flushDenormals;
    };
    for (const auto& row : { Row { 50.0f, 0, 128, true }, Row { 100.0f, 3, 256, true }, Row { 80.0f, 1, 100, false } })
    {
        std::optional<juce::ScopedNoDenormals> flush;
        if (row.flushDenormals)
            flush.emplace();
        VoiceGate gateRest, gateRun;
        for (auto* g : { &gateRest, &gateRun })
        {
            g->prepare (fs);
            // The range follows the row as well: amounts of 50, 100 and 80 give floors of -40, -50
            // and -46 dB.
            g->setParameters (-50.0f, -30.0f - row.amount / 5.0f);
        }
        gateRun.setRestingAllowed (false);
        std::vector<float> gatedRest (x.size()), gatedRun (x.size());
        int restingGateBlocks = 0;
        VoiceCompressor compRest, compRun;
        DeEsser deEssRest, deEssRun;
        for (auto* c : { &compRest, &compRun })
        {
            c->prepare (fs);
            c->setParameters (row.amount, row.mode, -20.0f, 4.0f, 6.0f, 1000.0f, false);
        }
        for (auto* d : { &deEssRest, &deEssRun })
        {
            d->prepare (fs);
            d->setAmount (row.amount);
        }
        // Only resting is switched off here; the quiet shortcut keeps its default in both
        // instances, so the test isolates the one feature.
        compRun.setRestingAllowed (false);
        deEssRun.setRestingAllowed (false);
        auto a = x, b = x, c = x, d = x, cr = x, dr = x;
        for (size_t i = 0; i < x.size(); i += (size_t) row.block)
        {
            const int n = (int) std::min<size_t> ((size_t) row.block, x.size() - i);
            // processSilence returns true when it has written the whole block, and the samples
            // must then not be fed again. On false the caller runs the block through
            // processSample, as gateRun must always do.
            ASSERT_FALSE (gateRun.processSilence (x.data() + i, gatedRun.data() + i, n));
            if (gateRest.processSilence (x.data() + i, gatedRest.data() + i, n))
                ++restingGateBlocks;
            else
                for (int k = 0; k < n; ++k)
                    gatedRest[i + (size_t) k] = x[i + (size_t) k] * gateRest.processSample (x[i + (size_t) k]);
            for (int k = 0; k < n; ++k)
                gatedRun[i + (size_t) k] = x[i + (size_t) k] * gateRun.processSample (x[i + (size_t) k]);
            ASSERT_EQ (gateRest.state.gateGainValue, gateRun.state.gateGainValue) << i;
            compRest.processBlock (a.data() + i, n);
            compRun.processBlock (b.data() + i, n);
            deEssRest.process (c.data() + i, cr.data() + i, n);
            deEssRun.process (d.data() + i, dr.data() + i, n);
            // The states are compared after each block as well, so a drift is reported at the
            // sample index where it begins and not only in the final output.
            ASSERT_EQ (compRest.state.compReductionDb, compRun.state.compReductionDb) << i;
            ASSERT_EQ (deEssRest.getPeakReductionDb(), deEssRun.getPeakReductionDb()) << i;
        }
        EXPECT_TRUE (same (gatedRest, gatedRun)) << "gate at " << row.amount;
        // Guards against a test that passes because the gate never rested. With blocks of 128 more
        // than 1500 must have been taken at once, out of about 4875 in the 13 s of silence.
        EXPECT_GT (restingGateBlocks, (int) (4.0 * fs / row.block)) << "gate at " << row.amount;
        EXPECT_TRUE (same (a, b)) << "compressor at " << row.amount;
        EXPECT_TRUE (same (c, d) && same (cr, dr)) << "de-esser at " << row.amount;
    }
}
