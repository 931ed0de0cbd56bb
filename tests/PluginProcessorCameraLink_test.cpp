// The camera engine's audio link: latencies, the video delay on the Mix Out ring, levels, and
// every slot called from a render thread while Mix Out switches and the audio block runs.
#include "PluginProcessor.h"
#include "StandInMixOutSink.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
// Stores known values in the processor's fields and compares them with what its cameraLink
// reports. makeProcessor builds the processor, installSink gives Mix Out a sink of known latency
// and mixOut switches it, so the sink has to be installed before the switch to on. The last test
// calls the link from a render thread while a second thread runs audio blocks and the test thread
// switches Mix Out.
constexpr double rate = 48000.0;
constexpr int block = 480;

std::unique_ptr<LarimonAudioProcessor> makeProcessor()
{
    // JUCE reads this type in the AudioProcessor constructor, so it has to be set before the
    // object is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return std::make_unique<LarimonAudioProcessor>();
}

void installSink (LarimonAudioProcessor& p, double latencyMs)
{
    // The latency is captured by value because the factory is called after this function has
    // returned.
    p.mixOut.mixOutSinkFactory = [latencyMs] (const juce::String& name, MixOutRing&, juce::String&) {
        return std::unique_ptr<MixOutSink> (new StandInMixOutSink (name.trim(), 48000.0, latencyMs));
    };
}

// An empty device name switches Mix Out off. A failed ASSERT leaves only this helper, so the
// calling test carries on and, in the threaded test, still reaches its joins.
void mixOut (LarimonAudioProcessor& p, bool on)
{
    juce::String error;
    ASSERT_TRUE (p.setMixOutDevice (on ? "CABLE Input" : "", error)) << error;
}

// The vtable index of a virtual member in the Itanium C++ ABI (GCC and Clang on Linux).
template <typename Member>
std::ptrdiff_t slotOf (Member member)
{
    // Mirrors a pointer to member as that ABI lays it out: two words, where ptr holds 1 plus the
    // byte offset into the vtable for a virtual function. With 8-byte pointers, a ptr of 17 gives
    // (17 - 1) / 8 = slot 2.
    struct
    {
        std::ptrdiff_t ptr, adj;
    } rep;
    static_assert (sizeof (member) == sizeof (rep));
    std::memcpy (&rep, &member, sizeof (rep));
    return (rep.ptr - 1) / (std::ptrdiff_t) sizeof (void*);
}
} // namespace

TEST (CameraAudioLink, SlotsInTheirOrder)
{
    using S = mrcam::AudioLatencySource;
    // The destructor takes the first slot (two entries: complete and deleting).
    const std::ptrdiff_t slots[] = { slotOf (&S::audioLatencyMs), slotOf (&S::baseLatencyMs),
                                     slotOf (&S::setVideoDelayMs), slotOf (&S::peakScanner),
                                     slotOf (&S::musicPeak),       slotOf (&S::voicePeak),
                                     slotOf (&S::padHitCount),     slotOf (&S::audioRing),
                                     slotOf (&S::streamLatencyMs) };
    // Entries 0 and 1 belong to the destructor, so the first method listed sits at index 2.
    // Reordering the virtual members or inserting one among them fails here.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (slots[i], i + 2) << "slot " << i + 1;
}

TEST (CameraAudioLink, LatenciesAndVideoDelayTable)
{
    struct Case
    {
        const char* what;
        bool mixOut;
        bool outputIsStream;
        double delay;
        bool returns;
        double storedDelay, target, stream; // stream = streamLatencyMs
        bool audioViaMixOut;
    };
    // Device output latency 8 ms, Mix Out latency 30 ms.
    const Case cases[] = {
        { "Mix Out off", false, false, 150.0, false, 0.0, 20.0, 8.0, false },
        { "Mix Out off, virtual cable output", false, true, 150.0, false, 0.0, 20.0, 18.7, false },
        { "Mix Out on", true, false, 150.0, true, 150.0, 170.0, 210.7, true },
        { "Mix Out on, too long", true, false, 500.0, true, 300.0, 320.0, 360.7, true },
        { "Mix Out on, negative", true, false, -40.0, true, 0.0, 20.0, 60.7, true },
        { "Mix Out on, not a number", true, false, std::numeric_limits<double>::quiet_NaN(), true, 0.0, 20.0, 60.7, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        p->prepareToPlay (rate, block);
        installSink (*p, 30.0);
        p->latency.outputLatencyMs.store (8.0);
        p->latency.inputExtraLatencyMs.store (3.0);
        p->latency.deviceBufferMs.store (5.0);
        p->controls.outputIsStream.store (c.outputIsStream);
        mixOut (*p, c.mixOut);
        ASSERT_EQ (p->latency.mixOutLatencyMs.load(), c.mixOut ? 30.0 : 0.0);

        auto& link = *p->cameraLink;
        EXPECT_EQ (link.setVideoDelayMs (c.delay), c.returns);
        EXPECT_DOUBLE_EQ (p->latency.videoDelayMs.load(), c.storedDelay);
        EXPECT_DOUBLE_EQ (p->mixOut.mixOutRing->targetFillMs.load(), c.target);
        EXPECT_NEAR (link.streamLatencyMs(), c.stream, 1e-9);

        const double inputPath = 3.0 + 5.0 + p->getLatencySamples() * 1000.0 / rate;
        ASSERT_GT (p->getLatencySamples(), 0);
        // Uses the base target of 20 even when a video delay is set: the delay moves
        // streamLatencyMs but must not show up in audioLatencyMs.
        const double output = c.audioViaMixOut ? 30.0 + 20.0 + 10.7 : 8.0 + (c.outputIsStream ? 10.7 : 0.0);
        EXPECT_NEAR (link.audioLatencyMs(), output + inputPath, 1e-9);
        EXPECT_DOUBLE_EQ (link.baseLatencyMs(), 3.0);
        mixOut (*p, false);
    }
}

TEST (CameraAudioLink, TargetMovesResynchroniseOnlyAboveTenMs)
{
    struct Case
    {
        double from, to;
        bool resync;
    };
    // The limit is exclusive and works in both directions: a move of exactly 10 leaves the ring
    // alone, 10.5 or a drop from 50 to 0 requests a resync.
    const Case cases[] = { { 0.0, 5.0, false }, { 0.0, 10.0, false }, { 0.0, 50.0, true },
                           { 50.0, 45.0, false }, { 50.0, 0.0, true }, { 0.0, 10.5, true } };
    auto p = makeProcessor();
    installSink (*p, 30.0);
    mixOut (*p, true);
    auto& ring = *p->mixOut.mixOutRing;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        p->cameraLink->setVideoDelayMs (c.from);
        // Moving to the starting delay can request a resync too, so the flag is cleared before the
        // move under test.
        ring.resync.store (0);
        p->cameraLink->setVideoDelayMs (c.to);
        EXPECT_DOUBLE_EQ (ring.targetFillMs.load(), c.to + 20.0);
        EXPECT_EQ (ring.resync.load() != 0, c.resync);
    }
    mixOut (*p, false);
}

