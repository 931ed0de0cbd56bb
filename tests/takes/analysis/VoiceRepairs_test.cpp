/*
 * Checks the click, plosive and breath repairs on synthetic singing, where the damage is added at
 * chosen sample positions. Each repair runs in place on one copy while another is kept, so the
 * result can be measured sample by sample against the signal before it. The number a repair
 * returns is tested together with the samples it leaves. Each kind also has a test of inputs it
 * must refuse: there the count has to be 0 and the samples must be exactly equal to the input.
 */
#include "takes/analysis/VoiceRepairs.h"

#include "support/CleanupSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using mireltest::levelDb;
using mireltest::Span;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> sustainedVoice (double seconds, double f0 = 220.0)
{
    mireltest::SungVoice voice;
    voice.f0 = f0;
    voice.breathDb = -35.0;
    return voice.render ((int) (seconds * rate), rate, 2);
}

// Adds `shape` at `at`; returns the span it covers.
Span inject (std::vector<float>& x, int at, const std::vector<float>& shape)
{
    // The whole shape has to fit, so at + shape.size() may not exceed x.size(). The returned end
    // is one past the last changed sample.
    for (size_t i = 0; i < shape.size(); ++i)
        x[(size_t) at + i] += shape[i];
    return { at, at + (int) shape.size() };
}

// A Hann-shaped 8 kHz tick of `seconds`, or a noise burst with sharp (2-sample) edges.
std::vector<float> tick (double seconds, float amplitude, bool noise, unsigned seed = 7)
{
    // At 48 kHz 0.0003 s is 14.4, rounded to 14 samples, and 0.001 s gives 48. However short the
    // request, 5 samples are made.
    const int n = std::max (5, (int) std::lround (seconds * rate));
    const auto white = mireltest::noiseAt (n, 0.0, false, seed);
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // i + 1 over n + 1 keeps the weight above zero at both ends: with n = 14 the first one is
        // about 0.043.
        const double hann = 0.5 - 0.5 * std::cos (2.0 * mireltest::pi * (i + 1) / (n + 1));
        // The weights run 1/3, 2/3, 1 at the start and mirror that at the end.
        const double edge = std::min ({ 1.0, (i + 1) / 3.0, (n - i) / 3.0 });
        s[(size_t) i] = (float) (amplitude * (noise ? edge * white[(size_t) i] / 2.0 : hann * std::sin (2.0 * mireltest::pi * 8000.0 * i / rate + 0.5)));
    }
    return s;
}

// Adding the length turns a mean level into an energy, so spans of different lengths can be
// compared: 48 samples add 16.8 dB. `to` must be greater than `from`.
double energyDb (const std::vector<float>& x, int from, int to)
{
    return levelDb (x, from, to) + 10.0 * std::log10 (to - from);
}
} // namespace

