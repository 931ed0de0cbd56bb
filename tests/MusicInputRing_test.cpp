// The music ring's reader: jitter buffer, resampling, drift correction, fades, under-runs and
// overflow, on the ring struct the processor holds.
#include "MusicInputRing.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Feeds a sine at the producer's rate in packets and reads device blocks.
struct Session
{
    std::unique_ptr<MusicInputRing> ring = std::make_unique<MusicInputRing>();
    double sourceRate, deviceRate;
    int packet, block;
    double phase = 0.0;
    float left[4096] {}, right[4096] {}, reference[4096] {};
    MusicInputRing::BlockInputs in;

    Session (double src, double dev, int packetFrames, int blockFrames)
        : sourceRate (src), deviceRate (dev), packet (packetFrames), block (blockFrames)
    {
        ring->musicSourceRate.store (src);
        ring->resetReader();
        in.deviceRate = dev;
        in.gainTarget = 0.8f;
    }

    // Writes frames in the producer's packet size.
    void write (int frames)
    {
        for (int done = 0; done < frames; done += packet)
        {
            const int count = juce::jmin (packet, frames - done);
            float l[4096], r[4096];
            for (int i = 0; i < count; ++i)
            {
                l[i] = r[i] = 0.5f * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 440.0 / sourceRate;
            }
            ring->writePacket (l, r, count, sourceRate);
        }
    }

    double read()
    {
        const double before = ring->musicReadPosition;
        ring->readBlock (in, block, left, right, reference);
        double step = ring->musicReadPosition - before;
        if (step < 0.0)
            step += MusicInputRing::ringSize;
        return step / block;
    }

    double available() const
    {
        double a = ring->musicWriteIndex.load() - ring->musicReadPosition;
        return a < 0.0 ? a + MusicInputRing::ringSize : a;
    }

    // Producer and reader in lockstep by their own clocks for the given time.
    void run (double seconds)
    {
        double produced = 0.0, consumed = 0.0;
        const double end = seconds;
        while (consumed < end)
        {
            while (produced <= consumed)
            {
                write (packet);
                produced += packet / sourceRate;
            }
            read();
            consumed += block / deviceRate;
        }
    }

    float peak() const
    {
        float p = 0.0f;
        for (int i = 0; i < block; ++i)
            p = juce::jmax (p, std::abs (left[i]));
        return p;
    }
};
} // namespace

// The ring shared by a producer thread and the reader, each paced by its own clock as in use: what the
// thread checker looks at. No figure here depends on how punctually the threads wake.
TEST (MusicInputRing, ProducerAndReaderOnTwoThreadsKeepTheReaderSane)
{
    Session s (44100.0, 48000.0, 441, 480);
    std::atomic<bool> stop { false };
    std::atomic<int> packets { 0 };
    std::thread producer ([&] {
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int k = 0; ! stop.load(); ++k)
        {
            s.write (441);
            packets.fetch_add (1);
            while (! stop.load() && juce::Time::getMillisecondCounterHiRes() < start + (k + 1) * 10.0)
                juce::Thread::sleep (1);
        }
    });

    bool finite = true, played = false;
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int k = 0; k < 200; ++k)
    {
        s.read();
        for (int i = 0; i < s.block; ++i)
            finite = finite && std::isfinite (s.left[i]) && std::abs (s.left[i]) <= 1.0f;
        played = played || s.ring->musicPlaying.load();
        EXPECT_GE (s.ring->musicBufferedMs.load(), 0.0f);
        while (juce::Time::getMillisecondCounterHiRes() < start + (k + 1) * 10.0)
            juce::Thread::sleep (1);
    }
    stop.store (true);
    producer.join();

    EXPECT_GT (packets.load(), 0);
    EXPECT_TRUE (finite);
    EXPECT_TRUE (played);
}

TEST (MusicInputRing, ProducerAt44100SettlesAtTheTargetFromAnotherThread)
{
    // Two threads, each paced by its own clock: 441 frames every 10 ms against 480-sample blocks.
    Session s (44100.0, 48000.0, 441, 480);
    std::atomic<bool> stop { false };
    std::thread producer ([&] {
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int k = 0; ! stop.load(); ++k)
        {
            s.write (441);
            const double next = start + (k + 1) * 10.0;
            while (! stop.load() && juce::Time::getMillisecondCounterHiRes() < next)
                juce::Thread::sleep (1);
        }
    });

    double minStep = 1e9, maxStep = 0.0;
    std::vector<double> bufferedMs;
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int k = 0; k < 400; ++k)
    {
        const double step = s.read();
        if (k >= 100 && s.ring->musicPlaying.load())
        {
            minStep = juce::jmin (minStep, step);
            maxStep = juce::jmax (maxStep, step);
        }
        if (k >= 200)
            bufferedMs.push_back (s.ring->musicBufferedMs.load());
        const double next = start + (k + 1) * 10.0;
        while (juce::Time::getMillisecondCounterHiRes() < next)
            juce::Thread::sleep (1);
    }
    stop.store (true);
    producer.join();

    const double ratio = 44100.0 / 48000.0;
    EXPECT_TRUE (s.ring->musicPlaying.load());
    EXPECT_GE (minStep, ratio * 0.996 - 1e-9);
    EXPECT_LE (maxStep, ratio * 1.004 + 1e-9);
    // The fill level sits near the target (a packet of jitter either way); the median of the second
    // half, so that one late wake of a thread on a busy machine is not read as the level.
    const double target = s.ring->musicTargetLatency;
    ASSERT_FALSE (bufferedMs.empty());
    std::nth_element (bufferedMs.begin(), bufferedMs.begin() + (long) bufferedMs.size() / 2, bufferedMs.end());
    EXPECT_NEAR (bufferedMs[bufferedMs.size() / 2], target * 1000.0 / 44100.0, 15.0);
}

