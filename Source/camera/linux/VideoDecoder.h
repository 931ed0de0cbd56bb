#pragma once

#include "camera/FramePool.h"
#include "camera/FrameRef.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace mrcam::lx
{
// One background video decoded by FFmpeg (software) into pooled BGRA frames on a continuous
// timeline: at the end of the file it seeks back to the start and the media times carry on, so
// the video loops without a seam. Opened and read on its own decoding job; the queue and clock are
// shared with the player's threads under the mutex.
class VideoDecoder
{
public:
    struct QueuedFrame
    {
        juce::int64 mediaTime = 0; // 100 ns on the continuous timeline
        FrameRef frame;
    };

    // Test seams: run before the open, and before each sample is read.
    struct Seams
    {
        std::function<void()> beforeOpen, beforeSample;
    };

    VideoDecoder (const juce::String& path, float initialRate, Seams seams = {});
    ~VideoDecoder();
    VideoDecoder (const VideoDecoder&) = delete;
    VideoDecoder& operator= (const VideoDecoder&) = delete;

    // Opens the file and queues its first frame; empty on success, else the error text.
    juce::String open();
    // Opens the file and its decoder without decoding a frame; empty on success, else the error
    // text. Only the video stream is read from then on.
    juce::String openReader();
    // Goes back to the key frame at or before the time (seconds from the file's start) and drops
    // the queued frames; of the frames decoded next, up to maxSkipped earlier than the time are
    // dropped. False when the file cannot seek.
    bool seekTo (double seconds, int maxSkipped);
    // The clockwise turn of the stream's display matrix in degrees (0, 90, 180 or 270); 0 without
    // one. After openReader.
    int displayRotation() const;
    // The file is a still picture (one of FFmpeg's picture readers opened it). After openReader.
    bool isPictureContainer() const;
    // The oldest queued frame, taken off the queue; empty when none is queued.
    QueuedFrame takeQueuedFrame();
    // Reads and queues at most one frame: 0 a frame was queued, 1 no frame this time (a frame
    // skipped after seekTo), 2 the end was reached and the file rewound, 3 failure with its text.
    int readSample (juce::String& error);
    // The decoding job's body: the open, its result published, then the decode loop.
    void run();
    void decodeLoop();
    void stop();
    // The frame due now by the playback clock, or an empty frame: the clock starts at the first
    // request; frames due are taken from the queue and the newest is the result; a clock that runs
    // half a second ahead of it is pulled back to it.
    QueuedFrame takeDueFrame();
    // Where the clock stands now (media time), the first queued frame's before it starts.
    juce::int64 clockPosition();
    // A speed change that keeps the media position continuous.
    void setRate (float newRate);

    std::future<juce::String> openResultFuture() { return openResult.get_future(); }

    int visibleWidth() const noexcept { return frameWidth; }
    int visibleHeight() const noexcept { return frameHeight; }

    static constexpr int maxQueued = 4;
    // The largest picture decoded: the picture reader's limits.
    static constexpr int maxSide = 16384;
    static constexpr juce::int64 maxPixels = 67108864;

private:
    juce::String decoderErrorText (int code) const;
    juce::String decodeFirstFrame();
    FrameRef sampleToFrame (const AVFrame& decoded, juce::String& error);
    double nowMs() const;

    const juce::String path;
    const Seams seams;
    std::promise<juce::String> openResult;

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* decoded = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerFormat = -1, scalerWidth = 0, scalerHeight = 0, scalerColourSpace = -1, scalerRange = -1;
    int streamIndex = -1;
    double timeBase = 0; // seconds per stream tick
    juce::String codecLabel;
    bool draining = false;
    juce::int64 skipBefore = 0; // stream time (100 ns) below which decoded frames are dropped
    int skipsLeft = 0;

    int frameWidth = 0, frameHeight = 0;
    std::shared_ptr<FramePool> pool;

    juce::int64 timelineOffset = 0, passStart = 0, passEnd = 0;
    int passFrames = 0;

    std::mutex mutex;
    std::condition_variable condition;
    std::deque<QueuedFrame> queue;
    bool stopRequested = false, clockStarted = false;
    double baseMs = 0;
    juce::int64 baseMedia = 0;
    float rate = 1.0f;
};

// "H.264", "HEVC", "VP9", "MPEG-4", "Motion JPEG", else FFmpeg's short name of the codec.
juce::String codecName (int avCodecId);
} // namespace mrcam::lx
