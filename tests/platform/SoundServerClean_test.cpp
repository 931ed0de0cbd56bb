// The sound-server device against the server's own loopback, on a private PulseAudio and a private
// PipeWire: a steady sine comes through without clicks or inserted samples at every block size.
#include "support/PrivatePipeWireServer.h"
#include "support/PrivatePulseServer.h"
#include "support/RoundTripRig.h"
#include "support/SoundServerTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <signal.h>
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

// Sets the server's default sink or source; PipeWire lists a device just loaded a moment later.
bool setDefault (const RoundTripRig& rig, const char* command, const juce::String& name)
{
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        if (rig.pactl ({ command, name }) == 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return false;
}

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

// A count the loop tool printed last, as in "gaps=3"; 0 when missing.
int64_t lastCount (const juce::String& output, const juce::String& key)
{
    const auto at = output.lastIndexOf (" " + key + "=");
    return at < 0 ? 0 : output.substring (at + key.length() + 2).getLargeIntValue();
}

// The part of the loop tool's last figures about one stream ("playback" or "capture").
juce::String lastFiguresOf (const juce::String& output, const juce::String& stream)
{
    juce::String last;
    for (auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("buffers"))
            last = line;
    return last.fromFirstOccurrenceOf (stream, false, false).upToFirstOccurrenceOf (";", false, false);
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
        // every block, and counted none. What the server's own loopback is spared here is the
        // machine's load on a process of its own: underflows, short blocks and dropped input, which
        // the device counts (each is a gap or a jump: up to two clicks) and which also lower the
        // tone's measured frequency (printed above, not held to a limit). Clicks beyond those are
        // the device's own fault, whatever the load.
        const auto counted =
            lastCount (figures, "gaps") + lastCount (figures, "underflows") + lastCount (figures, "skips");
        std::printf ("%s %d frames: counted xruns and skips %lld; server deliveries more than two blocks apart: "
                     "capture %lld, playback requests %lld\n",
                     nameOf (kind), block, (long long) counted, (long long) lastCount (lastFiguresOf (figures, "capture"), "late"),
                     (long long) lastCount (lastFiguresOf (figures, "playback"), "late"));
        EXPECT_LE (ourClicks, theirClicks + 2 * counted + 3) << figures;
        EXPECT_LE (zeros, 10) << figures;
    }
}

