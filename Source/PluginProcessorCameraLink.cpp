// The camera engine's view of the audio side. Every answer reads the processor's atomics once;
// the ring and the detector it hands out live as long as the processor.
#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double mixOutTargetMs = 20.0;   // the Mix Out ring's fill without a video delay
constexpr double streamPathMs = 10.7;     // what the streaming application adds
constexpr double maxVideoDelayMs = 300.0;
constexpr double resyncStepMs = 10.0;     // a target move beyond this re-primes the renderer
} // namespace

// Microphone to the processor's output: the input side, the device buffer and our own latency.
double LarimonAudioProcessor::CameraAudioLink::inputPathMs() const
{
    const double storedRate = processor->sampleRate.load();
    const double rate = storedRate > 0.0 ? storedRate : 48000.0;
    return processor->latency.inputExtraLatencyMs.load() + processor->latency.deviceBufferMs.load()
           + processor->preparedLatencies.reportedSamples.load() * 1000.0 / rate;
}

double LarimonAudioProcessor::CameraAudioLink::audioLatencyMs() const
{
    const double input = inputPathMs();
    if (processor->mixOut.mixOutActive.load())
        return processor->latency.mixOutLatencyMs.load() + mixOutTargetMs + streamPathMs + input;
    return processor->latency.outputLatencyMs.load() + (processor->controls.outputIsStream.load() ? streamPathMs : 0.0) + input;
}

double LarimonAudioProcessor::CameraAudioLink::baseLatencyMs() const
{
    return processor->latency.inputExtraLatencyMs.load();
}

bool LarimonAudioProcessor::CameraAudioLink::setVideoDelayMs (double ms)
{
    // Only the Mix Out path can hold the sound back; a NaN counts as no delay.
    const bool active = processor->mixOut.mixOutActive.load();
    const double delay = active && ms >= 0.0 ? juce::jmin (ms, maxVideoDelayMs) : 0.0;
    processor->latency.videoDelayMs.store (delay);

    auto& ring = *processor->mixOut.mixOutRing;
    const double target = juce::jmax (delay + mixOutTargetMs, 2.0);
    const double previous = ring.targetFillMs.exchange (target);
    if (std::abs (target - previous) > resyncStepMs)
        ring.resync.store (1);
    return active;
}

ClapDetector* LarimonAudioProcessor::CameraAudioLink::peakScanner()
{
    return &processor->clapDetector;
}

float LarimonAudioProcessor::CameraAudioLink::musicPeak() const
{
    return juce::jmax (processor->meters.musicMeterLeft.load(), processor->meters.musicMeterRight.load());
}

float LarimonAudioProcessor::CameraAudioLink::voicePeak() const
{
    return juce::jmax (processor->meters.micMeter.load(), processor->meters.micMeterSoft.load());
}

int LarimonAudioProcessor::CameraAudioLink::padHitCount() const
{
    const auto& quick = processor->quickActions;
    return quick != nullptr ? (int) quick->padPlayCount.load() : 0;
}

mrcam::CameraAudioRing* LarimonAudioProcessor::CameraAudioLink::audioRing()
{
    return &processor->cameraAudio;
}

double LarimonAudioProcessor::CameraAudioLink::streamLatencyMs() const
{
    if (processor->mixOut.mixOutActive.load())
        return processor->latency.videoDelayMs.load() + mixOutTargetMs + processor->latency.mixOutLatencyMs.load() + streamPathMs;
    return processor->latency.outputLatencyMs.load() + (processor->controls.outputIsStream.load() ? streamPathMs : 0.0);
}
