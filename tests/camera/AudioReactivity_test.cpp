#include "camera/AudioReactivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace mrcam;

namespace
{
constexpr double frame = 1.0 / 30.0;

// A ring as the audio thread leaves it: written samples up to the write index.
std::unique_ptr<CameraAudioRing> ringOf (int writeIndex, juce::int64 written, double rate, float (*sample) (int))
{
    auto ring = std::make_unique<CameraAudioRing>();
    for (int i = 0; i < CameraAudioRing::size; ++i)
        ring->samples[i] = sample (i);
    ring->writeIndex = writeIndex;
    ring->samplesWritten = written;
    ring->rate = rate;
    return ring;
}

float ramp (int i)
{
    return (float) i;
}

float tone (int i)
{
    return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0)
           + 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * i / 48000.0);
}

float silence (int)
{
    return 0.0f;
}

// What the outputs head for from one block: a 42 dB window under the loudest band (at least 24 dB).
AudioReactivity::Levels targetsOf (const float* block)
{
    SpectrumAnalyser analyser;
    AudioReactivity::Levels db {}, t {};
    analyser.analyse (block, db.data());
    const float reference = std::max (*std::max_element (db.begin(), db.end()), 24.0f);
    for (size_t j = 0; j < db.size(); ++j)
        t[j] = std::clamp ((db[j] - (reference - 42.0f)) / 42.0f, 0.0f, 1.0f);
    return t;
}
} // namespace

TEST (AudioReactivity, ReadsTheBlockEndingTheDelayBeforeTheWritePosition)
{
    const auto ring = ringOf (1000, 200000, 48000.0, ramp);
    AudioReactivity reactivity;
    reactivity.analyse (ring.get(), 100.0, frame);
    // 4,800 samples before index 1,000, wrapping at 65,536: indices 59,688 .. 65,535, then 0 .. 199.
    const float* block = reactivity.lastBlock();
    const int start = 1000 - 4800 - 2048 + 65536;
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (block[i], (float) ((start + i) % 65536)) << i;

    // A rate of 0 counts as 48 kHz; a negative delay as none; a delay beyond the ring is cut to 63,487.
    ring->rate = 0.0;
    reactivity.analyse (ring.get(), -20.0, frame);
    EXPECT_EQ (reactivity.lastBlock()[2047], 999.0f);
    reactivity.analyse (ring.get(), 5000.0, frame);
    EXPECT_EQ (reactivity.lastBlock()[2047], (float) ((1000 - 63487 - 1 + 65536) % 65536));
}

TEST (AudioReactivity, OutputsRiseAndFallByTheFrameCoefficients)
{
    const auto loud = ringOf (30000, 100000, 48000.0, tone);
    AudioReactivity reactivity;
    const auto& first = reactivity.analyse (loud.get(), 0.0, frame);
    const auto targets = targetsOf (reactivity.lastBlock());
    int lit = 0;
    for (size_t j = 0; j < targets.size(); ++j)
    {
        EXPECT_NEAR (first[j], 0.65f * targets[j], 1e-5) << j; // a rising band moves 65 % of the way
        lit += targets[j] > 0.5f ? 1 : 0;
    }
    EXPECT_GT (lit, 1);
    EXPECT_GT (reactivity.referenceDb(), 24.0f);

    // Silence (at or below -55 dB), too few samples and no ring: every output keeps 82 %.
    const auto quiet = ringOf (30000, 100000, 48000.0, silence);
    const auto early = ringOf (30000, 4800 + 2047, 48000.0, tone);
    for (const CameraAudioRing* ring : std::initializer_list<const CameraAudioRing*> { quiet.get(), early.get(), nullptr })
    {
        const auto before = reactivity.outputs();
        const auto& after = reactivity.analyse (ring, 100.0, frame);
        for (size_t j = 0; j < before.size(); ++j)
            EXPECT_NEAR (after[j], 0.82f * before[j], 1e-6) << j;
    }

    // The reference decays by 6 dB a second down to 24 dB.
    const float reference = reactivity.referenceDb();
    reactivity.analyse (quiet.get(), 0.0, 0.5);
    EXPECT_NEAR (reactivity.referenceDb(), std::max (reference - 3.0f, 24.0f), 1e-4);

    // After a long pause (n = 6) the outputs move nearly all the way: dt 0.2 s and 5 s alike.
    for (const double dt : { 0.2, 5.0 })
    {
        AudioReactivity fresh;
        const auto& levels = fresh.analyse (loud.get(), 0.0, dt);
        for (size_t j = 0; j < targets.size(); ++j)
            EXPECT_NEAR (levels[j], (1.0 - std::pow (0.35, 6.0)) * targets[j], 1e-5) << j;
    }
    // dt 0 moves nothing.
    AudioReactivity still;
    for (float v : still.analyse (loud.get(), 0.0, 0.0))
        EXPECT_EQ (v, 0.0f);
}
