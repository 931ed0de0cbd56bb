// What the music video takes from the audio: the 100 ms loudness envelope, the best part found in
// it, and the smoothed band levels of every video frame.

#include "camera/SpectrumAnalyser.h"
#include "video/VideoAudioAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The phase is worked out in double and narrowed only at the end, so it stays accurate over the
// two seconds of samples that the last test asks for.
std::vector<float> sine (int count, double hz, double rate, float amplitude)
{
    std::vector<float> s ((size_t) count);
    for (int i = 0; i < count; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return s;
}

// The band whose edges hold the frequency.
int bandHolding (double hz, double rate)
{
    const mrcam::SpectrumAnalyser analyser (rate);
    const auto& edges = analyser.bandEdges();
    // Edges are bin numbers of a 2048-point transform, and one bin is rate / 2048 wide: 23.4375 Hz
    // at 48 kHz. The upper edge of band j is read from entry j + 1, so there must be one more edge
    // than bands. A frequency on a shared edge belongs to the upper band.
    for (int j = 0; j < mrcam::SpectrumAnalyser::numBands; ++j)
        if (edges[(size_t) j] * rate / 2048.0 <= hz && hz < edges[(size_t) j + 1] * rate / 2048.0)
            return j;
    return -1;
}

// Writes an envelope as runs of equal blocks: { 610, -20 } becomes 610 entries, which is 61 s at
// 100 ms each.
std::vector<float> levelsOf (std::initializer_list<std::pair<int, float>> runs)
{
    std::vector<float> levels;
    for (auto [count, level] : runs)
        levels.insert (levels.end(), (size_t) count, level);
    return levels;
}
} // namespace

TEST (VideoAudioAnalysis, TheEnvelopeHasOneLevelPerTenthOfASecond)
{
    // 10.05 s at 48 kHz: 100 whole blocks of 4,800 samples at 0.5, and 2,400 samples at 0.25.
    std::vector<float> left (482400, 0.5f), right (482400, 0.5f);
    std::fill (left.begin(), left.begin() + 4800, 0.1f);
    // Unequal channels show how they are joined. The mean of the two powers is (0.01 + 0.09) / 2 =
    // 0.05, or -13.0 dB; mixing to mono first would give 0.2 squared = 0.04, or -14.0 dB.
    std::fill (right.begin(), right.begin() + 4800, 0.3f);
    std::fill (left.begin() + 480000, left.end(), 0.25f);
    std::fill (right.begin() + 480000, right.end(), 0.25f);
    const auto levels = loudnessEnvelope (left.data(), right.data(), (juce::int64) left.size(), 48000.0);
    ASSERT_EQ (levels.size(), 101u);
    EXPECT_NEAR (levels[0], 10.0 * std::log10 ((0.01 + 0.09) / 2.0), 1e-4);
    EXPECT_NEAR (levels[1], 10.0 * std::log10 (0.25), 1e-4);
    EXPECT_NEAR (levels[99], 10.0 * std::log10 (0.25), 1e-4);
    // Dividing the short last block by a full 4,800 samples would halve its power and read 3 dB
    // too low, about -15 instead of -12 dB.
    EXPECT_NEAR (levels[100], 10.0 * std::log10 (0.0625), 1e-4); // over its own 2,400 samples
    EXPECT_EQ (loudnessEnvelope (left.data(), right.data(), 4410, 44100.0).size(), 1u);
    // One sample past a whole block of 4,410 is enough to open another block.
    EXPECT_EQ (loudnessEnvelope (left.data(), right.data(), 4411, 44100.0).size(), 2u);
    EXPECT_TRUE (loudnessEnvelope (left.data(), right.data(), 0, 48000.0).empty());

    std::vector<float> silence (9600, 0.0f);
    const auto quiet = loudnessEnvelope (silence.data(), silence.data(), 9600, 48000.0);
    ASSERT_EQ (quiet.size(), 2u);
    // Zero power has no finite logarithm, so silence must come out as a floor of -120 dB that
    // later sums can use.
    EXPECT_NEAR (quiet[0], -120.0f, 1e-3);
}

