/*
 * Measures noise and reverb reduction on synthetic sung phrases. The noise tests add noise at a
 * known level, run reduceNoise in place and compare the gaps, the notes and the pitch with the
 * clean voice. Reverb takes two steps in a fixed order: estimateRt60 gives the decay time that
 * reduceReverb needs, or -1 when it finds too little to measure. The spans filled in by
 * sungPhrases tell the helpers where notes and gaps lie. Further cases list inputs that must come
 * back unchanged, sample for sample.
 */
#include "takes/analysis/NoiseAndReverb.h"
#include "takes/analysis/PitchAnalysis.h"

#include "support/CleanupSignals.h"
#include "support/Sox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

using mireltest::levelDb;
using mireltest::Span;

namespace
{
constexpr double rate = 48000.0;

// Cents between two pitch tracks on the frames both call voiced: the 95th percentile.
double pitchDeviationCents (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto pa = pitchanalysis::analysePitch (a.data(), (int) a.size(), rate, {});
    const auto pb = pitchanalysis::analysePitch (b.data(), (int) b.size(), rate, {});
    std::vector<double> cents;
    // Frames are paired by index, so both signals must share rate and timing. Unvoiced frames are
    // left out because the ratio needs two pitches above 0.
    for (size_t i = 0; i < std::min (pa.frames.size(), pb.frames.size()); ++i)
        if (pa.frames[i].f0Hz > 0.0f && pb.frames[i].f0Hz > 0.0f)
            cents.push_back (std::abs (1200.0 * std::log2 ((double) pb.frames[i].f0Hz / pa.frames[i].f0Hz)));
    // A percentile of so few frames says little; the huge value makes the caller's 5 cent limit
    // fail.
    if (cents.size() < 100)
        return 1e9;
    std::sort (cents.begin(), cents.end());
    // Of 200 values this takes index 190, so a few stray frames, at note edges for example, do not
    // decide the result.
    return cents[cents.size() * 95 / 100];
}

// How far the noise-only stretches before the notes fell, and how far the notes moved, in dB.
struct NoiseFigures
{
    // Both are means over the notes. A positive gapFall means quieter gaps; voiceMoved adds
    // absolute changes, so a louder note cannot cancel a quieter one.
    double gapFall = 0.0, voiceMoved = 0.0;
};

NoiseFigures noiseFigures (const std::vector<float>& clean, const std::vector<float>& noisy, const std::vector<float>& out,
                           const std::vector<Span>& notes)
{
    NoiseFigures f;
    const int margin = (int) (0.05 * rate);
    for (const auto& s : notes)
    {
        // The window runs from 250 to 50 ms before the note, so the first note needs at least
        // 12000 samples ahead of it at 48 kHz.
        const int gapEnd = s.start - margin, gapStart = gapEnd - (int) (0.2 * rate);
        f.gapFall += (levelDb (noisy, gapStart, gapEnd) - levelDb (out, gapStart, gapEnd)) / (double) notes.size();
        f.voiceMoved += std::abs (levelDb (out, s.start + margin, s.end - margin) - levelDb (clean, s.start + margin, s.end - margin))
                      / (double) notes.size();
    }
    return f;
}

// sox's noisered on the same file, its profile from the noise-only lead: a figure beside ours for
// the log, no pass mark. Empty figures when sox is missing or failed.
std::optional<NoiseFigures> soxFigures (const std::vector<float>& clean, const std::vector<float>& noisy, const std::vector<Span>& notes)
{
    if (! mireltest::soxProgram().existsAsFile())
        return {};
    mireltest::ScopedTempFolder temp ("noisered");
    const auto in = temp.folder.getChildFile ("noisy.wav"), lead = temp.folder.getChildFile ("lead.wav"),
               profile = temp.folder.getChildFile ("noise.prof"), out = temp.folder.getChildFile ("out.wav");
    // The profile must hold noise alone, so the lead ends 20 ms, or 960 samples, before the first
    // note.
    const std::vector<float> leadSamples (noisy.begin(), noisy.begin() + notes[0].start - (int) (0.02 * rate));
    // The order matters, and || stops at the first failure: both files must exist before sox reads
    // them, and the profile before noisered uses it.
    if (! mireltest::writeFloatWav (in, noisy, rate) || ! mireltest::writeFloatWav (lead, leadSamples, rate)
        || ! mireltest::runSox ({ lead.getFullPathName(), "-n", "noiseprof", profile.getFullPathName() })
        || ! mireltest::runSox ({ in.getFullPathName(), out.getFullPathName(), "noisered", profile.getFullPathName(), "0.21" }))
        return {};
    const auto result = mireltest::readSoundFile (out);
    // The figures read up to the end of the last note, so a shorter result cannot be measured.
    if (result.getNumChannels() < 1 || result.getNumSamples() < notes.back().end)
        return {};
    return noiseFigures (clean, noisy, std::vector<float> (result.getReadPointer (0), result.getReadPointer (0) + result.getNumSamples()), notes);
}
} // namespace

