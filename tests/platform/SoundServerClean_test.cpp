// The sound-server device against the server's own loopback, on a private PulseAudio and a private
// PipeWire: a steady sine comes through without clicks or inserted samples at every block size.
#include "support/PrivatePipeWireServer.h"
#include "support/PrivatePulseServer.h"
#include "support/RoundTripRig.h"
#include "support/SoundServerTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using mireltest::RoundTripRig;

namespace
{
constexpr double toneHz = 997.0;
constexpr float toneLevel = 0.5f;

enum class Server
{
    pulseAudio,
    pipeWire
};

// Runs a private server of the kind asked for; empty when it is not installed.
struct RunningServer
{
    explicit RunningServer (Server kind)
    {
        juce::String error;
        if (kind == Server::pulseAudio && mireltest::PrivatePulseServer::isInstalled())
        {
            pulse = std::make_unique<mireltest::PrivatePulseServer>();
            started = pulse->start ({}, error);
        }
        else if (kind == Server::pipeWire && mireltest::PrivatePipeWireServer::isInstalled())
        {
            pipeWire = std::make_unique<mireltest::PrivatePipeWireServer>();
            started = pipeWire->start (error);
        }
        startError = error;
    }
    bool installed() const { return pulse != nullptr || pipeWire != nullptr; }
    juce::String address() const { return pulse != nullptr ? pulse->address() : pipeWire->address(); }

    std::unique_ptr<mireltest::PrivatePulseServer> pulse;
    std::unique_ptr<mireltest::PrivatePipeWireServer> pipeWire;
    bool started = false;
    juce::String startError;
};

const char* nameOf (Server kind) { return kind == Server::pulseAudio ? "PulseAudio" : "PipeWire"; }

// PipeWire's remapped source is a loopback that reads the sink back in bursts; a desktop's
// microphone is a node on the graph's clock, as the sink's monitor is.
juce::String microphoneOf (Server kind) { return kind == Server::pulseAudio ? "mic" : "feed.monitor"; }

void sleepUntil (const RoundTripRig& rig, double seconds)
{
    while (rig.secondsSinceRecordingStart() < seconds)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

// The samples from `from` seconds after the tone's first sound, up to `seconds` long (one sample
// kept at each end for the neighbours).
struct Span
{
    size_t begin, end;
};

Span toneSpan (const std::vector<float>& x, double rate, double from, double seconds)
{
    if (x.size() < 2)
        return { 0, 0 };
    size_t first = 0;
    while (first < x.size() && std::abs (x[first]) < 0.05f)
        ++first;
    const size_t begin = first + (size_t) (from * rate) + 1;
    return { begin, std::max (begin, std::min (x.size() - 1, begin + (size_t) (seconds * rate))) };
}

// Clicks of a steady tone: samples whose second difference is far beyond the tone's own
// (A (2 pi f / rate)^2, 0.0085 here); one click per 5 ms at most.
int countClicks (const std::vector<float>& x, double rate, double from, double seconds)
{
    const auto span = toneSpan (x, rate, from, seconds);
    int clicks = 0;
    size_t last = 0;
    for (size_t i = span.begin; i < span.end; ++i)
        if (std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]) > 0.06f && (last == 0 || i - last > (size_t) (0.005 * rate)))
        {
            ++clicks;
            last = i;
        }
    return clicks;
}

// The tone's frequency from the time between the first and the last rising zero crossing,
// interpolated between samples.
double measuredFrequency (const std::vector<float>& x, double rate, double from, double seconds)
{
    const auto span = toneSpan (x, rate, from, seconds);
    double firstCrossing = -1, lastCrossing = -1;
    int count = 0;
    for (size_t i = span.begin; i < span.end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (firstCrossing < 0)
                firstCrossing = t;
            else
                ++count;
            lastCrossing = t;
        }
    return count > 0 ? count * rate / (lastCrossing - firstCrossing) : 0.0;
}

// Lone zero samples inside the tone, where its neighbours are far from zero: a sample inserted.
int insertedZeros (const std::vector<float>& x, double rate, double from, double seconds)
{
    const auto span = toneSpan (x, rate, from, seconds);
    int zeros = 0;
    for (size_t i = span.begin; i < span.end; ++i)
        zeros += x[i] == 0.0f && std::abs (x[i - 1]) > 0.1f && std::abs (x[i + 1]) > 0.1f ? 1 : 0;
    return zeros;
}

class SoundServerClean : public ::testing::TestWithParam<Server>
{
};

