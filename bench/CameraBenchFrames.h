/*
 * Fills each pixel from its coordinates and marks the frame filled before handing it out.
 */
#pragma once

#include "camera/Frame.h"
#include "camera/FrameRef.h"

#include <memory>

namespace mirelbench
{
// A composed 1080p output frame: an opaque BGRA gradient.
inline mrcam::FrameRef gradientFrame1080p()
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, 1920, 1080);
    for (int y = 0; y < 1080; ++y)
    {
        auto* row = frame->writablePlane (0) + (std::ptrdiff_t) y * frame->stride (0);
        for (int x = 0; x < 1920; ++x)
        {
            // The casts keep the low byte, so the ramps wrap every 256 steps: x = 300, y = 10
            // gives blue 44, green 10 and red 54.
            row[4 * x] = (std::uint8_t) x;
            row[4 * x + 1] = (std::uint8_t) y;
            row[4 * x + 2] = (std::uint8_t) (x + y);
            row[4 * x + 3] = 255;
        }
    }
    frame->markFilled();
    return { frame, 1920, 1080 };
}
} // namespace mirelbench
