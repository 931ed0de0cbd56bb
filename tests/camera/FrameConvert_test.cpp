/*
 * Checks the pixel conversions and scalers on small pictures whose right result can be worked out
 * by hand. Flat NV12 frames test the colour matrices, ramps test the bilinear scaler, and pixels
 * that carry their own coordinates test the nearest one. The helpers write straight into a frame's
 * planes and always go through its stride. Unfit formats and sizes must be refused by the return
 * value, or by a null image where an image is returned.
 */
#include "camera/FrameConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace mrcam;

namespace
{
// Width and height must be even, because one pair of chroma bytes serves a block of 2 x 2 pixels.
std::unique_ptr<Frame> flatNv12 (int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v, FrameColourTag tag)
{
    auto frame = std::make_unique<Frame> (FrameFormat::nv12, width, height);
    auto& f = *frame;
    for (int row = 0; row < height; ++row)
        std::fill_n (f.writablePlane (0) + (size_t) (row * f.stride (0)), width, y);
    // The second plane has half the rows but the same number of bytes in each, with u and v
    // alternating.
    for (int row = 0; row < height / 2; ++row)
        for (int x = 0; x < width; x += 2)
        {
            f.writablePlane (1)[row * f.stride (1) + x] = u;
            f.writablePlane (1)[row * f.stride (1) + x + 1] = v;
        }
    f.setColourTag (tag);
    return frame;
}

std::uint8_t* pixel (Frame& f, int x, int y)
{
    return f.writablePlane (0) + (size_t) y * (size_t) f.stride (0) + (size_t) (4 * x);
}

void setPixel (Frame& f, int x, int y, int r, int g, int b, int a = 255)
{
    auto* p = pixel (f, x, y);
    // Memory order is blue, green, red, alpha. The casts wrap silently, so callers must keep their
    // values within 0 to 255.
    p[0] = (std::uint8_t) b, p[1] = (std::uint8_t) g, p[2] = (std::uint8_t) r, p[3] = (std::uint8_t) a;
}
} // namespace

TEST (FrameConvert, Nv12ReadsByItsColourTag)
{
    struct Case
    {
        FrameColourTag tag;
        std::uint8_t y, u, v;
        int r, g, b, tolerance;
    };
    // The tag's first member selects full range, its second BT.601. Limited range puts black at 16
    // and white at 235, full range at 0 and 255, so the same grey needs a different y under each
    // tag.
    for (const auto& c : { Case { {}, 16, 128, 128, 0, 0, 0, 1 }, Case { {}, 235, 128, 128, 255, 255, 255, 1 },
                           Case { { 1, 0 }, 0, 128, 128, 0, 0, 0, 1 }, Case { { 1, 0 }, 255, 128, 128, 255, 255, 255, 1 },
                           Case { { 1, 1 }, 0, 128, 128, 0, 0, 0, 1 }, Case { { 0, 1 }, 81, 90, 240, 255, 0, 0, 3 } })
    {
        // The casts to int matter: a stream would print these bytes as characters.
        SCOPED_TRACE (testing::Message() << "tag " << (int) c.tag.fullRange << "/" << (int) c.tag.bt601 << " yuv "
                                         << (int) c.y << " " << (int) c.u << " " << (int) c.v);
        const auto nv12 = flatNv12 (4, 4, c.y, c.u, c.v, c.tag);
        Frame bgra (FrameFormat::bgra, 4, 4);
        ASSERT_TRUE (convertNv12ToBgra (*nv12, bgra));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const auto* p = pixel (bgra, x, y);
                EXPECT_NEAR (p[2], c.r, c.tolerance);
                EXPECT_NEAR (p[1], c.g, c.tolerance);
                EXPECT_NEAR (p[0], c.b, c.tolerance);
                EXPECT_EQ (p[3], 255);
            }
    }

    // The BT.601 red read as untagged (BT.709) is not red.
    const auto red709 = flatNv12 (2, 2, 81, 90, 240, {});
    Frame out (FrameFormat::bgra, 2, 2);
    ASSERT_TRUE (convertNv12ToBgra (*red709, out));
    EXPECT_GT (pixel (out, 0, 0)[1], 15) << "green";
}

