/*
 * Drives a PageFeed by hand and reads the outcome from the processor's atomics, meters and music
 * ring. Time is a plain number that the tests advance, so timeouts are exact and nothing sleeps.
 * Sound enters either as Base64 packets from the page or as float blocks from the sink, and both
 * switch karaokeActive on. Page reports set the tap kind and, with the feeding state, the route
 * status. A feed that runs dry is ended by tick, so the order of clock step, tick and sound
 * matters in each test.
 */
#include "karaoke/PageFeed.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct PageFeedTest : ::testing::Test
{
    // The processor and the clock are declared before the feed that uses them. Members are
    // destroyed in reverse order, so the feed can still reach the processor when its destructor
    // ends the feeding.
    LarimonAudioProcessor processor;
    double now = 10000.0;
    karaoke::PageFeed feed { processor, [this] { return now; } };

    // A packet of 1024 frames at a constant level, as the page sends it.
    static juce::var packet (juce::int16 value = 8192, juce::var rate = 48000)
    {
        // 2048 samples of 2 bytes make 1024 stereo frames, 4096 bytes in all. At 48000 Hz that is
        // about 21.3 ms of sound, which is why the tests step the clock by 21 ms between packets.
        juce::MemoryBlock bytes;
        for (int i = 0; i < 2048; ++i)
            bytes.append (&value, 2);
        auto* o = new juce::DynamicObject();
        // A void rate leaves the property out altogether, which gives the packet without a rate
        // used below.
        if (! rate.isVoid())
            o->setProperty ("rate", rate);
        o->setProperty ("d", juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
        return juce::var (o);
    }

    static juce::var report (const juce::String& tap, const juce::String& method, bool ad)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("tap", tap);
        o->setProperty ("tapMethod", method);
        o->setProperty ("ad", ad);
        return juce::var (o);
    }

    bool feeding() const { return processor.controls.karaokeActive.load(); }
    float maxGap() const { return processor.controls.webPacketMaxGapMs.load(); }
    float musicMeter() const { return processor.meters.musicMeterLeft.load(); }
};
} // namespace

TEST_F (PageFeedTest, GapsCountOnlyWithinAFeed)
{
    struct Step
    {
        double afterMs;
        bool tickBefore; // a timer tick right before the packet
        bool feedingAfter;
        float maxGapAfter;
    };
    // A first packet 2 s after nothing, packets within the feed, a gap of 1,499 ms counted, one of
    // 1,500 ms not counted, a timeout by the tick, then a fresh feed with a fresh statistic.
    const Step steps[] = {
        { 2000.0, true, true, 0.0f },   { 21.0, true, true, 21.0f },  { 30.0, true, true, 30.0f },
        { 1499.0, false, true, 1499.0f }, { 1500.0, false, true, 1499.0f }, { 21.0, true, true, 1499.0f },
        { 1600.0, true, true, 0.0f },   { 40.0, true, true, 40.0f },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        now += steps[i].afterMs;
        // The tick must come before the packet: after 1,600 ms it ends the old feed, so the packet
        // opens a new one and the largest gap restarts at 0. In the rows without a tick the late
        // packet finds the feed still on.
        if (steps[i].tickBefore)
            feed.tick();
        feed.onPcmPacket (packet(), true);
        EXPECT_EQ (feeding(), steps[i].feedingAfter) << i;
        EXPECT_FLOAT_EQ (maxGap(), steps[i].maxGapAfter) << i;
    }
}

TEST_F (PageFeedTest, TheFeedEndsOnTheFirstTickPastItsTimeout)
{
    feed.onPcmPacket (packet(), true);
    // 100 steps of 21 ms add up to 2,100 ms, longer than the timeout, so the feed survives just
    // because each packet restarts the wait.
    for (int i = 0; i < 100; ++i)
    {
        now += 21.0;
        feed.tick();
        feed.onPcmPacket (packet(), true);
        ASSERT_TRUE (feeding()) << i;
    }
    // Exactly 1,500 ms after the last packet is still in time; the tick at 1,500.5 ms is the first
    // one past the limit.
    now += 1500.0;
    feed.tick();
    EXPECT_TRUE (feeding());
    now += 0.5;
    feed.tick();
    EXPECT_FALSE (feeding());
}

