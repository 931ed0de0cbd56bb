// Mix Out into a private sound server: what arrives on the device, its channels and latency, the
// errors of a failed start and the end of a device that goes.
#include "MixOutRing.h"
#include "audio/MixOutSink.h"
#include "support/PrivatePulseSuite.h"
#include "support/SoundServerTools.h"
#include "I18n.h"

#include <gtest/gtest.h>

using namespace mireltest::soundserver;

namespace
{
// Writes into the ring the way the audio thread does: a block every block's time.
struct RingFeeder
{
    // A reference, so the ring must outlive the feeder. The tests declare the ring first, and
    // reverse destruction joins the thread before the ring is freed.
    MixOutRing& ring;
    std::atomic<bool> stop { false };
    std::atomic<double> clickAt { 0.0 }; // when the click was written (ms counter)
    // Set by the test, taken by the feeder thread. One request gives one click, in the next block
    // the feeder fills.
    std::atomic<bool> clickWanted { false };
    bool tones = true;
    std::thread thread;

    explicit RingFeeder (MixOutRing& r, bool withTones = true) : ring (r), tones (withTones)
    {
        // Started in the constructor body, when the flags and the ring reference are already set.
        // The thread keeps this pointer, so the feeder has to stay where it was built.
        thread = std::thread ([this]
        {
            constexpr int block = 240;
            std::vector<float> l (block), r (block);
            double phase = 0.0;
            // A running deadline instead of a fixed sleep per block, so small delays don't add up
            // and the mean rate stays at the ring's rate.
            auto next = juce::Time::getMillisecondCounterHiRes();
            while (! stop)
            {
                for (int i = 0; i < block; ++i)
                {
                    // phase holds 2 pi times the seconds played, so multiplying it by a frequency
                    // gives that tone. The two sides differ in pitch and level, which shows a swap
                    // or a mix of channels.
                    l[(size_t) i] = tones ? 0.5f * (float) std::sin (phase * 440.0) : 0.0f;
                    r[(size_t) i] = tones ? 0.25f * (float) std::sin (phase * 660.0) : 0.0f;
                    phase += 2.0 * juce::MathConstants<double>::pi / rate;
                }
                // exchange reads and clears the request in one step, so a request is neither
                // played twice nor lost between a read and a clear.
                if (clickWanted.exchange (false))
                {
                    l[0] = r[0] = 0.9f;
                    // Stamped just before the block goes into the ring, so the time spent in the
                    // ring counts towards the measured latency. The click is the block's first
                    // sample.
                    clickAt = juce::Time::getMillisecondCounterHiRes();
                }
                ring.write (l.data(), r.data(), block, rate);
                next += block * 1000.0 / rate;
                // Negative after a late wake-up, and then the next block follows at once. At 48
                // kHz a block lasts 5 ms: waking 12 ms late writes three blocks back to back, with
                // waits of about -7, -2 and then 3 ms.
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }
        });
    }

    ~RingFeeder()
    {
        // The flag comes before the join, otherwise the loop would not end. Destroying a thread
        // that is still joinable would terminate the program.
        stop = true;
        thread.join();
    }
};

// The reader trims its speed by up to 0.5 %, so a tone may sit a little off its frequency.
double amplitudeNear (const std::vector<float>& x, double hz)
{
    double best = 0.0;
    // For 440 Hz this probes 435.6 to 444.4 Hz in 36 steps and keeps the strongest. Where a tone
    // is expected to be absent, the whole band has to be quiet, not just one frequency.
    for (double f = hz * 0.99; f <= hz * 1.01; f += 0.25)
        best = std::max (best, amplitudeAt (x, f));
    return best;
}
} // namespace

class MixOutServer : public mireltest::PrivatePulseSuite<MixOutServer>
{
public:
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        // The first text is the id that record() and the capture open, the second the description
        // that MixOutSink::create() is given.
        return { { "cable", "Mix Cable", "" }, { "speakers", "Desk Speakers", "speaker" } };
    }