TEST (FrameConvert, UnfitFormatsAndSizesAreRefused)
{
    std::uint8_t planes[64] {}, target[256] {};
    EXPECT_FALSE (convertNv12ToBgra (planes, 4, planes + 32, 4, 3, 2, {}, target, 16)) << "odd width";
    EXPECT_FALSE (convertNv12ToBgra (planes, 4, planes + 32, 4, 4, 3, {}, target, 16)) << "odd height";
    // Four pixels of four bytes need 16 bytes per row.
    EXPECT_FALSE (convertNv12ToBgra (planes, 4, planes + 32, 4, 4, 2, {}, target, 12)) << "target row too short";

    Frame nv12 (FrameFormat::nv12, 4, 4), bgra (FrameFormat::bgra, 4, 4), other (FrameFormat::bgra, 6, 4),
        r8 (FrameFormat::r8, 4, 4);
    // The conversions do not scale, so a target of 6 x 4 for a source of 4 x 4 is refused.
    EXPECT_FALSE (convertNv12ToBgra (nv12, other));
    EXPECT_FALSE (convertNv12ToBgra (bgra, bgra));
    EXPECT_FALSE (convertBgraToNv12 (r8, nv12));
    EXPECT_FALSE (convertBgraToNv12 (other, nv12));
    EXPECT_FALSE (scaleBgraBilinear (r8, bgra));
}

TEST (FrameConvert, BgraToNv12AndBackKeepsTheColours)
{
    const int w = 64, h = 32;
    Frame source (FrameFormat::bgra, w, h);
    // Red runs from 90 to 153, green from 100 to 162 and blue from 130 down to 99. Neighbours
    // differ little and nothing comes near clipping, so the loss measured is that of the
    // conversion.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel (source, x, y, 90 + x, 100 + 2 * y, 130 - x / 2);
    Frame nv12 (FrameFormat::nv12, w, h);
    // Deliberately the opposite of what the conversion writes, so the check below shows that it
    // replaces the tag.
    nv12.setColourTag ({ 1, 1 });
    ASSERT_TRUE (convertBgraToNv12 (source, nv12));
    EXPECT_EQ (nv12.colourTag(), FrameColourTag {}) << "limited-range BT.709";
    Frame back (FrameFormat::bgra, w, h);
    ASSERT_TRUE (convertNv12ToBgra (nv12, back));
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max (worst, std::abs ((int) pixel (source, x, y)[c] - (int) pixel (back, x, y)[c]));
    // Chroma is shared by 2 x 2 pixels: colours of moderate chroma come back within a few steps.
    EXPECT_LE (worst, 6);
}

TEST (FrameConvert, FittedSizesNeverEnlarge)
{
    // Both functions share a signature, so one loop checks the rules they have in common; the
    // rounding in which they differ follows after it.
    for (const auto& fit : { &bilinearFitSize, &nearestFitSize })
    {
        // The tighter side decides: 320 / 1920 is 1/6, and 1080 / 6 = 180.
        EXPECT_EQ (fit (1920, 1080, 320, 320), juce::Point<int> (320, 180));
        EXPECT_EQ (fit (1920, 1080, 4000, 4000), juce::Point<int> (1920, 1080));
        EXPECT_EQ (fit (1080, 1920, 320, 320), juce::Point<int> (180, 320));
        EXPECT_EQ (fit (1920, 1080, 0, 320), juce::Point<int>());
        EXPECT_EQ (fit (4000, 1, 10, 10), juce::Point<int> (10, 1)) << "at least one pixel";
    }
    // 1000 x 7 into 100: 0.7 rounds up for the bilinear fit and truncates for the nearest one.
    EXPECT_EQ (bilinearFitSize (1000, 7, 100, 100), juce::Point<int> (100, 1));
    // 15 x 0.1 = 1.5 is the case that tells them apart: rounding gives 2, truncating gives 1.
    EXPECT_EQ (bilinearFitSize (1000, 15, 100, 100), juce::Point<int> (100, 2));
    EXPECT_EQ (nearestFitSize (1000, 15, 100, 100), juce::Point<int> (100, 1));
}

