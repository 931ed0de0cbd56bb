#pragma once

#include "camera/Frame.h"

#include <cstdint>
#include <memory>

namespace mrcam
{
// The unit in which frames pass between capture, players, engine, compositor, sink, output window
// and readbacks: a shared read-only frame with its size. Without a frame the size is 0 x 0; copies
// share the frame, which goes back to its pool (or is freed) when the last copy lets go.
class FrameRef
{
public:
    FrameRef() = default;
    FrameRef (std::shared_ptr<const Frame> frame, std::int32_t width, std::int32_t height) noexcept
        : texture (std::move (frame))
    {
        if (texture != nullptr)
        {
            frameWidth = width;
            frameHeight = height;
        }
    }

    const std::shared_ptr<const Frame>& frame() const noexcept { return texture; }
    const Frame* get() const noexcept { return texture.get(); }
    const Frame* operator->() const noexcept { return texture.get(); }
    std::int32_t width() const noexcept { return frameWidth; }
    std::int32_t height() const noexcept { return frameHeight; }
    bool isEmpty() const noexcept { return texture == nullptr; }
    explicit operator bool() const noexcept { return texture != nullptr; }

    void reset() noexcept
    {
        texture.reset();
        frameWidth = 0;
        frameHeight = 0;
    }

private:
    std::shared_ptr<const Frame> texture;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
};

// A frame with its arrival time, as handed to the person segmentation.
struct TimedFrame
{
    FrameRef frame;
    double time = 0.0;
};
} // namespace mrcam
