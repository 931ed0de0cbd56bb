#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/Scales.h"

#include "support/PitchContour.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 240; // 5 ms at 48 kHz

float hzOf (float note)
{
    return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
}

PitchReading voicedAt (float note, float clarity = 0.98f)
{
    return { hzOf (note), clarity, true };
}

const PitchReading silence {};

// Hard tune: every note lands exactly on its target.
VoiceChainParams hardTune (int key = 0, int scale = ScaleIndex::major)
{
    VoiceChainParams p;
    p.autotuneAmount = 100.0f;
    p.retuneSpeed = 0.0f;
    p.humanize = 0.0f;
    p.vibrato = 0.0f;
    p.flexTune = 0.0f;
    p.scaleMask = scalePitchClassMask (key, scale, 0);
    return p;
}

// Amount 100 at retune 0 on the chromatic scale, humanize and vibrato at their defaults.
VoiceChainParams defaultsAtRetuneZero()
{
    VoiceChainParams p;
    p.autotuneAmount = 100.0f;
    p.retuneSpeed = 0.0f;
    p.scaleMask = scalePitchClassMask (0, ScaleIndex::chromatic, 0);
    return p;
}

// A leap from one sung note to another, gliding over 40 ms from 0.3 s on.
constexpr float leapStart = 0.3f, leapEnd = leapStart + 0.04f;

float leapAt (float t, float from, float to)
{
    const float along = std::clamp ((t - leapStart) / (leapEnd - leapStart), 0.0f, 1.0f);
    return from + (to - from) * 0.5f * (1.0f - std::cos (3.14159265f * along));
}

// The control with its two shifters, fed one detector reading per block.
struct Control
{
    PitchCorrection control;
    PitchShifter tune, harmony;

    Control()
    {
        PitchCorrection::configureTuneShifter (tune);
        tune.prepare (rate);
        harmony.prepare (rate);
        control.prepare (rate);
    }

    PitchCorrection::Block step (const PitchReading& r, const VoiceChainParams& p, int n = block)
    {
        auto b = control.update (r, p, n, tune, harmony);
        for (int k = 0; k < n; ++k)
            control.nextHarmonyLevel();
        control.finishBlock();
        return b;
    }
};
} // namespace

// ---------------------------------------------------------------- harmony intervals

TEST (HarmonyNote, IntervalsFollowTheScale)
{
    struct Case
    {
        int base;
        int third, fifth, thirdDown;
    };
    // Diatonic harmony in C major; A minor has the same notes and so the same table.
    const Case table[] = {
        { 60, 64, 67, 57 }, // C: E, G, A
        { 62, 65, 69, 59 }, // D: F, A, B
        { 64, 67, 71, 60 }, // E: G, B, C
        { 65, 69, 72, 62 }, // F: A, C, D
        { 67, 71, 74, 64 }, // G: B, D, E
        { 69, 72, 76, 65 }, // A: C, E, F
        { 71, 74, 77, 67 }, // B: D, F, G
        { 47, 50, 53, 43 }, // B two octaves lower
    };
    for (const int mask : { (int) scalePitchClassMask (0, ScaleIndex::major, 0),
                            (int) scalePitchClassMask (9, ScaleIndex::minor, 0) })
        for (const auto& c : table)
        {
            EXPECT_EQ (harmonyNote (c.base, 0, mask), c.third) << c.base;
            EXPECT_EQ (harmonyNote (c.base, 1, mask), c.fifth) << c.base;
            EXPECT_EQ (harmonyNote (c.base, 2, mask), c.thirdDown) << c.base;
            EXPECT_EQ (harmonyNote (c.base, 3, mask), c.base - 12);
            EXPECT_EQ (harmonyNote (c.base, 4, mask), c.base + 12);
            EXPECT_EQ (harmonyNote (c.base, 7, mask), c.base);
        }

    // Negative notes fold into pitch classes; the chromatic scale always takes the major third.
    EXPECT_EQ (harmonyNote (-1, 0, scalePitchClassMask (0, ScaleIndex::major, 0)), 2);
    EXPECT_EQ (harmonyNote (64, 0, allPitchClassesMask), 68);
    EXPECT_EQ (harmonyNote (64, 2, allPitchClassesMask), 61);
}

// ---------------------------------------------------------------- correction

