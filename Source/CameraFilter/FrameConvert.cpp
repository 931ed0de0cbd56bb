/*
 * Converts NV12 frames into the output format a camera client asked for: NV12, YUY2 or 32-bit
 * BGRA. ConversionState::prepare fixes the output format and size and must run before
 * convertFrame. A frame of the output's size goes through a direct copy or conversion; another
 * size is scaled by nearest neighbour into a centred rectangle on black, with index maps kept in
 * the state between frames. The functions work on raw pointers without bounds checks, so the
 * caller provides buffers that match imageBytesOf.
 */
#include "CameraFilter/FrameConvert.h"

#include "platform/PixelConvert.h"

#include <algorithm>
#include <cstring>

// On x86-64 an AVX2 copy beside the plain one, picked once at load by the processor.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
#define MIREL_AVX2_CLONE __attribute__ ((target_clones ("avx2", "default")))
#else
#define MIREL_AVX2_CLONE
#endif

namespace mrcam::ds
{
namespace
{
inline std::uint8_t clampByte (int value) { return std::uint8_t (std::min (std::max (value, 0), 255)); }

inline void singleToBgra (int y, int u, int v, std::uint8_t* out)
{
    // Integer arithmetic scaled by 256: adding 128 rounds and the shift by 8 scales back. With
    // neutral chroma, y = 16 gives 0, and y = 235 gives (298 * 219 + 128) >> 8 = 255. Values
    // beyond that, such as 278 for y = 255, are what clampByte is for.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    out[0] = clampByte ((c + 541 * d + 128) >> 8);
    out[1] = clampByte ((c - 55 * d - 136 * e + 128) >> 8);
    out[2] = clampByte ((c + 459 * e + 128) >> 8);
    out[3] = 255;
}

void fillBlack (PixelFormat format, std::uint8_t* dst, int width, int height, int stride)
{
    if (format == PixelFormat::nv12)
    {
        // Luma 16 with chroma 128 is black: singleToBgra turns it into 0, 0, 0.
        for (int row = 0; row < height; ++row)
            std::memset (dst + std::size_t (row) * std::size_t (stride), 16, std::size_t (width));
        // The chroma plane starts after height full strides, not after height * width bytes.
        auto* uv = dst + std::size_t (stride) * std::size_t (height);
        for (int row = 0; row < height / 2; ++row)
            std::memset (uv + std::size_t (row) * std::size_t (stride), 128, std::size_t (width));
        return;
    }
    static constexpr std::uint8_t yuy2Black[4] = { 16, 128, 16, 128 };
    static constexpr std::uint8_t rgbBlack[4] = { 0, 0, 0, 255 };
    const auto* pattern = format == PixelFormat::yuy2 ? yuy2Black : rgbBlack;
    const int groups = format == PixelFormat::yuy2 ? (width + 1) / 2 : width;
    for (int row = 0; row < height; ++row)
    {
        auto* out = dst + std::size_t (row) * std::size_t (stride);
        for (int g = 0; g < groups; ++g)
            std::memcpy (out + 4 * g, pattern, 4);
    }
}
} // namespace

int strideOf (PixelFormat format, int width)
{
    // For NV12 this is the stride of both planes, since a chroma row holds width / 2 pairs of two
    // bytes.
    return format == PixelFormat::nv12 ? width : format == PixelFormat::yuy2 ? 2 * width : 4 * width;
}

std::size_t imageBytesOf (PixelFormat format, int width, int height)
{
    const auto pixels = std::size_t (width) * std::size_t (height);
    // NV12 has one luma byte per pixel and half as many chroma bytes: 1920 x 1080 takes 2073600 *
    // 3 / 2 = 3110400 bytes.
    return format == PixelFormat::nv12 ? pixels * 3 / 2 : format == PixelFormat::yuy2 ? pixels * 2 : pixels * 4;
}

void copyNv12 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height, std::uint8_t* dst,
               int dstStride)
{
    // Source rows are packed at width bytes while the destination may have a wider stride, so the
    // copy goes row by row.
    const auto stride = std::size_t (dstStride);
    for (int row = 0; row < height; ++row)
        std::memcpy (dst + std::size_t (row) * stride, yPlane + std::size_t (row) * std::size_t (width), std::size_t (width));
    auto* uv = dst + stride * std::size_t (height);
    for (int row = 0; row < height / 2; ++row)
        std::memcpy (uv + std::size_t (row) * stride, uvPlane + std::size_t (row) * std::size_t (width), std::size_t (width));
}