protected:
    void SetUp() override
    {
        PrivatePulseSuite::SetUp();
        // Set before each test because StartFailuresSayWhy switches the language and compares
        // English texts.
        i18n::setLanguage (true);
    }

    // Runs pactl with any arguments, so it unloads too. For load-module the trimmed output is the
    // module's index, which unload-module needs later. A failing call is reported but doesn't end
    // the test.
    juce::String loadSink (const juce::StringArray& args)
    {
        juce::String out;
        EXPECT_EQ (server->runTool ("pactl", args, &out), 0) << out;
        return out.trim();
    }

    // Records the sink's monitor for a while, after the first sound.
    void record (const juce::String& sinkId, double seconds, std::vector<float>& l, std::vector<float>& r)
    {
        SystemAudioCapture capture;
        juce::String error;
        // A failed assertion leaves only this helper, not the calling test, so the caller has to
        // check how much was recorded.
        ASSERT_TRUE (capture.open (sinkId, SystemAudioCapture::Mode::wholeDevice, error)) << error;
        std::vector<float> bl (16384), br (16384);
        eventually ([&]
                    {
                        for (;;)
                        {
                            const int n = capture.readPacket (bl.data(), br.data(), 16384);
                            if (n <= 0)
                                break;
                            // The left side alone decides where the recording starts. From the
                            // first frame above 0.001 on, silent frames are kept too, so l and r
                            // stay equally long and their time runs on without cuts.
                            for (int i = 0; i < n; ++i)
                                if (! l.empty() || std::abs (bl[(size_t) i]) > 1.0e-3f)
                                {
                                    l.push_back (bl[(size_t) i]);
                                    r.push_back (br[(size_t) i]);
                                }
                        }
                        return l.size() >= (size_t) (seconds * rate);
                    },
                    (int) (seconds * 1000) + 5000);
    }
};

