#pragma once

#include "platform/SoundServerRing.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <pulse/pulseaudio.h>
#include <semaphore.h>

namespace mirel::platform
{
namespace pulse
{
class ConnectingTurn;
}

// One duplex device on the sound server: a record stream and a playback stream with small buffers,
// and one audio thread that runs the callback once per block, clocked by what the playback side
// asks for (by the input when there is no output); a block whose input is still on the way waits
// for it as long as playback allows. On PulseAudio one block is made ahead as soon as its input is
// in and handed to the server at once, so that a request is answered without waking the audio
// thread first (two blocks where a block is shorter than the server's own hiccups).
// libpulse's own loop thread moves the audio between the streams and two lock-free rings; the
// audio thread never takes its lock.
class SoundServerDevice : public juce::AudioIODevice
{
public:
    struct Endpoint
    {
        juce::String shownName;  // as listed by the device type; empty when unused
        juce::String serverName; // the server's source or sink name; empty follows the server's default
        int channels = 2;
        double sampleRate = 48000;
    };

    SoundServerDevice (const juce::String& typeName, const Endpoint& output, const Endpoint& input);
    ~SoundServerDevice() override;

    static juce::Array<double> sampleRates() { return { 44100.0, 48000.0, 96000.0 }; }
    static juce::Array<int> bufferSizes() { return { 64, 128, 256, 512, 1024, 2048 }; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return sampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return bufferSizes(); }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return opened && callback.load() != nullptr && ! lost.load(); }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    const Endpoint& outputEndpoint() const noexcept { return output; }
    const Endpoint& inputEndpoint() const noexcept { return input; }

    // True once a stream or the server connection was lost; the callback is no longer called.
    bool hasLostServer() const noexcept { return lost.load(); }

    // Input frames dropped so far: a standing queue beyond one block plus the margin, or a full ring.
    int64_t droppedInputFrames() const noexcept { return dropped.load(); }
    // Times input was dropped (each a jump in the sound).
    int64_t inputSkips() const noexcept { return skips.load(); }
    // Blocks whose input the server had not delivered by the time playback needed them; the
    // missing part was silence.
    int64_t inputGaps() const noexcept { return gaps.load(); }
    // Times the server found the playback stream empty.
    int64_t playbackUnderflows() const noexcept { return underflows.load(); }
    // Both of the above: what the device manager and the audio-health figures count as xruns.
    int getXRunCount() const noexcept override { return (int) (gaps.load() + underflows.load()); }

    // Where the delay of one stream sits, in frames (-1 where unknown): the buffer attributes
    // asked for and those the server granted, the server's own latency and what stands in our ring.
    // And how regularly the server serves it (its capture data, its playback requests): the longest
    // time between two deliveries since these figures were last read, and how many came more than
    // two blocks after the one before since the device opened (playback requests on PulseAudio:
    // three blocks, as the server asks every second block while one is written ahead; four with two).
    struct StreamFigures
    {
        int askedTarget = -1, target = -1, prebuf = -1, minreq = -1, askedFragment = -1, fragment = -1;
        int serverLatency = -1, ring = -1;
        int cushion = -1; // capture: the input kept beyond a block (half a block, more after short blocks)
        int ahead = -1;   // playback: what may be made and written beyond the server's request
        double slowestMs = -1;
        int64_t lateDeliveries = -1;
    };
    StreamFigures playbackFigures();
    StreamFigures captureFigures();

private:
    class AudioThread;

    bool connectLocked (pulse::ConnectingTurn& turn, juce::String& error);
    pa_stream* makeStream (bool forInput, juce::String& error);
    void forget (pa_stream*& s);
    int graphPeriod() const noexcept; // frames
    // The input kept beyond a block while no block comes up short.
    int leastCushion() const noexcept { return blockSize / 2; }
    bool waitUntil (const std::function<bool()>& done, int timeoutMs);
    void feedPlayback();
    bool fillHole (int frames, size_t frameBytes); // silence for what an underflow left behind
    void takeCapture();
    void updateLatency (pa_stream* s);
    void renderBlock();
    // Output made but not yet asked for by the server: in the ring or written ahead.
    int pendingOutput() const noexcept { return toPlayback.readable() + aheadFrames.load (std::memory_order_relaxed); }
    // Input for a whole block is in and no block is pending yet; not in the first windows, while the
    // input that piled up at the start (or at a move) is still being drained.
    bool canMakeAhead() const noexcept
    {
        return makeAhead && writeAhead.load (std::memory_order_relaxed) && fromCapture.readable() >= blockSize
               && pendingOutput() < aheadLimit;
    }
    void runAudio (AudioThread& thread);
    void markLost();
    struct Deliveries
    {
        double lastMs = 0, slowestMs = 0;
        int64_t late = 0;
        void reset() noexcept { *this = {}; }
        void arrived (double lateAfterMs) noexcept;
    };