TEST (VideoAudioAnalysis, TheBestPartIsTheLoudestStretchMovedToQuietBlocks)
{
    const struct
    {
        const char* what;
        std::vector<float> levels;
        // All in seconds. The expected numbers fit a start 0.5 s before the quietest block near
        // the window's start and an end 1 s after the one near its end, with ties going to the
        // earliest block. For the loud stretch from 50 to 80 s, block 48.0 gives 47.5 and block
        // 80.0 to 80.1 gives 81.1; a dip at 81.8 moves the end to 82.9. The constant levels are
        // not exact in binary, so a sum that drifted by rounding would show up as a later start.
        double wanted, start, end;
    } rows[] = {
        { "61 s for 60 s: not 1.5 s longer", levelsOf ({ { 610, -20.0f } }), 60.0, 0.0, 61.0 },
        { "shorter than the window", levelsOf ({ { 100, -20.0f } }), 60.0, 0.0, 10.0 },
        { "no blocks", {}, 30.0, 0.0, 0.0 },
        { "a constant level: the first window", levelsOf ({ { 1000, -23.7f } }), 30.0, 0.0, 31.1 },
        { "a constant level, just long enough", levelsOf ({ { 616, -17.3f } }), 60.0, 0.0, 61.1 },
        { "a loud stretch after quieter blocks", levelsOf ({ { 500, -30.0f }, { 300, -10.0f }, { 200, -30.0f } }), 30.0, 47.5,
          81.1 },
        { "a dip 1.5 s before it", levelsOf ({ { 485, -30.0f }, { 1, -50.0f }, { 14, -30.0f }, { 300, -10.0f }, { 200, -30.0f } }),
          30.0, 48.0, 81.1 },
        { "a dip 1.8 s after it", levelsOf ({ { 500, -30.0f }, { 300, -10.0f }, { 18, -30.0f }, { 1, -45.0f }, { 181, -30.0f } }),
          30.0, 47.5, 82.9 },
        { "a dip too far off", levelsOf ({ { 470, -30.0f }, { 1, -50.0f }, { 29, -30.0f }, { 300, -10.0f }, { 200, -30.0f } }),
          30.0, 47.5, 81.1 },
        { "the first of two equal stretches", levelsOf ({ { 100, -40.0f }, { 300, -5.0f }, { 200, -40.0f }, { 300, -5.0f }, { 100, -40.0f } }),
          30.0, 7.5, 41.1 },
    };
    for (const auto& row : rows)
    {
        const auto [start, end] = findBestPart (row.levels, row.wanted);
        EXPECT_NEAR (start, row.start, 1e-9) << row.what;
        EXPECT_NEAR (end, row.end, 1e-9) << row.what;
    }
}

TEST (VideoAudioAnalysis, OneBandFrameForEveryThirtiethOfASecond)
{
    std::vector<float> silence (48480, 0.0f);
    EXPECT_EQ (analyseVideoBands (silence.data(), silence.data(), 48000, 48000.0).size(), 30u);
    // 480 samples more are 0.3 of a 1,600-sample frame, and a begun frame counts as a whole one.
    EXPECT_EQ (analyseVideoBands (silence.data(), silence.data(), 48480, 48000.0).size(), 31u);
    EXPECT_EQ (analyseVideoBands (silence.data(), silence.data(), 44100, 44100.0).size(), 30u);
    EXPECT_EQ (analyseVideoBands (silence.data(), silence.data(), 1, 48000.0).size(), 1u);
    EXPECT_TRUE (analyseVideoBands (silence.data(), silence.data(), 0, 48000.0).empty());
    EXPECT_TRUE (analyseVideoBands (silence.data(), silence.data(), 48000, 0.0).empty());

    // Digital silence: raw levels far below 0 dB, so every band of every frame is 0.
    for (const auto& frame : analyseVideoBands (silence.data(), silence.data(), 48480, 48000.0))
        for (float v : frame.bands)
            ASSERT_EQ (v, 0.0f);
}

TEST (VideoAudioAnalysis, BarsRiseFastAndFallSlowly)
{
    // Silence with a short loud tone around frame 30 only (its neighbours' blocks end before it).
    const double rate = 48000.0;
    std::vector<float> left (96000, 0.0f);
    const auto tone = sine (1000, 1000.0, rate, 0.5f);
    // Frame 30 stands at sample 48,000, the middle of the tone's 47,500 to 48,499. A 2048-sample
    // block centred on frame 29 ends at 47,424 and one on frame 31 begins at 48,576, so neither
    // touches it.
    std::copy (tone.begin(), tone.end(), left.begin() + 47500);
    // Copied after the tone is in place, so both channels carry it.
    const auto right = left;
    const auto frames = analyseVideoBands (left.data(), right.data(), (juce::int64) left.size(), rate);
    ASSERT_EQ (frames.size(), 60u);
    const int band = bandHolding (1000.0, rate);
    // The band is used as an index below, where -1 would turn into a huge unsigned number.
    ASSERT_GE (band, 0);

    for (size_t k = 0; k < 30; ++k)
        for (float v : frames[k].bands)
            ASSERT_EQ (v, 0.0f) << k;
    // The tone's band stands far above the floor (normalised 1): 0.65 of it at once.
    EXPECT_NEAR (frames[30].bands[(size_t) band], 0.65f, 1e-6f);
    float expected = 0.65f;
    for (size_t k = 31; k < 40; ++k)
    {
        // With no new input each frame keeps 0.82 of the one before: 0.65, 0.533, 0.437, and about
        // 0.11 at frame 39.
        expected *= 0.82f;
        EXPECT_NEAR (frames[k].bands[(size_t) band], expected, 1e-5f) << k;
    }
}

TEST (VideoAudioAnalysis, ASinePeaksInTheBandThatHoldsItAtBothRates)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto s = sine ((int) (rate * 2), 1000.0, rate, 0.5f);
        const auto frames = analyseVideoBands (s.data(), s.data(), (juce::int64) s.size(), rate);
        ASSERT_EQ (frames.size(), 60u);
        // Frame 30 of 60 is one second in, long after the slow approach to the full level has
        // settled. 1 kHz lies near bin 42.7 at 48 kHz and bin 46.4 at 44.1 kHz, so edges that
        // ignored the rate could pick the wrong band.
        const auto& middle = frames[30].bands;
        const auto peak = (int) (std::max_element (middle.begin(), middle.end()) - middle.begin());
        EXPECT_EQ (peak, bandHolding (1000.0, rate)) << rate;
        EXPECT_GT (middle[(size_t) peak], 0.9f) << rate;
        EXPECT_LT (middle[0], 0.1f) << rate;
        EXPECT_LT (middle[47], 0.1f) << rate;
    }
}