// A ramp sampled at the output pixels' centres: enlarging and shrinking both land on the ramp.
TEST (FrameConvert, BilinearScalingSamplesAtPixelCentres)
{
    struct Case
    {
        int sourceWidth, targetWidth, sourceHeight, targetHeight;
    };
    for (const auto& c : { Case { 960, 1920, 54, 108 }, Case { 64, 200, 8, 8 }, Case { 200, 64, 8, 4 }, Case { 100, 50, 20, 60 } })
    {
        SCOPED_TRACE (testing::Message() << c.sourceWidth << " -> " << c.targetWidth);
        Frame source (FrameFormat::bgra, c.sourceWidth, c.sourceHeight);
        // Red climbs from 0 to 250 across the width, so the value expected at a fractional column
        // is simply that column times the step.
        const double step = 250.0 / (c.sourceWidth - 1);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x)
                setPixel (source, x, y, (int) std::lround (x * step), 90, 10);
        Frame target (FrameFormat::bgra, c.targetWidth, c.targetHeight);
        ASSERT_TRUE (scaleBgraBilinear (source, target));
        const double ratio = (double) c.sourceWidth / c.targetWidth;
        // The lower bound of 1 is needed for the target of height 4, where 4 / 5 gives 0 and the
        // loop would not advance.
        for (int y = 0; y < c.targetHeight; y += std::max (1, c.targetHeight / 5))
            for (int x = 0; x < c.targetWidth; ++x)
            {
                // Going from 960 to 1920 the ratio is 0.5: output pixel 3 samples column 1.25, and
                // pixel 0 would sample -0.25, which is clamped to the edge.
                const double at = std::clamp ((x + 0.5) * ratio - 0.5, 0.0, (double) (c.sourceWidth - 1));
                const auto* p = pixel (target, x, y);
                ASSERT_NEAR (p[2], at * step, 1.6) << "x " << x << " y " << y;
                ASSERT_NEAR (p[1], 90, 1) << "libyuv's shrink may lose one";
                ASSERT_EQ (p[3], 255);
            }
    }
}

TEST (FrameConvert, NearestShrinkPicksTruncatedRowsAndColumnsWithOpaqueAlpha)
{
    // Each pixel names its column (blue, red high bits) and row (green); alpha 0.
    Frame source (FrameFormat::bgra, 1920, 1080);
    // A column does not fit in one byte, so it is split: 1919 becomes red 7 and blue 127. Rows
    // keep just their low eight bits.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            setPixel (source, x, y, x >> 8, y & 255, x & 255, 0);
    struct Case
    {
        int maxWidth, maxHeight, width, height, step;
    };
    // The step is the source distance between neighbouring output pixels, 1920 / 480 = 4. Bounds
    // larger than the source leave it at its own size with step 1.
    for (const auto& c : { Case { 960, 960, 960, 540, 2 }, Case { 480, 4000, 480, 270, 4 }, Case { 4000, 4000, 1920, 1080, 1 } })
    {
        SCOPED_TRACE (c.maxWidth);
        const auto image = nearestImage (source, c.maxWidth, c.maxHeight);
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 3)
            {
                const auto* p = data.getPixelPointer (x, y);
                // Joins the two halves again: 7 and 127 give 7 x 256 + 127 = 1919.
                const int column = (p[2] << 8) | p[0];
                ASSERT_EQ (column, x * c.step);
                ASSERT_EQ (p[1], (y * c.step) & 255);
                // The source alpha is 0, so 255 must have been written by the shrink.
                ASSERT_EQ (p[3], 255);
            }
    }
    EXPECT_TRUE (nearestImage (source, 0, 100).isNull());
    EXPECT_TRUE (nearestImage (Frame (FrameFormat::r8, 4, 4), 10, 10).isNull());

    // The last row and column of a shrink by a scale that does not divide the size stay inside.
    Frame small (FrameFormat::bgra, 7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            setPixel (small, x, y, x, y, 0);
    // Room for exactly 6 columns by 4 rows of four bytes.
    std::vector<std::uint8_t> out (6 * 4 * 4, 0);
    ASSERT_TRUE (scaleBgraNearest (small.plane (0), small.stride (0), 7, 5, 6, 100, out.data(), 6 * 4));
    // scale 6/7: columns trunc (x * 7 / 6) = 0, 1, 2, 3, 4, 5; rows of 5 x 6/7 = 4 high: 0, 1, 2, 3.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ (out[(size_t) (4 * x + 2)], x);
    // Green holds the row, and a row of the output is 6 x 4 = 24 bytes long.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ (out[(size_t) (y * 24 + 1)], y);
}
