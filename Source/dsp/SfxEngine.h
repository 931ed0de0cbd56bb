#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Sound-pad player: 20 sample slots, up to 12 voices mixed into the output block.
// The message thread commands it through a single-producer, single-consumer queue;
// the audio thread drains the queue at the start of each process() call and mixes.
// Samples are freed only on the message thread: a sample's useCount keeps it alive
// (in its slot or in the parked list) while a command or a voice still points at it.
class SfxEngine
{
public:
    static constexpr int numSlots = 20;
    static constexpr int numVoices = 12;
    static constexpr int queueSize = 256;

    struct Sample
    {
        juce::AudioBuffer<float> buffer { 2, 0 }; // always 2 channels
        double sampleRate = 48000.0;              // the sound's own rate
        std::atomic<std::int32_t> useCount { 0 }; // commands in flight + voices playing it
    };

    using SamplePtr = std::shared_ptr<Sample>;

    enum : std::uint8_t { kindPlay = 0, kindStop = 1, kindStopAll = 2 };

    struct Command
    {
        std::uint8_t kind = kindPlay; // anything but play or stop-all stops one slot
        int slot = 0;
        Sample* sample = nullptr;     // play only; its useCount was raised for this command
        float gain = 1.0f;
    };

    SfxEngine();
    ~SfxEngine();

    // Audio set-up; a rate not above 8000 Hz counts as 48000. Stopped voices fade over 10 ms.
    void prepare (double newSampleRate) noexcept;

    // Message thread. Queues one command; on a full queue it is dropped and a carried
    // sample's useCount is lowered again.
    void postCommand (const Command& command) noexcept;

    // Message thread. Starts the slot's sound from the beginning at the given pad gain.
    void play (int slot, float gain) noexcept;

    // Message thread. Fades out every playing voice.
    void stopAll() noexcept;

    // Message thread. Stops the slot, parks its old sample and installs the new one (may be empty).
    void setSample (int slot, SamplePtr newSample);

    // Message thread. Frees parked samples that nothing refers to any more.
    void releaseParkedSamples();

    // Message thread. The sample the slot holds now (null when empty or out of range).
    SamplePtr getSample (int slot) const { return juce::isPositiveAndBelow (slot, numSlots) ? slots[(size_t) slot] : nullptr; }

    // Audio thread. Adds the playing voices into the buffers (never clears them); right may be null.
    void process (float* left, float* right, int numSamples, float masterGain) noexcept;

    // How far through its sound the newest playing voice of each slot is (0..1), or -1 when idle.
    // Written by the audio thread after every block.
    std::array<std::atomic<float>, numSlots> slotProgress;

    float getSlotProgress (int slot) const noexcept
    {
        return juce::isPositiveAndBelow (slot, numSlots) ? slotProgress[(size_t) slot].load (std::memory_order_relaxed)
                                                         : -1.0f;
    }

    // Decodes WAV, MP3, FLAC, Ogg Vorbis or AIFF into a normalised 2-channel sample of at most
    // maxSeconds. On failure returns null and sets error to a text for the user.
    static SamplePtr decodeSample (std::unique_ptr<juce::InputStream> input, juce::String& error, double maxSeconds);
    static SamplePtr loadSampleFile (const juce::File& file, juce::String& error, double maxSeconds);

private:
    struct Voice
    {
        Sample* sample = nullptr; // null = free
        int slot = -1;
        double position = 0.0;    // in samples of the sound's own rate
        float gain = 1.0f;
        float fade = 1.0f;
        bool stopping = false;
        std::uint32_t order = 0;  // playCounter when started; larger = newer
    };

    void applyCommand (const Command& command) noexcept;
    void mixVoice (Voice& voice, float* left, float* right, int numSamples, float masterGain) noexcept;
    static void endVoice (Voice& voice) noexcept;

    // Message thread only.
    std::array<SamplePtr, numSlots> slots;
    std::vector<SamplePtr> parked;

    juce::AbstractFifo commandFifo { queueSize };
    std::array<Command, queueSize> commands;

    // Audio thread only (after prepare).
    std::array<Voice, numVoices> voices;
    std::uint32_t playCounter = 0;
    double sampleRate = 48000.0;
    float fadeStep = 1.0f / 480.0f;

    JUCE_DECLARE_NON_COPYABLE (SfxEngine)
};

static_assert (sizeof (SfxEngine::Command) == 24, "pad commands are 24 bytes");
