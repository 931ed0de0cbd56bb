/*
 * Checks the filter-based voice effects against closed-form responses, fixed output bounds and
 * freshly prepared instances, and the per-mode lookup functions against a table. Audio goes
 * through VoiceFxFilters in place: prepare sets the rate, then each process call takes a block and
 * a mode. Filter state carries over between calls, so a new instance is built wherever a clean
 * start matters.
 */
#include "dsp/VoiceEffects.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Samples lie in [-amplitude, amplitude). The same seed repeats the same sequence, so a failure
// can be reproduced.
std::vector<float> noise (int n, float amplitude, int seed = 7)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// Analog prototypes under the prewarped bilinear map, evaluated at f.
std::complex<double> warped (double rate, double f, double fc)
{
    // At f = fc this is exactly j whatever the rate, so the designed gain at a corner frequency
    // holds even close to Nyquist.
    return { 0.0, std::tan (M_PI * f / rate) / std::tan (M_PI * fc / rate) };
}

double expectedGain (double rate, double f, double hp, double hpQ, double pk, double pkQ, double pkGain,
                     double lp, double lpQ)
{
    auto s = warped (rate, f, hp);
    const auto h1 = s * s / (s * s + s / hpQ + 1.0);
    s = warped (rate, f, pk);
    // At the centre frequency s * s + 1 vanishes and h2 becomes (a / pkQ) * (a * pkQ) = pkGain. So
    // pkGain is a linear factor: 1.5 is about 3.5 dB.
    const double a = std::sqrt (pkGain);
    const auto h2 = (s * s + s * (a / pkQ) + 1.0) / (s * s + s / (a * pkQ) + 1.0);
    s = warped (rate, f, lp);
    const auto h3 = 1.0 / (s * s + s / lpQ + 1.0);
    return std::abs (h1 * h2 * h3);
}

// Steady-state gain at one frequency: a one-second tone, measured over its second half.
double measuredGain (int mode, double rate, double f)
{
    VoiceFxFilters fx;
    fx.prepare (rate);
    // Two seconds are rendered: the first lets the filters settle, the second is measured. For
    // whole-number frequencies that second holds whole cycles, so the correlation below picks out
    // f without leakage.
    const int n = (int) (2 * rate);
    std::vector<float> x ((size_t) n);
    constexpr double amplitude = 1e-4; // small enough for the shaper to be linear
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (twoPi * f * i / rate));
    for (int start = 0; start < n; start += 512)
        fx.process (x.data() + start, std::min (512, n - start), mode);
    double re = 0, im = 0;
    for (int i = n / 2; i < n; ++i)
    {
        re += x[(size_t) i] * std::cos (twoPi * f * i / rate);
        im += x[(size_t) i] * std::sin (twoPi * f * i / rate);
    }
    // A sine of height A correlated over N samples sums to A * N / 2, hence the factor 2 / N with
    // N = n / 2. Combining both sums makes the filters' phase shift irrelevant.
    return 2.0 * std::sqrt (re * re + im * im) / (n / 2) / amplitude;
}
} // namespace

TEST (VoiceFxFilters, FilterResponsesMatchTheirDesigns)
{
    struct Case
    {
        int mode;
        double hp, hpQ, pk, pkQ, pkGain, lp, lpQ, slope; // slope of the shaper near zero
    };
    // Monster's drive wobbles around 0.78; a whole number of wobbles averages to it.
    const Case cases[] = {
        { voicefx::lofi, 320, 0.75, 1200, 1.2, 1.5, 3600, 0.85, 0.82 * 1.6 },
        { voicefx::pkMegaphone, 520, 0.9, 1650, 2.0, 2.5, 2800, 0.95, 0.68 * 3.4 },
        { voicefx::monster, 80, 0.707, 220, 1.1, 2.0, 4200, 0.75, 0.8 * 2.0 * 0.78 },
    };
    const double freqs[] = { 60, 150, 220, 500, 1000, 1200, 1650, 2500, 4000, 9000 };
    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
            for (double f : freqs)
            {
                // The shaper adds only its small-signal slope: for lofi 0.82 * 1.6 = 1.312, about
                // 2.4 dB at every frequency.
                const double expected = c.slope * expectedGain (rate, f, c.hp, c.hpQ, c.pk, c.pkQ, c.pkGain, c.lp, c.lpQ);
                const double measured = measuredGain (c.mode, rate, f);
                EXPECT_NEAR (20.0 * std::log10 (measured), 20.0 * std::log10 (expected), 0.1)
                    << "mode " << c.mode << " at " << f << " Hz, rate " << rate;
            }
}