void nv12ToYuy2 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height, std::uint8_t* dst,
                 int dstStride)
{
    for (int row = 0; row < height; ++row)
    {
        const auto* y = yPlane + std::size_t (row) * std::size_t (width);
        // Chroma has half the rows: picture rows 0 and 1 both read chroma row 0, rows 2 and 3 read
        // row 1.
        const auto* uv = uvPlane + std::size_t (row / 2) * std::size_t (width);
        auto* out = dst + std::size_t (row) * std::size_t (dstStride);
        // Each step writes two pixels as Y, U, Y, V, with one chroma pair for both.
        for (int k = 0; k < width / 2; ++k)
        {
            out[4 * k] = y[2 * k];
            out[4 * k + 1] = uv[2 * k];
            out[4 * k + 2] = y[2 * k + 1];
            out[4 * k + 3] = uv[2 * k + 1];
        }
    }
}

// Uses the same arithmetic as singleToBgra, split into chroma and luma parts. The constants in
// both have to stay equal, or scaled and unscaled frames would differ in colour.
MIREL_AVX2_CLONE void nv12ToRgb32 (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int width, int height,
                                   std::uint8_t* dst, int dstStride)
{
    // Each row in runs of pairs: the chroma terms of a run first, then its pixels as whole words
    // (B, G, R, A in memory), a loop the compiler turns into vector code.
    using Word = std::uint32_t __attribute__ ((may_alias, aligned (1)));
    // Counted in pixel pairs, which bounds the three stack arrays. A row of 1920 pixels has 960
    // pairs and takes runs of 256, 256, 256 and 192.
    constexpr int run = 256;
    int blueTerms[run], greenTerms[run], redTerms[run];
    for (int row = 0; row < height; ++row)
    {
        const auto* y = yPlane + std::size_t (row) * std::size_t (width);
        const auto* uv = uvPlane + std::size_t (row / 2) * std::size_t (width);
        // Word may alias other types and needs no alignment, so a row may start at any byte
        // address.
        auto* out = reinterpret_cast<Word*> (dst + std::size_t (row) * std::size_t (dstStride));
        for (int first = 0; first < width / 2; first += run)
        {
            const int count = std::min (run, width / 2 - first);
            const auto* chroma = uv + 2 * first;
            for (int k = 0; k < count; ++k)
            {
                const int d = chroma[2 * k] - 128;
                const int e = chroma[2 * k + 1] - 128;
                // The rounding 128 is already part of each term, so the pixel loop only adds luma
                // and shifts.
                blueTerms[k] = 541 * d + 128;
                greenTerms[k] = -55 * d - 136 * e + 128;
                redTerms[k] = 459 * e + 128;
            }
            const auto* luma = y + 2 * first;
            auto* words = out + 2 * first;
            for (int k = 0; k < count; ++k)
                for (int half = 0; half < 2; ++half)
                {
                    const int c = 298 * (luma[2 * k + half] - 16);
                    const auto b = std::uint32_t (std::min (std::max ((c + blueTerms[k]) >> 8, 0), 255));
                    const auto g = std::uint32_t (std::min (std::max ((c + greenTerms[k]) >> 8, 0), 255));
                    const auto r = std::uint32_t (std::min (std::max ((c + redTerms[k]) >> 8, 0), 255));
                    // On a little-endian processor the lowest byte comes first in memory, which
                    // gives B, G, R and an opaque alpha.
                    words[2 * k + half] = b | (g << 8) | (r << 16) | 0xFF000000u;
                }
        }
    }
}

