#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>

// Plays a recorded take as a preview inside the audio block.
class TakePlayer
{
public:
    TakePlayer();
    ~TakePlayer();

    // Audio thread: false and nothing written unless a loaded take is playing; otherwise pulls the
    // take on and writes it into left/right only when audible and enabled, returning that condition.
    bool renderNextBlock (float* left, float* right, int numSamples, bool audible) noexcept;

    // Set up by the processor's preparation.
    double rate = 48000.0;
    int chunkSize = 512;
    juce::AudioBuffer<float> chunkBuffer;
    int rampLength = 0;
    float gain = 1.0f;
    std::atomic<bool> prepared { false };
    std::atomic<bool> enabled { true };

    juce::TimeSliceThread readerThread { "Take Preview Reader" };
    juce::AudioTransportSource transport;

private:
    JUCE_DECLARE_NON_COPYABLE (TakePlayer)
};