TEST (NoiseReduction, WhiteAndPinkNoiseFallInTheGapsWhileTheVoiceStays)
{
    std::vector<Span> notes;
    const auto clean = mireltest::sungPhrases (rate, 5, 0.5, 0.3, notes);
    // Powers are averaged, not decibels. The noise then sits 20 dB below that mean: notes at -20
    // dB get noise at -40 dB.
    double voicePower = 0.0;
    for (const auto& s : notes)
        voicePower += std::pow (10.0, levelDb (clean, s.start, s.end) / 10.0) / (double) notes.size();
    const double noiseDb = 10.0 * std::log10 (voicePower) - 20.0;

    for (const bool pink : { false, true })
    {
        const auto noise = mireltest::noiseAt ((int) clean.size(), noiseDb, pink, 3);
        std::vector<float> noisy (clean.size());
        for (size_t i = 0; i < clean.size(); ++i)
            noisy[i] = clean[i] + noise[i];
        // reduceNoise overwrites its input, and the noisy signal is still needed for the gap
        // levels and for sox.
        auto out = noisy;
        CleanupStats stats;
        reduceNoise (out.data(), (int) out.size(), rate, 1.0f, &stats);

        EXPECT_NEAR (stats.noiseDb, noiseDb, 2.0) << (pink ? "pink" : "white");
        const int margin = (int) (0.05 * rate);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const int gapEnd = notes[k].start - margin, gapStart = gapEnd - (int) (0.2 * rate);
            EXPECT_LE (levelDb (out, gapStart, gapEnd), levelDb (noisy, gapStart, gapEnd) - 15.0) << "gap " << k << (pink ? " pink" : " white");
            const int from = notes[k].start + margin, to = notes[k].end - margin;
            // Compared with the clean voice, not the noisy one. Noise 20 dB down adds only about
            // 0.04 dB to a note, so nearly all of the 1 dB is room for what the reduction does.
            EXPECT_NEAR (levelDb (out, from, to), levelDb (clean, from, to), 1.0) << "note " << k << (pink ? " pink" : " white");
        }
        EXPECT_LE (pitchDeviationCents (clean, out), 5.0) << (pink ? "pink" : "white");

        const auto ours = noiseFigures (clean, noisy, out, notes);
        const auto sox = soxFigures (clean, noisy, notes);
        // toRawUTF8 points into a temporary String, which lives until the whole printf call is
        // done.
        std::printf ("%s noise: gaps fell %.1f dB, notes moved %.2f dB; sox noisered 0.21: %s\n", pink ? "pink" : "white", ours.gapFall,
                     ours.voiceMoved,
                     sox ? juce::String::formatted ("gaps fell %.1f dB, notes moved %.2f dB", sox->gapFall, sox->voiceMoved).toRawUTF8()
                         : "not run");
    }
}