TEST (MouthClicks, ShortClicksAreRebuiltFromTheVoiceAroundThem)
{
    const auto clean = sustainedVoice (3.6);
    auto x = clean;
    struct Click
    {
        Span span;
        std::vector<float> shape;
        bool burst;
    };
    std::vector<Click> clicks;
    // Clicks sit 0.27 s apart, the last at 3.22 s of 3.6 s. They have to stay well separated,
    // because two clicks 5 ms apart are left alone, as the next test shows.
    for (int k = 0; k < 12; ++k)
    {
        const bool burst = k % 2 == 1;
        auto shape = burst ? tick (0.001, 0.5f, true, 20 + (unsigned) k) : tick (0.0003, 0.4f, false);
        const auto span = inject (x, (int) ((0.25 + 0.27 * k) * rate), shape);
        // The shape is moved only after inject has read it, and is kept because its energy is the
        // reference for the margin below.
        clicks.push_back ({ span, std::move (shape), burst });
    }
    EXPECT_EQ (removeMouthClicks (x.data(), (int) x.size(), rate), (int) clicks.size());
    std::vector<float> error (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        error[i] = x[i] - clean[i];
    // dB from each click's energy down to the error left around it. A 1 ms gap that holds a glottal
    // pulse is predicted less well, so the bursts are held to their median.
    std::vector<double> burstMargins;
    for (size_t k = 0; k < clicks.size(); ++k)
    {
        const auto& c = clicks[k];
        // The 8 extra samples on each side also count harm done to the voice next to the click,
        // not just what is left inside it.
        const double margin = energyDb (c.shape, 0, (int) c.shape.size()) - energyDb (error, c.span.start - 8, c.span.end + 8);
        if (c.burst)
            burstMargins.push_back (margin);
        EXPECT_GE (margin, c.burst ? 6.0 : 20.0) << "click " << k;
    }
    std::sort (burstMargins.begin(), burstMargins.end());
    // Six of the twelve clicks are bursts, so index 3 is the upper of the two middle values. At
    // least three bursts must reach 15 dB, while the others may go down to the 6 dB checked above.
    EXPECT_GE (burstMargins[burstMargins.size() / 2], 15.0);
    // Away from the clicks nothing moved.
    EXPECT_EQ (std::vector<float> (x.begin(), x.begin() + clicks[0].span.start - 64),
               std::vector<float> (clean.begin(), clean.begin() + clicks[0].span.start - 64));
}

TEST (MouthClicks, WhatIsNoClickIsLeftAlone)
{
    const auto voice = sustainedVoice (1.0);
    struct Case
    {
        const char* name;
        std::vector<float> input;
    };
    // Takes x by value, so the shared voice stays unchanged and calls can be nested to add several
    // shapes.
    const auto with = [] (std::vector<float> x, int at, const std::vector<float>& shape) {
        inject (x, at, shape);
        return x;
    };
    // The noise covers samples 20000 to 24800 and the tick starts at 22000, so there is loud noise
    // on both sides of it.
    const auto consonant = [&] {
        auto x = voice;
        inject (x, 20000, mireltest::noiseAt (4800, -12.0, false, 31)); // a loud "s" of 100 ms
        return with (x, 22000, tick (0.0003, 0.4f, false));
    }();
    // The tick that is repaired in the test above is used again here in other surroundings or too
    // close to a second one: 24240 - 24000 = 240 samples, or 5 ms. The short input has 2 * 480 +
    // 64 = 1024 samples.
    const Case cases[] = {
        { "a 3 ms spike", with (voice, 24000, tick (0.003, 0.5f, true)) },
        { "two clicks 5 ms apart", with (with (voice, 24000, tick (0.0003, 0.4f, false)), 24240, tick (0.0003, 0.4f, false)) },
        { "a click inside a loud consonant", consonant },
        { "a click on a constant signal", with (std::vector<float> (voice.size(), 0.25f), 24000, tick (0.0003, 0.4f, false)) },
        { "a click in 20 ms + 64 samples", with (std::vector<float> (voice.begin(), voice.begin() + 2 * 480 + 64), 500, tick (0.0003, 0.4f, false)) },
        { "63 samples", std::vector<float> (voice.begin(), voice.begin() + 63) },
    };
    for (const auto& c : cases)
    {
        auto x = c.input;
        EXPECT_EQ (removeMouthClicks (x.data(), (int) x.size(), rate), 0) << c.name;
        EXPECT_EQ (x, c.input) << c.name;
    }
}

TEST (MouthClicks, ASingularGapSystemIsRefused)
{
    auto x = sustainedVoice (0.2);
    // (1 - z^-1)^16: a predictor with a 16-fold zero at DC, as a nearly constant signal gives.
    ClickPredictor binomial {};
    binomial[0] = 1.0;
    // Each round multiplies by (1 - z^-1) in place. l runs downwards so that entry l - 1 still
    // holds the previous round's value: 1, then 1 -1, then 1 -2 1, then 1 -3 3 -1.
    for (int order = 1; order <= 16; ++order)
        for (int l = order; l >= 1; --l)
            binomial[(size_t) l] -= binomial[(size_t) l - 1];
    // Serves twice: it shows that a refused fill writes nothing, and it is the reference for the
    // voice gap at the end. That second use works because x is still equal to it by then.
    const auto before = x;
    EXPECT_FALSE (fillGapByPrediction (x.data(), 4000, 4060, binomial));
    EXPECT_EQ (x, before);
    // A constant signal's own predictor is kept regular (its error never reaches 0): the gap
    // becomes the constant again.
    std::vector<float> constant (9600, 0.25f);
    // An outlier inside the gap, which must not survive the fill.
    constant[4030] = 0.6f;
    ASSERT_TRUE (fillGapByPrediction (constant.data(), 4000, 4060, fitClickPredictor (constant.data(), 4000, 4060, 480)));
    for (int i = 4000; i < 4060; ++i)
        ASSERT_NEAR (constant[(size_t) i], 0.25f, 1e-3f) << i;

    // The voice's own predictor rebuilds the same gap close to what was there.
    const auto predictor = fitClickPredictor (x.data(), 4000, 4020, 480);
    // The gap is cleared only after the predictor is fitted, so samples close to the original must
    // have been rebuilt and can't be leftovers.
    std::fill (x.begin() + 4000, x.begin() + 4020, 0.0f);
    ASSERT_TRUE (fillGapByPrediction (x.data(), 4000, 4020, predictor));
    std::vector<float> error (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        error[i] = x[i] - before[i];
    // Both spans have 20 samples, so the length term cancels and the error may hold at most a
    // hundredth of the original energy.
    EXPECT_LE (energyDb (error, 4000, 4020), energyDb (before, 4000, 4020) - 20.0);
}

namespace
{
// A 30 ms single-cycle thump at 40 Hz; a 300 ms rumble that starts and stays.
std::vector<float> thump (double seconds, double hz, float amplitude)
{
    // 0.03 s gives 1440 samples. The half-sine envelope starts at 0 and comes back close to 0, so
    // the thump adds no sharp edge of its own.
    const int n = (int) (seconds * rate);
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (mireltest::pi * i / n) * std::sin (2.0 * mireltest::pi * hz * i / rate));
    return s;
}

std::vector<float> withFloor (std::vector<float> x, double db)
{
    const auto floor = mireltest::noiseAt ((int) x.size(), db, false, 41);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += floor[i];
    return x;
}
} // namespace

TEST (Plosives, LowThumpsBeforeVowelsLoseTheirLowBandOnly)
{
    std::vector<Span> notes;
    auto x = mireltest::sungPhrases (rate, 3, 0.5, 0.4, notes, 330.0);
    // Each thump starts 1440 samples before its note and so ends exactly where the note begins.
    std::vector<Span> thumps;
    for (const auto& s : notes)
        thumps.push_back (inject (x, s.start - (int) (0.03 * rate), thump (0.03, 40.0, 0.6f)));
    x = withFloor (x, -60.0);
    // Copied after the floor is added, so the differences below come from the repair alone.
    const auto input = x;
    EXPECT_EQ (reducePlosives (x.data(), (int) x.size(), rate, 12.0f), (int) thumps.size());
    for (const auto& s : thumps)
    {
        // Two bands are compared over the same span: under 150 Hz the full 12 dB must go, while
        // above 1 kHz the level may move by 0.1 dB at most.
        EXPECT_NEAR (mireltest::bandLevelDb (x, s.start, s.end, rate, 0.0, 150.0)
                         - mireltest::bandLevelDb (input, s.start, s.end, rate, 0.0, 150.0), -12.0, 1.0);
        EXPECT_NEAR (mireltest::bandLevelDb (x, s.start, s.end, rate, 1000.0, 24000.0),
                     mireltest::bandLevelDb (input, s.start, s.end, rate, 1000.0, 24000.0), 0.1);
    }
    // The vowels' middles are untouched.
    for (const auto& s : notes)
        EXPECT_NEAR (levelDb (x, s.start + 4800, s.end - 4800), levelDb (input, s.start + 4800, s.end - 4800), 0.01);
}

TEST (Plosives, WhatIsNoPlosiveIsLeftAlone)
{
    std::vector<Span> notes;
    const auto phrases = mireltest::sungPhrases (rate, 2, 0.5, 0.4, notes, 330.0);
    const auto with = [] (std::vector<float> x, int at, const std::vector<float>& shape) {
        inject (x, at, shape);
        return withFloor (x, -60.0);
    };
    struct Case
    {
        const char* name;
        std::vector<float> input;
    };
    // The 0.3 s rumble starts 30 ms before the note and lasts 270 ms into it. The short input has
    // 63 * 96 + 95 = 6143 samples, one less than 64 full frames of 96.
    const Case cases[] = {
        { "a rise that never falls 15 dB", with (phrases, notes[0].start - (int) (0.03 * rate), thump (0.3, 40.0, 0.6f)) },
        { "63 frames", with (std::vector<float> (phrases.begin(), phrases.begin() + 63 * 96 + 95), 2000, thump (0.03, 40.0, 0.6f)) },
        { "vowels alone", withFloor (phrases, -60.0) },
    };
    for (const auto& c : cases)
    {
        auto x = c.input;
        EXPECT_EQ (reducePlosives (x.data(), (int) x.size(), rate, 12.0f), 0) << c.name;
        EXPECT_EQ (x, c.input) << c.name;
    }
}

namespace
{
struct BreathTake
{
    std::vector<float> x;
    std::vector<Span> notes, breaths;
    pitchanalysis::Result pitch;
};

// Phrases with noise of `seconds` centred in every gap, `belowDb` under the voice, band-passed
// around `hz`; a -70 dB floor under everything.
BreathTake breathTake (double seconds, double belowDb, double hz = 1800.0, double gapSeconds = 0.7)
{
    BreathTake t;
    t.x = mireltest::sungPhrases (rate, 3, 0.8, gapSeconds, t.notes);
    // The mean of the notes' levels in dB, leaving out 0.1 s at both ends of each note so that
    // onsets and releases don't pull it down.
    double voice = 0.0;
    for (const auto& s : t.notes)
        voice += levelDb (t.x, s.start + 4800, s.end - 4800) / (double) t.notes.size();
    const int n = (int) (seconds * rate);
    // Starts at 1 because a gap needs a note on either side, so three notes give two breaths.
    for (size_t k = 1; k < t.notes.size(); ++k)
    {
        auto noise = mireltest::noiseAt (n, 0.0, false, 50 + (unsigned) k);
        // Built anew for each breath, so no filter state carries over from the one before.
        juce::dsp::IIR::Filter<float> band (juce::dsp::IIR::Coefficients<float>::makeBandPass (rate, hz, 1.2));
        for (auto& v : noise)
            v = band.processSample (v);
        // Measured after the filter, which changes the noise level. With the voice at -20 dB,
        // belowDb 15 and filtered noise at -8 dB, the target is -35 dB and the scale 10^(-27/20),
        // about 0.045.
        const double scale = std::pow (10.0, (voice - belowDb - levelDb (noise, 0, n)) / 20.0);
        const int fade = (int) (0.02 * rate);
        for (int i = 0; i < n; ++i)
            noise[(size_t) i] *= (float) (scale * std::min ({ 1.0, (double) i / fade, (double) (n - 1 - i) / fade }));
        const int centre = (t.notes[k - 1].end + t.notes[k].start) / 2;
        t.breaths.push_back (inject (t.x, centre - n / 2, noise));
    }
    t.x = withFloor (t.x, -70.0);
    // The analysis has to come last, so that it describes the same samples the repair is given,
    // breaths and floor included.
    t.pitch = pitchanalysis::analysePitch (t.x.data(), (int) t.x.size(), rate, {});
    return t;
}
} // namespace

TEST (Breaths, BreathsBetweenPhrasesAreLoweredWithRamps)
{
    const auto take = breathTake (0.3, 15.0);
    auto x = take.x;
    ASSERT_EQ (lowerBreaths (x.data(), (int) x.size(), rate, take.pitch, -12.0f, -70.0f), (int) take.breaths.size());
    const double g = std::pow (10.0, -12.0 / 20.0);
    for (const auto& b : take.breaths)
    {
        // Covers 0.2 s in the middle of a 0.3 s breath, 50 ms away from each end and so clear of
        // the ramps.
        const int mid = (b.start + b.end) / 2, half = (int) (0.1 * rate);
        EXPECT_NEAR (levelDb (x, mid - half, mid + half) - levelDb (take.x, mid - half, mid + half), -12.0, 0.5);
        // The gain moves between 1 and g over 15 ms on either side.
        int firstLowered = -1, firstFull = -1, lastFull = -1, lastLowered = -1;
        for (int k = b.start - (int) (0.1 * rate); k < b.end + (int) (0.1 * rate); ++k)
        {
            // The gain is found by division, which says little where the input is almost 0, so
            // those samples are skipped.
            if (std::abs (take.x[(size_t) k]) < 1e-5f)
                continue;
            const double gain = x[(size_t) k] / take.x[(size_t) k];
            if (gain < 1.0 - 1e-4)
            {
                // The first index is set once and the last is overwritten on each hit, so the two
                // enclose the lowered stretch.
                firstLowered = firstLowered < 0 ? k : firstLowered;
                lastLowered = k;
            }
            if (gain < g + 1e-4)
            {
                firstFull = firstFull < 0 ? k : firstFull;
                lastFull = k;
            }
        }
        // 15 ms at 48 kHz are 720 samples. The 3 samples of slack cover the 1e-4 thresholds and
        // skipped samples near the ends of a ramp.
        EXPECT_NEAR (firstFull - firstLowered, 720, 3);
        EXPECT_NEAR (lastLowered - lastFull, 720, 3);
    }
    // The notes are untouched.
    for (const auto& s : take.notes)
        EXPECT_EQ (std::vector<float> (x.begin() + s.start, x.begin() + s.end), std::vector<float> (take.x.begin() + s.start, take.x.begin() + s.end));
}

TEST (Breaths, WhatIsNoBreathIsLeftAlone)
{
    const auto take = breathTake (0.3, 15.0);
    // Keeps all the frames but clears their pitch, which is a different case from the empty result
    // used for "no analysis".
    auto unvoiced = take.pitch;
    for (auto& f : unvoiced.frames)
        f.f0Hz = 0.0f;
    struct Case
    {
        const char* name;
        BreathTake take;
        pitchanalysis::Result pitch;
        float breathDb;
    };
    const auto ownPitch = [] (BreathTake t) {
        // Copied before t is moved into the case, since t.pitch can't be relied on afterwards.
        auto p = t.pitch;
        return Case { "", std::move (t), std::move (p), -12.0f };
    };
    std::vector<Case> cases;
    auto add = [&] (const char* name, Case c) {
        c.name = name;
        cases.push_back (std::move (c));
    };
    add ("a 0.08 s hiss", ownPitch (breathTake (0.08, 15.0)));
    // The gap is widened to 1.6 s so that 1.2 s of noise still leaves 0.2 s free on each side.
    add ("1.2 s of noise", ownPitch (breathTake (1.2, 15.0, 1800.0, 1.6)));
    add ("a breath 3 dB under the voice", ownPitch (breathTake (0.3, 3.0)));
    add ("an \"s\" around 7 kHz", ownPitch (breathTake (0.3, 15.0, 7000.0)));
    add ("no analysis", Case { "", take, pitchanalysis::Result {}, -12.0f });
    add ("breathDb 0", Case { "", take, take.pitch, 0.0f });
    add ("no voiced frame", Case { "", take, unvoiced, -12.0f });
    for (const auto& c : cases)
    {
        auto x = c.take.x;
        EXPECT_EQ (lowerBreaths (x.data(), (int) x.size(), rate, c.pitch, c.breathDb, -70.0f), 0) << c.name;
        EXPECT_EQ (x, c.take.x) << c.name;
    }
}