TEST (PitchCorrection, HardTuneLandsOnTheTargetFromTheFirstVoicedBlock)
{
    struct Case
    {
        float sung;
        float target;
        float offset; // tuning offset in semitones
    };
    const Case cases[] = {
        { 69.30f, 69.0f, 0.0f },  // A4 30 cents sharp
        { 63.62f, 64.0f, 0.0f },  // E4 38 cents flat
        { 71.45f, 71.0f, 0.0f },  // B4 45 cents sharp
        { 66.50f, 67.0f, 0.0f },  // F# is outside C major; G is nearer than F
        { 69.40f, 69.2f, 0.2f },  // A4 tuned 20 cents high
        { 60.00f, 59.7f, -0.3f }, // B3 tuned 30 cents low
    };
    for (const auto& c : cases)
    {
        Control rig;
        auto params = hardTune();
        params.tuningOffset = c.offset;
        rig.step (silence, params);
        for (int b = 0; b < 20; ++b)
        {
            const auto out = rig.step (voicedAt (c.sung), params);
            EXPECT_NEAR (out.correctionCents, 100.0f * (c.target - c.sung), 0.05f) << c.sung << " block " << b;
            EXPECT_NEAR (out.targetNote, c.target, 1e-4f) << c.sung;
            EXPECT_NEAR (out.detectedNote, c.sung, 1e-3f);
        }
        EXPECT_TRUE (rig.tune.active);
        EXPECT_NEAR (1200.0f * std::log2 (rig.tune.ratio), 100.0f * (c.target - c.sung), 0.1f) << c.sung;
    }
}

TEST (PitchCorrection, RetuneSpeedIsATimeConstant)
{
    for (const float ms : { 20.0f, 80.0f, 300.0f })
    {
        Control rig;
        auto params = hardTune();
        params.retuneSpeed = ms;
        const float g = 1.0f - std::exp (-(block / (float) rate) / (ms * 0.001f));
        for (int b = 1; b <= 40; ++b)
        {
            const auto out = rig.step (voicedAt (69.3f, 1.0f), params);
            const float expected = -30.0f * (1.0f - std::pow (1.0f - g, (float) b));
            EXPECT_NEAR (out.correctionCents, expected, 0.05f) << ms << " ms, block " << b;
        }
    }
}

TEST (PitchCorrection, VibratoSettingKeepsOrRemovesTheNaturalVibrato)
{
    struct Case
    {
        float vibrato;
        double minKept, maxKept; // share of the tracked vibrato left after correction
    };
    for (const auto c : { Case { 0.0f, 0.0, 0.001 }, Case { 100.0f, 0.7, 1.2 } })
    {
        Control rig;
        auto params = hardTune();
        params.vibrato = c.vibrato;
        double trackedSquares = 0.0, outSquares = 0.0;
        for (int b = 0; b < 600; ++b)
        {
            const float t = b * block / (float) rate;
            const float sung = 69.0f + 0.3f * std::sin (6.2831853f * 5.5f * t);
            const auto out = rig.step (voicedAt (sung), params);
            if (b >= 200)
            {
                const double result = out.detectedNote + out.correctionCents / 100.0 - 69.0;
                outSquares += result * result;
                trackedSquares += (out.detectedNote - 69.0) * (out.detectedNote - 69.0);
            }
        }
        const double kept = std::sqrt (outSquares / trackedSquares);
        EXPECT_GE (kept, c.minKept) << "VIBRATO " << c.vibrato;
        EXPECT_LE (kept, c.maxKept) << "VIBRATO " << c.vibrato;
    }
}

TEST (PitchCorrection, HumanizeKeepsTheSlowDriftOfTheNote)
{
    struct Case
    {
        float humanize;
        float minDrift, maxDrift; // largest deviation from the target while the note drifts
    };
    for (const auto c : { Case { 0.0f, 0.0f, 0.001f }, Case { 100.0f, 0.02f, 0.3f } })
    {
        Control rig;
        auto params = hardTune();
        params.humanize = c.humanize;
        float largest = 0.0f;
        for (int b = 0; b < 400; ++b)
        {
            const float t = b * block / (float) rate;
            const float sung = 69.0f + 0.3f * std::clamp ((t - 0.5f) / 0.6f, 0.0f, 1.0f); // a slow rise
            const auto out = rig.step (voicedAt (sung), params);
            if (t > 0.5f)
                largest = std::max (largest, std::abs (out.detectedNote + out.correctionCents / 100.0f - 69.0f));
        }
        EXPECT_GE (largest, c.minDrift) << "HUMANIZE " << c.humanize;
        EXPECT_LE (largest, c.maxDrift) << "HUMANIZE " << c.humanize;
    }
}

