#include "dsp/LoudnessMeter.h"

#include "support/Loudness.h"
#include "support/Signals.h"
#include "support/Sox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
double meterLufs (const float* left, const float* right, int n, double rate)
{
    LoudnessMeter m;
    m.reset (rate, n);
    // Uneven calls: blocks continue across them.
    for (int i = 0, step = 1000; i < n; i += step, step = step % 7919 + 333)
        m.process (left + i, right != nullptr ? right + i : nullptr, std::min (step, n - i));
    return m.integratedLufs();
}

std::vector<float> pinkNoise (int n, unsigned seed)
{
    // Paul Kellet's filter over white noise.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    mireltest::PinkFilter<float> pink;
    for (auto& x : v)
        x = 0.05f * pink (d (rng));
    return v;
}
} // namespace

TEST (LoudnessMeter, AgreesWithLibebur128)
{
    const mireltest::ScopedTempFolder folder ("mirel-loudness");
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int n = (int) (rate * 8);
        const double amp = std::pow (10.0, -20.0 / 20.0);
        std::vector<float> sine ((size_t) n);
        for (int i = 0; i < n; ++i)
            sine[(size_t) i] = (float) (amp * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        const auto pinkL = pinkNoise (n, 1), pinkR = pinkNoise (n, 2);

        // A song-like excerpt from sox: 15 s of plucked chords and noise, then 5 s of digital silence.
        const auto song = folder.folder.getChildFile ("song" + juce::String ((int) rate) + ".wav");
        ASSERT_TRUE (mireltest::runSox ({ "-n", "-r", juce::String ((int) rate), "-c", "2", "-b", "24", song.getFullPathName(),
                                          "synth", "15", "pluck", "C3", "pluck", "E4", "brownnoise", "vol", "0.4",
                                          "tremolo", "2", "60", "pad", "0", "5" }));
        const auto songBuffer = mireltest::readSoundFile (song);
        ASSERT_EQ (songBuffer.getNumChannels(), 2);

        struct Row
        {
            const char* name;
            const float* left;
            const float* right;
            int frames;
        };
        const Row rows[] = {
            { "1 kHz sine at -20 dBFS", sine.data(), sine.data(), n },
            { "pink noise", pinkL.data(), pinkR.data(), n },
            { "song with silence", songBuffer.getReadPointer (0), songBuffer.getReadPointer (1), songBuffer.getNumSamples() },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (rate));
            EXPECT_NEAR (meterLufs (row.left, row.right, row.frames, rate),
                         mireltest::integratedLoudness (row.left, row.right, row.frames, rate), 0.05);
        }

        // A mono file: only its one channel is weighted and summed.
        {
            SCOPED_TRACE ("mono at " + juce::String (rate));
            ebur128_state* st = ebur128_init (1, (unsigned long) rate, EBUR128_MODE_I);
            ebur128_add_frames_float (st, pinkL.data(), (size_t) n);
            double expected = 0.0;
            ebur128_loudness_global (st, &expected);
            ebur128_destroy (&st);
            EXPECT_NEAR (meterLufs (pinkL.data(), nullptr, n, rate), expected, 0.05);
        }
    }
}

TEST (LoudnessMeter, GatesGiveMinus200)
{
    EXPECT_EQ (LoudnessMeter::integratedLufs ({ 0.1, 0.1, 0.1 }), -200.0);
    EXPECT_EQ (LoudnessMeter::integratedLufs ({ 1e-8, 1e-8, 1e-8, 1e-8 }), -200.0);
    EXPECT_EQ (LoudnessMeter::integratedLufs ({}), -200.0);
    EXPECT_NEAR (LoudnessMeter::integratedLufs ({ 0.01, 0.01, 0.01, 0.01 }), -20.0 - 0.691, 1e-9);
    // The last window (all 1e-5) is more than 10 dB under the mean of the windows and is left out;
    // the six others count, the ones across the edge at their mixed power.
    EXPECT_NEAR (LoudnessMeter::integratedLufs ({ 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 1e-5, 1e-5, 1e-5, 1e-5 }),
                 10.0 * std::log10 ((0.01 * 3 + 0.0075025 + 0.005005 + 0.0025075) / 6.0) - 0.691, 1e-9);

    // Blocks of round (0.1 x rate) samples; the rest of a block is not counted.
    LoudnessMeter m;
    m.reset (44100.0);
    EXPECT_EQ (m.getBlockSamples(), 4410);
    std::vector<float> x (4410 * 3 + 100, 0.5f);
    m.process (x.data(), x.data(), (int) x.size());
    EXPECT_EQ (m.getBlockPowers().size(), 3u);
}
