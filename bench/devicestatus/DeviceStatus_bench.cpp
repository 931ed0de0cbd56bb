// One refresh of the main window's device picture on a private PulseAudio with 30 sinks (one a
// virtual cable), the program playing through the server's default device, whose names the
// refresh asks the server for (needs a display: run under xvfb-run).
#include "PrivatePulseServer.h"

#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

static void BM_RefreshDeviceStatus30Sinks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<mireltest::PrivatePulseServer::Sink> sinks;
    for (int i = 0; i < 29; ++i)
        sinks.push_back ({ "sink" + juce::String (i), "Speakers " + juce::String (i) + " (USB Audio)", "speaker" });
    sinks.push_back ({ "cable", "CABLE Input (VB-Audio Virtual Cable)", "" });
    mireltest::PrivatePulseServer server;
    juce::String error;
    if (! server.start (sinks, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    server.runTool ("pactl", { "set-default-sink", "sink0" });

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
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
            editor.refreshDeviceStatus();
            millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        std::sort (millis.begin(), millis.end());
        if (! millis.empty())
        {
            state.counters["median_ms"] = millis[millis.size() / 2];
            state.counters["max_ms"] = millis.back();
        }
        state.SetLabel (editor.outputNameShown().toStdString());
    }
    processor.reset();
}
BENCHMARK (BM_RefreshDeviceStatus30Sinks)->Iterations (200)->Unit (benchmark::kMillisecond);