TEST (PitchCorrection, NotesReachedByALeapStayOnTheirSemitoneAtTheDefaults)
{
    // Leaps up and down gliding over 40 ms onto a note sung off its semitone, at amount 100 and
    // retune 0 with humanize and vibrato at their defaults: from 30 ms after the glide the
    // corrected pitch stays on the semitone. A slow line started in the middle of the glide lags
    // the note landed on and pulls the output off it for a few hundred ms.
    struct Case
    {
        float from, to; // sung notes
    };
    for (const auto c : { Case { 60.07f, 57.10f }, Case { 57.21f, 60.24f }, Case { 55.30f, 49.40f },
                          Case { 50.20f, 51.70f }, Case { 48.33f, 54.96f }, Case { 62.03f, 60.15f } })
    {
        Control rig;
        const auto params = defaultsAtRetuneZero();
        float worst = 0.0f;
        for (int b = 0; b < 200; ++b)
        {
            const float t = b * block / (float) rate;
            const auto out = rig.step (voicedAt (leapAt (t, c.from, c.to)), params);
            if (t >= leapEnd + 0.03f)
                worst = std::max (worst, 100.0f * std::abs (out.detectedNote + out.correctionCents / 100.0f - std::round (c.to)));
        }
        EXPECT_LE (worst, 3.0f) << c.from << " -> " << c.to;
    }
}

TEST (PitchCorrection, VibratoRightAfterALeapIsKept)
{
    // A leap whose glide runs straight into a wide vibrato: the slow line stops starting again
    // once the vibrato turns, so vibrato 100 keeps it as on a note sung without the leap.
    for (const float depth : { 0.05f, 0.2f, 0.5f })
    {
        Control rig;
        const auto params = defaultsAtRetuneZero();
        double trackedSquares = 0.0, outSquares = 0.0;
        for (int b = 0; b < 400; ++b)
        {
            const float t = b * block / (float) rate;
            float sung = leapAt (t, 57.0f, 60.0f);
            if (t > leapEnd)
                sung += depth * std::sin (6.2831853f * 5.5f * (t - leapEnd));
            const auto out = rig.step (voicedAt (sung), params);
            if (t > leapEnd + 0.5f)
            {
                const double result = out.detectedNote + out.correctionCents / 100.0 - 60.0;
                outSquares += result * result;
                trackedSquares += (out.detectedNote - 60.0) * (out.detectedNote - 60.0);
            }
        }
        const double kept = std::sqrt (outSquares / trackedSquares);
        EXPECT_GE (kept, 0.7) << "depth " << depth;
        EXPECT_LE (kept, 1.2) << "depth " << depth;
    }
}

TEST (PitchCorrection, FlexTuneLetsFarNotesThrough)
{
    struct Case
    {
        float sung, flex, cents;
    };
    const Case cases[] = {
        { 61.00f, 0.0f, -100.0f },  // C#: tie between C and D goes to C
        { 61.00f, 100.0f, 0.0f },   // a whole semitone away: left alone
        { 61.45f, 100.0f, 27.5f },  // 0.55 from D: corrected by half
        { 61.45f, 50.0f, 41.25f },
        { 69.30f, 100.0f, -30.0f }, // close notes are always corrected
    };
    for (const auto& c : cases)
    {
        Control rig;
        auto params = hardTune();
        params.flexTune = c.flex;
        const auto out = rig.step (voicedAt (c.sung), params);
        EXPECT_NEAR (out.correctionCents, c.cents, 0.05f) << c.sung << " flex " << c.flex;
    }
}

TEST (PitchCorrection, NotesSungCloseToAPitchOutsideTheScaleStayThereAtSoftSpeeds)
{
    struct Case
    {
        float retune;
        float sung;
        float target;
    };
    const Case cases[] = {
        { 40.0f, 61.10f, 61.0f }, // within 0.25 of C#: stays on C#
        { 40.0f, 61.30f, 62.0f }, // farther: snapped to D
        { 0.0f, 61.10f, 62.0f },  // hard speeds always snap to the scale
    };
    for (const auto& c : cases)
    {
        Control rig;
        auto params = hardTune();
        params.retuneSpeed = c.retune;
        const auto out = rig.step (voicedAt (c.sung), params);
        EXPECT_EQ (out.targetNote, c.target) << c.sung << " at " << c.retune << " ms";
    }

    // Once on the outside note, the wider 0.35 window keeps it there.
    Control rig;
    auto params = hardTune();
    params.retuneSpeed = 40.0f;
    EXPECT_EQ (rig.step (voicedAt (61.2f), params).targetNote, 61.0f);
    EXPECT_EQ (rig.step (voicedAt (61.4f), params).targetNote, 61.0f);
}