double largest (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

juce::String describe (const std::vector<double>& v)
{
    juce::String s;
    for (auto d : v)
        s << juce::String (d * 1000.0, 1) << " ";
    return s;
}

// The times in [from, to) seconds, as "1.234 1.567".
juce::String timesBetween (const std::vector<double>& times, double from, double to)
{
    juce::String s;
    for (auto t : times)
        if (t >= from && t < to)
            s << juce::String (t, 3) << " ";
    return s;
}

// What the processor adds at its defaults (the pitch shifter's window and the limiter's look-ahead).
constexpr double processorSeconds = 768.0 / 48000.0;

// Clicks into the microphone, echoes at the headphones, several starts of the device: the first
// seconds of each, a second after a 1 s stall of the whole process, and 5 s after the microphone
// went away and came back (on PipeWire, whose microphone here is a monitor, the default source
// moves away and back). The clicks and the headphones both play into "rec", whose monitor is the
// one recording, so clicks and echoes share its clock. On PulseAudio "feed" and "headphones" are
// filters on "rec" that add no delay and nothing else reads "rec"; on PipeWire such sinks are
// loopbacks that add a graph period or more, so the clicks and the device play into "rec" itself,
// the headphones.
struct RoundTripLimits
{
    Server kind;
    int block, starts;
    double limitSeconds; // mic to ears, the processor included
    // PipeWire 0.3's front delivers a capture stream that moved to another source and back late
    // and in part (most blocks short, 8-19 ms more delay for seconds, new streams too): measured
    // and printed there, not held.
    bool replugHeld;
};

void runStarts (RoundTripLimits limits)
{
    const auto kind = limits.kind;
    RunningServer server (kind);
    if (! server.installed())
        GTEST_SKIP() << nameOf (kind) << " is not installed";
    ASSERT_TRUE (server.started) << server.startError;

    RoundTripRig rig (server.address());
    juce::String error;
    const bool filters = kind == Server::pulseAudio;
    const juce::String feed = filters ? "feed" : "rec", headphones = filters ? "headphones" : "rec";
    ASSERT_GE (rig.addSink ("rec", 48000, error), 0) << error;
    if (filters)
    {
        ASSERT_GE (rig.addSinkOnto (feed, "rec", error), 0) << error;
        ASSERT_GE (rig.addSinkOnto (headphones, "rec", error), 0) << error;
    }
    ASSERT_GE (rig.addSink ("spare", 48000, error), 0) << error;
    // Loaded either way: the device lists "Default" only beside a source that is not a monitor.
    int mic = rig.addMic (feed, error);
    ASSERT_GE (mic, 0) << error;
    const auto microphone = filters ? juce::String ("mic") : feed + ".monitor";
    ASSERT_TRUE (setDefault (rig, "set-default-sink", headphones));
    ASSERT_TRUE (setDefault (rig, "set-default-source", microphone));
    const auto clickFile = rig.folder().getChildFile ("clicks.wav");
    RoundTripRig::writeClickTrain (clickFile, 16.0 * limits.starts + 10.0, 48000);
    ASSERT_TRUE (rig.startRecording ("rec", 48000));
    ASSERT_TRUE (rig.startFeed (clickFile, feed));

    struct Window
    {
        double from, to;
        juce::String what;
        bool held;
        double behind; // how far the recording ran behind the wall clock at the event (s)
        int64_t xruns = 0, lateCaptures = 0, lateRequests = 0; // counted inside the window
        int cushion = 0; // input frames the device kept beyond a block, the more of its start and end
    };
    // Windows are placed on the recording's own time (its first sample came some time after it was
    // started, over a second at times under load); each ends half a second before the next event, as
    // the recording's length runs behind what it holds by up to a fifth of a second.
    std::vector<Window> windows;
    juce::String figures;
    for (int run = 0; run < limits.starts; ++run)
    {
        const int loop = rig.startLoop ({ "sound-server", "-", "-", "48000", juce::String (limits.block) });
        ASSERT_GT (loop, 0) << rig.loopOutput();
        const double started = rig.secondsSinceRecordingStart(), heardStart = rig.recordedSeconds();
        windows.push_back ({ heardStart, heardStart + 2.5, "start " + juce::String (run + 1), true, started - heardStart });
        sleepUntil (rig, started + 3.0);
        ::kill (loop, SIGUSR1);

        ::kill (loop, SIGSTOP);
        std::this_thread::sleep_for (std::chrono::seconds (1));
        ::kill (loop, SIGCONT);
        const double continued = rig.secondsSinceRecordingStart(), heardContinued = rig.recordedSeconds();
        windows.push_back ({ heardContinued + 1.0, heardContinued + 2.5,
                             "after the stall of start " + juce::String (run + 1), true, continued - heardContinued });
        sleepUntil (rig, continued + 1.0);
        ::kill (loop, SIGUSR1);
        sleepUntil (rig, continued + 3.0);
        ::kill (loop, SIGUSR1);

        if (kind == Server::pulseAudio)
        {
            // The microphone goes away for half a second and comes back.
            ASSERT_EQ (rig.pactl ({ "unload-module", juce::String (mic) }), 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            ASSERT_GE (mic = rig.addMic (feed, error), 0) << error;
        }
        else
        {
            // A monitor cannot be unplugged: the default moves to another device and back.
            ASSERT_EQ (rig.pactl ({ "set-default-source", "mic" }), 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
        }
        ASSERT_EQ (rig.pactl ({ "set-default-source", microphone }), 0);
        const double back = rig.secondsSinceRecordingStart(), heardBack = rig.recordedSeconds();
        windows.push_back ({ heardBack + 1.0, heardBack + 4.5,
                             "within 5 s of the replug of start " + juce::String (run + 1), limits.replugHeld,
                             back - heardBack });
        sleepUntil (rig, back + 1.0);
        ::kill (loop, SIGUSR1);
        sleepUntil (rig, back + 5.0);
        ::kill (loop, SIGUSR1);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        // The device's figures at the start and end of each window: the xruns it counted inside,
        // and the capture data the server sent more than two blocks after the data before.
        // And the input it kept beyond a block then.
        std::vector<int64_t> counts, late, lateRequests, cushions;
        for (auto& line : juce::StringArray::fromLines (rig.loopOutput()))
            if (line.startsWith ("buffers"))
            {
                counts.push_back (lastCount (line, "gaps") + lastCount (line, "underflows"));
                const auto capture = lastFiguresOf (line, "capture");
                late.push_back (lastCount (capture, "late"));
                lateRequests.push_back (lastCount (lastFiguresOf (line, "playback"), "late"));
                cushions.push_back (lastCount (capture, "cushion"));
            }
        for (size_t i = 0; i < 3 && counts.size() >= 6; ++i)
        {
            auto& w = windows[windows.size() - 3 + i];
            w.xruns = counts[2 * i + 1] - counts[2 * i];
            w.lateCaptures = late[2 * i + 1] - late[2 * i];
            w.lateRequests = lateRequests[2 * i + 1] - lateRequests[2 * i];
            w.cushion = (int) juce::jmax (cushions[2 * i], cushions[2 * i + 1]);
        }
        figures << rig.loopOutput();
        rig.stopLoop();
    }
    sleepUntil (rig, rig.secondsSinceRecordingStart() + 1.0);
    std::vector<float> left, right;
    double rate = 0;
    ASSERT_TRUE (rig.finishRecording (left, right, rate));
    const auto heardClicks = RoundTripRig::onsets (left, rate), echoes = RoundTripRig::onsets (right, rate);
    const auto delays = RoundTripRig::matchDelays (heardClicks, echoes, 0.5);

    // The starts, stalls and replugs hold the limit: the median of their windows' delays. Each
    // settles the capture's phase against the playback's anew, so that one window may stand up to a
    // block above, and a single echo in it a block later still. Where the loaded machine made the
    // server late (capture data or playback requests more than two blocks apart) or the device
    // count xruns, the device keeps up to two blocks of input more for a while so that the next
    // blocks are whole: that much more is allowed in such a window and while the device holds more
    // than its least cushion (half a block). There an echo that fell into a dropout comes later by
    // the dropout: one such is not held. A window in which the server itself was late more than ten
    // times measures the machine, not the device: it is shown, not held; where most were, the run
    // is skipped as unmeasurable.
    const double block = limits.block / 48000.0;
    juce::String table;
    std::vector<double> medians;
    int disturbedWindows = 0, heldWindows = 0, unmeasurable = 0;
    for (auto& w : windows)
    {
        const auto part = RoundTripRig::delaysBetween (delays, w.from, w.to);
        table << w.what << " (" << (int) w.xruns << " xruns, " << (int) w.lateCaptures << " late captures, "
              << (int) w.lateRequests << " late requests, cushion " << w.cushion << ", recording "
              << juce::String (w.behind, 2) << " s behind): " << describe (part) << "ms; ";
        if (! w.held)
            continue;
        ++heldWindows;
        if (juce::jmax (w.lateCaptures, w.lateRequests) > 10)
        {
            ++unmeasurable;
            continue;
        }
        const bool disturbed = w.xruns > 0 || w.lateCaptures > 0 || w.lateRequests > 0;
        const double limit = limits.limitSeconds + (disturbed || w.cushion > limits.block / 2 ? 2 * block : 0.0);
        auto held = part;
        if (disturbed && held.size() > 3)
            held.erase (std::max_element (held.begin(), held.end()));
        const auto shown = w.what + " (" + juce::String ((int) w.xruns) + " xruns, " + juce::String ((int) w.lateCaptures)
                           + " late captures, " + juce::String ((int) w.lateRequests) + " late requests, cushion "
                           + juce::String (w.cushion) + "): " + describe (part)
                           + "\nclicks heard at (s): " + timesBetween (heardClicks, w.from - 0.1, w.to)
                           + "\nechoes heard at (s): " + timesBetween (echoes, w.from - 0.1, w.to) + "\n" + figures;
        EXPECT_GE (part.size(), 3u) << shown;
        EXPECT_LE (RoundTripRig::median (part) + processorSeconds, limit + block) << shown;
        EXPECT_LE (largest (held) + processorSeconds, limit + 2 * block) << shown;
        medians.push_back (RoundTripRig::median (part));
        disturbedWindows += disturbed ? 1 : 0;
    }
    std::printf ("%s %d frames, round trip of the device without the processor (ms): %s\n%s\n", nameOf (kind),
                 limits.block, table.toRawUTF8(), figures.trim().replace ("\n", "; ").toRawUTF8());
    if (2 * unmeasurable > heldWindows)
        GTEST_SKIP() << "the server was late more than ten times in " << unmeasurable << " of " << heldWindows
                     << " windows: this machine cannot run it on time now";
    const bool mostlyDisturbed = 2 * disturbedWindows > (int) medians.size();
    EXPECT_LE (RoundTripRig::median (medians) + processorSeconds,
               limits.limitSeconds + (mostlyDisturbed ? 2 * block : 0.0))
        << disturbedWindows << " of " << medians.size() << " windows disturbed: " << table;
}

class SoundServerRoundTrip : public ::testing::TestWithParam<RoundTripLimits>
{
};

TEST_P (SoundServerRoundTrip, EveryStartStallAndReplugStaysWithinTheLimit)
{
    runStarts (GetParam());
}

// 30 ms at 256 frames and 25 ms at 128, the processor's 16 ms included. PipeWire passes a block at
// 256 frames in two graph periods; after a stall one period more (2.7 ms) stands at times.
INSTANTIATE_TEST_SUITE_P (Servers, SoundServerRoundTrip,
                          ::testing::Values (RoundTripLimits { Server::pulseAudio, 256, 5, 0.030, true },
                                             RoundTripLimits { Server::pulseAudio, 128, 2, 0.025, true },
                                             RoundTripLimits { Server::pipeWire, 256, 5, 0.030 + 128.0 / 48000.0,
                                                               false },
                                             RoundTripLimits { Server::pipeWire, 128, 2, 0.025, false }),
                          [] (const auto& info)
                          {
                              return std::string (nameOf (info.param.kind)) + "_" + std::to_string (info.param.block)
                                     + "Frames" + std::to_string (info.param.starts) + "Starts";
                          });

INSTANTIATE_TEST_SUITE_P (Servers, SoundServerClean, ::testing::Values (Server::pulseAudio, Server::pipeWire),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });
} // namespace