TEST (NoiseReduction, WhatItLeavesAlone)
{
    std::vector<Span> notes;
    const auto voice = mireltest::sungPhrases (rate, 3, 0.4, 0.2, notes);
    const auto noise = mireltest::noiseAt ((int) voice.size(), -50.0, false, 4);
    std::vector<float> noisy (voice.size());
    for (size_t i = 0; i < voice.size(); ++i)
        noisy[i] = voice[i] + noise[i];

    struct Case
    {
        const char* name;
        std::vector<float> input;
        float amount;
        bool changes, measures;
    };
    // The limits fit frames of 4096 samples placed 1024 apart: 17408 samples are 17 steps, touched
    // by 17 + 3 = 20 frames, while 16 steps give 19. With fewer than 20 the noise is not measured
    // and the signal stays as it was.
    const Case cases[] = {
        { "shorter than 4096 samples", std::vector<float> (noisy.begin(), noisy.begin() + 4095), 1.0f, false, false },
        { "digital silence", std::vector<float> (noisy.size(), 0.0f), 1.0f, false, false },
        { "under 20 frames of signal", [&] { std::vector<float> x (noisy.size(), 0.0f); std::copy_n (noisy.begin() + 20000, 15 * 1024, x.begin() + 20000); return x; }(), 1.0f, false, false },
        { "amount 0", noisy, 0.0f, false, false },
        { "a negative amount", noisy, -0.5f, false, false },
        // The last frame holds one sample under the window's zero: 19 frames with signal.
        { "19 frames of signal", std::vector<float> (noisy.begin() + 20000, noisy.begin() + 20000 + 16385), 1.0f, false, false },
        { "20 frames of signal", std::vector<float> (noisy.begin() + 20000, noisy.begin() + 20000 + 17408), 1.0f, true, true },
        { "the take", noisy, 0.3f, true, true },
    };
    for (const auto& c : cases)
    {
        auto x = c.input;
        CleanupStats stats;
        // A marker no measurement here is expected to give: if it is still there afterwards,
        // noiseDb was never written.
        stats.noiseDb = 12.5f;
        reduceNoise (x.data(), (int) x.size(), rate, c.amount, &stats);
        EXPECT_EQ (x != c.input, c.changes) << c.name;
        EXPECT_EQ (stats.noiseDb != 12.5f, c.measures) << c.name;
    }

    // Above 1 acts as 1.
    auto full = noisy, over = noisy;
    // The statistics are optional, so a null pointer is accepted. The two results must be equal to
    // the last bit, not just close.
    reduceNoise (full.data(), (int) full.size(), rate, 1.0f, nullptr);
    reduceNoise (over.data(), (int) over.size(), rate, 2.5f, nullptr);
    EXPECT_EQ (full, over);
}

namespace
{
struct Room
{
    std::vector<float> wet;
    std::vector<Span> notes;
};

// A low voice (110 Hz): its tails hold enough harmonics in 500 Hz..4 kHz to decay without 1 dB rises.
Room reverberantPhrases (double rt60, int noteCount = 6)
{
    Room room;
    // The gaps grow with the decay time so that a tail can fall by 60 dB before the next note: 0.4
    // s keeps the minimum of 0.8 s, and 1.2 s gets 1.44 s.
    const auto dry = mireltest::sungPhrases (rate, noteCount, 0.4, std::max (0.8, 1.2 * rt60), room.notes, 110.0);
    room.wet = mireltest::convolve (dry, mireltest::roomResponse (rate, rt60, -20.0, 11));
    const auto floor = mireltest::noiseAt ((int) dry.size(), -90.0, false, 12);
    // Runs over the dry length, so convolve has to return at least that many samples.
    for (size_t i = 0; i < dry.size(); ++i)
        room.wet[i] += floor[i];
    return room;
}

// The level 50..300 ms after each note's end against the note's own level, averaged in dB.
double tailDb (const std::vector<float>& x, const std::vector<Span>& notes)
{
    double sum = 0.0;
    // Taking the note's own level away means that turning the whole signal down does not pass for
    // a shorter tail.
    for (const auto& s : notes)
        sum += levelDb (x, s.end + (int) (0.05 * rate), s.end + (int) (0.3 * rate))
             - levelDb (x, s.start + (int) (0.1 * rate), s.end - (int) (0.05 * rate));
    return sum / (double) notes.size();
}
} // namespace

TEST (Reverb, TheEstimateFollowsTheRoomAndTheReductionShortensTheTails)
{
    for (const double rt60 : { 0.4, 0.8, 1.2 })
    {
        const auto room = reverberantPhrases (rt60);
        const float estimate = estimateRt60 (room.wet.data(), (int) room.wet.size(), rate);
        // A 30 % tolerance: a room of 0.8 s may read 0.56 to 1.04 s.
        EXPECT_NEAR (estimate, rt60, 0.3 * rt60) << rt60;

        auto out = room.wet;
        reduceReverb (out.data(), (int) out.size(), rate, 1.0f, estimate);
        EXPECT_LE (tailDb (out, room.notes), tailDb (room.wet, room.notes) - 4.0) << rt60;
        // The decays measured again are shorter (or gone: -1).
        EXPECT_LT (estimateRt60 (out.data(), (int) out.size(), rate), 0.8f * estimate) << rt60;
    }
}

