/*
 * Checks the conversion of BGRA pixels to NV12, which holds a full plane of luma bytes and then
 * one U, V pair per 2 x 2 block, 3/2 bytes per pixel. Two generators make the input: one flat
 * colour with known results, and a smooth gradient. The tests go from exact samples through row
 * strides and refused arguments to a Full HD comparison with the ffmpeg program, which has to be
 * installed. Both forms of convertBgraToNv12 are used: one packed output buffer, or two planes
 * with strides of their own.
 */
#include "platform/PixelConvert.h"
#include "platform/Process.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

using mirel::platform::convertBgraToNv12;

namespace
{
// A picture of one colour, BGRA, with the given row stride (padding bytes 0x5a).
std::vector<std::uint8_t> flatPicture (int width, int height, int stride, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // stride counts bytes and must be at least 4 * width, or the last row's pixels would run past
    // the end.
    std::vector<std::uint8_t> pixels ((size_t) stride * (size_t) height, 0x5a);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.data() + (size_t) y * (size_t) stride + (size_t) (4 * x);
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return pixels;
}

// Smooth in both directions, every channel different.
std::vector<std::uint8_t> gradient (int width, int height)
{
    // Both sides must be above 1, as width - 1 and height - 1 are divisors. The ramps reach
    // exactly 0 and 255: with a width of 6, red goes 0, 51, 102 and so on up to 255.
    std::vector<std::uint8_t> pixels ((size_t) width * (size_t) height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
            p[2] = (std::uint8_t) (x * 255 / (width - 1));
            p[1] = (std::uint8_t) (y * 255 / (height - 1));
            p[0] = (std::uint8_t) ((x + y) * 255 / (width + height - 2));
            p[3] = 255;
        }
    return pixels;
}
} // namespace

TEST (PixelConvert, FlatColoursGiveTheirLimitedRangeSamples)
{
    struct Case
    {
        std::uint8_t r, g, b;
        int y, u, v;
    };
    // Limited range puts luma at 16 for black and 235 for white and centres chroma on 128, so
    // colours without hue give 128, 128. Pure red drives V, and pure blue U, to the top value,
    // 240.
    for (const auto& c : { Case { 255, 255, 255, 235, 128, 128 }, Case { 0, 0, 0, 16, 128, 128 },
                           Case { 255, 0, 0, 63, 103, 240 }, Case { 0, 0, 255, 32, 240, 119 },
                           Case { 0, 255, 0, 172, 42, 27 } })
    {
        SCOPED_TRACE (testing::Message() << "rgb " << (int) c.r << " " << (int) c.g << " " << (int) c.b);
        const auto pixels = flatPicture (4, 2, 16, c.r, c.g, c.b);
        std::vector<std::uint8_t> nv12 (4 * 2 * 3 / 2, 0);
        ASSERT_TRUE (convertBgraToNv12 (pixels.data(), 16, 4, 2, nv12.data()));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (nv12[(size_t) i], c.y);
        for (int i = 8; i < 12; i += 2)
        {
            EXPECT_EQ (nv12[(size_t) i], c.u);
            EXPECT_EQ (nv12[(size_t) i + 1], c.v);
        }
    }
}

TEST (PixelConvert, StridesLargerThanARowAreHonouredAndPaddingIsLeftAlone)
{
    const int w = 6, h = 4;
    const auto tight = gradient (w, h);
    // Rows of 24 pixel bytes and 40 of filler. A converter that ignored the stride would take 0xee
    // for pixels after the first row.
    std::vector<std::uint8_t> wide ((size_t) (4 * w + 40) * h, 0xee);
    for (int y = 0; y < h; ++y)
        std::copy_n (tight.data() + (size_t) (4 * w * y), 4 * w, wide.data() + (size_t) ((4 * w + 40) * y));

    std::vector<std::uint8_t> packed ((size_t) (w * h * 3 / 2));
    ASSERT_TRUE (convertBgraToNv12 (tight.data(), 4 * w, w, h, packed.data()));

    // The strides differ, 16 and 32, so a mix-up of the two shows. Each plane starts as 0x77, so a
    // write past the 6 bytes of a row is seen.
    const int yStride = w + 10, uvStride = w + 26;
    std::vector<std::uint8_t> yPlane ((size_t) (yStride * h), 0x77), uvPlane ((size_t) (uvStride * h / 2), 0x77);
    ASSERT_TRUE (convertBgraToNv12 (wide.data(), 4 * w + 40, w, h, yPlane.data(), yStride, uvPlane.data(), uvStride));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < yStride; ++x)
            EXPECT_EQ (yPlane[(size_t) (y * yStride + x)], x < w ? packed[(size_t) (y * w + x)] : 0x77) << x << "," << y;
    // A chroma row is w bytes too, as w / 2 pairs, but there are only h / 2 rows; in packed they
    // start after the w * h = 24 luma bytes.
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < uvStride; ++x)
            EXPECT_EQ (uvPlane[(size_t) (y * uvStride + x)], x < w ? packed[(size_t) (w * h + y * w + x)] : 0x77)
                << x << "," << y;
}

