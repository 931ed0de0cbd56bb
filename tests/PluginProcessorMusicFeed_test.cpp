/*
 * Feeds music packets to writeMusicInput without running an audio block and checks what each
 * packet leaves behind. A packet goes into the music ring and, low-passed and decimated, into a
 * queue for key detection, and it moves the meters and spectrum bars. The tests read those places
 * directly and drain the queue through the fixture. They also cover packets that must be refused
 * whole, a full queue, muted music and the wrap of the ring.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct PluginProcessorMusicFeed : ::testing::Test
{
    // Held by pointer so that a test can swap in a new processor halfway and start again with
    // empty rings and filters at rest.
    std::unique_ptr<LarimonAudioProcessor> p = std::make_unique<LarimonAudioProcessor>();

    static std::vector<float> sine (double hz, double rate, int count, float amplitude = 0.5f)
    {
        std::vector<float> s ((size_t) count);
        for (int i = 0; i < count; ++i)
            s[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        return s;
    }

    // Sends the whole vector as one packet with the same samples on both sides.
    void write (const std::vector<float>& s, double rate) { p->writeMusicInput (s.data(), s.data(), (int) s.size(), rate); }

    // Takes everything queued so far. The ready samples may wrap around the end of the storage, so
    // they come as two spans, the second often empty, and are joined in order. finishedRead frees
    // the space, so a second call returns only what was written in between.
    std::vector<float> drainAnalysis()
    {
        auto& f = p->musicAnalysisFifo;
        const int ready = f.fifo.getNumReady();
        std::vector<float> out;
        int s1, n1, s2, n2;
        f.fifo.prepareToRead (ready, s1, n1, s2, n2);
        out.insert (out.end(), f.samples + s1, f.samples + s1 + n1);
        out.insert (out.end(), f.samples + s2, f.samples + s2 + n2);
        f.fifo.finishedRead (n1 + n2);
        return out;
    }

    // Gain in dB of the key-detection feed for a sine, after the filters have settled.
    double gainDb (double hz, double rate)
    {
        // A new processor keeps filter state and queued samples from an earlier measurement out of
        // this one.
        p = std::make_unique<LarimonAudioProcessor>();
        const auto s = sine (hz, rate, (int) rate, 0.5f);
        // Packets of 1000 frames make the filters carry their state across packet edges. The last
        // one may be shorter: 44100 frames give 44 full packets and one of 100.
        for (size_t off = 0; off < s.size(); off += 1000)
            p->writeMusicInput (s.data() + off, s.data() + off, (int) std::min<size_t> (1000, s.size() - off), rate);
        const auto out = drainAnalysis();
        double sum = 0.0;
        const size_t skip = 500;
        for (size_t i = skip; i < out.size(); ++i)
            sum += (double) out[i] * out[i];
        // A sine's amplitude is the square root of twice its mean square. The first 500 samples,
        // about 42 ms at 12000 Hz, are left out while the filters settle.
        const double amplitude = std::sqrt (2.0 * sum / (double) (out.size() - skip));
        return 20.0 * std::log10 (amplitude / 0.5);
    }
};
} // namespace

TEST_F (PluginProcessorMusicFeed, DecimationFollowsTheInputRate)
{
    struct Case
    {
        double rate;
        int factor;
        double decimated;
    };
    // The factor grows with the rate to keep the result near 12 kHz: 48000 / 4 and 96000 / 8 both
    // give 12000, and 44100 / 4 gives 11025. A packet of 4800 frames therefore queues 1200 or 600
    // samples.
    for (const auto& c : { Case { 44100.0, 4, 11025.0 }, Case { 48000.0, 4, 12000.0 }, Case { 96000.0, 8, 12000.0 } })
    {
        SCOPED_TRACE (c.rate);
        p = std::make_unique<LarimonAudioProcessor>();
        write (sine (440.0, c.rate, 4800), c.rate);
        EXPECT_EQ (p->musicAnalysisFifo.decimation.load(), c.factor);
        EXPECT_DOUBLE_EQ (p->musicAnalysisFifo.decimatedRate.load(), c.decimated);
        EXPECT_EQ ((int) drainAnalysis().size(), 4800 / c.factor);
        EXPECT_DOUBLE_EQ (p->musicRing.musicSourceRate.load(), c.rate);
        EXPECT_EQ (p->musicRing.lastPacketFrames.load(), 4800);
        EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 4800);
    }
}

TEST_F (PluginProcessorMusicFeed, TwoLowPassSectionsEachThreeDecibelsDownAt2600Hz)
{
    EXPECT_NEAR (gainDb (200.0, 48000.0), 0.0, 0.1);
    // Both sections are -3 dB at 2600 Hz, so the pair is -6 dB there and -3 dB near 2091 Hz.
    EXPECT_NEAR (gainDb (2600.0, 48000.0), -6.02, 0.25);
    EXPECT_NEAR (gainDb (2091.0, 48000.0), -3.0, 0.25);
    // The same corner at another input rate shows that the filter coefficients follow the rate.
    EXPECT_NEAR (gainDb (2600.0, 44100.0), -6.02, 0.25);
    EXPECT_LT (gainDb (5000.0, 48000.0), -20.0);
}

TEST_F (PluginProcessorMusicFeed, FullAnalysisQueueDropsNewSamplesAndTheRingGoesOn)
{
    const auto s = sine (300.0, 48000.0, 4096);
    // Each packet adds 4096 / 4 = 1024 samples to the queue, 81920 in all, and nothing reads them.
    // The ASSERT below confirms that this was enough to fill it.
    for (int i = 0; i < 80; ++i)
        write (s, 48000.0);
    auto& fifo = p->musicAnalysisFifo.fifo;
    ASSERT_EQ (fifo.getFreeSpace(), 0);
    // A writer that ran over unread samples would change this first slot.
    const float first = p->musicAnalysisFifo.samples[0];
    // The ring has wrapped exactly five times by now, since 80 * 4096 = 5 * 65536.
    const int index = p->musicRing.musicWriteIndex.load();

    write (s, 48000.0);
    EXPECT_EQ (fifo.getFreeSpace(), 0);
    EXPECT_EQ (p->musicAnalysisFifo.samples[0], first);
    EXPECT_EQ (p->musicRing.musicWriteIndex.load(), (index + 4096) % LarimonAudioProcessor::musicRingSize);
    EXPECT_TRUE (p->blockStatus.musicPresent.load());
}

TEST_F (PluginProcessorMusicFeed, PacketsThatCannotBeRealLeaveTheProcessorUnharmed)
{
    // This good packet sets the baseline: write index 1000, with slot 1000 still untouched.
    write (sine (440.0, 48000.0, 1000), 48000.0);
    const auto ready = p->musicAnalysisFifo.fifo.getNumReady();
    const float meter = p->meters.musicMeterLeft.load();
    const float ringSample = p->musicRing.musicRingLeft[500];

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // 70000 samples are more than the 65536-frame ring holds, and the vector really has that many.
    // At 0.9 they would show clearly if they reached the ring or the meter.
    const auto loud = std::vector<float> (70000, 0.9f);
    struct Case
    {
        const char* what;
        double rate;
        int count;
        bool nullPointer;
    };
    const Case cases[] = {
        { "NaN rate", nan, 512, false },      { "+Inf rate", inf, 512, false }, { "-Inf rate", -inf, 512, false },
        { "1e9 rate", 1e9, 512, false },      { "count 0", 48000.0, 0, false }, { "negative count", 48000.0, -5, false },
        { "count above the ring", 48000.0, 70000, false }, { "no samples", 48000.0, 512, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the left pointer is null in the last case; the right one still points at samples.
        p->writeMusicInput (c.nullPointer ? nullptr : loud.data(), loud.data(), c.count, c.rate);
        EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 1000);
        EXPECT_EQ (p->musicRing.musicRingLeft[500], ringSample);
        EXPECT_EQ (p->musicRing.musicRingLeft[1000], 0.0f);
        EXPECT_DOUBLE_EQ (p->musicRing.musicSourceRate.load(), 48000.0);
        EXPECT_EQ (p->musicRing.lastPacketFrames.load(), 1000);
        EXPECT_EQ (p->musicAnalysisFifo.fifo.getNumReady(), ready);
        // Exact equality: a refused packet does not even let the meter decay.
        EXPECT_EQ (p->meters.musicMeterLeft.load(), meter);
    }

    // A real packet still goes through afterwards.
    write (sine (440.0, 48000.0, 1000), 48000.0);
    // The index moves from 1000 to 2000, so the refused packets took up no space in between.
    EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 2000);
    EXPECT_GT (p->musicAnalysisFifo.fifo.getNumReady(), ready);
}

TEST_F (PluginProcessorMusicFeed, LowRateGoesIntoTheRingButNotToKeyDetection)
{
    write (sine (440.0, 8000.0, 800), 8000.0);
    EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 800);
    // The packet's 8000 Hz is not taken over as the source rate, although its frames are stored
    // and counted.
    EXPECT_DOUBLE_EQ (p->musicRing.musicSourceRate.load(), 48000.0);
    EXPECT_EQ (p->musicRing.lastPacketFrames.load(), 800);
    EXPECT_EQ (p->musicAnalysisFifo.fifo.getNumReady(), 0);
    EXPECT_GT (p->meters.musicMeterLeft.load(), 0.0f);
}

TEST_F (PluginProcessorMusicFeed, SamplesThatAreNotNumbersArriveAsSilence)
{
    std::vector<float> s (256, 0.25f);
    s[10] = std::numeric_limits<float>::quiet_NaN();
    s[11] = std::numeric_limits<float>::infinity();
    write (s, 48000.0);
    EXPECT_EQ (p->musicRing.musicRingLeft[10], 0.0f);
    EXPECT_EQ (p->musicRing.musicRingRight[11], 0.0f);
    // Only the bad samples are replaced; their neighbour keeps its value.
    EXPECT_EQ (p->musicRing.musicRingLeft[12], 0.25f);
    for (auto& bar : p->meters.musicSpectrum)
        EXPECT_TRUE (std::isfinite (bar.load()));
    // A recursive filter that took in one NaN would go on returning NaN, so the whole queue is
    // checked, not just the samples near the bad ones.
    for (float x : drainAnalysis())
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_TRUE (std::isfinite (p->meters.musicMeterLeft.load()));
}

TEST_F (PluginProcessorMusicFeed, MutedMusicIsStillWrittenButMetersFallAndKeyDetectionGetsNothing)
{
    const auto s = sine (440.0, 48000.0, 1024);
    write (s, 48000.0);
    const float meter = p->meters.musicMeterLeft.load();
    const float bar = p->meters.musicSpectrum[0].load();
    ASSERT_GT (meter, 0.0f);
    ASSERT_GT (bar, 0.0f);
    const int ready = p->musicAnalysisFifo.fifo.getNumReady();

    p->controls.musicMuted.store (true);
    write (s, 48000.0);
    EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 2048);
    // A muted packet scales the meter by 0.7 and the bars by 0.62, the same decay an unmuted
    // packet applies before adding its own level.
    EXPECT_FLOAT_EQ (p->meters.musicMeterLeft.load(), 0.7f * meter);
    EXPECT_FLOAT_EQ (p->meters.musicSpectrum[0].load(), 0.62f * bar);
    EXPECT_FALSE (p->blockStatus.musicPresent.load());
    EXPECT_EQ (p->musicAnalysisFifo.fifo.getNumReady(), ready);
}

TEST_F (PluginProcessorMusicFeed, MetersAndBarsFollowThePacket)
{
    // Music volume 80 %: a peak of 0.5 meters as 0.4.
    const auto s = sine (440.0, 48000.0, 1400);
    // The meter starts at zero and moves 0.3 of the way to its target: 0.5 * 0.8 = 0.4, times 1.8
    // is 0.72, and 0.3 of that is 0.216.
    write (s, 48000.0);
    EXPECT_NEAR (p->meters.musicMeterLeft.load(), 0.3f * juce::jlimit (0.0f, 1.0f, 1.8f * 0.4f), 1e-3f);
    EXPECT_TRUE (p->blockStatus.musicPresent.load());

    // A packet shorter than 14 samples gives each sample a bar; the bars beyond it decay.
    std::vector<float> before;
    for (auto& b : p->meters.musicSpectrum)
        before.push_back (b.load());
    const std::vector<float> shortPacket (5, 0.1f);
    write (shortPacket, 48000.0);
    // Each of the first five bars keeps 0.62 of its old value and gains 0.38 * 0.24, about 0.091,
    // where 0.24 is 3 * 0.1 at 80 % volume.
    for (int j = 0; j < 5; ++j)
        EXPECT_FLOAT_EQ (p->meters.musicSpectrum[(size_t) j].load(), 0.62f * before[(size_t) j] + 0.38f * (3.0f * 0.1f * 0.8f)) << j;
    for (int j = 5; j < 14; ++j)
        EXPECT_FLOAT_EQ (p->meters.musicSpectrum[(size_t) j].load(), 0.62f * before[(size_t) j]) << j;
}

TEST_F (PluginProcessorMusicFeed, RingWrapsAt65536)
{
    const std::vector<float> big (65530, 0.1f), small (20, 0.2f);
    write (big, 48000.0);
    write (small, 48000.0);
    // 65530 + 20 = 65550, which is 14 past the end. Slot 65535 and slot 13 hold the second packet,
    // while slot 14 still holds the first.
    EXPECT_EQ (p->musicRing.musicWriteIndex.load(), 14);
    EXPECT_EQ (p->musicRing.musicRingLeft[65535], 0.2f);
    EXPECT_EQ (p->musicRing.musicRingLeft[13], 0.2f);
    EXPECT_EQ (p->musicRing.musicRingLeft[14], 0.1f);
}