TEST_F (PageFeedTest, PacketsThatFeedAndPacketsThatAreDropped)
{
    struct Case
    {
        const char* name;
        juce::var payload;
        bool showing, feeds;
    };
    // A var shares its DynamicObject when copied, so each variant starts from its own packet()
    // call and the edits do not reach the others.
    auto noData = packet();
    noData.getDynamicObject()->removeProperty ("d");
    auto badData = packet();
    badData.getDynamicObject()->setProperty ("d", "%%%%");
    auto numberData = packet();
    numberData.getDynamicObject()->setProperty ("d", 12);
    const Case cases[] = {
        { "showing (a minimised window too)", packet(), true, true },
        { "hidden or off the desktop", packet(), false, false },
        { "no rate", packet (8192, {}), true, true },
        { "no data", noData, true, false },
        { "not Base64", badData, true, false },
        { "data not a text", numberData, true, false },
        { "empty packet", juce::var (new juce::DynamicObject()), true, false },
        { "not an object", juce::var ("x"), true, false },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case starts with the flag off and the meter at zero, so an
        // earlier packet cannot make a dropped one look accepted.
        LarimonAudioProcessor fresh;
        karaoke::PageFeed f (fresh, [this] { return now; });
        f.onPcmPacket (c.payload, c.showing);
        EXPECT_EQ (fresh.controls.karaokeActive.load(), c.feeds) << c.name;
        EXPECT_EQ (fresh.meters.musicMeterLeft.load() > 0.0f, c.feeds) << c.name;
    }
}

TEST_F (PageFeedTest, StopAndDestructionEndTheFeed)
{
    feed.onPcmPacket (packet(), true);
    ASSERT_TRUE (feeding());
    feed.stop();
    EXPECT_FALSE (feeding());
    {
        // The fixture's feed is already stopped, so the flag can be set here by the second feed
        // alone, and it must be cleared when that feed goes out of scope.
        karaoke::PageFeed other (processor, [this] { return now; });
        other.onPcmPacket (packet(), true);
        ASSERT_TRUE (feeding());
    }
    EXPECT_FALSE (feeding());
}

TEST_F (PageFeedTest, TapMethodFromTheReports)
{
    struct Case
    {
        const char* method;
        int stored;
    };
    for (const auto& c : { Case { "stream", 1 }, Case { "script", 2 }, Case { "Script", 0 }, Case { "STREAM", 0 },
                           Case { "", 0 }, Case { "webrtc", 0 } })
    {
        // 7 is none of the expected results, so a report that stored nothing would show up, also
        // where 0 is expected.
        processor.controls.webTapKind.store (7);
        feed.onPageState (report ("running", c.method, false));
        EXPECT_EQ (processor.controls.webTapKind.load(), c.stored) << c.method;
    }
    feed.onPageState (juce::var());
    EXPECT_EQ (processor.controls.webTapKind.load(), 0);
}