bool bgraToNv12 (const std::uint8_t* bgra, int srcStride, int width, int height, std::uint8_t* dst)
{
    return mirel::platform::convertBgraToNv12 (bgra, srcStride, width, height, dst);
}

FitRect fitRect (int sourceWidth, int sourceHeight, int destWidth, int destHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || destWidth <= 0 || destHeight <= 0)
        return {};
    // 64-bit values keep the products below from overflowing for any int sizes.
    const auto w = std::uint64_t (sourceWidth), h = std::uint64_t (sourceHeight);
    const auto W = std::uint64_t (destWidth), H = std::uint64_t (destHeight);
    std::uint64_t fitWidth, fitHeight;
    // Compares the two aspect ratios by cross products, without division. A source narrower than
    // the destination takes the full height, otherwise the full width. For 1920 x 1080 into 640 x
    // 480, 921600 is not below 691200, so the width is 640 and the height (691200 + 960) / 1920 =
    // 360, with 60 black rows above and below.
    if (H * w < W * h)
    {
        fitWidth = (H * w + h / 2) / h;
        fitHeight = H;
    }
    else
    {
        fitWidth = W;
        fitHeight = (W * h + w / 2) / w;
    }
    // Rounds down to an even size of at least 2, because two neighbouring pixels share one chroma
    // pair.
    const auto evenWithin = [] (std::uint64_t value, std::uint64_t limit) {
        value = std::min (value, limit) & ~std::uint64_t (1);
        return value < 2 ? std::uint64_t (2) : value;
    };
    fitWidth = evenWithin (fitWidth, W);
    fitHeight = evenWithin (fitHeight, H);
    FitRect fit;
    fit.width = std::int32_t (fitWidth);
    fit.height = std::int32_t (fitHeight);
    // A 1-pixel-wide destination leaves a fit of 2; the offset then stays 0.
    fit.x = std::int32_t (W > fitWidth ? ((W - fitWidth) / 2) & ~std::uint64_t (1) : 0);
    // Even offsets keep the picture on the destination's chroma grid: 122 spare rows give 61,
    // rounded down to 60.
    fit.y = std::int32_t (H > fitHeight ? ((H - fitHeight) / 2) & ~std::uint64_t (1) : 0);
    return fit;
}

void buildNearestMap (std::int32_t* map, int n, int s)
{
    if (n <= 0 || s <= 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        // Samples at the centre of each destination pixel. Shrinking 6 to 3 picks 1, 3, 5;
        // enlarging 2 to 4 picks 0, 0, 1, 1. The 64-bit factors keep the product from overflowing.
        const auto index = std::int64_t (s) * (2 * std::int64_t (i) + 1) / (2 * std::int64_t (n));
        map[i] = std::int32_t (std::min<std::int64_t> (std::max<std::int64_t> (index, 0), s - 1));
    }
}