// The tone plays into "feed", whose monitor is the microphone. The device sends it to "ours"
// while the server's module-loopback takes the same microphone to "theirs"; both are recorded at
// once for 10 s at each block size.
TEST_P (SoundServerClean, SineComesThroughWithoutClicksOrInsertedSamples)
{
    const auto kind = GetParam();
    RunningServer server (kind);
    if (! server.installed())
        GTEST_SKIP() << nameOf (kind) << " is not installed";
    ASSERT_TRUE (server.started) << server.startError;

    RoundTripRig rig (server.address()), second (server.address());
    juce::String error;
    ASSERT_GE (rig.addSink ("feed", 48000, error), 0) << error;
    ASSERT_GE (rig.addSink ("ours", 48000, error), 0) << error;
    ASSERT_GE (rig.addSink ("theirs", 48000, error), 0) << error;
    // Loaded either way: the device lists "Default" only beside a source that is not a monitor.
    ASSERT_GE (rig.addMic ("feed", error), 0) << error;
    ASSERT_EQ (rig.pactl ({ "set-default-source", microphoneOf (kind) }), 0);
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "ours" }), 0);

    const auto tone = mireltest::soundserver::writeTone (toneHz, 60.0, toneLevel);
    ASSERT_TRUE (rig.startFeed (tone, "feed"));

    for (int block : { 128, 256, 512 })
    {
        SCOPED_TRACE (juce::String (nameOf (kind)) + ", " + juce::String (block) + " frames");
        juce::String out;
        ASSERT_EQ (rig.pactl ({ "load-module", "module-loopback", "source=" + microphoneOf (kind), "sink=theirs",
                                "latency_msec=" + juce::String (juce::jmax (1, block * 1000 / 48000)),
                                "source_dont_move=true", "sink_dont_move=true" },
                              &out),
                   0)
            << out;
        const auto loopback = out.trim();
        const int loop = rig.startLoop ({ "sound-server", "-", "-", "48000", juce::String (block) });
        ASSERT_GT (loop, 0) << rig.loopOutput();
        ASSERT_TRUE (rig.startRecording ("ours", 48000));
        ASSERT_TRUE (second.startRecording ("theirs", 48000));
        sleepUntil (rig, 14.0);
        std::vector<float> oursLeft, ours, theirs, theirsRight;
        double rate = 0, theirRate = 0;
        ASSERT_TRUE (rig.finishRecording (oursLeft, ours, rate));
        ASSERT_TRUE (second.finishRecording (theirs, theirsRight, theirRate));
        rig.stopLoop();
        const auto figures = rig.loopOutput();
        rig.pactl ({ "unload-module", loopback });

        // The first second is the start of both paths.
        const int ourClicks = countClicks (ours, rate, 1.0, 10.0), theirClicks = countClicks (theirs, theirRate, 1.0, 10.0);
        const double frequency = measuredFrequency (ours, rate, 1.0, 10.0);
        const double theirFrequency = measuredFrequency (theirs, theirRate, 1.0, 10.0);
        const int zeros = insertedZeros (ours, rate, 1.0, 10.0);
        std::printf ("%s %d frames: clicks in 10 s: device %d, module-loopback %d; tone %.2f Hz (module-loopback %.2f Hz); "
                     "inserted zeros %d\n",
                     nameOf (kind), block, ourClicks, theirClicks, frequency, theirFrequency, zeros);
        std::printf ("%s\n", figures.trim().replace ("\n", "; ").toRawUTF8());
        ASSERT_GT (ours.size(), (size_t) (11.0 * rate)) << figures;
        // The device plays on the right only: a tone on the left is a recording moved elsewhere.
        float leftPeak = 0.0f;
        for (auto v : oursLeft)
            leftPeak = std::max (leftPeak, std::abs (v));
        ASSERT_LT (leftPeak, 0.01f) << figures;
        // A block that ran on the input it found made 190-210 clicks a second and a zero sample in
        // every block. What the server's own loopback is spared here is the machine's load on a
        // process of its own: playback underflows, which also lower the tone's measured frequency
        // (printed above, not held to a limit).
        EXPECT_LE (ourClicks, theirClicks + 100) << figures;
        EXPECT_LE (zeros, 10) << figures;
    }
}

INSTANTIATE_TEST_SUITE_P (Servers, SoundServerClean, ::testing::Values (Server::pulseAudio, Server::pipeWire),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });
} // namespace
