// The karaoke page's song audio over a minute: the web view helper plays the stand-in video site
// under a private PulseAudio, its packets feed the processor, which plays on the program's device
// layer into a null sink. Each figure is printed beside its limit:
//   frames received against elapsed time x the page's rate (within 1 %),
//   the longest gap between packets on the message thread and the feed's own statistic (60 ms),
//   after a 400 ms stall of the page's main thread, the time until the music ring holds its usual
//   fill again (1 s).
// Needs no display: it starts its own X server.
//
//   mirel_page_playback_bench [SECONDS]      (60 s of song, then the stall)
#include "karaoke/BridgeScript.h"
#include "karaoke/PageFeed.h"
#include "platform/SoundServerDeviceType.h"
#include "PluginProcessor.h"
#include "ui/WebView.h"

#include "PageBenchSetup.h"

#include "FixtureVideoSite.h"
#include "MessagePump.h"
#include "PrivatePulseServer.h"
#include "PrivateXServer.h"
#include "WebViewHelperPath.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Plays one song in the web view and judges how steadily its audio arrives, from timestamps and
// frame counts that the mirelPcm listener stores. The arrivals and frames vectors grow together,
// so one index names one packet, and main cuts its measuring windows out of them by index. The
// message loop turned by pumpUntil carries the run, with feed.tick() called on each pass. The
// order is start-up, steady stretch, stall, recovery, report and teardown, and each window relies
// on the state the one before it left. A figure beyond its limit prints OVER but leaves the exit
// status at 0.
mireltest::PrivateXServer xserver (true);

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Takes a copy, so sorting leaves the caller's samples in time order. An even count gives the
// upper middle value: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

void row (const char* what, double value, const char* unit, const char* limit, bool ok)
{
    std::printf ("%-58s %10.2f %-3s %-16s %s\n", what, value, unit, limit, ok ? "ok" : "OVER");
}
} // namespace

