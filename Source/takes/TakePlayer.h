#pragma once

#include "platform/JobQueue.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMixer.h"
#include "takes/TakeReadAhead.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Plays a recorded take as a preview inside the audio block: a take's lines mixed on the fly with
// the current mix plan, or one file as it is. Files are read ahead on "Take Preview Reader"; the
// mix and the gain run on the audio thread, which never waits for the reader or the message thread.
class TakePlayer
{
public:
    // The lines of one take, channels 2i and 2i + 1 for line i (a mono line feeds both). Reads
    // past the end give silence; it does not loop.
    class LinesSource : public juce::PositionableAudioSource
    {
    public:
        explicit LinesSource (std::vector<std::unique_ptr<juce::AudioFormatReader>> lineReaders);

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        void setNextReadPosition (juce::int64 newPosition) override { position = newPosition; }
        juce::int64 getNextReadPosition() const override { return position; }
        juce::int64 getTotalLength() const override { return length; }
        bool isLooping() const override { return false; }
        void setLooping (bool) override {}

    private:
        std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
        juce::int64 length = 0;
        juce::int64 position = 0;
    };

    // Mixes the read-ahead lines with the newest plan it can take without waiting, in blocks of
    // 256 frames; after a seek the limiter's look-ahead frames are dropped, so a position sounds
    // as the export has it there.
    class MixedSource : public juce::PositionableAudioSource
    {
    public:
        static constexpr int mixBlock = 256;

        MixedSource (std::unique_ptr<LinesSource> lines, int lineCount, double rate, juce::SpinLock& planLock,
                     const TakeMixPlan& plan, mirel::platform::JobQueue& readerQueue);

        void prepareToPlay (int samplesPerBlock, double rate) override;
        void releaseResources() override {}
        // Audio thread.
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
        void setNextReadPosition (juce::int64 newPosition) override;
        juce::int64 getNextReadPosition() const override { return readPosition.load(); }
        juce::int64 getTotalLength() const override { return buffering.getTotalLength(); }
        bool isLooping() const override { return false; }
        void setLooping (bool) override {}

        TakeReadAhead& readAhead() noexcept { return buffering; }

        const int lineCount;

    private:
        juce::SpinLock& planLock;
        const TakeMixPlan& plan;
        TakeReadAhead buffering;
        TakeMixer mixer;
        TakeMixPlan planCopy;
        juce::AudioBuffer<float> inBlock { 4, mixBlock };
        juce::AudioBuffer<float> outBlock { 2, mixBlock };
        juce::int64 mixPosition = 0;
        juce::int64 skipRemaining = 0;
        std::atomic<juce::int64> readPosition { 0 };
        std::atomic<juce::int64> requestedPosition { 0 };
        std::atomic<bool> seekPending { true };
        int blockOffset = 0, blockRemaining = 0;
    };

    TakePlayer();
    ~TakePlayer();

    // From the processor's prepare step, on whatever thread prepares it.
    void prepare (double deviceRate, int samplesPerBlock);

    // Message thread. Loads a take's lines (or its "Mix.wav") for the mixed preview; false, with
    // nothing loaded, when a line can't be opened or there is none.
    bool load (const TakeFiles& take);
    // Loads one file for the plain preview; false, with nothing loaded, when it can't be opened.
    bool loadFile (const juce::File& file);
    // Stops and forgets the content.
    void unload();
    // Every load and loadFile call gets the next number (the first is 1). A window keeps the number
    // of its own load and, when it closes, unloads only while no other load came after it.
    juce::uint64 loadNumber() const noexcept { return loads; }
    void unloadIfLatest (juce::uint64 number);
    // Copies the plan for the next mixed block (waits for the audio thread's short copy).
    void setMixPlan (const TakeMixPlan& newPlan);
    // From where it stands, or from 0 at the end or within 10 ms of it.
    void play();
    void setPosition (double seconds);
    double getPosition() const;
    bool hasTake() const { return loadedPath.isNotEmpty(); }

    // Audio thread, once per processor slice. Overwrites the outputs with the preview and returns
    // true only while allowed and playing; a playing preview moves on even when not allowed.
    bool renderNextBlock (float* outLeft, float* outRight, int numSamples, bool allowed) noexcept;

    // Frames read ahead of the preview's position; the rendering thread's (tests wait on it).
    int framesReady() noexcept;
    // The rendering thread: the read-ahead takes up seeks while the transport is stopped.
    void catchUpReading() noexcept;

    juce::AudioFormatManager formatManager;
    mirel::platform::JobQueue readerThread { "Take Preview Reader" };
    std::unique_ptr<juce::PositionableAudioSource> source;
    juce::AudioTransportSource transport;
    juce::AudioBuffer<float> scratch;
    juce::String loadedPath;
    int lineCount = 0;
    juce::SpinLock planLock;
    TakeMixPlan plan;
    std::atomic<float> gainDb { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    std::atomic<bool> prepared { false };
    std::atomic<bool> loaded { false };
    std::atomic<double> sampleRate { 48000.0 };
    int blockSize = 512;

    // Opens line and stem files: checked readers unless a test puts slow ones in.
    std::function<std::unique_ptr<juce::AudioFormatReader> (const juce::File&)> openReader;

private:
    juce::uint64 loads = 0;
    // The loaded source's read-ahead, for the audio thread; unload waits while it is in use.
    std::atomic<TakeReadAhead*> readAhead { nullptr };
    std::atomic<bool> readAheadInUse { false };

    JUCE_DECLARE_NON_COPYABLE (TakePlayer)
};
