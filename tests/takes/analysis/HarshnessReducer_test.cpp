/*
 * Checks a reducer that lowers loud, narrow peaks within a band of the spectrum, by level changes
 * and by comparing samples with the input. The signals last two seconds at 48 kHz: sines, noise,
 * and a synthetic voice with a ringing tone added. The helper reduced() renders into a buffer
 * filled with 7, so a sample left unwritten stands out. The two entry points differ outside the
 * requested range: reduceHarshness puts the input there, while reduceHarshnessRange leaves the
 * output as it was.
 */
#include "takes/analysis/HarshnessReducer.h"

#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int length = 96000;

std::vector<float> sine (double hz, float amplitude)
{
    std::vector<float> x (length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return x;
}

std::vector<float> whiteNoise()
{
    // The fixed seed gives the same noise on every run.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> u (-0.3f, 0.3f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = u (random);
    return x;
}

// The level change in dB over the middle second.
double middleChangeDb (const std::vector<float>& before, const std::vector<float>& after)
{
    double a = 0.0, b = 0.0;
    // Samples 24000 to 71999; the half second at both ends stays out, where a frame may reach past
    // the signal.
    for (int i = length / 4; i < 3 * length / 4; ++i)
    {
        a += (double) before[(size_t) i] * before[(size_t) i];
        b += (double) after[(size_t) i] * after[(size_t) i];
    }
    // The tiny term keeps the log finite for silence. Equal signals give exactly 0 dB, which the
    // zero tolerance of the strength 0 case needs.
    return 10.0 * std::log10 ((b + 1e-30) / (a + 1e-30));
}

std::vector<float> reduced (const std::vector<float>& x, float strength, juce::int64 lo = 0,
                            juce::int64 hi = std::numeric_limits<juce::int64>::max())
{
    std::vector<float> y ((size_t) length, 7.0f);
    harshness::reduceHarshness (x.data(), y.data(), length, rate, strength, lo, hi);
    return y;
}
} // namespace

TEST (HarshnessReducer, FftOrderFollowsTheRate)
{
    // Order n means 2^n samples: 4096 at 48 kHz and 8192 at 96 kHz both last 85 ms. The last two
    // rates reach the bounds, 8 and 14.
    EXPECT_EQ (harshness::harshFftOrder (44100.0), 11);
    EXPECT_EQ (harshness::harshFftOrder (48000.0), 12);
    EXPECT_EQ (harshness::harshFftOrder (96000.0), 13);
    EXPECT_EQ (harshness::harshFftOrder (1000.0), 8);
    EXPECT_EQ (harshness::harshFftOrder (1.0e7), 14);
}

TEST (HarshnessReducer, WhatIsCutAndWhatIsLeft)
{
    struct Case
    {
        const char* name;
        std::vector<float> input;
        float strength;
        double expectedDb, tolerance;
    };
    // A lone peak loses 12 dB at full strength, and the cut in dB scales with strength, so 0.5
    // gives 6.
    const Case cases[] = {
        { "loud 3 kHz, full strength", sine (3000.0, 0.5f), 1.0f, -12.0, 0.5 },
        { "loud 3 kHz, half strength", sine (3000.0, 0.5f), 0.5f, -6.0, 0.5 },
        { "1 kHz is below the band", sine (1000.0, 0.5f), 1.0f, 0.0, 0.05 },
        { "14 kHz is above the band", sine (14000.0, 0.5f), 1.0f, 0.0, 0.05 },
        { "a flat spectrum has no peaks", whiteNoise(), 1.0f, 0.0, 0.05 },
        { "strength 0", sine (3000.0, 0.5f), 0.0f, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto y = reduced (c.input, c.strength);
        EXPECT_NEAR (middleChangeDb (c.input, y), c.expectedDb, c.tolerance);
        if (c.strength == 0.0f)
        {
            EXPECT_EQ (y, c.input);
        }
    }
}

TEST (HarshnessReducer, SilenceEmptyRangesAndInPlace)
{
    const std::vector<float> silence ((size_t) length, 0.0f);
    EXPECT_EQ (reduced (silence, 1.0f), silence);

    auto x = mireltest::SungVoice().render (length, rate);
    const auto ring = sine (3000.0, 0.2f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += ring[i];
    // An empty range, or one wholly past the end, must still fill the output with the input.
    EXPECT_EQ (reduced (x, 1.0f, 5000, 5000), x);
    EXPECT_EQ (reduced (x, 1.0f, length + 10, length + 20), x);

    // Input and output may be the same buffer, so no result may depend on a sample already
    // overwritten. The inequality rules out passing by doing nothing.
    auto inPlace = x;
    harshness::reduceHarshness (inPlace.data(), inPlace.data(), length, rate, 0.7f);
    EXPECT_EQ (inPlace, reduced (x, 0.7f));
    EXPECT_NE (inPlace, x);
}

TEST (HarshnessReducer, ARangeMatchesTheFullRenderInsideAndKeepsTheInputOutside)
{
    auto x = mireltest::SungVoice().render (length, rate);
    const auto ring = sine (3200.0, 0.2f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += ring[i];
    const auto full = reduced (x, 1.0f);
    // Both bounds are odd, so neither can fall on an even hop grid.
    const juce::int64 lo = 30011, hi = 61007;
    const auto part = reduced (x, 1.0f, lo, hi);
    float inside = 0.0f;
    for (juce::int64 i = 0; i < length; ++i)
    {
        if (i >= lo && i < hi)
            inside = std::max (inside, std::abs (part[(size_t) i] - full[(size_t) i]));
        else
        {
            ASSERT_EQ (part[(size_t) i], x[(size_t) i]) << i;
        }
    }
    EXPECT_LT (inside, 1e-6f);
    // Without a real cut, full and part would agree even if nothing had been processed.
    EXPECT_LT (middleChangeDb (x, full), -1.0);

    // Ranges written one by one into one output: only their own samples, together the full render.
    std::vector<float> joined ((size_t) length, 7.0f);
    // The middle is written first and the outer parts after it, so no range can lean on its left
    // neighbour's output. A gap at a seam would leave a 7 behind.
    harshness::reduceHarshnessRange (x.data(), joined.data(), length, rate, 1.0f, lo, hi);
    EXPECT_EQ (joined.front(), 7.0f);
    EXPECT_EQ (joined.back(), 7.0f);
    harshness::reduceHarshnessRange (x.data(), joined.data(), length, rate, 1.0f, 0, lo);
    harshness::reduceHarshnessRange (x.data(), joined.data(), length, rate, 1.0f, hi, length);
    float worst = 0.0f;
    for (size_t i = 0; i < joined.size(); ++i)
        worst = std::max (worst, std::abs (joined[i] - full[i]));
    EXPECT_LT (worst, 1e-6f);
}
