// Minute-long round trips through the sound-server device, on a private PulseAudio and a private
// PipeWire: the delay stays small and steady, and comes back after a stall and a change of the
// default sink.
#include "support/PrivatePipeWireServer.h"
#include "support/PrivatePulseServer.h"
#include "support/RoundTripRig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <signal.h>
#include <thread>

using mireltest::RoundTripRig;

namespace
{
void sleepUntil (const RoundTripRig& rig, double seconds)
{
    while (rig.secondsSinceRecordingStart() < seconds)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

juce::String describe (const std::vector<RoundTripRig::Delay>& delays)
{
    juce::String s;
    for (auto& d : delays)
        s << juce::String (d.time, 2) << ":" << juce::String (d.seconds * 1000.0, 1) << " ";
    return s;
}

// Stops the recording and the loop, and pairs the clicks (left) with their echoes (right); info
// describes what was found.
bool pairEchoes (RoundTripRig& rig, std::vector<RoundTripRig::Delay>& delays, juce::String& info)
{
    std::vector<float> left, right;
    double rate = 0;
    const bool recorded = rig.finishRecording (left, right, rate);
    rig.stopLoop();
    if (! recorded)
        return false;
    const auto heardClicks = RoundTripRig::onsets (left, rate), echoes = RoundTripRig::onsets (right, rate);
    delays = RoundTripRig::matchDelays (heardClicks, echoes, 0.5);
    info = juce::String ((int) heardClicks.size()) + " clicks, " + juce::String ((int) echoes.size())
           + " echoes; delays (s:ms): " + describe (delays) + "\n" + rig.loopOutput();
    return true;
}

enum class Microphone
{
    remappedMonitor, // "mic", the left channel of the feed's monitor
    monitor          // the feed's monitor itself; its left channel carries the clicks
};

// 62 s at 48 kHz and 256 frames: stall of 1 s at 20 s, default sink moved at 35 s and back at 45 s.
void runRoundTrip (const juce::String& address, Microphone microphone)
{
    RoundTripRig rig (address);
    juce::String error;
    ASSERT_GE (rig.addSink ("feed", 48000, error), 0) << error;
    ASSERT_GE (rig.addSinkOnto ("feed2", "feed", error), 0) << error;
    // Loaded either way: the device lists "Default" only beside a source that is not a monitor.
    ASSERT_GE (rig.addMic ("feed", error), 0) << error;
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "feed" }), 0);
    ASSERT_EQ (rig.pactl ({ "set-default-source", microphone == Microphone::monitor ? "feed.monitor" : "mic" }), 0);

    const auto clickFile = rig.folder().getChildFile ("clicks.wav");
    const auto clicks = RoundTripRig::writeClickTrain (clickFile, 75.0, 48000);
    ASSERT_TRUE (rig.startRecording ("feed", 48000));
    ASSERT_TRUE (rig.startFeed (clickFile, "feed"));
    const int loop = rig.startLoop ({ "sound-server", "-", "-", "48000", "256" });
    ASSERT_GT (loop, 0) << rig.loopOutput();

    // Events are placed on the recording's own time, which runs behind the wall clock (by up to 2 s
    // when the server held everything at the device's start).
    sleepUntil (rig, 20.0);
    const double stopped = rig.recordedSeconds();
    ::kill (loop, SIGSTOP);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    ::kill (loop, SIGCONT);
    const double continued = rig.recordedSeconds();

    sleepUntil (rig, 35.0);
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "feed2" }), 0);
    const double moved = rig.recordedSeconds();
    sleepUntil (rig, 45.0);
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "feed" }), 0);
    const double movedBack = rig.recordedSeconds();
    sleepUntil (rig, 62.0);

    std::vector<float> left, right;
    double rate = 0;
    ASSERT_TRUE (rig.finishRecording (left, right, rate));
    rig.stopLoop();

    // Clicks as the microphone got them, and their echoes.
    const auto heardClicks = RoundTripRig::onsets (left, rate), echoes = RoundTripRig::onsets (right, rate);
    // Echoes later than half a second stay unpaired: a delay that long shows as missing echoes.
    const auto delays = RoundTripRig::matchDelays (heardClicks, echoes, 0.5);
    const auto info = juce::String ((int) heardClicks.size()) + " clicks, " + juce::String ((int) echoes.size())
                      + " echoes; delays (s:ms): " + describe (delays) + "\n" + rig.loopOutput();

    const auto baseline = RoundTripRig::delaysBetween (delays, 3.0, stopped);
    ASSERT_GE (baseline.size(), 15u) << info;
    const double base = RoundTripRig::median (baseline);
    EXPECT_LE (base, 0.040) << info;

    // Every echo within the limit; one second after each event the delay is back at its level.
    struct Window
    {
        double from, to;
        const char* what;
    };
    const Window windows[] { { 3.0, stopped, "before the stall" }, { continued + 1.0, moved, "after the stall" },
                             { moved + 1.0, movedBack, "after the default sink moved" },
                             { movedBack + 1.0, 61.0, "after it moved back" } };
    juce::String figures;
    for (auto w : windows)
    {
        const auto part = RoundTripRig::delaysBetween (delays, w.from, w.to);
        figures << w.what << ": " << juce::String (RoundTripRig::median (part) * 1000.0, 1) << " ms ("
                << (int) part.size() << " echoes); ";
    }
    std::printf ("round trip: %s%s\n", figures.toRawUTF8(), rig.loopOutput().trim().replace ("\n", "; ").toRawUTF8());
    for (auto w : windows)
    {
        const auto part = RoundTripRig::delaysBetween (delays, w.from, w.to);
        EXPECT_GE (part.size(), 8u) << w.what << "\n" << info;
        EXPECT_NEAR (RoundTripRig::median (part), base, 0.010) << w.what << "\n" << info;
        for (auto d : part)
            EXPECT_LE (d, 0.040) << w.what << "\n" << info;
    }
}
} // namespace

