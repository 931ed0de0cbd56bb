#pragma once

#include <cstdint>

namespace mirel::platform
{
// BGRA rows (bytes B, G, R, A; alpha ignored) to NV12 in BT.709 limited range, by integer rules:
//   Y = ((47 R + 157 G + 16 B + 128) >> 8) + 16 for each pixel;
//   with R', G', B' the sums of each 2 x 2 block shifted right by 2,
//   U = (-26 R' - 87 G' + 112 B' + 128) / 256 + 128, V = (112 R' - 102 G' - 10 B' + 128) / 256 + 128,
//   the quotients truncated towards zero, U and V clamped to 16..240.
// False (nothing written) for an odd or non-positive size, a null pointer or a stride shorter
// than a row.

// The Y plane (stride = width) followed at once by the interleaved UV plane (stride = width).
bool convertBgraToNv12 (const std::uint8_t* pixels, int lineStride, int width, int height, std::uint8_t* nv12);

// The Y and UV planes with strides of their own (each at least the width, in bytes).
bool convertBgraToNv12 (const std::uint8_t* pixels, int lineStride, int width, int height, std::uint8_t* yPlane,
                        int yStride, std::uint8_t* uvPlane, int uvStride);
} // namespace mirel::platform
