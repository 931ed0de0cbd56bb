// The karaoke page's song audio through a real sound server: the web view helper plays the stand-in
// video site under a private PulseAudio, its packets feed a standalone processor (whose system-audio
// capture runs on the same server) playing on the program's device layer into a headphone sink,
// and parecord listens at the sinks' monitors.
#include "karaoke/BridgeScript.h"
#include "karaoke/PageFeed.h"
#include "PluginProcessor.h"

#include "support/ChildProcesses.h"
#include "support/FixtureVideoSite.h"
#include "support/MusicRingTones.h"
#include "support/PrivatePulseServer.h"
#include "support/ProcessorOnSoundServer.h"
#include "support/Signals.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"
#include "support/WebViewHost.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

using mirel::platform::WebView;
using Site = mireltest::FixtureVideoSite;

namespace
{
constexpr int systemToneHz = 1710; // off the site's grid of tones

// The strongest of the site's tones and the system tone in x.
int strongestTone (const std::vector<float>& x, double rate)
{
    return mireltest::strongestSiteTone (x, rate, { systemToneHz });
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

struct PageAudioServer : ::testing::Test
{
    void SetUp() override
    {
        if (const auto why = mireltest::pageAudioUnavailable(); why.isNotEmpty())
            GTEST_SKIP() << why;
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        const auto problem = audio.startOnHeadphones();
        ASSERT_TRUE (problem.isEmpty()) << problem;
        feed = std::make_unique<karaoke::PageFeed> (*processor);

        WebView::Options o;
        o.dataFolder = folder.folder.getChildFile ("data");
        o.cacheFolder = folder.folder.getChildFile ("cache");
        o.autoplayAllowed = true;
        o.trustedUrlPrefix = site.root();
        o.userScripts = { { karaoke::buildBridgeScript(), { site.root() }, true, WebView::World::main } };
        o.eventListeners["mirelState"] = [this] (const juce::var& p) { feed->onPageState (p); };
        o.eventListeners["mirelPcm"] = [this] (const juce::var& p)
        {
            ++packets;
            if (showing)
                lastShownMs = juce::Time::getMillisecondCounterHiRes();
            feed->onPcmPacket (p, showing);
        };
        host = std::make_unique<mireltest::WebViewHost> (std::move (o), juce::Rectangle<int> { 0, 0, 800, 500 },
                                                         juce::Point<int> { 800, 500 });
    }

    void TearDown() override
    {
        host.reset();
        feed.reset();
        audio.stop();
    }

    bool until (std::function<bool()> done, int timeoutMs = 15000)
    {
        return mireltest::pumpUntil ([&] { feed->tick(); return done(); }, timeoutMs);
    }

    // The tone the ring carries once it has a second of fresh samples since now.
    int toneInRing()
    {
        const double rate = processor->musicRing.musicSourceRate.load();
        const int start = processor->musicRing.musicWriteIndex.load();
        const int size = LarimonAudioProcessor::musicRingSize;
        const int frames = (int) rate / 2;
        if (! until ([&] { return (processor->musicRing.musicWriteIndex.load() - start + size) % size >= frames; }))
            return -1;
        return strongestTone (mireltest::musicRingTail (*processor, frames), rate);
    }

    // A sink's monitor over about two seconds, left channel. The page's packets arrive through the
    // message loop, so it runs meanwhile: without them the music ring would run dry.
    std::vector<float> listen (const juce::String& sink)
    {
        const auto file = folder.folder.getNonexistentChildFile (sink, ".wav");
        const int child = mireltest::spawn (mireltest::PrivatePulseServer::findProgram ("timeout"),
                                            { "-s", "INT", "2", "parecord", "-d", sink + ".monitor", "--file-format=wav",
                                              "--format=float32le", "--rate=48000", "--channels=2", "--latency-msec=20",
                                              file.getFullPathName() },
                                            { "PULSE_SERVER=" + server.address() }, folder.folder.getChildFile ("parecord.out"));
        if (child <= 0)
            return {};
        if (! until ([&] { return mireltest::waitFor (child, 0); }, 10000))
            mireltest::terminate (child);
        return mireltest::readWavLeft (file);
    }

    mireltest::ProcessorOnSoundServer audio;
    mireltest::PrivatePulseServer& server = audio.server;
    std::unique_ptr<LarimonAudioProcessor>& processor = audio.processor;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "page-audio-server" };
    std::unique_ptr<karaoke::PageFeed> feed;
    std::unique_ptr<mireltest::WebViewHost> host;
    bool showing = true;
    int packets = 0;
    double lastShownMs = 0.0;
};

TEST_F (PageAudioServer, ThePagesToneFeedsTheMusicRingAloneAndTheCaptureTakesOverWhenItStops)
{
    const auto& controls = processor->controls;
    ASSERT_TRUE (host->load (site.root() + "watch?v=songA1"));
    ASSERT_TRUE (until ([&] { return controls.karaokeActive.load() && feed->tapState() == "running"; }))
        << "packets: " << packets << ", tap: " << feed->tapState();
    EXPECT_EQ (toneInRing(), Site::toneHz ("songA1"));

    // The headphones play the song (0.5 at music volume 80 and monitor level 80), and the output
    // and livestream meters follow it.
    const auto phones = listen ("phones");
    ASSERT_GT (phones.size(), (size_t) 48000) << server.log();
    EXPECT_EQ (strongestTone (phones, 48000.0), Site::toneHz ("songA1"));
    EXPECT_NEAR (peakOf (phones), 0.32f, 0.05f);
    float outputMeter = 0.0f, streamMeter = 0.0f;
    until ([&]
           {
               outputMeter = std::max (outputMeter, processor->meters.outputMeterLeft.load());
               streamMeter = std::max (streamMeter, processor->meters.streamMeter.load());
               return false;
           },
           500);
    EXPECT_GT (outputMeter, 0.5f); // 0.32 x 2.2 when steady
    EXPECT_GT (streamMeter, 0.6f); // 0.4 x 2.2

    // The tapped element plays nothing to the default sink.
    const auto heard = listen ("speakers");
    ASSERT_GT (heard.size(), (size_t) 48000) << server.log();
    EXPECT_LT (juce::Decibels::gainToDecibels (peakOf (heard), -200.0f), -80.0f);

    // Another song in the same document changes the tone.
    ASSERT_NE (Site::toneHz ("songB2"), Site::toneHz ("songA1"));
    host->evaluate ("window.__mirel.play ('songB2')");
    EXPECT_TRUE (until ([&] { return toneInRing() == Site::toneHz ("songB2"); }));

    // An ad's packets are silent while the feed goes on.
    host->evaluate ("window.__fixture.setAd (true)");
    ASSERT_TRUE (until ([&] { return feed->adPlaying(); }));
    EXPECT_TRUE (until ([&] { return toneInRing() >= 0 && peakOf (mireltest::musicRingTail (*processor, 4096)) == 0.0f; }));
    EXPECT_TRUE (controls.karaokeActive.load());
    host->evaluate ("window.__fixture.setAd (false)");
    EXPECT_TRUE (until ([&] { return ! feed->adPlaying() && toneInRing() == Site::toneHz ("songB2"); }));

    // Another program's sound: the capture writes none of it while the page feeds ...
    const auto system = folder.folder.getChildFile ("system.wav");
    juce::AudioBuffer<float> tone (2, 48000 * 60);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * systemToneHz * i / 48000.0));
    mireltest::saveWav (system, tone, 48000.0, 16);
    ASSERT_GT (server.startTool ("paplay", { system.getFullPathName() }), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (toneInRing(), Site::toneHz ("songB2"));

    // ... and takes the music over 1.5 s after the page's last packet.
    showing = false;
    const int dropped = packets;
    ASSERT_TRUE (until ([&] { return packets > dropped; }));
    ASSERT_TRUE (until ([&] { return ! controls.karaokeActive.load(); }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastShownMs, karaoke::PageFeed::feedTimeoutMs);
    EXPECT_TRUE (until ([&] { return toneInRing() == systemToneHz; }));
    feed->stop();
}