TEST (SoundServerSoak, RoundTripOnPulseAudioStaysSmallAndRecovers)
{
    if (! mireltest::PrivatePulseServer::isInstalled())
        GTEST_SKIP() << "pulseaudio is not installed";
    mireltest::PrivatePulseServer server;
    juce::String error;
    ASSERT_TRUE (server.start ({}, error)) << error;
    runRoundTrip (server.address(), Microphone::remappedMonitor);
}

// PipeWire builds the remapped microphone from a loopback of two streams that reads the very sink
// the device plays into; in that circle the capture reaches the device in bursts of two to four
// graph periods, which a device can only queue or lose, and the round trip sat at 43-59 ms. A
// desktop's microphone is a node on the graph's clock, as the sink's monitor is; captured from
// that, the same device gives four blocks, as on PulseAudio.
TEST (SoundServerSoak, RoundTripOnPipeWireStaysSmallAndRecovers)
{
    if (! mireltest::PrivatePipeWireServer::isInstalled())
        GTEST_SKIP() << "pipewire is not installed";
    mireltest::PrivatePipeWireServer server;
    juce::String error;
    ASSERT_TRUE (server.start (error)) << error;
    runRoundTrip (server.address(), Microphone::monitor);
}

// The microphone at 44.1 kHz, the speakers at 48 kHz: the delay does not creep over a minute.
// The 44.1 kHz feed plays into the speakers' left channel, so clicks and echoes share the
// speakers' clock and one recording; against the file's own times the null sinks' own lateness
// under load showed as delay.
TEST (SoundServerSoak, DifferentSourceAndSinkRatesDoNotGrowTheDelay)
{
    if (! mireltest::PrivatePulseServer::isInstalled())
        GTEST_SKIP() << "pulseaudio is not installed";
    mireltest::PrivatePulseServer server;
    juce::String error;
    ASSERT_TRUE (server.start ({}, error)) << error;
    RoundTripRig rig (server.address());
    ASSERT_GE (rig.addSink ("speakers", 48000, error), 0) << error;
    ASSERT_GE (rig.addSinkOnto ("feed", "speakers", error, 44100), 0) << error;
    ASSERT_GE (rig.addMic ("feed", error), 0) << error;
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "speakers" }), 0);
    ASSERT_EQ (rig.pactl ({ "set-default-source", "mic" }), 0);

    const auto clickFile = rig.folder().getChildFile ("clicks.wav");
    RoundTripRig::writeClickTrain (clickFile, 75.0, 44100);
    ASSERT_GT (rig.startLoop ({ "sound-server", "-", "-", "48000", "256" }), 0) << rig.loopOutput();
    ASSERT_TRUE (rig.startRecording ("speakers", 48000));
    ASSERT_TRUE (rig.startFeed (clickFile, "feed"));
    sleepUntil (rig, 63.0);

    std::vector<RoundTripRig::Delay> delays;
    juce::String info;
    ASSERT_TRUE (pairEchoes (rig, delays, info));
    const auto first = RoundTripRig::delaysBetween (delays, 2.0, 10.0);
    ASSERT_GE (first.size(), 10u) << info;
    juce::String figures;
    figures << "2 s: " << juce::String (RoundTripRig::median (first) * 1000.0, 1) << " ms";
    for (double from : { 25.0, 53.0 })
    {
        const auto later = RoundTripRig::delaysBetween (delays, from, from + 8.0);
        ASSERT_GE (later.size(), 10u) << from << " s\n" << info;
        figures << ", " << (int) from << " s: " << juce::String (RoundTripRig::median (later) * 1000.0, 1) << " ms";
        // One block, plus a millisecond for finding onsets through the rate converter.
        EXPECT_LE (RoundTripRig::median (later) - RoundTripRig::median (first), 256.0 / 48000.0 + 0.001)
            << from << " s\n"
            << info;
    }
    std::printf ("round trip across rates: %s; %s\n", figures.toRawUTF8(), rig.loopOutput().trim().replace ("\n", "; ").toRawUTF8());
}