    static void contextState (pa_context*, void*);
    static void streamState (pa_stream*, void*);
    static void playbackWanted (pa_stream*, size_t, void*);
    static void captureReady (pa_stream*, size_t, void*);
    static void latencyChanged (pa_stream*, void*);
    static void playbackUnderflow (pa_stream*, void*);
    static void streamMoved (pa_stream*, void*);
    StreamFigures figuresOf (bool forCapture, const SoundServerRing& ring, int askedTarget, int askedFragment);
    void waitForInput();
    static void wakeRequested (pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void*);

    Endpoint output, input;
    juce::String lastError;
    bool opened = false;
    double rate = 48000;
    int blockSize = 256;
    int streamInChannels = 0, streamOutChannels = 0;
    juce::BigInteger activeInputs, activeOutputs;
    juce::Array<int> inputMap, outputMap; // device channel of each active channel

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* playback = nullptr;
    pa_stream* capture = nullptr;
    pa_io_event* wakeEvent = nullptr;
    int wakeFd = -1;
    sem_t clock {};
    bool clockMade = false;

    SoundServerRing fromCapture, toPlayback;
    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    std::vector<float> interleaved;
    // The audio thread's own: the least input found waiting over the current window of blocks.
    int lowestWaiting = 0, windowBlocks = 0, blocksPerWindow = 2, quickWindows = 0;
    int cushion = 0, windowsWithoutGap = 0, cushionKeptWindows = 1; // input frames kept beyond a block
    bool gapInWindow = false;
    std::atomic<int> shownCushion { 0 }; // the cushion, for the figures
    static constexpr int startWindows = 4;
    std::unique_ptr<AudioThread> thread;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCallback { false }, lost { false };
    std::atomic<int> blocksDue { 0 }; // blocks the playback stream asks for beyond what is queued
    std::atomic<int> heldAtRequest { 0 }; // what the server still held when it last asked, in frames
    std::atomic<int> aheadFrames { 0 }; // written beyond what the server asked for; the loop thread's
    std::atomic<bool> writeAhead { false }; // once the start's (or a move's) quick windows are over
    std::atomic<int64_t> dropped { 0 }, skips { 0 }, gaps { 0 }, underflows { 0 };
    // The audio thread waits for capture; the loop thread wakes it when input comes.
    std::atomic<bool> awaitingInput { false };
    std::atomic<int> largestDelivery { 0 }; // frames of capture in one delivery, since the audio thread last looked
    bool inputFlowing = false; // the audio thread's own: input came once since the start
    // A move to another server device leaves the rings holding the old device's timing: the
    // audio thread drains them to their target at its next block.
    std::atomic<bool> drainRequested { false };
    int askedPlaybackTarget = 0, askedCaptureFragment = 0; // frames
    bool onPipeWire = false; // PipeWire's PulseAudio front, which grants buffers by rules of its own
    // A block is made and written ahead (duplex on PulseAudio; PipeWire's front then kept a block
    // more of delay and after a stall did not play again).
    bool makeAhead = false;
    // How far output may be made and written ahead. Where a block lasts under 4 ms the server is
    // late by more than a block now and then (here a plain client at twice the delay clicks as
    // often); a second block then follows a late request at once.
    int aheadLimit = 0;
    std::atomic<int> playbackLatency { -1 }, captureLatency { -1 };
    Deliveries captureDeliveries, playbackRequests; // under the loop's lock

    JUCE_DECLARE_NON_COPYABLE (SoundServerDevice)
};
} // namespace mirel::platform
