/*
 * Converts device, processor and music input delays from frames to milliseconds and sums them per
 * path; without a device, the output and voice parts stay zero.
 */
#include "audio/PathDelays.h"
#include "PluginProcessor.h"

namespace routing
{
PathDelays measurePathDelays (const LarimonAudioProcessor& processor, juce::AudioIODevice* device)
{
    PathDelays d;
    if (device != nullptr)
    {
        const double rate = juce::jmax (device->getCurrentSampleRate(), 8000.0);
        const int buffer = device->getCurrentBufferSizeSamples();
        d.outputMs = (buffer + device->getOutputLatencyInSamples()) * 1000.0 / rate;
        // Input and output each cost a block: 480 frames at 48 kHz give 20 ms before any other
        // latency.
        d.voiceMs =
            (buffer + device->getInputLatencyInSamples() + processor.getLatencySamples()) * 1000.0 / rate + d.outputMs;
    }
    d.bufferMs = processor.musicRing.musicTargetMs.load();
    const double captureRate = juce::jmax (processor.musicRing.musicSourceRate.load(), 8000.0);
    d.captureMs = processor.musicRing.lastPacketFrames.load() * 1000.0 / captureRate;
    d.keyMs = processor.blockStatus.musicTransposeLatencyMs.load();
    d.musicMs = d.bufferMs + d.captureMs + d.keyMs + d.outputMs;
    return d;
}
} // namespace routing