TEST (CameraAudioLink, InputPathWithoutAPreparedRateUses48k)
{
    auto p = makeProcessor();
    p->sampleRate.store (0.0);
    // 480 samples are 10 ms at the fallback rate and 5 ms at 96 kHz. The other latency terms have
    // to be zero here for the sums to match.
    p->preparedLatencies.reportedSamples.store (480);
    EXPECT_NEAR (p->cameraLink->audioLatencyMs(), 10.0, 1e-9);
    p->sampleRate.store (96000.0);
    EXPECT_NEAR (p->cameraLink->audioLatencyMs(), 5.0, 1e-9);
}

TEST (CameraAudioLink, LevelsPadsAndTheSharedRecords)
{
    auto p = makeProcessor();
    auto& link = *p->cameraLink;
    p->meters.musicMeterLeft.store (0.2f);
    p->meters.musicMeterRight.store (0.5f);
    p->meters.micMeter.store (0.6f);
    p->meters.micMeterSoft.store (0.3f);
    // The louder music side wins, and the voice reads 0.6 from micMeter, not the softer meter's
    // 0.3.
    EXPECT_EQ (link.musicPeak(), 0.5f);
    EXPECT_EQ (link.voicePeak(), 0.6f);

    // Compared by address: the link must hand out the processor's own objects, not copies.
    EXPECT_EQ (link.peakScanner(), &p->clapDetector);
    EXPECT_EQ (link.audioRing(), &p->cameraAudio);

    EXPECT_EQ (link.padHitCount(), 0);
    p->quickActions->padPlayCount.store (3);
    EXPECT_EQ (link.padHitCount(), 3);
    // The link has to cope with quickActions being gone and then reports 0, not the last count of
    // 3.
    p->quickActions.reset();
    EXPECT_EQ (link.padHitCount(), 0);
}

// Run under ThreadSanitizer too: no slot may race with the audio block or a Mix Out switch.
TEST (CameraAudioLink, RenderThreadReadsWhileMixOutSwitches)
{
    auto p = makeProcessor();
    p->prepareToPlay (rate, block);
    installSink (*p, 30.0);
    p->cameraAudio.active.store (true);

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        float music[block];
        for (int k = 0; ! done.load(); ++k)
        {
            // k * block + i keeps the sine's phase running across blocks.
            for (int i = 0; i < block; ++i)
                music[i] = 0.2f * (float) std::sin (0.03 * (k * block + i));
            p->writeMusicInput (music, music, block, rate);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, music, block);
            p->processBlock (buffer, midi);
        }
    });
    std::atomic<int> applied { 0 };
    std::thread render ([&] {
        auto& link = *p->cameraLink;
        double sum = 0.0;
        for (int k = 0; ! done.load(); ++k)
        {
            // Delays step through 0, 30 up to 180 and wrap, so successive targets differ by more
            // than the 10 ms resync limit.
            if (link.setVideoDelayMs ((k % 7) * 30.0))
                applied.fetch_add (1);
            // Summing uses every value read, and one NaN or infinity among them would show in the
            // final check.
            sum += link.audioLatencyMs() + link.baseLatencyMs() + link.streamLatencyMs();
            sum += link.musicPeak() + link.voicePeak() + link.padHitCount();
            sum += link.peakScanner()->getCount();
            sum += (double) link.audioRing()->samplesWritten.load();
            std::this_thread::yield();
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    for (int k = 0; k < 200; ++k)
    {
        // Even rounds switch on and odd ones off, so the last round, 199, leaves Mix Out off as
        // the closing checks need.
        mixOut (*p, k % 2 == 0);
        if (k % 8 == 0)
        {
            (void) p->buildAudioDiagnostics();
            (void) p->buildRoutingSnapshot();
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    done.store (true);
    // Both threads use p and done by reference, so they must end before the checks below and
    // before p is destroyed.
    audio.join();
    render.join();

    EXPECT_GT (p->cameraAudio.samplesWritten.load(), 0);
    // Mix Out ended off: no delay can be applied any more.
    EXPECT_FALSE (p->cameraLink->setVideoDelayMs (120.0));
    EXPECT_EQ (p->latency.videoDelayMs.load(), 0.0);
    EXPECT_DOUBLE_EQ (p->mixOut.mixOutRing->targetFillMs.load(), 20.0);
}