// An octave, and any leap beyond 9 semitones (a harmonic read at three or four times the pitch,
// as in a fading breathy note), waits three blocks.
TEST (PitchCorrection, OctaveJumpIsIgnoredForThreeBlocks)
{
    for (const float jump : { 12.0f, -12.0f, 10.0f, 19.02f, -19.02f, 24.0f, 15.0f, 31.0f })
    {
        Control rig;
        const auto params = hardTune();
        for (int b = 0; b < 10; ++b)
            rig.step (voicedAt (57.0f), params);
        for (int b = 1; b <= 3; ++b)
            EXPECT_NEAR (rig.step (voicedAt (57.0f + jump), params).detectedNote, 57.0f, 1e-3f) << jump << " block " << b;
        EXPECT_NEAR (rig.step (voicedAt (57.0f + jump), params).detectedNote, 57.0f + jump, 1e-3f) << jump;
    }

    // Any other leap is taken at once; small steps are averaged geometrically.
    Control rig;
    const auto params = hardTune();
    rig.step (voicedAt (57.0f), params);
    EXPECT_NEAR (rig.step (voicedAt (64.0f), params).detectedNote, 64.0f, 1e-3f);
    EXPECT_NEAR (rig.step (voicedAt (64.5f), params).detectedNote, 64.25f, 1e-3f);
    EXPECT_EQ (rig.step (silence, params).detectedHz, 0.0f);
}

TEST (PitchCorrection, HoldBridgesGapsUpToFifteenMilliseconds)
{
    struct Case
    {
        int gapBlocks; // 5 ms each
        int heldBlocks;
    };
    for (const auto c : { Case { 2, 2 }, Case { 3, 3 }, Case { 6, 3 } })
    {
        Control rig;
        const auto params = hardTune();
        for (int b = 0; b < 10; ++b)
            rig.step (voicedAt (69.3f), params);
        for (int b = 0; b < c.gapBlocks; ++b)
        {
            const auto out = rig.step (silence, params);
            const float expected = b < c.heldBlocks ? -30.0f : 0.0f;
            EXPECT_NEAR (out.correctionCents, expected, 0.05f) << "gap " << c.gapBlocks << " block " << b;
            EXPECT_EQ (out.targetNote, 0.0f);
        }
        if (c.gapBlocks > c.heldBlocks)
            EXPECT_NEAR (rig.control.getShiftRatio(), 1.0f, 1e-3f);
        else
            EXPECT_NEAR (1200.0f * std::log2 (rig.control.getShiftRatio()), -30.0f, 0.1f);
    }
}

TEST (PitchCorrection, CorrectionNeverExceedsSixHundredCents)
{
    juce::Random random (99);
    Control rig;
    float largest = 0.0f;
    for (int b = 0; b < 20000; ++b)
    {
        auto params = hardTune();
        params.scaleMask = (uint16_t) (1 << random.nextInt (12)); // a single allowed note
        params.retuneSpeed = random.nextBool() ? 0.0f : 400.0f * random.nextFloat();
        params.vibrato = 100.0f * random.nextFloat();
        params.humanize = 100.0f * random.nextFloat();
        params.harmonyOn = random.nextBool();
        params.harmonyVoice = random.nextInt (5);
        params.voiceFxMode = random.nextInt (11);
        const auto reading = random.nextInt (8) == 0 ? silence
                                                     : voicedAt (40.0f + 40.0f * random.nextFloat(), random.nextFloat());
        const auto out = rig.step (reading, params, 32 + random.nextInt (4064));
        largest = std::max (largest, std::abs (out.correctionCents));
        ASSERT_LE (std::abs (out.correctionCents), 600.0f);
        ASSERT_TRUE (std::isfinite (rig.control.getShiftRatio()));
        ASSERT_GE (rig.tune.ratio, 0.5f);
        ASSERT_LE (rig.tune.ratio, 2.0f);
        ASSERT_GE (rig.harmony.ratio, 0.5f);
        ASSERT_LE (rig.harmony.ratio, 2.0f);
    }
    EXPECT_GT (largest, 500.0f);

    // Only C allowed, sung steadily near F#, then a step up: 635 cents from the target.
    Control rig2;
    auto params = hardTune();
    params.scaleMask = 1;
    for (int b = 0; b < 200; ++b)
        rig2.step (voicedAt (65.9f), params);
    const auto out = rig2.step (voicedAt (66.8f), params);
    EXPECT_EQ (out.targetNote, 60.0f);
    EXPECT_EQ (out.correctionCents, -600.0f);
    EXPECT_NEAR (1200.0f * std::log2 (rig2.tune.ratio), -600.0f, 10.0f);
}