TEST (VoiceFxFilters, SaturationNeverExceedsItsBound)
{
    struct Case
    {
        int mode;
        float bound;
    };
    const Case cases[] = { { voicefx::lofi, 0.82f }, { voicefx::pkMegaphone, 0.68f }, { voicefx::monster, 0.8f } };
    for (const auto& c : cases)
    {
        VoiceFxFilters fx;
        fx.prepare (48000.0);
        auto x = noise (96000, 30.0f);
        fx.process (x.data(), (int) x.size(), c.mode);
        float peak = 0.0f;
        for (auto v : x)
            peak = std::max (peak, std::abs (v));
        EXPECT_LE (peak, c.bound) << c.mode;
        EXPECT_GT (peak, 0.95f * c.bound) << c.mode; // and it is driven into the limit
    }
}

TEST (VoiceFxFilters, ChangingModeStartsFromClearedFilters)
{
    const auto input = noise (4800, 0.5f, 11);
    auto first = noise (4800, 0.5f, 3);

    // Lofi -> PK Megaphone: the megaphone's output equals that of fresh filters.
    VoiceFxFilters fx, fresh;
    fx.prepare (48000.0);
    fresh.prepare (48000.0);
    fx.process (first.data(), (int) first.size(), voicefx::lofi);
    auto a = input, b = input;
    fx.process (a.data(), (int) a.size(), voicefx::pkMegaphone);
    fresh.process (b.data(), (int) b.size(), voicefx::pkMegaphone);
    EXPECT_EQ (a, b);

    // Another mode in between passes the audio untouched and forgets the filters.
    auto untouched = input;
    fx.process (untouched.data(), (int) untouched.size(), voicefx::originalVoice);
    EXPECT_EQ (untouched, input);
    EXPECT_EQ (fx.fxFilterMode, 0);
    // The earlier reference instance already holds state from its own run, so each comparison
    // needs a new one.
    VoiceFxFilters fresh2;
    fresh2.prepare (48000.0);
    a = input;
    b = input;
    fx.process (a.data(), (int) a.size(), voicefx::pkMegaphone);
    fresh2.process (b.data(), (int) b.size(), voicefx::pkMegaphone);
    EXPECT_EQ (a, b);

    // So does forget(), used under bypass and muted input.
    fx.forget();
    VoiceFxFilters fresh3;
    fresh3.prepare (48000.0);
    a = input;
    b = input;
    fx.process (a.data(), (int) a.size(), voicefx::pkMegaphone);
    fresh3.process (b.data(), (int) b.size(), voicefx::pkMegaphone);
    EXPECT_EQ (a, b);
}

TEST (VoiceFxFilters, LowRatesStayStable)
{
    // At 8 kHz the Monster's 4200 Hz low-pass would lie above Nyquist.
    for (int mode : { (int) voicefx::lofi, (int) voicefx::pkMegaphone, (int) voicefx::monster })
    {
        VoiceFxFilters fx;
        fx.prepare (8000.0);
        auto x = noise (80000, 0.5f);
        fx.process (x.data(), (int) x.size(), mode);
        // Only the last 5 of 10 seconds count, after the start-up transient. One NaN or infinity
        // makes the sum non-finite, and the floor of 1.0 (a mean square of 2.5e-5) rules out an
        // output that has died away.
        double energy = 0.0;
        for (int i = 40000; i < 80000; ++i)
            energy += (double) x[(size_t) i] * x[(size_t) i];
        EXPECT_TRUE (std::isfinite (energy)) << mode;
        EXPECT_GT (energy, 1.0) << mode;
    }
}

TEST (VoiceEffects, PitchEffectsAndFilterModes)
{
    struct Case
    {
        int mode;
        double semitones, formant;
        bool pitch, filters;
    };
    // Mode 10 is the one row that uses both pitch and filters, and -1, outside the range of modes,
    // must come out as neutral as mode 0.
    const Case cases[] = {
        { 0, 0, 1, false, false },  { 1, 0, 1, false, false },   { 2, 0, 1, false, false },
        { 3, 0, 1, false, false },  { 4, 0, 1, false, true },    { 5, 0, 1, false, false },
        { 6, 3.5, 1.26, true, false }, { 7, 7, 1.48, true, false }, { 8, -3, 0.8, true, false },
        { 9, 0, 1, false, true },   { 10, -5, 0.72, true, true }, { 11, 0, 1, false, false },
        { -1, 0, 1, false, false },
    };
    for (const auto& c : cases)
    {
        const auto effect = voicefx::pitchEffectFor (c.mode);
        // Twelve semitones double the pitch: 7 gives 2^(7/12) = 1.4983, -5 gives 0.7492 and 0
        // gives 1.
        EXPECT_NEAR (effect.pitchFactor, std::pow (2.0, c.semitones / 12.0), 1e-6) << c.mode;
        EXPECT_NEAR (effect.formantFactor, c.formant, 1e-6) << c.mode;
        EXPECT_EQ (effect.active, c.pitch) << c.mode;
        EXPECT_EQ (voicefx::usesFilters (c.mode), c.filters) << c.mode;
        EXPECT_EQ (voicefx::disablesStrictPeriod (c.mode), c.mode == 5) << c.mode;
    }
}
