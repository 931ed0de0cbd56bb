#pragma once

// A channel frame (NV12, rows of exactly width bytes, the UV plane right after the Y plane) into
// the sample of the negotiated mode: a copy or per-pixel conversion when the sizes match, else a
// nearest-neighbour scale into a black frame. Integer BT.709 in limited range; rows top-down.

#include "CameraFilter/FrameChannelReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrcam::ds
{
enum class PixelFormat : int
{
    nv12 = 0,
    yuy2 = 1,
    rgb32 = 2
};

struct FitRect
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator== (const FitRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Row stride and image bytes of a mode: NV12 width and width × height × 3 / 2, YUY2 2 × width and
// 2 × width × height, RGB32 4 × width and 4 × width × height.
int strideOf (PixelFormat format, int width);
std::size_t imageBytesOf (PixelFormat format, int width, int height);

// height Y rows of width bytes then height / 2 UV rows, each at dstStride; UV at dstStride × height.
void copyNv12 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height, std::uint8_t* dst,
               int dstStride);
// Each row: width / 2 groups Y0, U, Y1, V.
void nv12ToYuy2 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height, std::uint8_t* dst,
                 int dstStride);
// Each row: width pixels B, G, R, 255.
void nv12ToRgb32 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height, std::uint8_t* dst,
                  int dstStride);
// BGRA rows into NV12 with strides equal to width (the UV plane at width × height).
bool bgraToNv12 (const std::uint8_t* bgra, int srcStride, int width, int height, std::uint8_t* dst);

// The even, centred rectangle of the destination that keeps the source's aspect; all zero when a
// size is not positive.
FitRect fitRect (int sourceWidth, int sourceHeight, int destWidth, int destHeight);
// Entry i = the source index under the centre of destination pixel i of n over s.
void buildNearestMap (std::int32_t* map, int n, int s);
// Fills the destination black and puts the scaled source into the fit rectangle.
void convertScaled (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int sourceWidth, PixelFormat format,
                    std::uint8_t* dst, int width, int height, int dstStride, const FitRect& fit,
                    const std::int32_t* columnMap, const std::int32_t* rowMap);

// The negotiated mode and what scaling into it needs, kept between frames: the maps and the fit
// rectangle are rebuilt only when the source size changes.
struct ConversionState
{
    PixelFormat format = PixelFormat::nv12;
    int width = 0, height = 0, stride = 0;
    int sourceWidth = 0, sourceHeight = 0;
    FitRect fit;
    std::vector<std::int32_t> columnMap, rowMap; // width and height entries
    int mapBuilds = 0;

    // A new mode: its maps sized, the source size forgotten.
    void prepare (PixelFormat newFormat, int newWidth, int newHeight);
};

// The frame into sample (the mode's image bytes).
void convertFrame (const FrameView& frame, ConversionState& state, std::uint8_t* sample);
} // namespace mrcam::ds
