// The Mix Out ring reader offline: start-up, rate conversion, resyncs, under-runs, drift and laps.
#include "MixOutRing.h"
#include "audio/MixOutReader.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A writer and a reader driven in lockstep, as the audio thread and the Mix Out thread run.
struct Rig
{
    std::unique_ptr<MixOutRing> ring = std::make_unique<MixOutRing>();
    MixOutReader reader;
    double sourceRate = 48000.0, deviceRate = 48000.0;
    double hz = 1000.0, amplitude = 0.5, phase = 0.0, carry = 0.0;
    std::vector<float> out;
    double availMs = 0.0; // buffered at the start of the last period's read

    Rig() { reader.reset (*ring); }

    void write (int frames)
    {
        std::vector<float> l ((size_t) frames), r ((size_t) frames);
        for (int i = 0; i < frames; ++i)
        {
            l[(size_t) i] = (float) (amplitude * std::sin (phase));
            r[(size_t) i] = -l[(size_t) i];
            phase += 2.0 * pi * hz / sourceRate;
        }
        ring->write (l.data(), r.data(), frames, sourceRate);
    }

    std::vector<float> read (int frames)
    {
        std::vector<float> l ((size_t) frames), r ((size_t) frames);
        readMixOutRing (*ring, reader, l.data(), r.data(), frames, deviceRate);
        out.insert (out.end(), l.begin(), l.end());
        return l;
    }

    // One 10 ms period: the writer's share at its (possibly off) clock, then one device read.
    void period (double writerSpeed = 1.0)
    {
        carry += sourceRate * 0.01 * writerSpeed;
        const int w = (int) carry;
        carry -= w;
        write (w);
        availMs = (double) (ring->framesWritten.load() - reader.readPos) * 1000.0 / sourceRate;
        read ((int) std::lround (deviceRate * 0.01));
    }

    double bufferedMs() const { return ring->bufferedFrames.load() * 1000.0 / sourceRate; }
};

double zeroCrossingHz (const std::vector<float>& x, size_t from, double rate)
{
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
        crossings += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return crossings * rate / (double) (x.size() - from);
}

double largestStep (const std::vector<float>& x, size_t from)
{
    double step = 0.0;
    for (size_t i = from + 1; i < x.size(); ++i)
        step = std::max (step, (double) std::abs (x[i] - x[i - 1]));
    return step;
}
} // namespace

TEST (MixOutReader, SilentUntilTheTargetIsThereThenFadesIn)
{
    Rig rig;
    rig.hz = 0.0; // a constant level shows the fade itself
    rig.amplitude = 0.0;
    for (auto v : rig.read (480))
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (rig.ring->underruns.load(), 0);

    // Constant 0.5: half the target is not enough, the whole target starts a 5 ms ramp.
    std::vector<float> half (480, 0.5f), whole (960, 0.5f);
    rig.ring->write (half.data(), half.data(), 480, 48000.0);
    for (auto v : rig.read (240))
        EXPECT_EQ (v, 0.0f);
    rig.ring->write (whole.data(), whole.data(), 960, 48000.0);
    const auto ramp = rig.read (480);
    EXPECT_NEAR (ramp[0], 0.5f / 240.0f, 1.0e-4f);
    EXPECT_NEAR (ramp[119], 0.25f, 2.0e-3f);
    EXPECT_NEAR (ramp[239], 0.5f, 1.0e-4f);
    EXPECT_NEAR (ramp[479], 0.5f, 1.0e-4f);
}

TEST (MixOutReader, ConvertsTheRateAndHoldsTheTarget)
{
    const struct
    {
        double source, device, writerSpeed;
    } cases[] = { { 48000, 44100, 1.0 }, { 44100, 48000, 1.0 }, { 48000, 48000, 1.003 }, { 48000, 48000, 0.997 },
                  { 96000, 44100, 1.003 }, { 192000, 48000, 0.997 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.source << " -> " << c.device << " at " << c.writerSpeed);
        Rig rig;
        rig.sourceRate = c.source;
        rig.deviceRate = c.device;
        // 60 s of periods; after 5 s the fill stays within the target +- 5 ms, with no under-run.
        double lowest = 1.0e9, highest = -1.0e9;
        for (int p = 0; p < 6000; ++p)
        {
            rig.period (c.writerSpeed);
            if (p >= 500)
            {
                lowest = std::min (lowest, rig.availMs);
                highest = std::max (highest, rig.availMs);
            }
        }
        EXPECT_GT (lowest, 15.0);
        EXPECT_LT (highest, 25.0);
        EXPECT_LE (rig.ring->underruns.load(), 0);
        const size_t settled = (size_t) (c.device * 5);
        EXPECT_NEAR (zeroCrossingHz (rig.out, settled, c.device), 1000.0 * c.writerSpeed, 1.5);
    }
}

