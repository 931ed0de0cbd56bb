// Mic-to-speaker delay through a private PulseAudio, three ways side by side: the program's
// sound-server device, JUCE's ALSA device on the "pulse" plug-in, and PulseAudio's own
// module-loopback (latency_msec=20) as the anchor. One 20 s run each; the counters give the
// median delay and its spread in milliseconds.
#include "PrivatePulseServer.h"
#include "RoundTripRig.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <thread>

using mireltest::RoundTripRig;

namespace
{
enum class Path
{
    soundServer,
    alsaPulse,
    serverLoopback
};

// Each run gets its own server and rig: a click train is played into the "feed" sink, the chosen
// path loops the microphone back to that sink, and a stereo recording of it is compared channel
// against channel.
void measure (benchmark::State& state, Path path)
{
    for (auto _ : state)
    {
        mireltest::PrivatePulseServer server;
        juce::String error;
        if (! server.start ({}, error))
        {
            // SkipWithError only marks the run as failed, so the function has to return by itself.
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        RoundTripRig rig (server.address());
        if (rig.addSink ("feed", 48000, error) < 0 || rig.addMic ("feed", error) < 0
            || rig.pactl ({ "set-default-sink", "feed" }) != 0 || rig.pactl ({ "set-default-source", "mic" }) != 0)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        const auto clickFile = rig.folder().getChildFile ("clicks.wav");
        // Thirty seconds of clicks outlast the 22 s recording, so the feed does not run dry before
        // the end.
        RoundTripRig::writeClickTrain (clickFile, 30.0, 48000);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool ok = true;
        // The first two paths start a loop process, where a positive result means success; the
        // server's own loopback is a pactl command, where 0 does.
        if (path == Path::soundServer)
            ok = rig.startLoop ({ "sound-server", "-", "-", "48000", "256" }) > 0;
        else if (path == Path::alsaPulse)
            ok = rig.startLoop ({ "alsa", "pulse", "pulse", "48000", "256" }, 30000) > 0;
        else
            ok = rig.pactl ({ "load-module", "module-loopback", "source=mic", "sink=feed", "latency_msec=20", "channels=1",
                              "channel_map=front-right", "source_dont_move=true", "sink_dont_move=true" }) == 0;
        if (! ok)
        {
            state.SkipWithError (("could not start: " + rig.loopOutput()).toRawUTF8());
            return;
        }
        // Time from the start request until the path was reported up; it becomes the start_s
        // counter and is not part of the delay.
        const double startSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        rig.startRecording ("feed", 48000);
        rig.startFeed (clickFile, "feed");
        while (rig.secondsSinceRecordingStart() < 22.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        std::vector<float> left, right;
        double rate = 0;
        rig.finishRecording (left, right, rate);
        rig.stopLoop();

        std::vector<double> ms;
        // Pairs each click's onset on the left with its return on the right. The first two seconds
        // are dropped as start-up, which leaves about 20 s of the 22 s recorded.
        for (auto& d : RoundTripRig::matchDelays (RoundTripRig::onsets (left, rate), RoundTripRig::onsets (right, rate)))
            if (d.time > 2.0)
                ms.push_back (1000.0 * d.seconds);
        // The benchmark uses manual time, so the nominal 20 s is reported instead of the set-up
        // and waiting.
        state.SetIterationTime (20.0);
        if (ms.empty())
        {
            state.SkipWithError ("no click came back");
            return;
        }
        std::sort (ms.begin(), ms.end());
        // With an even count this is the upper of the two middle values: the eleventh of twenty.
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["min_ms"] = ms.front();
        state.counters["max_ms"] = ms.back();
        // The positions are cut down to whole indices: for 100 clicks, 94.05 and 4.95 give ms[94]
        // - ms[4].
        state.counters["p95_minus_p5_ms"] = ms[(size_t) (0.95 * (double) (ms.size() - 1))] - ms[(size_t) (0.05 * (double) (ms.size() - 1))];
        state.counters["clicks"] = (double) ms.size();
        state.counters["start_s"] = startSeconds;
    }
}
} // namespace

// One iteration is fixed because the library would otherwise choose the count itself and repeat
// the long recording.
BENCHMARK_CAPTURE (measure, sound_server_device, Path::soundServer)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measure, juce_alsa_pulse, Path::alsaPulse)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measure, module_loopback_20ms, Path::serverLoopback)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