TEST (PixelConvert, OddOrUnusableSizesAreRefusedAndNothingIsWritten)
{
    const auto pixels = flatPicture (4, 4, 16, 10, 20, 30);
    struct Case
    {
        int width, height, stride;
    };
    for (const auto& c : { Case { 3, 2, 16 }, Case { 2, 3, 16 }, Case { 0, 2, 16 }, Case { 2, -2, 16 }, Case { 4, 2, 12 } })
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height << " stride " << c.stride);
        std::vector<std::uint8_t> out (64, 0x33);
        EXPECT_FALSE (convertBgraToNv12 (pixels.data(), c.stride, c.width, c.height, out.data()));
        // Writes into the same 64 bytes, Y at the front and UV from 32, so the check below covers
        // both forms.
        EXPECT_FALSE (convertBgraToNv12 (pixels.data(), c.stride, c.width, c.height, out.data(), 8, out.data() + 32, 8));
        for (auto byte : out)
            EXPECT_EQ (byte, 0x33);
    }
    std::vector<std::uint8_t> out (64);
    EXPECT_FALSE (convertBgraToNv12 (nullptr, 16, 4, 2, out.data()));
    EXPECT_FALSE (convertBgraToNv12 (pixels.data(), 16, 4, 2, nullptr));
    EXPECT_FALSE (convertBgraToNv12 (pixels.data(), 16, 4, 2, out.data(), 3, out.data() + 32, 4)) << "Y stride below the width";
}

// The same pixels through ffmpeg's own BT.709 limited-range conversion. Luma agrees within one
// step. Chroma follows a fixed rule (sums of 2 x 2 floored, quotients truncated towards zero) where
// ffmpeg rounds and filters: within one step almost everywhere, two where both roundings fall the
// same way; a grey picture's chroma is exact.
TEST (PixelConvert, FullHdGradientsMatchFfmpeg)
{
    const int w = 1920, h = 1080;
    mireltest::ScopedTempFolder folder ("pixel-convert");
    auto grey = gradient (w, h);
    // Assigns from right to left, so red's horizontal ramp becomes the value of all three
    // channels.
    for (size_t i = 0; i < grey.size(); i += 4)
        grey[i] = grey[i + 1] = grey[i + 2];
    // chromaMost caps the worst chroma difference; chromaWithinOne is the smallest share of chroma
    // bytes that must lie within one step. With 0.95, about 51,800 of the 1,036,800 may be two
    // off.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> pixels;
        int chromaMost;
        double chromaWithinOne;
    };
    for (const auto& c : { Case { "colour", gradient (w, h), 2, 0.95 }, Case { "grey", grey, 1, 1.0 } })
    {
        SCOPED_TRACE (c.name);
        const auto in = folder.folder.getChildFile ("in.bgra");
        const auto out = folder.folder.getChildFile ("out.nv12");
        ASSERT_TRUE (in.replaceWithData (c.pixels.data(), c.pixels.size()));
        // Raw video has no header, so size and pixel format are given on the command line; -y lets
        // the second case overwrite the first one's out.nv12.
        const auto run = mirel::platform::runProgramAndWait (
            "ffmpeg",
            { "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-i", in.getFullPathName(),
              "-vf", "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "nv12", "-f", "rawvideo", out.getFullPathName() },
            120000);
        ASSERT_TRUE (run.started && run.exited && run.exitStatus == 0);
        juce::MemoryBlock theirs;
        ASSERT_TRUE (out.loadFileAsData (theirs));
        // The loop below runs over the size of ours, so a shorter file from ffmpeg would be read
        // past its end.
        ASSERT_EQ (theirs.getSize(), (size_t) (w * h * 3 / 2));

        std::vector<std::uint8_t> ours ((size_t) (w * h * 3 / 2));
        ASSERT_TRUE (convertBgraToNv12 (c.pixels.data(), 4 * w, w, h, ours.data()));
        const auto* ref = static_cast<const std::uint8_t*> (theirs.getData());
        const size_t lumaSize = (size_t) (w * h);
        int lumaWorst = 0, chromaWorst = 0;
        size_t chromaOff = 0;
        for (size_t i = 0; i < ours.size(); ++i)
        {
            const int d = std::abs ((int) ours[i] - (int) ref[i]);
            if (i < lumaSize)
                lumaWorst = std::max (lumaWorst, d);
            else
                chromaWorst = std::max (chromaWorst, d), chromaOff += d > 1 ? 1 : 0;
        }
        EXPECT_LE (lumaWorst, 1);
        EXPECT_LE (chromaWorst, c.chromaMost);
        EXPECT_GE (1.0 - (double) chromaOff / (double) (ours.size() - lumaSize), c.chromaWithinOne);
    }
}