TEST (MixOutReader, TooMuchBufferedFadesJumpsAndFadesWithoutAStep)
{
    Rig rig;
    rig.hz = 20.0;
    rig.amplitude = 0.1; // its own steps stay far below -60 dBFS
    for (int p = 0; p < 100; ++p)
        rig.period();
    const size_t from = rig.out.size();
    rig.write (5 * 960); // the device stalled: five targets pile up
    for (int p = 0; p < 20; ++p)
        rig.period();
    EXPECT_LT (largestStep (rig.out, from - 1), 0.001);
    EXPECT_NEAR (rig.availMs, 20.0, 5.0);

    // The fade really went down to silence in between.
    float quietest = 1.0f;
    for (size_t i = from; i < rig.out.size(); ++i)
        quietest = std::min (quietest, std::abs (rig.out[i]));
    EXPECT_EQ (quietest, 0.0f);
}

TEST (MixOutReader, TargetMovesResyncOnlyWhenFarEnough)
{
    const struct
    {
        double newTargetMs;
        bool resyncs;
    } cases[] = { { 120.0, true }, { 25.0, false }, { 9.0, true }, { 1.0, true } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.newTargetMs);
        Rig rig;
        for (int p = 0; p < 100; ++p)
            rig.period();
        rig.ring->setTargetFillMs (c.newTargetMs);
        EXPECT_EQ (rig.ring->targetFillMs.load(), std::max (c.newTargetMs, 2.0));
        EXPECT_EQ (rig.ring->resync.load() != 0, c.resyncs);

        // The writer catches up with a larger target at once, as the camera delay adds audio.
        if (c.newTargetMs > 20.0)
            rig.write ((int) ((c.newTargetMs - 20.0) * 48.0));
        const auto gainBefore = rig.reader.gain;
        for (int p = 0; p < 30; ++p)
            rig.period();
        EXPECT_EQ (gainBefore, 1.0f);
        if (c.resyncs && c.newTargetMs >= 20.0)
        {
            EXPECT_NEAR (rig.availMs, c.newTargetMs, 5.0);
        }
        else if (! c.resyncs)
        {
            EXPECT_GT (rig.reader.gain, 0.99f);
        }
    }
}

TEST (MixOutReader, CountsUnderRunsAndComesBack)
{
    Rig rig;
    for (int p = 0; p < 50; ++p)
        rig.period();
    EXPECT_EQ (rig.ring->underruns.load(), 0);
    for (int gap = 1; gap <= 3; ++gap)
    {
        for (int p = 0; p < 10; ++p)
            rig.read (480); // the writer stopped
        EXPECT_EQ (rig.ring->underruns.load(), gap);
        EXPECT_FALSE (rig.reader.playing);
        for (int p = 0; p < 50; ++p)
            rig.period();
        EXPECT_TRUE (rig.reader.playing);
    }
}

TEST (MixOutReader, ALappedReaderResyncs)
{
    Rig rig;
    for (int p = 0; p < 50; ++p)
        rig.period();
    // The reader stalls while the writer goes round the ring more than once.
    rig.write (MixOutRing::size + 12345);
    rig.read (480);
    EXPECT_LE (rig.bufferedMs(), 21.0);
    for (int p = 0; p < 50; ++p)
        rig.period();
    EXPECT_NEAR (rig.availMs, 20.0, 5.0);
    EXPECT_EQ (rig.ring->underruns.load(), 0);
}

TEST (MixOutReader, WriterAndReaderOnTheirOwnThreads)
{
    auto ring = std::make_unique<MixOutRing>();
    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        std::vector<float> block (256, 0.25f);
        while (! stop.load())
        {
            ring->write (block.data(), block.data(), 256, 48000.0);
            std::this_thread::sleep_for (std::chrono::microseconds (5000));
        }
    });
    MixOutReader reader;
    reader.reset (*ring);
    std::vector<float> l (480), r (480);
    float loudest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        readMixOutRing (*ring, reader, l.data(), r.data(), 480, 44100.0);
        for (auto v : l)
            loudest = std::max (loudest, std::abs (v));
        std::this_thread::sleep_for (std::chrono::microseconds (10000));
    }
    stop = true;
    writer.join();
    EXPECT_LE (loudest, 0.2501f);
    EXPECT_GT (loudest, 0.2f);
}
