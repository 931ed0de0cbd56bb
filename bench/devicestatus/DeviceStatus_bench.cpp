// The main window's device picture on a private PulseAudio with 30 sinks (one a virtual cable),
// the program playing through the server's default device: one refresh on the message thread, and
// the sound-server read that the refresh hands to its reader thread (needs a display: run under
// xvfb-run).
#include "MessagePump.h"
#include "PrivatePulseServer.h"

#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/main/PluginEditor.h"
#include "ui/main/EditorAudioReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Sets up the desk both benchmarks measure against: sink0 to sink28 as speakers and one cable, 30
// in all. On false the server did not start, and the callers skip the benchmark with the text in
// error.
bool startDesk (mireltest::PrivatePulseServer& server, juce::String& error)
{
    std::vector<mireltest::PrivatePulseServer::Sink> sinks;
    for (int i = 0; i < 29; ++i)
        sinks.push_back ({ "sink" + juce::String (i), "Speakers " + juce::String (i) + " (USB Audio)", "speaker" });
    sinks.push_back ({ "cable", "CABLE Input (VB-Audio Virtual Cable)", "" });
    if (! server.start (sinks, error))
        return false;
    // Only after start has succeeded is there a server for pactl to talk to; the device opened
    // later by its default name then has sink0 behind it.
    server.runTool ("pactl", { "set-default-sink", "sink0" });
    return true;
}

// Turns one run's samples into counters. It sorts the caller's vector in place, so the order of
// the refreshes is lost afterwards.
void report (benchmark::State& state, std::vector<double>& millis)
{
    std::sort (millis.begin(), millis.end());
    // With no samples the mean would divide by zero and back() would have no element to return.
    if (millis.empty())
        return;
    double sum = 0.0;
    for (auto m : millis)
        sum += m;
    state.counters["mean_ms"] = sum / (double) millis.size();
    // The upper of the two middle values for an even count: with 200 samples this is index 100,
    // the 101st smallest.
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}
} // namespace

static void BM_RefreshDeviceStatus30Sinks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::PrivatePulseServer server;
    juce::String error;
    if (! startDesk (server, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Declared outside the inner block because the editor holds a reference to it: the editor and
    // the device manager are gone before the reset below.
    auto processor = std::make_unique<LarimonAudioProcessor>();
    {
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<mirel::platform::SoundServerDeviceType>());
        devices.setCurrentAudioDeviceType (mirel::platform::SoundServerDeviceType::displayName(), true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = mirel::platform::SoundServerDeviceType::defaultDeviceName();
        setup.useDefaultOutputChannels = true;
        devices.setAudioDeviceSetup (setup, true);

        LarimonAudioProcessorEditor editor (*processor, LarimonAudioProcessorEditor::Context { true, true });
        editor.useDeviceManagerForTesting (&devices);
        std::vector<double> millis;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            // Only the call itself is timed. The reader's answers are waited for after the loop,
            // so they do not count here.
            editor.refreshDeviceStatus();
            millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        report (state, millis);
        // The reader's answers reach the picture once the message loop runs.
        mireltest::pumpUntil ([&] { return editor.deviceWatch().namesAnswered == editor.deviceWatch().namesRequested; });
        // Read after the pump, so the label can show the name the reader answered with.
        state.SetLabel (editor.outputNameShown().toStdString());
    }
    processor.reset();
}
// A fixed count keeps the library from calling the function repeatedly to find one, which would
// start the server and its 30 sinks anew each time.
BENCHMARK (BM_RefreshDeviceStatus30Sinks)->Iterations (200)->Unit (benchmark::kMillisecond);

// What the reader thread does for one refresh, off the message thread.
static void BM_ReadDeviceNames30Sinks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::PrivatePulseServer server;
    juce::String error;
    if (! startDesk (server, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    std::vector<double> millis;
    // Outlives the loop so that the last read can supply the label.
    mainwindow::SoundServerNames names;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Called directly on this thread, so a sample spans the whole read and not just its
        // hand-over.
        names = mainwindow::readSoundServerNames (500);
        millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    report (state, millis);
    state.SetLabel (names.sink.toStdString());
}
BENCHMARK (BM_ReadDeviceNames30Sinks)->Iterations (200)->Unit (benchmark::kMillisecond);