TEST_F (PageFeedTest, RouteStatusRowsInTheirOrder)
{
    using Colour = karaoke::PageFeed::RouteColour;
    struct Case
    {
        bool ad, feeding, transposes;
        const char* tap;
        const char* label;
        Colour colour;
    };
    // An ad wins over everything else, and feeding then wins over the tap state: a suspended tap
    // asks for a click while nothing feeds, but reads Mirel player once packets arrive. With
    // neither, transposes decides between the two system audio labels.
    const Case cases[] = {
        { true, false, true, "suspended", "Ad", Colour::amber },
        { true, true, true, "running", "Ad - Muted", Colour::amber },
        { false, false, false, "suspended", "Click the video to start the sound", Colour::amber },
        { false, false, false, "running", "System audio - Direct", Colour::muted },
        { false, false, true, "none", "System audio", Colour::green },
        { false, true, false, "suspended", "Mirel player", Colour::green },
        { false, true, true, "running", "Mirel player", Colour::green },
    };
    for (const auto& c : cases)
    {
        // Clears the feeding left by the row before, so that a row with feeding off really starts
        // without it.
        feed.stop();
        if (c.feeding)
            feed.onPcmPacket (packet(), true);
        processor.blockStatus.transposeApplies.store (c.transposes);
        feed.onPageState (report (c.tap, "stream", c.ad));
        const auto status = feed.routeStatus();
        // The expected label goes through TRANS as well, so the comparison holds under whichever
        // translation is loaded.
        EXPECT_EQ (status.label, TRANS (c.label)) << c.label;
        EXPECT_EQ (status.colour, c.colour) << c.label;
        EXPECT_TRUE (status.detail.isNotEmpty()) << c.label;
    }
}

TEST_F (PageFeedTest, SinkBlocksFeedByTheFlags)
{
    // What the page's own sink gives: silence starts no feed and keeps none going on a page that is
    // not a song's; sound starts one; an ad's sound goes in as silence; nothing while inaudible.
    struct Step
    {
        bool audible, muted, idle;
        float level;
        bool feedingAfter;
        bool silentInRing;
    };
    // The rows build on each other. Sound in the fourth starts the feed; the fifth keeps it going
    // with silence, which is still written to the ring; the sixth is an ad whose 0.5 arrives as
    // zeros; the last shows that sound counts even on an idle page.
    const Step steps[] = {
        { true, false, false, 0.0f, false, true },  { true, false, true, 0.0f, false, true },
        { false, false, false, 0.5f, false, true }, { true, false, false, 0.5f, true, false },
        { true, false, false, 0.0f, true, true },   { true, true, false, 0.5f, true, true },
        { true, false, true, 0.5f, true, false },
    };
    // 480 frames at 48000 Hz last 10 ms, the same as the clock step in the loop.
    std::vector<float> left (480), right (480);
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        now += 10.0;
        feed.tick();
        feed.sinkAudible = steps[i].audible;
        feed.sinkMuted = steps[i].muted;
        feed.sinkIdle = steps[i].idle;
        const int before = processor.musicRing.musicWriteIndex.load();
        std::fill (left.begin(), left.end(), steps[i].level);
        std::fill (right.begin(), right.end(), steps[i].level);
        feed.onSinkAudio (left.data(), right.data(), (int) left.size(), 48000.0);
        EXPECT_EQ (feeding(), steps[i].feedingAfter) << i;
        const int after = processor.musicRing.musicWriteIndex.load();
        const bool wrote = after != before;
        float peak = 0.0f;
        // Walks just the frames this block added, wrapping at the end of the ring. If nothing was
        // written the loop does not run and the peak stays 0, which is why the rows that do not
        // feed expect silence.
        for (int k = before; k != after; k = (k + 1) % LarimonAudioProcessor::musicRingSize)
            peak = std::max (peak, std::abs (processor.musicRing.musicRingLeft[k]));
        EXPECT_EQ (wrote, steps[i].feedingAfter && (steps[i].level > 0.0f || ! steps[i].idle)) << i;
        EXPECT_EQ (peak == 0.0f, steps[i].silentInRing) << i;
    }

    // On a page that is not a song's, silence lets the feed end.
    feed.sinkIdle = true;
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    // The last step left the sink audible and unmuted, so idle is the one flag holding the silence
    // back. 100 steps of 20 ms make 2,000 ms, past the 1,500 ms timeout, and a tick within the
    // loop ends the feed although blocks keep coming.
    for (int i = 0; i < 100; ++i)
    {
        now += 20.0;
        feed.tick();
        feed.onSinkAudio (left.data(), right.data(), (int) left.size(), 48000.0);
    }
    EXPECT_FALSE (feeding());
}
