#pragma once

// A standalone processor playing through the program's sound-server device into a sink of a
// private PulseAudio (whose system audio its capture also takes). Stopped in reverse order.
#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"

#include "ProcessorHarness.h"
#include "support/PrivatePulseServer.h"
#include "support/WebViewHelperPath.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

namespace mireltest
{
// Why a web page cannot be played through the sound server here (no web view helper, no
// pulseaudio), or empty.
inline juce::String pageAudioUnavailable()
{
    if (*webViewHelperPath == 0)
        return "no web view helper in this build";
    if (! PrivatePulseServer::isInstalled())
        return "pulseaudio is not installed (apt-get install pulseaudio pulseaudio-utils)";
    return {};
}

struct ProcessorOnSoundServer
{
    ~ProcessorOnSoundServer() { stop(); }

    // Starts the server with the sinks, makes one of them the default and plays a new processor
    // on the device of that description at 48 kHz; the reason when something failed, else empty.
    juce::String start (const std::vector<PrivatePulseServer::Sink>& sinks, const juce::String& defaultSink,
                        const juce::String& deviceName)
    {
        juce::String error;
        if (! server.start (sinks, error))
            return error;
        if (server.runTool ("pactl", { "set-default-sink", defaultSink }) != 0)
            return "pactl set-default-sink failed";
        processor = ProcessorHarness::make (juce::AudioProcessor::wrapperType_Standalone);
        deviceType.scanForDevices();
        device.reset (deviceType.createDevice (deviceName, {}));
        if (device == nullptr)
            return "no device " + deviceName + " in " + deviceType.getDeviceNames().joinIntoString (", ");
        juce::BigInteger stereo;
        stereo.setRange (0, 2, true);
        if (auto opened = device->open ({}, stereo, 48000.0, 480); opened.isNotEmpty())
            return opened;
        player.setProcessor (processor.get());
        device->start (&player);
        return {};
    }

    // Speakers (the default) and headphones, the processor on the headphones.
    juce::String startOnHeadphones()
    {
        return start ({ { "speakers", "Speakers", "speaker" }, { "phones", "Headphones", "headphone" } }, "speakers",
                      "Headphones");
    }

    void stop()
    {
        if (device != nullptr)
        {
            device->stop();
            device->close();
            device.reset();
        }
        player.setProcessor (nullptr);
        processor.reset();
    }

    PrivatePulseServer server;
    std::unique_ptr<LarimonAudioProcessor> processor;
    mirel::platform::SoundServerDeviceType deviceType;
    std::unique_ptr<juce::AudioIODevice> device;
    juce::AudioProcessorPlayer player;
};
} // namespace mireltest
