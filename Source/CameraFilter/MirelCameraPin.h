#pragma once

// The camera's output: the negotiated mode and the streaming run that fills one buffer after
// another with the newest channel frame, or the waiting card while the program sends nothing.
// Free of PipeWire: the node hands it buffers and runs it on a streaming thread of its own.

#include "CameraFilter/FrameChannelReader.h"
#include "CameraFilter/VideoModes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mrcam::ds
{
// One buffer to fill; the time stamps and sizes are the pin's answer.
struct Sample
{
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;

    std::int64_t pts = 0;       // nanoseconds of the monotonic clock, strictly increasing
    std::uint64_t seq = 0;      // buffers of the run before this one
    bool discontinuity = false; // the run's first buffer only
    std::size_t size = 0;       // image bytes
    int stride = 0;
};

class MirelCameraPin
{
public:
    MirelCameraPin() = default;

    // The mode of this format and size with its card; false for a mode not offered or a card
    // that cannot be drawn.
    static bool prepareFormat (PixelFormat format, int width, int height, PreparedFormat& out);

    // Replaces the negotiated format; only while no run streams.
    void setFormat (PreparedFormat&& format);
    void clearFormat();
    const PreparedFormat& format() const { return prepared; }

    // The start of a run: the reader closed and every streaming field reset.
    void OnThreadCreate();
    // The end of a run: the reader closed.
    void OnThreadDestroy();

    // Fills the sample with the next picture, waiting for one while there is nothing new to send;
    // returns early with the newest picture once a command is pending. False for a sample that
    // cannot hold an image (nothing is written then).
    bool FillBuffer (Sample& sample);

    // Stops a wait of FillBuffer (the stream leaves streaming, the program stops); cleared before
    // a run starts.
    void setCommandPending() { commandPending.store (true); }
    void clearCommand() { commandPending.store (false); }
    bool isCommandPending() const { return commandPending.load(); }

    void stampSample (Sample& sample);

    // Tests: the number of channel frames and cards delivered in this run.
    int framesDelivered() const { return frameCount; }
    int cardsDelivered() const { return cardCount; }

private:
    bool deliverCard (Sample& sample, std::int64_t now, bool updateCardTime);
    bool deliverNewest (Sample& sample);

    PreparedFormat prepared;
    FrameChannelReader reader; // the streaming thread's alone
    std::atomic<bool> commandPending { false };

    std::int64_t lastSeqDelivered = 0;
    std::int64_t lastReconnect = 0;
    std::int64_t lastFrameTime = 0;
    std::int64_t lastCardTime = 0;
    std::int64_t previousPts = -1;
    std::uint64_t buffersInRun = 0;
    bool firstSample = true;
    int frameCount = 0, cardCount = 0;
};
} // namespace mrcam::ds
