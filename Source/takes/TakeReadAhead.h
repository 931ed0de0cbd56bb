#pragma once

#include "platform/JobQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

// Reads a source ahead of the audio thread into a single-producer/single-consumer ring, filled by
// one loop job on a reader queue. The audio thread never waits: frames not read yet play as
// silence while the position moves on, and a seek is a generation number the reader acts on.
// The loop holds the ring and the source by shared ownership, so destruction never waits either.
class TakeReadAhead : public juce::PositionableAudioSource
{
public:
    static constexpr int ringFrames = 32768;
    static constexpr int slotFrames = 1024;

    // Takes the source; numChannels channels are read from it. The loop starts on the queue.
    TakeReadAhead (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels,
                   mirel::platform::JobQueue& readerQueue);
    ~TakeReadAhead() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // Audio thread.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    // Any thread; the reader starts over from there.
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override { return false; }
    void setLooping (bool) override {}

    // Audio thread: takes up a seek and frees what was read for the old place, also while the
    // transport does not pull (a stopped preview).
    void catchUp() noexcept;

    // Frames ready ahead of the reading position, ringFrames once they reach the end. The reading
    // thread's.
    int framesReady() const noexcept;

    struct Ring;

private:
    std::shared_ptr<Ring> ring;
    // Audio thread only.
    std::uint32_t consumerGeneration = 0;
    juce::int64 consumerPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (TakeReadAhead)
};
