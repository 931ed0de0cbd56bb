#include "platform/PixelConvert.h"
#include "platform/TargetClones.h"

#include <cstddef>
#include <cstring>

namespace mirel::platform
{
namespace
{
// The loop below reads whole 32-bit pixels and takes the channels apart with shifts and masks,
// which the compiler vectorises without byte shuffles; it is built for AVX-512, for AVX2 and for
// the base instruction set, and the loader picks the best one the processor runs.
inline std::uint32_t pixelAt (const std::uint8_t* row, int x)
{
    std::uint32_t p;
    std::memcpy (&p, row + 4 * x, 4);
    return p;
}

inline std::uint8_t luma (std::uint32_t p)
{
    const auto b = p & 0xffu, g = (p >> 8) & 0xffu, r = (p >> 16) & 0xffu;
    return (std::uint8_t) (((47 * r + 157 * g + 16 * b + 128) >> 8) + 16);
}

inline std::uint8_t chroma (int sum)
{
    // Division by 256 truncated towards zero (a floor after adding 255 to a negative sum).
    const int c = ((sum + ((sum >> 31) & 255)) >> 8) + 128;
    return (std::uint8_t) (c < 16 ? 16 : (c > 240 ? 240 : c));
}

MIREL_TARGET_CLONES void
    convertRowPair (const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                    std::uint8_t* __restrict y0, std::uint8_t* __restrict y1, std::uint8_t* __restrict uv, int pairs)
{
    for (int x = 0; x < pairs; ++x)
    {
        const auto a = pixelAt (top, 2 * x), b = pixelAt (top, 2 * x + 1);
        const auto c = pixelAt (bottom, 2 * x), d = pixelAt (bottom, 2 * x + 1);
        y0[2 * x] = luma (a);
        y0[2 * x + 1] = luma (b);
        y1[2 * x] = luma (c);
        y1[2 * x + 1] = luma (d);
        // Blue in bits 0..9 and red in bits 16..25 of one sum, green alone: no field overflows.
        const auto redBlue = (a & 0xff00ffu) + (b & 0xff00ffu) + (c & 0xff00ffu) + (d & 0xff00ffu);
        const auto green = ((a >> 8) & 0xffu) + ((b >> 8) & 0xffu) + ((c >> 8) & 0xffu) + ((d >> 8) & 0xffu);
        const int bs = (int) ((redBlue & 0x3ffu) >> 2), gs = (int) (green >> 2), rs = (int) ((redBlue >> 18) & 0xffu);
        uv[2 * x] = chroma (-26 * rs - 87 * gs + 112 * bs + 128);
        uv[2 * x + 1] = chroma (112 * rs - 102 * gs - 10 * bs + 128);
    }
}
} // namespace

bool convertBgraToNv12 (const std::uint8_t* pixels, int lineStride, int width, int height, std::uint8_t* yPlane,
                        int yStride, std::uint8_t* uvPlane, int uvStride)
{
    if (pixels == nullptr || yPlane == nullptr || uvPlane == nullptr || width <= 0 || height <= 0 || (width & 1) != 0
        || (height & 1) != 0 || lineStride < 4 * width || yStride < width || uvStride < width)
        return false;
    for (int row = 0; row < height; row += 2)
    {
        const auto* top = pixels + (std::ptrdiff_t) row * lineStride;
        auto* y = yPlane + (std::ptrdiff_t) row * yStride;
        convertRowPair (top, top + lineStride, y, y + yStride, uvPlane + (std::ptrdiff_t) (row / 2) * uvStride, width / 2);
    }
    return true;
}

bool convertBgraToNv12 (const std::uint8_t* pixels, int lineStride, int width, int height, std::uint8_t* nv12)
{
    if (nv12 == nullptr || width <= 0 || height <= 0)
        return false;
    return convertBgraToNv12 (pixels, lineStride, width, height, nv12, width, nv12 + (std::ptrdiff_t) width * height,
                              width);
}
} // namespace mirel::platform