TEST (PitchCorrection, InactiveSettingsLeaveTheVoiceAlone)
{
    struct Case
    {
        const char* name;
        void (*change) (VoiceChainParams&);
        bool shifterActive;
        float ratio;
    };
    const Case cases[] = {
        { "bypass", [] (VoiceChainParams& p) { p.bypass = true; }, false, 1.0f },
        { "muted", [] (VoiceChainParams& p) { p.inputMuted = true; }, false, 1.0f },
        { "tune off", [] (VoiceChainParams& p) { p.tuneOn = false; }, false, 1.0f },
        { "mode Off", [] (VoiceChainParams& p) { p.autotuneMode = 3; }, false, 1.0f },
        { "amount 1", [] (VoiceChainParams& p) { p.autotuneAmount = 1.0f; }, false, 1.0f },
        { "Chipmunk, tune off", [] (VoiceChainParams& p) { p.tuneOn = false; p.voiceFxMode = 7; }, true, std::pow (2.0f, 7.0f / 12.0f) },
        { "Chipmunk, bypass", [] (VoiceChainParams& p) { p.bypass = true; p.voiceFxMode = 7; }, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        Control rig;
        auto params = hardTune();
        c.change (params);
        PitchCorrection::Block out;
        for (int b = 0; b < 40; ++b)
            out = rig.step (voicedAt (69.3f), params);
        EXPECT_EQ (out.correctionCents, 0.0f) << c.name;
        EXPECT_EQ (out.targetNote, 0.0f) << c.name;
        EXPECT_EQ (rig.tune.active, c.shifterActive) << c.name;
        EXPECT_NEAR (rig.tune.ratio, c.ratio, 1e-4f) << c.name;
        EXPECT_NEAR (rig.tune.formant, c.shifterActive ? 1.48f : 1.0f, 1e-4f) << c.name;
        EXPECT_NEAR (out.detectedNote, 69.3f, 1e-3f) << c.name; // tracking runs regardless
    }
}

TEST (PitchCorrection, TuneShifterSettingsFollowTheControl)
{
    Control rig;
    auto params = hardTune();
    params.retuneSpeed = 40.0f;
    params.vibrato = 25.0f;
    params.autotuneAmount = 80.0f;
    rig.step (voicedAt (57.0f), params);
    EXPECT_NEAR (rig.tune.periodRequest, rate / 220.0, 0.01);
    EXPECT_TRUE (rig.tune.strictPeriod);
    EXPECT_NEAR (rig.tune.periodBlend, 0.75f * 0.8f, 1e-5f);
    EXPECT_TRUE (rig.tune.pullJitter);
    EXPECT_FALSE (rig.harmony.pullJitter);

    params.voiceFxMode = 5; // Remix
    rig.step (voicedAt (57.0f), params);
    EXPECT_FALSE (rig.tune.strictPeriod);

    // A voice effect alone shifts the voice's own jitter along with it.
    params.tuneOn = false;
    params.voiceFxMode = voicefx::chipmunk;
    rig.step (voicedAt (57.0f), params);
    EXPECT_TRUE (rig.tune.active);
    EXPECT_FALSE (rig.tune.pullJitter);
    params.tuneOn = true;
    params.voiceFxMode = 5;

    // Below 60 Hz the shifter gets no period (a new note after a gap: a leap of two octaves
    // between voiced blocks would wait).
    rig.step (silence, params);
    rig.step (voicedAt (33.0f), params);
    EXPECT_EQ (rig.tune.periodRequest, 0.0f);
}

TEST (PitchCorrection, HarmonyVoiceFollowsTheScaleAndFadesOut)
{
    Control rig;
    auto params = hardTune();
    params.harmonyOn = true;
    params.harmonyVoice = 0; // 3rd Up
    params.harmonyMix = 50.0f;

    // Some input first, so that the restart of the harmony shifter is visible.
    for (int k = 0; k < 1000; ++k)
        rig.harmony.process (0.1f);
    auto out = rig.step (voicedAt (64.2f), params); // E4, 20 cents sharp: corrected to E4
    EXPECT_TRUE (out.harmonySounds);
    EXPECT_TRUE (rig.control.isHarmonyRunning());
    EXPECT_EQ (rig.harmony.getInputIndex(), (int64_t (1) << 24));
    EXPECT_EQ (rig.control.getHarmonyBaseNote(), 64);
    EXPECT_NEAR (rig.control.getHarmonyLevelGoal(), 0.4f, 1e-6f);
    EXPECT_TRUE (rig.harmony.active);

    for (int b = 0; b < 40; ++b)
        out = rig.step (voicedAt (64.2f), params);
    // The harmony shifter works on the uncorrected voice: 3 semitones minus the 20 cents.
    EXPECT_NEAR (1200.0f * std::log2 (rig.control.getHarmonyRatio()), 280.0f, 0.5f);
    EXPECT_NEAR (rig.control.getHarmonyLevel(), 0.4f, 1e-3f);

    // The base note has a 0.7-semitone hysteresis.
    params.tuneOn = false;
    rig.step (voicedAt (64.6f), params);
    EXPECT_EQ (rig.control.getHarmonyBaseNote(), 64);
    rig.step (voicedAt (65.4f), params);
    EXPECT_EQ (rig.control.getHarmonyBaseNote(), 65);

    // A gap holds the ratio and lets the level fall.
    const float ratioBefore = rig.control.getHarmonyRatio();
    out = rig.step (silence, params);
    EXPECT_FALSE (out.harmonySounds);
    EXPECT_EQ (rig.control.getHarmonyBaseNote(), -1);
    EXPECT_EQ (rig.control.getHarmonyRatio(), ratioBefore);
    EXPECT_EQ (rig.control.getHarmonyLevelGoal(), 0.0f);

    // Switched off: it keeps running until its level has faded.
    params.harmonyOn = false;
    rig.step (voicedAt (65.0f), params);
    EXPECT_TRUE (rig.control.isHarmonyRunning());
    EXPECT_FALSE (rig.harmony.active);
    int blocks = 0;
    while (rig.control.isHarmonyRunning() && blocks < 1000)
    {
        rig.step (voicedAt (65.0f), params);
        ++blocks;
    }
    EXPECT_FALSE (rig.control.isHarmonyRunning());
    EXPECT_LT (rig.control.getHarmonyLevel(), 1e-4f);
    EXPECT_GT (blocks, 5);
}

// ---------------------------------------------------------------- the whole road

TEST (PitchCorrection, DetectorControlAndShifterPutTheVoiceOnTheNote)
{
    // A sung A3, 35 cents sharp, through the project's detector, the control and the tune shifter.
    const double f0 = 220.0 * std::pow (2.0, 35.0 / 1200.0);
    const int length = (int) (1.5 * rate);
    std::vector<float> voice ((size_t) length);
    double phase = 0.0;
    for (auto& v : voice)
    {
        v = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase) + 0.08 * std::sin (3 * phase));
        phase += 2.0 * M_PI * f0 / rate;
    }

    PitchDetector detector;
    detector.prepare (rate);
    Control rig;
    const auto params = hardTune();
    std::vector<float> out ((size_t) length);
    bool firstVoiced = true;
    for (int start = 0; start + 256 <= length; start += 256)
    {
        detector.analyse (voice.data() + start, 256);
        const auto b = rig.step ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, 256);
        if (detector.voiced())
        {
            // From the first voiced block on, the correction takes the tracked pitch to A3.
            EXPECT_NEAR (b.correctionCents, 100.0f * (57.0f - b.detectedNote), 0.05f) << start;
            EXPECT_NEAR (b.correctionCents, -35.0f, 5.0f) << start;
            EXPECT_EQ (b.targetNote, 57.0f);
            firstVoiced = false;
        }
        for (int k = 0; k < 256; ++k)
            out[(size_t) (start + k)] = rig.tune.process (voice[(size_t) (start + k)]);
    }
    EXPECT_FALSE (firstVoiced);

    PitchDetector check;
    check.prepare (rate);
    std::vector<float> found;
    for (int start = (int) (0.4 * rate); start + 256 <= length; start += 256)
    {
        check.analyse (out.data() + start, 256);
        if (check.voiced())
            found.push_back (check.pitchHz());
    }
    ASSERT_FALSE (found.empty());
    std::sort (found.begin(), found.end());
    EXPECT_NEAR (1200.0 * std::log2 (found[found.size() / 2] / 220.0), 0.0, 5.0);
}

