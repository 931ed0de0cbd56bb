#pragma once

#include "camera/Frame.h"

#include <memory>

namespace mrcam
{
// Frames of one format and size, at most a given number alive at once. acquire hands out a
// writable frame (the one released last first), or none while the most are out. A frame returns
// to the pool when its last holder lets go, and is freed instead once the pool has gone. Any thread.
class FramePool
{
public:
    FramePool (FrameFormat format, int width, int height, int mostAlive);
    ~FramePool();

    FramePool (const FramePool&) = delete;
    FramePool& operator= (const FramePool&) = delete;

    // Untagged, with a new serial; null when the most are out or the size is unusable.
    std::shared_ptr<Frame> acquire();

    FrameFormat format() const noexcept { return poolFormat; }
    int width() const noexcept { return poolWidth; }
    int height() const noexcept { return poolHeight; }
    int mostAlive() const noexcept { return most; }
    // Frames made so far and not freed (handed out or waiting in the pool).
    int framesMade() const;

private:
    struct Store;

    const FrameFormat poolFormat;
    const int poolWidth, poolHeight, most;
    std::shared_ptr<Store> store;
};
} // namespace mrcam
