#pragma once

// The six modes the camera offers (two sizes, three pixel formats, 30 frames per second) and the
// negotiated one with what sending it needs: the waiting card in its format and the scaling state.

#include "CameraFilter/FrameConvert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrcam::ds
{
struct VideoMode
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelFormat format = PixelFormat::nv12;

    int stride() const { return strideOf (format, width); }
    std::size_t imageBytes() const { return imageBytesOf (format, width, height); }
};

// Portrait before landscape for each format: NV12, YUY2, RGB32 (BGRx on PipeWire).
extern const std::array<VideoMode, 6> videoModes;

constexpr int frameRateNumerator = 30;
constexpr int frameRateDenominator = 1;

// The first mode of this format and size; -1 when none is.
int modeIndexOf (PixelFormat format, int width, int height);

// Position 0..5 of the offer in table order, each portrait/landscape pair swapped when the program
// sends landscape frames.
int orientedModeIndex (int position, bool landscapeFirst);

// Whether the newest frame in the channel is landscape (height below width); false when there is
// none. Reads through a reader of its own, opened and closed here.
bool channelSendsLandscape();

struct PreparedFormat
{
    int modeIndex = -1;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::nv12;
    int stride = 0;
    std::size_t imageBytes = 0;
    std::vector<std::uint8_t> statusCard; // exactly imageBytes
    ConversionState conversion;
};
} // namespace mrcam::ds