TEST (MusicInputRing, DriftCorrectionHoldsTheTargetInLockstep)
{
    Session s (44100.0, 48000.0, 441, 480);
    s.run (30.0);
    // 30 s of clean playback relaxed the 50 ms start value to the lower bound: 2.5 packets.
    const double target = s.ring->musicTargetLatency;
    EXPECT_DOUBLE_EQ (target, 2.5 * 441.0);
    EXPECT_NEAR (s.available(), target, 441.0 + 8.0);
    const double step = s.read();
    EXPECT_NEAR (step, 0.91875, 0.91875 * 0.004);
    EXPECT_EQ (s.ring->musicDropouts.load(), 0);
    EXPECT_NEAR (s.ring->musicTargetMs.load(), 2.5f * 10.0f, 0.01f);
    // The sine comes through at the music volume.
    EXPECT_NEAR (s.peak(), 0.5f * 0.8f, 0.02f);
}

// The music starts at the latency it keeps: from the first second on it is read at the rates'
// ratio, never faster to catch up, and the fill stays where it began. Before, the 50 ms start value
// relaxed to the lower bound from 10 s on, read up to 0.3 % fast until about 30 s. Producers that
// deliver late for the first start leave more than the target; that part goes at once.
TEST (MusicInputRing, AStartKeepsItsLatencyWithoutCatchingUp)
{
    struct Case
    {
        double sourceRate;
        int packet, block, lead;
    };
    for (auto c : { Case { 48000.0, 480, 256, 0 }, Case { 44100.0, 441, 480, 0 }, Case { 48000.0, 1024, 128, 3000 } })
    {
        SCOPED_TRACE (juce::String (c.sourceRate) + " Hz, packets of " + juce::String (c.packet) + ", lead "
                      + juce::String (c.lead));
        Session s (c.sourceRate, 48000.0, c.packet, c.block);
        s.write (c.lead);
        const double ratio = c.sourceRate / 48000.0;
        // The speed of each second against the ratio, from the second second on.
        double fastest = 0.0, produced = 0.0, consumed = 0.0, startFill = 0.0;
        for (int k = 1; k <= 31; ++k)
        {
            double steps = 0.0;
            int blocks = 0;
            while (consumed < k)
            {
                while (produced <= consumed)
                {
                    s.write (c.packet);
                    produced += c.packet / c.sourceRate;
                }
                steps += s.read();
                ++blocks;
                consumed += c.block / 48000.0;
            }
            if (k == 1)
            {
                ASSERT_TRUE (s.ring->musicPlaying.load());
                startFill = s.available();
            }
            else
                fastest = juce::jmax (fastest, steps / blocks / ratio - 1.0);
        }
        EXPECT_LT (fastest, 0.0003);
        EXPECT_NEAR (s.available(), startFill, c.packet + c.block + 8.0);
        EXPECT_EQ (s.ring->musicDropouts.load(), 0);
    }
}

TEST (MusicInputRing, UnderrunFadesOutThenRestartsOnlyWithTheTargetBuffered)
{
    Session s (48000.0, 48000.0, 480, 480);
    s.run (2.0);
    ASSERT_TRUE (s.ring->musicPlaying.load());

    // The producer stops: the music fades out before the ring runs dry.
    for (int k = 0; k < 20 && s.ring->musicPlaying.load(); ++k)
        s.read();
    EXPECT_FALSE (s.ring->musicPlaying.load());
    EXPECT_EQ (s.ring->lastUnderrunAt, s.ring->musicClock - 480);
    // The last samples read before the under-run were faded out.
    int last = 479;
    while (last > 0 && s.left[last] == 0.0f)
        --last;
    EXPECT_LT (std::abs (s.left[last]), 0.02f);

    // Less than the target buffered: still silent.
    const double target = s.ring->musicTargetLatency;
    s.write ((int) target - 600);
    s.read();
    EXPECT_FALSE (s.ring->musicPlaying.load());
    EXPECT_EQ (s.peak(), 0.0f);
}

