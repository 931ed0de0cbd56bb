#pragma once

#include "dsp/ClapDetector.h"

#include <juce_core/juce_core.h>
#include <atomic>

namespace mrcam
{
// The stream's mono mix for the audio-reactive effects. The audio thread appends each block
// while `active` is set (the camera engine sets and clears it) and records the device rate.
struct CameraAudioRing
{
    static constexpr int size = 65536;

    float samples[size] {};
    std::atomic<int> writeIndex { 0 };             // wraps at size
    std::atomic<juce::int64> samplesWritten { 0 }; // grows by each block's length
    std::atomic<double> rate { 48000.0 };
    std::atomic<bool> active { false };
};

// What the camera engine reads of the audio side: timing, levels, claps, pad hits and the stream
// mix. Every call may come from the engine's render thread or the message thread; none locks.
class AudioLatencySource
{
public:
    virtual ~AudioLatencySource() = default;

    // Microphone to what the audience hears, ms.
    virtual double audioLatencyMs() const = 0;
    // Input side before the device buffer, ms.
    virtual double baseLatencyMs() const = 0;
    // Holds the stream's sound back by ms where the sound side can; false when it cannot
    // (then the picture has to wait instead).
    virtual bool setVideoDelayMs (double ms) = 0;
    // The microphone's clap detector, which the engine arms and disarms.
    virtual ClapDetector* peakScanner() = 0;
    // Levels 0..1: the louder music channel, the louder voice meter.
    virtual float musicPeak() const = 0;
    virtual float voicePeak() const = 0;
    // Sound pads started so far.
    virtual int padHitCount() const = 0;
    virtual CameraAudioRing* audioRing() = 0;
    // Delay added after the processor on the way to the audience, ms.
    virtual double streamLatencyMs() const = 0;
};
} // namespace mrcam
