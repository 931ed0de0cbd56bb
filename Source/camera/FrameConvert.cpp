/*
 * Converts pictures between NV12 and BGRA and scales BGRA on the CPU. The Frame overloads check
 * formats and sizes, then pass bare planes and strides on to the pointer versions or the platform
 * converter. Colour conversion turns the tag into fixed-point factors once and applies them row by
 * row; bilinear scaling finds the sampling positions of both axes first, then interpolates across
 * and blends down. No function here calls markFilled, so whoever reuses a target frame gives it
 * its new serial afterwards.
 */
#include "camera/FrameConvert.h"

#include "platform/PixelConvert.h"
#include "platform/TargetClones.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mrcam
{
namespace
{
// The NV12 rule in 16.16 fixed point, in byte units: R = (Y - yOffset) * y + (V - 128) * rV, and so
// on; the renderer's nv12ToRgb pass computes the same in floats.
struct YuvFixed
{
    int yOffset, y, rV, gU, gV, bU;
};

// Derives the factors from the luma weights kr, kg and kb, which sum to 1. Limited range stretches
// luma by 255 / 219 and chroma by 255 / 224; full range leaves both alone. For an untagged frame y
// becomes 1.164384 x 65536 = 76309. gU and gV are kept positive and subtracted later.
YuvFixed fixedFor (FrameColourTag tag)
{
    const bool full = tag.fullRange != 0;
    const double kr = tag.bt601 != 0 ? 0.299 : 0.2126, kb = tag.bt601 != 0 ? 0.114 : 0.0722, kg = 1.0 - kr - kb;
    const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0;
    const auto fixed = [] (double v) { return (int) std::lround (v * 65536.0); };
    return { full ? 0 : 16,
             fixed (ys),
             fixed (2.0 * (1.0 - kr) * cs),
             fixed (2.0 * kb * (1.0 - kb) / kg * cs),
             fixed (2.0 * kr * (1.0 - kr) / kg * cs),
             fixed (2.0 * (1.0 - kb) * cs) };
}

bool sameSize (const Frame& a, const Frame& b)
{
    return a.width() == b.width() && a.height() == b.height() && ! a.isEmpty();
}

// Where each output pixel samples the source: its centre mapped back, clamped to the edge pixels,
// as the two neighbouring indices and the fraction between them in 1/256.
struct Taps
{
    std::vector<std::int32_t> index, next, fraction;
};

Taps centreTaps (int sourceSize, int targetSize)
{
    Taps taps;
    for (auto* list : { &taps.index, &taps.next, &taps.fraction })
        list->resize ((std::size_t) targetSize);
    const double step = (double) sourceSize / (double) targetSize;
    for (std::size_t i = 0; i < (std::size_t) targetSize; ++i)
    {
        // Halving 4 pixels gives step 2, so output 0 samples at 0.5 x 2 - 0.5 = 0.5: index 0, next
        // 1, fraction 128. Doubling 2 pixels puts output 0 at -0.25, which the clamp turns into 0.
        const double at = std::clamp ((double) (i + 0.5) * step - 0.5, 0.0, (double) (sourceSize - 1));
        const int index = std::min ((int) at, sourceSize - 1);
        taps.index[i] = index;
        taps.next[i] = std::min (index + 1, sourceSize - 1);
        // Rounding can reach 256 just below the next pixel; the other weight is then 0, so the
        // sample is simply next.
        taps.fraction[i] = (int) std::lround ((at - index) * 256.0);
    }
    return taps;
}

// Pixels read and written whole, at any address.
using UnalignedPixel = std::uint32_t __attribute__ ((aligned (1), may_alias));

inline std::uint32_t fixedToByte (int v)
{
    // The shift drops the 16 fraction bits and keeps the sign, so overshoot at either end is
    // clamped to 0 or 255.
    return (std::uint32_t) std::clamp (v >> 16, 0, 255);
}

// One NV12 row: every pixel with the chroma sample of its 2 x 2 block, alpha 255; two pixels a
// step, which the compiler vectorises.
MIREL_TARGET_CLONES void nv12Row (const std::uint8_t* __restrict luma, const std::uint8_t* __restrict chroma,
                                  std::uint8_t* __restrict out, int width, YuvFixed k)
{
    auto* pixels = reinterpret_cast<UnalignedPixel*> (out);
    for (int j = 0; j < width / 2; ++j)
    {
        const int u = chroma[2 * j] - 128, v = chroma[2 * j + 1] - 128;
        // The chroma part is worked out once for both pixels, with 32768 (one half) added so that
        // the later shift rounds. Limited-range white, Y 235 with neutral chroma, gives 219 x
        // 76309 + 32768 = 16744439, which shifts down to 255.
        const int r = k.rV * v + 32768, g = 32768 - k.gU * u - k.gV * v, b = k.bU * u + 32768;
        const int l0 = (luma[2 * j] - k.yOffset) * k.y, l1 = (luma[2 * j + 1] - k.yOffset) * k.y;
        pixels[2 * j] = fixedToByte (l0 + b) | (fixedToByte (l0 + g) << 8) | (fixedToByte (l0 + r) << 16) | 0xff000000u;
        pixels[2 * j + 1] = fixedToByte (l1 + b) | (fixedToByte (l1 + g) << 8) | (fixedToByte (l1 + r) << 16) | 0xff000000u;
    }
}

// One source row interpolated across to the target's width, channels in 1/256, two at a time in the
// 16-bit halves of a 32-bit sum (each at most 255 x 256, so neither carries): blue and red, green
// and alpha. Gathers and plain arrays, which the compiler vectorises.
MIREL_TARGET_CLONES void
    interpolateRow (const std::uint8_t* row, const std::int32_t* __restrict index, const std::int32_t* __restrict next,
                    const std::int32_t* __restrict fraction, int count, std::uint32_t* __restrict blueRed,
                    std::uint32_t* __restrict greenAlpha)
{
    const auto* pixels = reinterpret_cast<const UnalignedPixel*> (row);
    for (int x = 0; x < count; ++x)
    {
        const std::uint32_t a = pixels[index[x]], b = pixels[next[x]];
        const auto f = (std::uint32_t) fraction[x], g = 256u - f;
        // The mask leaves blue in bits 0 to 7 and red in bits 16 to 23, so each product has 16
        // bits of room. The results keep their factor of 256, which leaves the rounding to
        // blendHalves.
        blueRed[x] = (a & 0xff00ffu) * g + (b & 0xff00ffu) * f;
        greenAlpha[x] = ((a >> 8) & 0xff00ffu) * g + ((b >> 8) & 0xff00ffu) * f;
    }
}

inline std::uint32_t blendHalves (std::uint32_t upper, std::uint32_t lower, std::uint32_t w0, std::uint32_t w1)
{
    // The inputs carry a factor of 256 and the weights add another; the shift by 16 removes both.
    // 65280 over 0 at equal weights gives 65280 x 128 + 32768 = 8388608, which becomes 128. The
    // largest sum, 65280 x 256 + 32768, still fits in 32 bits.
    const auto low = ((upper & 0xffffu) * w0 + (lower & 0xffffu) * w1 + 32768u) >> 16;
    const auto high = ((upper >> 16) * w0 + (lower >> 16) * w1 + 32768u) >> 16;
    return low | (high << 16);
}

// Two interpolated rows blended down into one row of pixels.
MIREL_TARGET_CLONES void
    blendRows (const std::uint32_t* __restrict upperBlueRed, const std::uint32_t* __restrict upperGreenAlpha,
               const std::uint32_t* __restrict lowerBlueRed, const std::uint32_t* __restrict lowerGreenAlpha,
               int fraction, std::uint8_t* out, int count)
{
    auto* pixels = reinterpret_cast<UnalignedPixel*> (out);
    const std::uint32_t w1 = (std::uint32_t) fraction, w0 = 256u - w1;
    // Green and alpha come out of blendHalves in the blue and red places, so the shift by 8 moves
    // them to their own bytes.
    for (int x = 0; x < count; ++x)
        pixels[x] = blendHalves (upperBlueRed[x], lowerBlueRed[x], w0, w1)
                    | (blendHalves (upperGreenAlpha[x], lowerGreenAlpha[x], w0, w1) << 8);
}

// One source row interpolated across, kept by the source row it came from.
struct InterpolatedRow
{
    explicit InterpolatedRow (int width) : blueRed ((std::size_t) width), greenAlpha ((std::size_t) width) {}

    // -1 matches no source row, so the first use of a buffer fills it.
    int sourceRow = -1;
    std::vector<std::uint32_t> blueRed, greenAlpha;
};
} // namespace

bool convertNv12ToBgra (const std::uint8_t* yPlane, int yStride, const std::uint8_t* uvPlane, int uvStride,
                        int width, int height, FrameColourTag tag, std::uint8_t* bgra, int bgraStride)
{
    // Odd sizes are refused because a 2 x 2 block shares one chroma pair and nv12Row writes two
    // pixels a step.
    if (yPlane == nullptr || uvPlane == nullptr || bgra == nullptr || width <= 0 || height <= 0
        || ((width | height) & 1) != 0 || yStride < width || uvStride < width || bgraStride < 4 * width)
        return false;
    const auto k = fixedFor (tag);
    for (int y = 0; y < height; ++y)
        nv12Row (yPlane + (size_t) y * (size_t) yStride, uvPlane + (size_t) (y / 2) * (size_t) uvStride,
                 bgra + (size_t) y * (size_t) bgraStride, width, k);
    return true;
}

bool convertNv12ToBgra (const Frame& nv12, Frame& bgra)
{
    if (nv12.format() != FrameFormat::nv12 || bgra.format() != FrameFormat::bgra || ! sameSize (nv12, bgra))
        return false;
    return convertNv12ToBgra (nv12.plane (0), nv12.stride (0), nv12.plane (1), nv12.stride (1), nv12.width(),
                              nv12.height(), nv12.colourTag(), bgra.writablePlane (0), bgra.stride (0));
}

bool convertBgraToNv12 (const Frame& bgra, Frame& nv12)
{
    if (bgra.format() != FrameFormat::bgra || nv12.format() != FrameFormat::nv12 || ! sameSize (bgra, nv12))
        return false;
    if (! mirel::platform::convertBgraToNv12 (bgra.plane (0), bgra.stride (0), bgra.width(), bgra.height(),
                                              nv12.writablePlane (0), nv12.stride (0), nv12.writablePlane (1),
                                              nv12.stride (1)))
        return false;
    // A reused target may still carry an older tag; clearing it marks the picture as the
    // limited-range BT.709 just written.
    nv12.setColourTag ({});
    return true;
}

juce::Point<int> bilinearFitSize (int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {};
    // The 1.0 in the minimum stops enlarging. 1000 x 667 into 500 x 500 has scale 0.5 and gives
    // 500 x 334 here, as 333.5 rounds up, against 500 x 333 in nearestFitSize.
    const double scale = std::min ({ 1.0, (double) maxWidth / width, (double) maxHeight / height });
    return { std::max (1, (int) std::round (width * scale)), std::max (1, (int) std::round (height * scale)) };
}

juce::Point<int> nearestFitSize (int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {};
    const double scale = std::min ({ 1.0, (double) maxWidth / width, (double) maxHeight / height });
    return { std::max (1, (int) (width * scale)), std::max (1, (int) (height * scale)) };
}

bool scaleBgraBilinear (const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight,
                        std::uint8_t* target, int targetStride, int targetWidth, int targetHeight)
{
    if (source == nullptr || target == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0
        || targetHeight <= 0 || sourceStride < 4 * sourceWidth || targetStride < 4 * targetWidth)
        return false;
    // Not libyuv's ARGBScale: enlarging, it lines up the corner pixels instead of the centres, and
    // shrinking, it darkens flat colours by a step or two (opaque alpha becomes 253).
    const auto across = centreTaps (sourceWidth, targetWidth);
    const auto down = centreTaps (sourceHeight, targetHeight);
    // Two buffers hold the source rows around the current output row. Target rows are written
    // while later source rows are still unread, so the two pictures must not overlap.
    InterpolatedRow upper (targetWidth), lower (targetWidth);
    const auto interpolate = [&] (int row, InterpolatedRow& out) {
        interpolateRow (source + (std::ptrdiff_t) row * sourceStride, across.index.data(), across.next.data(),
                        across.fraction.data(), targetWidth, out.blueRed.data(), out.greenAlpha.data());
        out.sourceRow = row;
    };
    for (std::size_t y = 0; y < (std::size_t) targetHeight; ++y)
    {
        const int top = down.index[y], bottom = down.next[y];
        // Upper is settled first, because the swap changes what lower holds and the next test must
        // see that. Doubling 2 rows interpolates rows 0 and 1 for the first output row, reuses
        // both for the next two, then swaps at the last one and fills lower with row 1 again.
        if (top != upper.sourceRow)
        {
            if (top == lower.sourceRow)
                std::swap (upper, lower);
            else
                interpolate (top, upper);
        }
        if (bottom != lower.sourceRow)
            interpolate (bottom, lower);
        blendRows (upper.blueRed.data(), upper.greenAlpha.data(), lower.blueRed.data(), lower.greenAlpha.data(),
                   down.fraction[y], target + (std::ptrdiff_t) y * targetStride, targetWidth);
    }
    return true;
}

bool scaleBgraBilinear (const Frame& source, Frame& target)
{
    if (source.format() != FrameFormat::bgra || target.format() != FrameFormat::bgra || source.isEmpty()
        || target.isEmpty())
        return false;
    return scaleBgraBilinear (source.plane (0), source.stride (0), source.width(), source.height(),
                              target.writablePlane (0), target.stride (0), target.width(), target.height());
}

bool scaleBgraNearest (const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight, int maxWidth,
                       int maxHeight, std::uint8_t* target, int targetStride)
{
    const auto size = nearestFitSize (sourceWidth, sourceHeight, maxWidth, maxHeight);
    if (source == nullptr || target == nullptr || size.x == 0 || sourceStride < 4 * sourceWidth
        || targetStride < 4 * size.x)
        return false;
    // Must stay the same scale as in nearestFitSize, or the sampled positions no longer match the
    // fitted size.
    const double scale = std::min ({ 1.0, (double) maxWidth / sourceWidth, (double) maxHeight / sourceHeight });
    std::vector<int> columns ((std::size_t) size.x);
    // The columns are the same for each row, so they are worked out once. 4 pixels shrunk to 2
    // have scale 0.5 and take columns 0 and 2; min guards against a quotient past the last pixel.
    for (int x = 0; x < size.x; ++x)
        columns[(std::size_t) x] = std::min ((int) (x / scale), sourceWidth - 1);
    for (int y = 0; y < size.y; ++y)
    {
        const auto* row = source + (std::ptrdiff_t) std::min ((int) (y / scale), sourceHeight - 1) * sourceStride;
        auto* out = target + (std::ptrdiff_t) y * targetStride;
        for (int x = 0; x < size.x; ++x)
        {
            std::uint32_t pixel;
            std::memcpy (&pixel, row + 4 * columns[(std::size_t) x], 4);
            pixel |= 0xff000000u;
            std::memcpy (out + 4 * x, &pixel, 4);
        }
    }
    return true;
}

juce::Image nearestImage (const Frame& bgra, int maxWidth, int maxHeight)
{
    const auto size = nearestFitSize (bgra.width(), bgra.height(), maxWidth, maxHeight);
    if (bgra.format() != FrameFormat::bgra || size.x == 0)
        return {};
    // Left uncleared because scaleBgraNearest writes each pixel. With alpha at 255, the
    // premultiplied values of an ARGB image equal the plain ones.
    juce::Image image (juce::Image::ARGB, size.x, size.y, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    if (! scaleBgraNearest (bgra.plane (0), bgra.stride (0), bgra.width(), bgra.height(), maxWidth, maxHeight,
                            pixels.getLinePointer (0), pixels.lineStride))
        return {};
    return image;
}
} // namespace mrcam