TEST (MusicInputRing, QuickRepeatOfAnUnderrunRaisesTheTargetAndCleanPlaybackRelaxesIt)
{
    struct Case
    {
        bool karaoke;
        double maxSeconds, relaxSeconds;
    };
    for (const Case c : { Case { false, 0.120, 10.0 }, Case { true, 0.250, 60.0 } })
    {
        SCOPED_TRACE (c.karaoke ? "karaoke" : "capture");
        Session s (48000.0, 48000.0, 480, 480);
        s.in.karaoke = c.karaoke;
        s.run (1.0);
        ASSERT_TRUE (s.ring->musicPlaying.load());

        // Run dry, then refill at once: the restart comes within target + restart window.
        for (int k = 0; k < 20 && s.ring->musicPlaying.load(); ++k)
            s.read();
        ASSERT_FALSE (s.ring->musicPlaying.load());
        const double target = s.ring->musicTargetLatency;
        s.write ((int) target + 10);
        s.read();
        EXPECT_TRUE (s.ring->musicPlaying.load());
        EXPECT_EQ (s.ring->musicDropouts.load(), 1);
        EXPECT_DOUBLE_EQ (s.ring->musicTargetLatency, juce::jmin (c.maxSeconds * 48000.0, 1.5 * target + 0.005 * 48000.0));

        // Repeated raises stop at the upper bound.
        for (int round = 0; round < 6; ++round)
        {
            for (int k = 0; k < 200 && s.ring->musicPlaying.load(); ++k)
                s.read();
            s.write ((int) s.ring->musicTargetLatency + 10);
            s.read();
        }
        EXPECT_DOUBLE_EQ (s.ring->musicTargetLatency, c.maxSeconds * 48000.0);

        // Clean playback: nothing changes during the relax delay, then 3 ms less per second.
        s.run (c.relaxSeconds - 1.0);
        EXPECT_DOUBLE_EQ (s.ring->musicTargetLatency, c.maxSeconds * 48000.0);
        s.run (3.0);
        EXPECT_LT (s.ring->musicTargetLatency, c.maxSeconds * 48000.0 - 0.003 * 48000.0);
        EXPECT_GT (s.ring->musicTargetLatency, c.maxSeconds * 48000.0 - 0.003 * 48000.0 * 3.0);
        // Down to the lower bound, never below it.
        s.run (120.0);
        const double minTarget = juce::jmax (480.0 + 256.0, 2.5 * 480.0, 0.015 * 48000.0);
        EXPECT_DOUBLE_EQ (s.ring->musicTargetLatency, minTarget);
    }
}

TEST (MusicInputRing, OverflowFadesOutAndResynchronisesWithoutCounting)
{
    Session s (48000.0, 48000.0, 480, 480);
    s.run (1.0);
    ASSERT_TRUE (s.ring->musicPlaying.load());

    // A burst leaves far more than "high" buffered.
    s.write (12000);
    s.read();
    // The 5 ms fade-out takes 240 samples, then the position jumps to target behind the writer
    // and the rest of the block is read from there.
    EXPECT_FALSE (s.ring->musicResyncPending);
    EXPECT_LT (std::abs (s.left[239]), 0.01f);
    EXPECT_NEAR (s.available(), s.ring->musicTargetLatency - 240.0 * 1.004, 2.0);
    EXPECT_EQ (s.ring->musicDropouts.load(), 0);
    EXPECT_TRUE (s.ring->musicPlaying.load());
    s.run (0.2);
    EXPECT_NEAR (s.peak(), 0.4f, 0.02f);
}

TEST (MusicInputRing, MutedMusicIsStillReadAndKeepsItsReference)
{
    Session s (48000.0, 48000.0, 480, 480);
    s.run (1.0);
    s.in.gainTarget = 0.0f;
    s.run (0.1);
    EXPECT_LT (s.peak(), 1e-3f);
    float referencePeak = 0.0f;
    for (int i = 0; i < 480; ++i)
        referencePeak = juce::jmax (referencePeak, std::abs (s.reference[i]));
    EXPECT_NEAR (referencePeak, 0.5f, 0.02f);
    EXPECT_TRUE (s.ring->musicPlaying.load());
}

TEST (MusicInputRing, ResetReadsFromTheWriterOn)
{
    Session s (44100.0, 48000.0, 441, 480);
    s.run (1.0);
    s.ring->musicSourceRate.store (96000.0);
    s.ring->resetReader();
    EXPECT_FALSE (s.ring->musicPlaying.load());
    EXPECT_EQ (s.available(), 0.0);
    EXPECT_DOUBLE_EQ (s.ring->musicTargetLatency, 4800.0);
    EXPECT_EQ (s.ring->musicClock, 0);
    EXPECT_EQ (s.ring->lastUnderrunAt, -1);
}
