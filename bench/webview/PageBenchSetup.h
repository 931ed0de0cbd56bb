#pragma once

// The start of the page benchmarks: a private PulseAudio with speakers (the default) and
// headphones, and the program's sound-server device on the headphones.
#include "platform/SoundServerDeviceType.h"

#include "PrivatePulseServer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdio>
#include <memory>

namespace pagebench
{
// False, with the reason printed, when the server did not start.
inline bool startServer (mireltest::PrivatePulseServer& pulse)
{
    juce::String error;
    if (pulse.start ({ { "speakers", "Speakers", "speaker" }, { "phones", "Headphones", "headphone" } }, error)
        && pulse.runTool ("pactl", { "set-default-sink", "speakers" }) == 0)
        return true;
    std::fprintf (stderr, "no sound server: %s\n", error.toRawUTF8());
    return false;
}

// The headphones opened stereo at 48 kHz in blocks of 480, or nullptr with the reason printed.
inline std::unique_ptr<juce::AudioIODevice> openHeadphones (mirel::platform::SoundServerDeviceType& deviceType)
{
    deviceType.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (deviceType.createDevice ("Headphones", {}));
    juce::BigInteger stereo;
    stereo.setRange (0, 2, true);
    if (device == nullptr || device->open ({}, stereo, 48000.0, 480).isNotEmpty())
    {
        std::fprintf (stderr, "the headphone sink did not open\n");
        return nullptr;
    }
    return device;
}
} // namespace pagebench