int main (int argc, char** argv)
{
    // At least 5 s are played; text that is not a number reads as 0 and so becomes 5.
    const int seconds = argc > 1 ? std::max (5, std::atoi (argv[1])) : 60;
    if (*mireltest::webViewHelperPath == 0 || ! mireltest::PrivatePulseServer::isInstalled() || ! xserver.available())
    {
        std::fprintf (stderr, "needs the web view helper, pulseaudio and an X server: %s\n", xserver.problem().toRawUTF8());
        return 1;
    }
    // Declared ahead of the JUCE objects below, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::PrivatePulseServer pulse;
    // The server has to run before openHeadphones scans for its sinks.
    if (! pagebench::startServer (pulse))
        return 1;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-page-bench", "");
    folder.createDirectory();

    // A page that sends nothing sets this instead of returning, so the teardown and the folder's
    // removal still happen. The inner block ends before that removal, when the view using the
    // folder is already gone.
    int status = 0;
    {
        mireltest::FixtureVideoSite site;
        auto processor = std::make_unique<LarimonAudioProcessor>();
        karaoke::PageFeed feed (*processor);
        mirel::platform::SoundServerDeviceType deviceType;
        auto device = pagebench::openHeadphones (deviceType);
        if (device == nullptr)
            return 1;
        juce::AudioProcessorPlayer player;
        // Set before the device starts, so the player can prepare the processor with the device's
        // rate and block size before the first callback.
        player.setProcessor (processor.get());
        device->start (&player);

        // The listeners hold these by reference, so they are declared before the view and outlive
        // it.
        std::vector<double> arrivals;
        std::vector<int> frames;
        double rate = 0.0;
        using mirel::platform::WebView;
        WebView::Options o;
        o.helper = juce::File (mireltest::webViewHelperPath);
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.autoplayAllowed = true;
        o.trustedUrlPrefix = site.root();
        o.userScripts = { { karaoke::buildBridgeScript(), { site.root() }, true, WebView::World::main } };
        o.eventListeners["mirelState"] = [&] (const juce::var& p) { feed.onPageState (p); };
        o.eventListeners["mirelPcm"] = [&] (const juce::var& p)
        {
            // Timed before the feed handles the packet, which keeps the feed's own work out of
            // this arrival time.
            arrivals.push_back (nowMs());
            feed.onPcmPacket (p, true);
            // Read after onPcmPacket, so that the count belongs to this packet and not to the one
            // before.
            frames.push_back (processor->musicRing.lastPacketFrames.load());
            rate = (double) p.getProperty ("rate", 0.0);
        };
        juce::Component window;
        WebView view (std::move (o));
        window.setSize (800, 500);
        window.addAndMakeVisible (view);
        view.setBounds (window.getLocalBounds());
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        // The song outlasts the measuring: 60 s asks for 180 s, which leaves room for start-up,
        // the stall and the recovery.
        view.goToURL (site.root() + "watch?v=songA1&len=" + juce::String (seconds + 120));

        auto& ring = processor->musicRing;
        // Fifty packets, a little over a second at 23.2 ms each, put the page's start-up before
        // the measured stretch.
        if (! mireltest::pumpUntil ([&] { feed.tick(); return arrivals.size() >= 50; }, 60000))
        {
            std::fprintf (stderr, "no packets from the page\n");
            status = 1;
        }
        else
        {
            // The steady minute, the ring's fill sampled every few milliseconds.
            const size_t first = arrivals.size() - 1;
            // Clears the largest gap seen during start-up, so that the later reading covers the
            // steady stretch alone.
            processor->controls.webPacketMaxGapMs.store (0.0f);
            const int dropoutsAtStart = processor->musicDropoutCount();
            std::vector<double> fill;
            const double start = nowMs();
            mireltest::pumpUntil ([&] {
                feed.tick();
                fill.push_back (ring.musicBufferedMs.load());
                return nowMs() - start >= seconds * 1000.0;
            }, seconds * 1000 + 5000);
            const size_t last = arrivals.size() - 1;
            double received = 0.0, longest = 0.0;
            int over = 0;
            std::vector<double> gaps;
            // Starts one past first, because that packet only marks the start time. Frames and
            // intervals then match in number: 60 s at 44100 Hz expects 2646000 frames, and 1 % of
            // that is 26460.
            for (size_t i = first + 1; i <= last; ++i)
            {
                received += frames[i];
                const double gap = arrivals[i] - arrivals[i - 1];
                longest = std::max (longest, gap);
                gaps.push_back (gap);
                over += gap > 60.0 ? 1 : 0;
            }
            const double elapsed = arrivals[last] - arrivals[first];
            const double expected = elapsed / 1000.0 * rate;
            // The median keeps short dips from shifting the level that recovery is measured
            // against.
            const double usual = median (fill);
            const int dropoutsBefore = processor->musicDropoutCount() - dropoutsAtStart;
            // Read before the stall, whose long gap would otherwise be included.
            const double feedLongest = processor->controls.webPacketMaxGapMs.load();

            // A 400 ms stall of the page's main thread, then the time until the fill is back to at
            // least three quarters of the usual one for 250 ms (the reader may raise its target).
            const size_t beforeStall = arrivals.size();
            bool stalled = false;
            const double stallAt = nowMs();
            // The callback fires once the script has returned, which ends the first wait below;
            // without an answer that wait ends after 10 s.
            view.evaluateJavascript ("window.__fixture.stall (400); 0", [&] (const WebView::EvaluationResult&) { stalled = true; });
            double lowest = usual;
            mireltest::pumpUntil ([&] {
                feed.tick();
                lowest = std::min (lowest, (double) ring.musicBufferedMs.load());
                return stalled;
            }, 10000);
            const double resumed = nowMs();
            // Both use -1 for "not yet". inBandSince is the start of the current unbroken stretch
            // in the band, and a sample below the band clears it.
            double inBandSince = -1.0, recovered = -1.0;
            mireltest::pumpUntil ([&] {
                feed.tick();
                const double t = nowMs();
                lowest = std::min (lowest, (double) ring.musicBufferedMs.load());
                const bool inBand = ring.musicBufferedMs.load() >= 0.75 * usual;
                if (! inBand)
                    inBandSince = -1.0;
                else if (inBandSince < 0.0)
                    inBandSince = t;
                // The time reported is when the stretch began, not when its 250 ms were complete.
                // With a usual fill of 100 ms the band starts at 75 ms; entering it 650 ms after
                // stallAt and staying gives 250 ms. A start before the stall's nominal end counts
                // as 0.
                if (inBandSince >= 0.0 && t - inBandSince >= 250.0)
                    recovered = std::max (0.0, inBandSince - (stallAt + 400.0));
                return recovered >= 0.0;
            }, 5000);
            double stallGap = 0.0;
            // Begins at the first packet after the request, so its gap from the last earlier
            // packet is included. The lower bound of 1 keeps i - 1 valid.
            for (size_t i = std::max<size_t> (beforeStall, 1); i < arrivals.size(); ++i)
                stallGap = std::max (stallGap, arrivals[i] - arrivals[i - 1]);

            std::printf ("page playback, %d s at %.0f Hz (%zu packets), stall asked %.0f ms after the minute\n", seconds, rate,
                         last - first, resumed - stallAt);
            std::printf ("%-58s %10s %-3s %-16s\n", "figure", "measured", "", "limit");
            // With no packets in the stretch, expected is 0 and the figure becomes 100 %, which is
            // over the limit.
            const double offPercent = expected > 0.0 ? 100.0 * (received - expected) / expected : 100.0;
            row ("frames received against elapsed time x rate", offPercent, "%", "within +-1 %", std::abs (offPercent) <= 1.0);
            row ("longest gap between packets, message thread", longest, "ms", "at most 60 ms", longest <= 60.0);
            row ("gaps over 60 ms", over, "", "none", over == 0);
            std::sort (gaps.begin(), gaps.end());
            // The index is cut to a whole number: 200 gaps give index 198, the second largest.
            const double p99 = gaps.empty() ? 0.0 : gaps[std::min (gaps.size() - 1, (size_t) (0.99 * (double) gaps.size()))];
            row ("99th percentile gap", p99, "ms", "(one packet is 23.2 ms at 44.1 kHz)", true);
            row ("longest gap, the feed's own statistic", feedLongest, "ms", "at most 60 ms", feedLongest <= 60.0);
            row ("usual ring fill (median)", usual, "ms", "", true);
            row ("gap across the 400 ms stall", stallGap, "ms", "(the stall)", true);
            row ("lowest ring fill around the stall", lowest, "ms", "", true);
            // A recovery that never came is still -1, so the lower bound makes it OVER.
            row ("fill back to 3/4 of usual, after the stall's end", recovered, "ms", "within 1000 ms", recovered >= 0.0 && recovered <= 1000.0);
            std::printf ("%-58s %10d / %d\n", "music reader dropouts, the minute / with the stall", dropoutsBefore,
                         processor->musicDropoutCount() - dropoutsAtStart);
            row ("ring fill at the end", ring.musicBufferedMs.load(), "ms", "", true);
        }
        feed.stop();
        window.removeChildComponent (&view);
        // The callbacks are stopped before the processor is taken from the player.
        device->stop();
        device->close();
        player.setProcessor (nullptr);
    }
    folder.deleteRecursively();
    return status;
}