namespace
{
// Quiet music on the right channel only: the music capture records it, and the clicks (left) and
// echoes (right) stay easy to find.
void writeQuietChord (const juce::File& file, double seconds, int rate)
{
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    for (int i = 0; i < total; ++i)
    {
        const double t = (double) i / rate;
        double v = 0;
        for (double f : { 261.63, 329.63, 392.0 })
            v += std::sin (2.0 * juce::MathConstants<double>::pi * f * t);
        buffer.setSample (1, i, (float) (1.0e-4 * v));
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, total);
}
} // namespace

// Music from another program plays to the speakers the device plays to, and the program's music
// capture records it (leaving the device's own stream out), as a singer's backing track does.
// The delay stays where it starts. 40 s per block size (the 4-minute figure is the reproducer's).
class SoundServerSoakWithMusic : public ::testing::TestWithParam<int>
{
};

TEST_P (SoundServerSoakWithMusic, DelayStaysWhereItStarts)
{
    if (! mireltest::PrivatePulseServer::isInstalled())
        GTEST_SKIP() << "pulseaudio is not installed";
    const int block = GetParam();
    mireltest::PrivatePulseServer server;
    juce::String error;
    ASSERT_TRUE (server.start ({}, error)) << error;
    RoundTripRig rig (server.address());
    ASSERT_GE (rig.addSink ("speakers", 48000, error), 0) << error;
    ASSERT_GE (rig.addSinkOnto ("feed", "speakers", error), 0) << error;
    ASSERT_GE (rig.addMic ("feed", error), 0) << error;
    ASSERT_EQ (rig.pactl ({ "set-default-sink", "speakers" }), 0);
    ASSERT_EQ (rig.pactl ({ "set-default-source", "mic" }), 0);

    constexpr double seconds = 40.0;
    const auto musicFile = rig.folder().getChildFile ("music.wav");
    writeQuietChord (musicFile, seconds + 10.0, 48000);
    const auto clickFile = rig.folder().getChildFile ("clicks.wav");
    RoundTripRig::writeClickTrain (clickFile, seconds, 48000);
    ASSERT_TRUE (rig.startPlayer (musicFile, "speakers"));
    ASSERT_GT (rig.startLoop ({ "sound-server", "-", "-", "48000", juce::String (block), "music" }), 0) << rig.loopOutput();
    ASSERT_TRUE (rig.startRecording ("speakers", 48000));
    ASSERT_TRUE (rig.startFeed (clickFile, "feed"));
    sleepUntil (rig, seconds + 1.0);

    std::vector<RoundTripRig::Delay> delays;
    juce::String info;
    ASSERT_TRUE (pairEchoes (rig, delays, info));
    const auto first = RoundTripRig::delaysBetween (delays, 2.0, 8.0);
    const auto last = RoundTripRig::delaysBetween (delays, seconds - 8.0, seconds);
    ASSERT_GE (first.size(), 10u) << info;
    ASSERT_GE (last.size(), 10u) << info;
    const double growth = RoundTripRig::median (last) - RoundTripRig::median (first);
    std::printf ("round trip with music at %d frames: %.1f ms at the start, %.1f ms at the end; %s\n", block,
                 RoundTripRig::median (first) * 1000.0, RoundTripRig::median (last) * 1000.0,
                 rig.loopOutput().trim().replace ("\n", "; ").toRawUTF8());
    // The aim is 3 ms. A block the server itself delays still leaves a step of 2 to 2.5 ms that the
    // device keeps as delay, and a loaded run can meet one or two; the old fault grew 10 ms and more
    // in these 40 s.
    EXPECT_LE (std::abs (growth), 0.006) << info;
    // The capture recorded the music (and the feed's stream into the speakers) all along.
    const auto recorded = rig.loopOutput().fromLastOccurrenceOf ("music at the end:", false, false)
                              .fromFirstOccurrenceOf ("frames=", false, false).getLargeIntValue();
    EXPECT_GT ((double) recorded, 0.9 * seconds * 48000.0) << info;
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, SoundServerSoakWithMusic, ::testing::Values (128, 256, 512));