TEST (PitchCorrection, HarmonyShifterSingsTheScaleInterval)
{
    struct Case
    {
        double sungNote;
        int voice;
        double harmony; // expected MIDI note of the harmony voice
    };
    // C major with hard tune: the harmony is built on the corrected note.
    const Case cases[] = {
        { 64.2, 0, 67.0 }, // E4 sharp: 3rd Up is G4
        { 60.0, 0, 64.0 }, // C4: E4
        { 59.0, 1, 65.0 }, // B3: 5th Up is F4 (diminished fifth in the scale)
        { 69.0, 2, 65.0 }, // A4: 3rd Down is F4
        { 62.0, 3, 50.0 }, // D4: Octave Down
    };
    for (const auto& c : cases)
    {
        const double f0 = 440.0 * std::pow (2.0, (c.sungNote - 69.0) / 12.0);
        const int length = (int) (1.5 * rate);
        std::vector<float> voice ((size_t) length);
        double phase = 0.0;
        for (auto& v : voice)
        {
            v = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase) + 0.08 * std::sin (3 * phase));
            phase += 2.0 * M_PI * f0 / rate;
        }

        PitchDetector detector;
        detector.prepare (rate);
        Control rig;
        auto params = hardTune();
        params.harmonyOn = true;
        params.harmonyVoice = c.voice;
        std::vector<float> out ((size_t) length);
        for (int start = 0; start + 256 <= length; start += 256)
        {
            detector.analyse (voice.data() + start, 256);
            rig.step ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, 256);
            for (int k = 0; k < 256; ++k)
                out[(size_t) (start + k)] = rig.harmony.process (voice[(size_t) (start + k)]);
        }

        PitchDetector check;
        check.prepare (rate);
        std::vector<float> found;
        for (int start = (int) (0.5 * rate); start + 256 <= length; start += 256)
        {
            check.analyse (out.data() + start, 256);
            if (check.voiced())
                found.push_back (check.pitchHz());
        }
        ASSERT_FALSE (found.empty()) << c.sungNote;
        std::sort (found.begin(), found.end());
        const double expectedHz = 440.0 * std::pow (2.0, (c.harmony - 69.0) / 12.0);
        EXPECT_NEAR (1200.0 * std::log2 (found[found.size() / 2] / expectedHz), 0.0, 5.0) << c.sungNote << " voice " << c.voice;
    }
}

