#pragma once

#include "camera/FramePool.h"
#include "camera/FrameRef.h"

#include <juce_core/juce_core.h>

#include <cstdint>

typedef struct _GstSample GstSample;

namespace mrcam::lx
{
// A capture session's NV12 frames of the negotiated size, at most 18 alive at once (the engine
// holds up to 12 queued frames, the current, the latest and the segmentation's pending one). A
// frame returns to the pool when its last holder lets go (the one released last is reused first)
// and is freed instead once the pool has gone. Any thread.
class CameraFramePool
{
public:
    static constexpr int mostFrames = 18;

    CameraFramePool (int width, int height);

    // Empty when the pool is usable; an unusable pool gives only empty frames.
    const juce::String& error() const noexcept { return problem; }
    int width() const noexcept { return frameWidth; }
    int height() const noexcept { return frameHeight; }
    int framesMade() const { return pool.framesMade(); }

    // A copy of the planes (the pool's size; each stride at least the width) into a pooled
    // frame with the tag; empty when no frame is free or a plane is missing.
    FrameRef upload (const std::uint8_t* y, int yStride, const std::uint8_t* uv, int uvStride, FrameColourTag tag);

    // The sample's NV12 picture (its real strides) as a tagged frame; empty when the sample is not
    // NV12 of at least the pool's size or no frame is free.
    FrameRef toFrame (GstSample* sample, FrameColourTag tag);

private:
    const int frameWidth, frameHeight;
    juce::String problem;
    FramePool pool;
};
} // namespace mrcam::lx