TEST_F (MixOutServer, PlaysTheRingWithItsChannels)
{
    const auto monoModule = loadSink ({ "load-module", "module-null-sink", "sink_name=mono", "format=u8", "channels=1",
                                        "rate=48000", "sink_properties=device.description=MonoCable" });
    const auto devices = listMixOutDevices();
    EXPECT_TRUE (devices.contains ("Mix Cable"));
    EXPECT_TRUE (devices.contains ("MonoCable"));
    EXPECT_TRUE (devices.contains ("Desk Speakers"));

    // name opens the sink and id records its monitor. The four levels are those expected per side
    // and tone: on the mono device the average halves both tones, 0.5 to 0.25 and 0.25 to 0.125,
    // and both recorded sides carry them.
    const struct
    {
        const char *name, *id;
        double rate;
        double left440, left660, right440, right660;
    } cases[] = { { "Mix Cable", "cable", 48000.0, 0.5, 0.0, 0.0, 0.25 },
                  // A mono 8-bit device plays too, and gets the average of both sides.
                  { "MonoCable", "mono", 48000.0, 0.25, 0.125, 0.25, 0.125 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto ring = std::make_unique<MixOutRing>();
        ring->setTargetFillMs (60.0); // the feeder is no real-time thread: room for its late wake-ups
        RingFeeder feeder (*ring);
        juce::String error;
        // The spaces around the name must be ignored: getDeviceName() is expected to return it
        // without them.
        auto sink = MixOutSink::create (juce::String ("  ") + c.name + " ", *ring, error);
        ASSERT_NE (sink, nullptr) << error;
        EXPECT_TRUE (sink->isRunning());
        EXPECT_EQ (sink->getDeviceName(), c.name);
        EXPECT_EQ (sink->getSampleRate(), c.rate);
        EXPECT_GT (sink->getLatencyMs(), 0.0);

        std::vector<float> l, r;
        record (c.id, 1.5, l, r);
        ASSERT_GE (l.size(), (size_t) rate);
        // Half a second from the end leaves out the fade-in and the start of the speed trim. The
        // check above for a full second keeps these iterators inside the vectors.
        const std::vector<float> lastL (l.end() - (long) (rate / 2), l.end()), lastR (r.end() - (long) (rate / 2), r.end());
        const double tolerance = juce::String (c.id) == "cable" ? 0.05 : 0.06; // 8 bits are coarse
        EXPECT_NEAR (amplitudeNear (lastL, 440.0), c.left440, tolerance);
        EXPECT_NEAR (amplitudeNear (lastL, 660.0), c.left660, tolerance);
        EXPECT_NEAR (amplitudeNear (lastR, 440.0), c.right440, tolerance);
        EXPECT_NEAR (amplitudeNear (lastR, 660.0), c.right660, tolerance);
        EXPECT_EQ (ring->underruns.load(), 0);
    }
    loadSink ({ "unload-module", monoModule });
}

TEST_F (MixOutServer, StartFailuresSayWhy)
{
    auto ring = std::make_unique<MixOutRing>();
    // Wrong case, a mere beginning of a name and an unknown name all fail, so a name has to match
    // in full.
    for (auto name : { "mix cable", "Mix", "Nowhere" })
    {
        juce::String error;
        EXPECT_EQ (MixOutSink::create (name, *ring, error), nullptr);
        EXPECT_EQ (error, juce::String ("Device not found: ") + name);
    }

    i18n::setLanguage (false);
    juce::String error;
    EXPECT_EQ (MixOutSink::create ("mix cable", *ring, error), nullptr);
    EXPECT_EQ (error, TRANS ("Device not found: %name%").replace ("%name%", "mix cable"));
    // Without this check the test would also pass if no translation were found and both sides
    // stayed English.
    EXPECT_NE (error, "Device not found: mix cable");
    i18n::setLanguage (true);
}

TEST_F (MixOutServer, StopsRunningWhenItsDeviceGoes)
{
    const auto module = loadSink ({ "load-module", "module-null-sink", "sink_name=gone",
                                    "sink_properties=device.description=Removable" });
    auto ring = std::make_unique<MixOutRing>();
    RingFeeder feeder (*ring);
    juce::String error;
    auto sink = MixOutSink::create ("Removable", *ring, error);
    ASSERT_NE (sink, nullptr) << error;
    ASSERT_TRUE (sink->isRunning());
    loadSink ({ "unload-module", module });
    // Nothing is called on the sink after the unload; it has to notice the loss by itself.
    EXPECT_TRUE (eventually ([&] { return ! sink->isRunning(); }));
}

TEST_F (MixOutServer, LatencyIsWhatItReports)
{
    auto ring = std::make_unique<MixOutRing>();
    // No tones, so the click at 0.9 is the only thing that can pass the 0.5 threshold below.
    RingFeeder feeder (*ring, false);
    juce::String error;
    auto sink = MixOutSink::create ("Mix Cable", *ring, error);
    ASSERT_NE (sink, nullptr) << error;

    SystemAudioCapture capture;
    ASSERT_TRUE (capture.open ("cable", SystemAudioCapture::Mode::wholeDevice, error)) << error;
    std::vector<float> l (16384), r (16384);
    std::vector<double> measured;
    for (int click = 0; click < 8; ++click)
    {
        // The pause lets the previous click run out, and the drain below drops queued packets,
        // which would otherwise delay the reading of the new one.
        juce::Thread::sleep (300);
        while (capture.readPacket (l.data(), r.data(), 16384) > 0) {}
        feeder.clickWanted = true;
        // Polled every millisecond: the arrival time is that of the packet that brings the click.
        double heardAt = 0.0;
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 2000.0;
        while (heardAt == 0.0 && juce::Time::getMillisecondCounterHiRes() < giveUp)
        {
            const int n = capture.readPacket (l.data(), r.data(), 16384);
            if (n <= 0)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                continue;
            }
            // The packet's end counts as now, and the click lies n - i frames before it. With n =
            // 480 and i = 120 at 48 kHz that is 360 frames, or 7.5 ms earlier.
            for (int i = 0; i < n && heardAt == 0.0; ++i)
                if (l[(size_t) i] > 0.5f)
                    heardAt = juce::Time::getMillisecondCounterHiRes() - (n - i) * 1000.0 / rate;
        }
        if (heardAt > 0.0)
            measured.push_back (heardAt - feeder.clickAt.load());
    }
    // Two of the eight clicks may be missed. This also keeps the median's index valid.
    ASSERT_GE (measured.size(), 6u);
    std::sort (measured.begin(), measured.end());
    // With eight values this is the fifth smallest. A single late wake-up moves it little, where a
    // mean would follow it.
    const double median = measured[measured.size() / 2];
    const double expected = sink->getLatencyMs() + ring->targetFillMs.load();
    std::cout << "Mix Out click latency: median " << median << " ms, expected " << expected << " ms (sink "
              << sink->getLatencyMs() << " ms + target)" << std::endl;
    // The recording side adds up to a packet of its own and the reader holds the target only on
    // average, so the check allows twice the 5 ms the two ends would give alone.
    EXPECT_NEAR (median, expected, 10.0);
}