TEST (PitchCorrection, OffScaleNotesSettleSoonAfterTheyAreDetected)
{
    // Notes sung 20-45 cents off C major, 0.4 s each, through the detector, the control at retune
    // 0 ms and the tune shifter. Once the detector has the new note, the output reaches the note
    // within 10 cents in at most 20 ms and stays there.
    struct Note
    {
        int midi;
        double offCents;
    };
    const Note notes[] = { { 60, 20.0 }, { 64, -30.0 }, { 67, 45.0 }, { 62, -25.0 },
                           { 57, 35.0 }, { 65, -40.0 }, { 59, 30.0 }, { 69, -45.0 } };
    constexpr int count = (int) std::size (notes);
    const int noteLength = (int) (0.4 * rate);
    auto sungHz = [&] (int k) { return 440.0 * std::pow (2.0, (notes[k].midi + notes[k].offCents / 100.0 - 69.0) / 12.0); };
    // Three harmonics, as in the test above, the phase running on across the note changes.
    std::vector<float> x ((size_t) (count * noteLength));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase) + 0.08 * std::sin (3 * phase));
        phase += 2.0 * M_PI * sungHz ((int) i / noteLength) / rate;
    }

    PitchDetector detector;
    detector.prepare (rate);
    Control rig;
    const auto params = hardTune();
    std::vector<float> y (x.size());
    std::vector<int> detectedAt (count, -1);
    for (int start = 0; start + 256 <= (int) x.size(); start += 256)
    {
        detector.analyse (x.data() + start, 256);
        const int k = start / noteLength;
        if (detectedAt[(size_t) k] < 0 && detector.voiced()
            && std::abs (1200.0 * std::log2 (detector.pitchHz() / sungHz (k))) < 50.0)
            detectedAt[(size_t) k] = start + 256;
        rig.step ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, 256);
        for (int j = 0; j < 256; ++j)
            y[(size_t) (start + j)] = rig.tune.process (x[(size_t) (start + j)]);
    }

    // The output's pitch in short frames (times in output samples).
    const auto contour = mireltest::aubioYinContour (y, rate, 1024, 64);
    const int latency = rig.tune.getLatency();
    for (int k = 1; k < count; ++k)
    {
        ASSERT_GT (detectedAt[(size_t) k], 0) << k;
        const double target = 440.0 * std::pow (2.0, (notes[k].midi - 69.0) / 12.0);
        const double end = (k + 1) * noteLength + latency - 0.03 * rate;
        double settledAt = detectedAt[(size_t) k];
        std::vector<double> steady;
        for (const auto& p : contour)
        {
            if (p.time < detectedAt[(size_t) k] || p.time > end)
                continue;
            const double error = p.hz > 0.0 ? 1200.0 * std::log2 (p.hz / target) : 1e9;
            if (std::abs (error) > 10.0)
                settledAt = p.time + 64;
            if (p.time > k * noteLength + latency + 0.2 * rate)
                steady.push_back (std::abs (error));
        }
        const double settleMs = (settledAt - detectedAt[(size_t) k]) * 1000.0 / rate;
        ASSERT_FALSE (steady.empty()) << k;
        std::nth_element (steady.begin(), steady.begin() + (long) steady.size() / 2, steady.end());
        const double steadyCents = steady[steady.size() / 2];
        std::printf ("note %d %+.0f cents: detected %.1f ms after its start, settled %.1f ms later, steady %.2f cents\n",
                     notes[k].midi, notes[k].offCents, (detectedAt[(size_t) k] - k * noteLength) * 1000.0 / rate,
                     settleMs, steadyCents);
        EXPECT_LE (settleMs, 20.0) << "note " << k;
        EXPECT_LT (steadyCents, 3.0) << "note " << k;
    }
}

