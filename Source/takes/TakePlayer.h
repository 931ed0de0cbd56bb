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

    // Loads a take's file for the preview (message thread); false when it can't be read.
    bool load (const juce::File& file);
    // Stops the preview, detaches and deletes its source and clears the loaded take.
    void unload();
    juce::File getLoadedFile() const;

    juce::TimeSliceThread readerThread { "Take Preview Reader" };
    juce::AudioTransportSource transport;

private:
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    juce::File loadedFile;
    juce::CriticalSection loadLock;

    JUCE_DECLARE_NON_COPYABLE (TakePlayer)
};
