#pragma once

#include "camera/Frame.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace mrcam
{
// The camera's frame-level conversions. Each returns false, and writes nothing, when the formats or
// sizes do not fit.

// NV12 to opaque BGRA by the source's colour tag (limited or full range, BT.709 or BT.601).
// The target is a BGRA frame of the same size.
bool convertNv12ToBgra (const Frame& nv12, Frame& bgra);
// The same on bare planes; width and height even.
bool convertNv12ToBgra (const std::uint8_t* yPlane, int yStride, const std::uint8_t* uvPlane, int uvStride,
                        int width, int height, FrameColourTag tag, std::uint8_t* bgra, int bgraStride);

// BGRA to NV12 in BT.709 limited range (the target is left untagged). Same size, both even.
bool convertBgraToNv12 (const Frame& bgra, Frame& nv12);

// The size of a picture shrunk to fit maxWidth x maxHeight, never enlarged, at least 1 x 1; the
// sizes rounded (halves away from zero) for the bilinear fit, truncated for the nearest one.
// 0 x 0 for a maximum or a size that is not positive.
juce::Point<int> bilinearFitSize (int width, int height, int maxWidth, int maxHeight);
juce::Point<int> nearestFitSize (int width, int height, int maxWidth, int maxHeight);

// BGRA scaled to the target's size (larger or smaller), each output pixel sampled bilinearly at
// its centre, edges clamped.
bool scaleBgraBilinear (const Frame& source, Frame& target);
bool scaleBgraBilinear (const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                        std::uint8_t* target, int targetStride, int targetWidth, int targetHeight);

// BGRA shrunk into nearestFitSize by nearest neighbour: output row y from source row
// min (trunc (y / scale), height - 1), columns likewise, alpha forced to 255. The target holds
// at least the fitted size.
bool scaleBgraNearest (const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight, int maxWidth,
                       int maxHeight, std::uint8_t* target, int targetStride);

// A BGRA frame as an opaque ARGB image shrunk to fit by nearestFitSize; a null image when the
// frame is not BGRA or a maximum is not positive.
juce::Image nearestImage (const Frame& bgra, int maxWidth, int maxHeight);
} // namespace mrcam
