/*
 * Checks how the analyser splits the spectrum of a 2048-sample block into 48 bands, and the levels
 * it gives for known signals. The bands are spaced evenly on a logarithmic scale over 49 edges,
 * held as bin numbers that depend on the sample rate. The first test checks the edges after each
 * prepare; the second feeds a sine and then white noise through analyse and compares the levels
 * with theory.
 */
#include "camera/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace mrcam;

TEST (SpectrumAnalyser, BandEdgesRunFromSixtyHertzToTwelveKilohertz)
{
    SpectrumAnalyser analyser;
    // Kept as a reference and read again after each prepare, so prepare has to rewrite the same
    // storage.
    const auto& edges = analyser.bandEdges();
    EXPECT_EQ (analyser.sampleRate(), 48000.0);
    // An edge is its frequency x 2048 / rate, rounded: 60 Hz gives 2.56 and so bin 3, and 12000 Hz
    // gives 512.
    EXPECT_EQ (edges.front(), 3);
    EXPECT_EQ (edges.back(), 512);
    for (size_t i = 1; i < edges.size(); ++i)
        EXPECT_GT (edges[i], edges[i - 1]) << i;

    // At 8 kHz the top edges meet at the Nyquist bin and are pushed apart one bin each.
    analyser.prepare (8000.0);
    EXPECT_EQ (edges.front(), 15);
    int pushed = 0;
    for (size_t i = 1; i < edges.size(); ++i)
    {
        // The expected edge before pushing, capped at bin 1024. At 8 kHz edge 38 rounds to 1019,
        // edge 39 is capped to 1024, and edges 40 to 48 become 1025 to 1033, since every edge must
        // lie above the one before.
        const double rounded = std::min (std::round (std::pow (200.0, i / 48.0) * 60.0 * 2048.0 / 8000.0), 1024.0);
        ASSERT_GT (edges[i], edges[i - 1]) << i;
        if (rounded <= edges[i - 1])
        {
            EXPECT_EQ (edges[i], edges[i - 1] + 1) << i;
            ++pushed;
        }
        else
        {
            EXPECT_EQ (edges[i], (int) rounded) << i;
        }
    }
    EXPECT_GE (pushed, 5);
    EXPECT_EQ (edges.back(), 1024 + pushed);

    // A rate that is not above 0 counts as 48 kHz.
    analyser.prepare (0.0);
    EXPECT_EQ (analyser.sampleRate(), 48000.0);
    EXPECT_EQ (edges.back(), 512);
}

TEST (SpectrumAnalyser, ASinePeaksInItsBandAndNoiseRisesThreeDecibelsAnOctave)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        SpectrumAnalyser analyser (rate);
        std::vector<float> block (2048);
        for (int i = 0; i < 2048; ++i)
            block[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        std::array<float, 48> levels {};
        const float last = analyser.analyse (block.data(), levels.data());
        EXPECT_EQ (last, levels[47]);
        // 1 kHz falls at bin 42.67 for 48 kHz and 46.44 for 44.1 kHz, yet the loudest band must be
        // number 25 at both rates.
        const double bin = 1000.0 * 2048.0 / rate;
        const auto& edges = analyser.bandEdges();
        int holding = -1;
        for (int j = 0; j < 48; ++j)
            if (edges[(size_t) j] <= bin && bin < edges[(size_t) j + 1])
                holding = j;
        ASSERT_GE (holding, 0);
        EXPECT_EQ (std::max_element (levels.begin(), levels.end()) - levels.begin(), holding);
        // 1 kHz lies in the band 60 Hz x 200^(j/48) .. 200^((j+1)/48).
        EXPECT_EQ (holding, (int) std::floor (48.0 * std::log (1000.0 / 60.0) / std::log (200.0)));
    }

    // White noise: the band level (its power averaged over many blocks) against the octave above
    // 60 Hz has a slope of 3 dB.
    SpectrumAnalyser analyser;
    // The fixed seed makes the noise, and so the measured slope, the same in each run.
    juce::Random random (17);
    std::vector<float> block (2048);
    std::array<double, 48> power {};
    const int blocks = 300;
    for (int n = 0; n < blocks; ++n)
    {
        for (auto& s : block)
            s = random.nextFloat() * 2.0f - 1.0f;
        std::array<float, 48> levels {};
        analyser.analyse (block.data(), levels.data());
        // Levels are turned back into power before averaging. A mean of decibels would lie too
        // low, and more so for the low bands with few bins, which would tilt the slope.
        for (int j = 0; j < 48; ++j)
            power[(size_t) j] += std::pow (10.0, levels[(size_t) j] / 10.0) / blocks;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int j = 0; j < 48; ++j)
    {
        const double octave = (j + 0.5) / 48.0 * std::log2 (200.0);
        const double level = 10.0 * std::log10 (power[(size_t) j]);
        sx += octave;
        sy += level;
        sxx += octave * octave;
        sxy += octave * level;
    }
    // Least-squares slope of level against octave. White noise has equal power per hertz and a
    // band's width doubles with each octave, so the power doubles too: 10 log10 (2) is about 3 dB.
    const double slope = (48 * sxy - sx * sy) / (48 * sxx - sx * sx);
    EXPECT_NEAR (slope, 3.0, 0.4);
}