TEST (Reverb, WithoutEnoughDecaysNothingIsMeasuredOrChanged)
{
    const auto room = reverberantPhrases (0.8);
    std::vector<Span> notes;
    const auto dry = mireltest::sungPhrases (rate, 6, 0.4, 0.8, notes, 110.0);
    struct Case
    {
        const char* name;
        std::vector<float> input;
    };
    const Case cases[] = {
        { "under half a second", std::vector<float> (room.wet.begin(), room.wet.begin() + (int) (0.49 * rate)) },
        { "dry phrases: no decay is long enough", dry },
        { "digital silence", std::vector<float> ((size_t) rate * 3, 0.0f) },
        { "a steady tone", mireltest::harmonicVoice ((int) rate * 3, 220.0, rate) },
    };
    for (const auto& c : cases)
    {
        // The -1 is a fixed answer, not a measured value, so it is compared exactly. Handing it on
        // to reduceReverb below must leave the samples untouched.
        EXPECT_EQ (estimateRt60 (c.input.data(), (int) c.input.size(), rate), -1.0f) << c.name;
        auto x = c.input;
        reduceReverb (x.data(), (int) x.size(), rate, 1.0f, -1.0f);
        EXPECT_EQ (x, c.input) << c.name;
    }

    struct Off
    {
        const char* name;
        int count;
        float amount, rt60;
    };
    // Each case spoils one argument and keeps the others valid, so an unchanged result has a
    // single cause.
    for (const auto& c : { Off { "4095 samples", 4095, 1.0f, 0.8f }, Off { "amount 0", (int) room.wet.size(), 0.0f, 0.8f },
                           Off { "negative amount", (int) room.wet.size(), -1.0f, 0.8f }, Off { "rt60 0", (int) room.wet.size(), 1.0f, 0.0f } })
    {
        // The buffer keeps its full length even when the count is 4095, so the comparison also
        // covers the samples past the count.
        auto x = room.wet;
        reduceReverb (x.data(), c.count, rate, c.amount, c.rt60);
        EXPECT_EQ (x, room.wet) << c.name;
    }
}

// Tone bursts of 0.3 s, each falling 60 dB in 0.5 s after it, with a step of bumpDb 60 ms into
// every fall: levels in 10 ms frames are exact, so only the step can rise.
TEST (Reverb, ADecayEndsWhereItRisesByMoreThanOneDb)
{
    struct Case
    {
        double bumpDb;
        bool measured;
    };
    // The fall is 1.2 dB per 10 ms frame. A step of 0.5 dB still leaves a drop of 0.7 dB, so the
    // decay goes on. A step of 3 dB makes a rise of 1.8 dB, over the 1 dB limit, and ends it after
    // only some 7 dB, too little to measure.
    for (const auto& c : { Case { 0.0, true }, Case { 0.5, true }, Case { 3.0, false } })
    {
        const int steady = (int) (0.3 * rate), fall = (int) (0.7 * rate);
        std::vector<float> x;
        for (int burst = 0; burst < 5; ++burst)
            for (int i = 0; i < steady + fall; ++i)
            {
                const double t = (i - steady) / rate;
                // -120 dB per second reaches -60 dB at t = 0.5, so the expected decay time is 0.5
                // s. The 0.7 s of fall carry it on to -84 dB.
                double gainDb = i < steady ? 0.0 : -120.0 * t;
                // The step stays on for the rest of the fall, so the level jumps once and the
                // slope is the same before and after.
                if (t >= 0.06)
                    gainDb += c.bumpDb;
                x.push_back ((float) (0.3 * std::pow (10.0, gainDb / 20.0) * std::sin (2.0 * mireltest::pi * 1000.0 * i / rate)));
            }
        const float estimate = estimateRt60 (x.data(), (int) x.size(), rate);
        if (c.measured)
            EXPECT_NEAR (estimate, 0.5f, 0.05f) << c.bumpDb;
        else
            EXPECT_EQ (estimate, -1.0f) << c.bumpDb;
    }
}
