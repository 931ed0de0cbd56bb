#pragma once

// The camera program's side of the frame channel: the newest frame as a view into the mapping,
// the check after a copy, the wait for the next frame and the heartbeat. A thin layer over the
// channel's own reader (heartbeat mapping); it maps and waits through that reader only.

#include "camera/linux/FrameChannel.h"

#include <cstdint>

namespace mrcam::ds
{
// A frame as readLatest found it. The planes point into the shared mapping and stay valid only
// until the writer reuses the slot, which isStillValid tells.
struct FrameView
{
    std::int64_t sequence = 0;
    std::int64_t frameTime = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* yPlane = nullptr;  // height rows of width bytes
    const std::uint8_t* uvPlane = nullptr; // height / 2 rows of width bytes, right after the Y plane
};

// The monotonic clock in nanoseconds, the same in every process.
std::int64_t qpcNow();
// The counter's ticks per second: 1e9.
std::int64_t qpcFrequency();
double secondsBetween (std::int64_t earlier, std::int64_t later);

class FrameChannelReader
{
public:
    FrameChannelReader() = default;
    ~FrameChannelReader();

    // Opens the channel of baseName ("MirelCamera", the one the program writes); true when open,
    // also when it already was. Any other base name has no channel.
    bool open (const char* baseName = "MirelCamera");
    void close();
    bool isOpen() const;

    // 0 when closed.
    std::int64_t latestSeq() const;
    // The newest complete NV12 frame of a valid size; false when there is none or it is being written.
    bool readLatest (FrameView& view) const;
    // After a copy: whether the view's slot still holds the view's frame.
    bool isStillValid (const FrameView& view) const;
    // True when a frame newer than last exists on return; waits at most ms for it.
    bool waitForNewer (std::int64_t last, int ms) const;
    // Stores now as the time of the latest delivered frame.
    void touchHeartbeat();
    // Seconds since the writer's open or latest publish; 1e9 when closed or unknown.
    double secondsSinceWriterPublish() const;
    // 1 running, 2 stopped; 0 when closed.
    std::uint32_t writerState() const;

private:
    mrcam::lx::FrameChannelReader channel;

    FrameChannelReader (const FrameChannelReader&) = delete;
    FrameChannelReader& operator= (const FrameChannelReader&) = delete;
};
} // namespace mrcam::ds