TEST (PitchCorrection, HeldNotesComeOutSteady)
{
    // A held note 30 cents off, with breath and a period-to-period jitter of 0.5 %, through the
    // detector, the control at retune 0 with
    // the other settings at their defaults (humanize 20, vibrato 100) and the tune shifter: the
    // output's pitch, in short frames, stays within a few cents of its own median. Grains spaced
    // by a period carried on from jittering marks spread it wider than the voice's own jitter.
    struct Case
    {
        double hz;
        mireltest::Vowel vowel;
    };
    for (const auto& c : { Case { 110.0, mireltest::openVowelAh }, Case { 165.0, mireltest::neutralVowel },
                           Case { 247.0, mireltest::closeMidVowelE } })
    {
        const double sung = c.hz * std::pow (2.0, 0.3 / 12.0);
        const int length = (int) (1.5 * rate);
        const auto x = mireltest::renderVoice ([sung] (double) { return sung; }, length, rate, c.vowel, -40.0, 3, 0.5);

        PitchDetector detector;
        detector.prepare (rate);
        Control rig;
        VoiceChainParams params;
        params.autotuneAmount = 100.0f;
        params.retuneSpeed = 0.0f;
        params.scaleMask = scalePitchClassMask (0, ScaleIndex::chromatic, 0);
        std::vector<float> y (x.size());
        for (int start = 0; start + 128 <= length; start += 128)
        {
            detector.analyse (x.data() + start, 128);
            rig.step ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, 128);
            for (int k = 0; k < 128; ++k)
                y[(size_t) (start + k)] = rig.tune.process (x[(size_t) (start + k)]);
        }

        std::vector<double> cents;
        for (const auto& p : mireltest::aubioYinContour (y, rate, 1024, 64))
            if (p.time > 0.4 * rate && p.hz > 0.0)
                cents.push_back (1200.0 * std::log2 (p.hz / c.hz));
        ASSERT_GT (cents.size(), 500u) << c.hz;
        auto sorted = cents;
        std::sort (sorted.begin(), sorted.end());
        const double centre = sorted[sorted.size() / 2];
        double square = 0.0;
        for (double v : cents)
            square += (v - centre) * (v - centre);
        const double sd = std::sqrt (square / (double) cents.size());
        std::printf ("held %.0f Hz: output %+.2f cents from the note, SD %.2f cents\n", c.hz, centre, sd);
        EXPECT_LE (sd, 4.0) << c.hz << " Hz";
        EXPECT_LE (std::abs (centre), 5.0) << c.hz << " Hz";
    }
}