// Needs an even fit.width, at least fit.width entries in columnMap and fit.height in rowMap, each
// a valid source index. fitRect and buildNearestMap deliver these.
void convertScaled (const std::uint8_t* yPlane, const std::uint8_t* uvPlane, int sourceWidth, PixelFormat format,
                    std::uint8_t* dst, int width, int height, int dstStride, const FitRect& fit,
                    const std::int32_t* columnMap, const std::int32_t* rowMap)
{
    // The whole image is painted first and the picture drawn over it, so the borders need no
    // separate handling and keep nothing of an earlier frame.
    fillBlack (format, dst, width, height, dstStride);
    const auto sw = std::size_t (sourceWidth);
    const auto stride = std::size_t (dstStride);
    auto* dstUv = dst + stride * std::size_t (height);
    for (int i = 0; i < fit.height; ++i)
    {
        const int sy = rowMap[i];
        const int dy = fit.y + i;
        const auto* y = yPlane + std::size_t (sy) * sw;
        const auto* uv = uvPlane + std::size_t (sy / 2) * sw;
        auto* out = dst + std::size_t (dy) * stride;
        if (format == PixelFormat::nv12)
        {
            for (int j = 0; j < fit.width; ++j)
                out[fit.x + j] = y[columnMap[j]];
            // One chroma row serves two picture rows and is written with the even one. As fit.y is
            // even, that is the upper row of each pair.
            if ((dy & 1) == 0)
            {
                auto* outUv = dstUv + std::size_t (dy / 2) * stride;
                for (int j = 0; j < fit.width; j += 2)
                {
                    // Clearing the lowest bit finds the start of the U, V pair: source columns 6
                    // and 7 both give 6.
                    const int p = columnMap[j] & ~1;
                    outUv[fit.x + j] = uv[p];
                    outUv[fit.x + j + 1] = uv[p + 1];
                }
            }
        }
        else if (format == PixelFormat::yuy2)
        {
            auto* group = out + 2 * fit.x;
            for (int j = 0; j < fit.width; j += 2)
            {
                // The left pixel's source column supplies the chroma for both pixels, while the
                // right pixel takes its luma from its own column.
                const int p = columnMap[j];
                const int c = p & ~1;
                group[2 * j] = y[p];
                group[2 * j + 1] = uv[c];
                group[2 * j + 2] = y[columnMap[j + 1]];
                group[2 * j + 3] = uv[c + 1];
            }
        }
        else
        {
            auto* pixel = out + 4 * fit.x;
            for (int j = 0; j < fit.width; ++j)
            {
                const int p = columnMap[j];
                const int c = p & ~1;
                singleToBgra (y[p], uv[c], uv[c + 1], pixel + 4 * j);
            }
        }
    }
}

void ConversionState::prepare (PixelFormat newFormat, int newWidth, int newHeight)
{
    format = newFormat;
    width = newWidth;
    height = newHeight;
    stride = strideOf (newFormat, newWidth);
    // Size 0 matches no real frame, so the first frame that needs scaling after prepare builds the
    // fit and the maps.
    sourceWidth = 0;
    sourceHeight = 0;
    fit = {};
    // Sized by the output and not by the fit, so a change of source size refills the maps without
    // allocating.
    columnMap.assign (std::size_t (std::max (newWidth, 0)), 0);
    rowMap.assign (std::size_t (std::max (newHeight, 0)), 0);
    mapBuilds = 0;
}

void convertFrame (const FrameView& frame, ConversionState& state, std::uint8_t* sample)
{
    const int w = int (frame.width), h = int (frame.height);
    // Equal sizes need no maps, and this path leaves the stored fit and source size as they are.
    if (w == state.width && h == state.height)
    {
        if (state.format == PixelFormat::nv12)
            copyNv12 (frame.yPlane, frame.uvPlane, w, h, sample, state.stride);
        else if (state.format == PixelFormat::yuy2)
            nv12ToYuy2 (frame.yPlane, frame.uvPlane, w, h, sample, state.stride);
        else
            nv12ToRgb32 (frame.yPlane, frame.uvPlane, w, h, sample, state.stride);
        return;
    }
    // The fit and the maps depend only on the sizes, so a run of equally large frames builds them
    // once.
    if (w != state.sourceWidth || h != state.sourceHeight)
    {
        // Comes first, because its width and height are the lengths of the two maps.
        state.fit = fitRect (w, h, state.width, state.height);
        buildNearestMap (state.columnMap.data(), state.fit.width, w);
        buildNearestMap (state.rowMap.data(), state.fit.height, h);
        state.sourceWidth = w;
        state.sourceHeight = h;
        ++state.mapBuilds;
    }
    convertScaled (frame.yPlane, frame.uvPlane, w, state.format, sample, state.width, state.height, state.stride, state.fit,
                   state.columnMap.data(), state.rowMap.data());
}
} // namespace mrcam::ds
