/*
 * Checks NV12 frames converted to NV12, YUY2 and RGB32 against slow per-pixel models kept beside
 * the tests. Nv12Frame supplies seeded random pictures, bgraOf gives the expected colour of one
 * pixel, and ScaledReference tells which source pixel a scaled destination pixel should show. The
 * two picture tests call prepare, run convertFrame into a buffer filled with 0xEE, and count the
 * pixels that differ from the model. Fixed tables of colours, rectangles and nearest maps pin down
 * the helpers themselves, because ScaledReference takes its rectangle from fitRect.
 */
#include "CameraFilter/FrameConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using mrcam::ds::PixelFormat;

namespace
{
// An NV12 frame as the channel holds it: the UV plane right after the Y plane, strides = width.
struct Nv12Frame
{
    // Luma takes w * h bytes and chroma half as many: 4 x 2 needs 8 + 4 = 12. Both sides are
    // expected to be even, since one U,V pair covers two columns and two rows.
    Nv12Frame (int w, int h) : width (w), height (h), bytes (std::size_t (w) * std::size_t (h) * 3 / 2) {}

    static Nv12Frame random (int w, int h, unsigned seed)
    {
        Nv12Frame frame (w, h);
        std::mt19937 generator (seed);
        // The distribution runs over int because the standard does not allow uint8_t as its type;
        // values of 0 to 255 then narrow without loss. The fixed seed repeats the same picture on
        // every run, so a failure can be reproduced.
        std::uniform_int_distribution<int> byte (0, 255);
        for (auto& b : frame.bytes)
            b = std::uint8_t (byte (generator));
        return frame;
    }

    const std::uint8_t* y() const { return bytes.data(); }
    const std::uint8_t* uv() const { return bytes.data() + std::size_t (width) * std::size_t (height); }
    std::uint8_t luma (int x, int row) const { return y()[std::size_t (row) * width + x]; }
    // The row is halved and the column rounded down to even, as a 2 x 2 block shares one pair. At
    // width 4, pixel (3, 1) reads U at chroma byte 0 * 4 + 2 = 2 and V at byte 3.
    std::uint8_t u (int x, int row) const { return uv()[std::size_t (row / 2) * width + (x & ~1)]; }
    std::uint8_t v (int x, int row) const { return uv()[std::size_t (row / 2) * width + (x & ~1) + 1]; }

    // The view points into bytes and copies nothing, so the frame must outlive whatever reads
    // through it.
    mrcam::ds::FrameView view() const
    {
        mrcam::ds::FrameView view;
        view.sequence = 1;
        view.width = std::uint32_t (width);
        view.height = std::uint32_t (height);
        view.yPlane = y();
        view.uvPlane = uv();
        return view;
    }

    int width, height;
    std::vector<std::uint8_t> bytes;
};

// The formulas, one pixel at a time.
std::array<std::uint8_t, 4> bgraOf (int y, int u, int v)
{
    const int c = y - 16, d = u - 128, e = v - 128;
    const auto clamp = [] (int value) { return std::uint8_t (std::clamp (value, 0, 255)); };
    // The sums are in 256ths, and adding 128 rounds to nearest before the shift. For Y 28, U 132,
    // V 127, c is 12, d is 4 and e is -1, so blue is (3576 + 2164 + 128) >> 8 = 22. A negative sum
    // stays negative after the shift and the clamp makes it 0.
    return { clamp ((298 * c + 541 * d + 128) >> 8), clamp ((298 * c - 55 * d - 136 * e + 128) >> 8),
             clamp ((298 * c + 459 * e + 128) >> 8), 255 };
}

// Runs the real converter on one row of two pixels, the span of a single chroma pair. Both get the
// same luma, and only the first is returned.
std::array<std::uint8_t, 4> convertOne (int y, int u, int v)
{
    const std::uint8_t luma[2] = { std::uint8_t (y), std::uint8_t (y) };
    const std::uint8_t chroma[2] = { std::uint8_t (u), std::uint8_t (v) };
    std::uint8_t out[8] {};
    mrcam::ds::nv12ToRgb32 (luma, chroma, 2, 1, out, 8);
    return { out[0], out[1], out[2], out[3] };
}

// Destination pixel (x, row) of a scaled conversion as the source position it shows, or -1 outside.
struct ScaledReference
{
    ScaledReference (const Nv12Frame& source, int w, int h)
        : fit (mrcam::ds::fitRect (source.width, source.height, w, h))
    {
        // Samples at the centre of each destination pixel, rounded down. Shrinking 10 to 3 gives
        // 10 / 6 = 1, 30 / 6 = 5 and 50 / 6 = 8. The product is formed in 64 bits.
        for (int i = 0; i < fit.width; ++i)
            columns.push_back (int ((std::int64_t (source.width) * (2 * i + 1)) / (2 * fit.width)));
        for (int i = 0; i < fit.height; ++i)
            rows.push_back (int ((std::int64_t (source.height) * (2 * i + 1)) / (2 * fit.height)));
    }
    bool inside (int x, int row) const
    {
        return x >= fit.x && x < fit.x + fit.width && row >= fit.y && row < fit.y + fit.height;
    }
    // Valid only where inside() holds: the vectors cover just the fitted rectangle, and an x left
    // of fit.x would wrap to a huge index.
    int column (int x) const { return columns[std::size_t (x - fit.x)]; }
    int row (int y) const { return rows[std::size_t (y - fit.y)]; }

    mrcam::ds::FitRect fit;
    std::vector<int> columns, rows;
};
} // namespace

TEST (CameraFilterConvert, PixelsFollowTheIntegerFormulasAndClamp)
{
    struct Case
    {
        int y, u, v;
        std::array<std::uint8_t, 4> bgra;
    };
    // The first two rows are the ends of the nominal luma range with neutral chroma. The next two
    // force the clamp: with Y 255, U 255, V 0, green comes to 319 and is held at 255.
    const Case cases[] = {
        { 235, 128, 128, { 255, 255, 255, 255 } },
        { 16, 128, 128, { 0, 0, 0, 255 } },
        { 255, 255, 0, { 255, 255, 49, 255 } },
        { 0, 0, 255, { 0, 0, 209, 255 } },
        { 28, 132, 127, { 22, 14, 12, 255 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "Y " << c.y << " U " << c.u << " V " << c.v);
        EXPECT_EQ (convertOne (c.y, c.u, c.v), c.bgra);
        EXPECT_EQ (bgraOf (c.y, c.u, c.v), c.bgra);
    }

    // The card's background, #0A0E16, through the one BGRA rule.
    std::vector<std::uint8_t> bgra (4 * 4 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        std::copy_n (std::array<std::uint8_t, 4> { 0x16, 0x0E, 0x0A, 0xFF }.begin(), 4, bgra.begin() + long (i));
    std::vector<std::uint8_t> nv12 (4 * 4 * 3 / 2);
    // The result is the last colour in the table above. Converted back it has red 12 where the
    // input had 10, so 8-bit rounding keeps the round trip from being exact.
    ASSERT_TRUE (mrcam::ds::bgraToNv12 (bgra.data(), 16, 4, 4, nv12.data()));
    EXPECT_TRUE (std::all_of (nv12.begin(), nv12.begin() + 16, [] (auto b) { return b == 28; }));
    for (int i = 16; i < 24; i += 2)
    {
        EXPECT_EQ (nv12[std::size_t (i)], 132);
        EXPECT_EQ (nv12[std::size_t (i + 1)], 127);
    }
    // An odd width is refused, as its last column would have only half a chroma pair.
    EXPECT_FALSE (mrcam::ds::bgraToNv12 (bgra.data(), 16, 3, 4, nv12.data()));
}

TEST (CameraFilterConvert, FitRectanglesAndNearestMaps)
{
    struct Case
    {
        int sw, sh, dw, dh;
        mrcam::ds::FitRect fit;
    };
    // 1080 * 1080 / 1920 = 607.5 becomes 608, leaving (1920 - 608) / 2 = 656 rows above. Sizes and
    // offsets stay even to keep chroma pairs whole: 4000 x 2 would be 0.54 rows high and gets 2,
    // at offset 958 rather than 959. A zero or negative side gives an empty rectangle.
    const Case cases[] = {
        { 1920, 1080, 1080, 1920, { 0, 656, 1080, 608 } },
        { 1080, 1920, 1920, 1080, { 656, 0, 608, 1080 } },
        { 1280, 720, 1920, 1080, { 0, 0, 1920, 1080 } },
        { 0, 1080, 1920, 1080, { 0, 0, 0, 0 } },
        { 1920, 1080, 1920, -2, { 0, 0, 0, 0 } },
        { 4000, 2, 1080, 1920, { 0, 958, 1080, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sw << " x " << c.sh << " into " << c.dw << " x " << c.dh);
        const auto fit = mrcam::ds::fitRect (c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ (fit.x, c.fit.x);
        EXPECT_EQ (fit.y, c.fit.y);
        EXPECT_EQ (fit.width, c.fit.width);
        EXPECT_EQ (fit.height, c.fit.height);
    }

    std::int32_t map[3] {};
    mrcam::ds::buildNearestMap (map, 3, 10);
    EXPECT_EQ (std::vector<std::int32_t> (map, map + 3), (std::vector<std::int32_t> { 1, 5, 8 }));
    std::vector<std::int32_t> wide (1080);
    // The last entry is 1920 * 2159 / 2160 = 1919 after rounding down, so the map stays inside the
    // source row.
    mrcam::ds::buildNearestMap (wide.data(), 1080, 1920);
    EXPECT_EQ (wide.front(), 0);
    EXPECT_EQ (wide.back(), 1919);
    EXPECT_TRUE (std::is_sorted (wide.begin(), wide.end()));
}

TEST (CameraFilterConvert, SameSizeFramesCopyOrConvertEveryPixel)
{
    const auto frame = Nv12Frame::random (1080, 1920, 7);
    for (auto format : { PixelFormat::nv12, PixelFormat::yuy2, PixelFormat::rgb32 })
    {
        SCOPED_TRACE (int (format));
        mrcam::ds::ConversionState state;
        state.prepare (format, 1080, 1920);
        // The 0xEE filling makes bytes that the conversion leaves unwritten show up as mismatches.
        std::vector<std::uint8_t> sample (mrcam::ds::imageBytesOf (format, 1080, 1920), 0xEE);
        mrcam::ds::convertFrame (frame.view(), state, sample.data());
        // Equal sizes need no scaling, so no map may have been built.
        EXPECT_EQ (state.mapBuilds, 0);
        if (format == PixelFormat::nv12)
        {
            EXPECT_EQ (sample, frame.bytes);
            continue;
        }
        // Counting gives one failure for the whole picture instead of up to 2,073,600 of them.
        int wrong = 0;
        for (int row = 0; row < 1920; ++row)
            for (int x = 0; x < 1080; ++x)
            {
                if (format == PixelFormat::yuy2)
                {
                    // Two pixels share the four bytes Y0 U Y1 V, so (x & 1) * 2 picks byte 0 or 2
                    // for luma.
                    const auto* group = sample.data() + std::size_t (row) * 2160 + 4 * (x / 2);
                    wrong += group[(x & 1) * 2] != frame.luma (x, row) || group[1] != frame.u (x, row)
                             || group[3] != frame.v (x, row);
                }
                else
                {
                    const auto* pixel = sample.data() + std::size_t (row) * 4320 + 4 * x;
                    const auto expected = bgraOf (frame.luma (x, row), frame.u (x, row), frame.v (x, row));
                    wrong += ! std::equal (expected.begin(), expected.end(), pixel);
                }
            }
        EXPECT_EQ (wrong, 0);
    }

    // A destination stride wider than the row leaves the padding alone.
    const auto small = Nv12Frame::random (4, 2, 3);
    // Three rows of 6 bytes hold two luma rows and one chroma row of 4 bytes each. Bytes 4 and 16
    // are therefore padding, and chroma starts at 2 * 6 = 12.
    std::vector<std::uint8_t> padded (3 * 6, 0xEE);
    mrcam::ds::copyNv12 (small.y(), small.uv(), 4, 2, padded.data(), 6);
    EXPECT_EQ (std::vector<std::uint8_t> (padded.begin(), padded.begin() + 4),
               std::vector<std::uint8_t> (small.bytes.begin(), small.bytes.begin() + 4));
    EXPECT_EQ (padded[4], 0xEE);
    EXPECT_EQ (padded[12], small.uv()[0]);
    EXPECT_EQ (padded[16], 0xEE);
}

TEST (CameraFilterConvert, OtherSizesScaleIntoABlackFrame)
{
    struct Case
    {
        int sw, sh, dw, dh;
        PixelFormat format;
    };
    const Case cases[] = {
        { 1920, 1080, 1080, 1920, PixelFormat::yuy2 },
        { 1920, 1080, 1080, 1920, PixelFormat::nv12 },
        { 1080, 1920, 1920, 1080, PixelFormat::rgb32 },
        { 1280, 720, 1080, 1920, PixelFormat::rgb32 },
        { 1080, 1920, 1920, 1080, PixelFormat::nv12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sw << " x " << c.sh << " into " << c.dw << " x " << c.dh << " format "
                                         << int (c.format));
        const auto frame = Nv12Frame::random (c.sw, c.sh, unsigned (c.sw + int (c.format)));
        const ScaledReference reference (frame, c.dw, c.dh);
        mrcam::ds::ConversionState state;
        state.prepare (c.format, c.dw, c.dh);
        std::vector<std::uint8_t> sample (mrcam::ds::imageBytesOf (c.format, c.dw, c.dh), 0xEE);
        mrcam::ds::convertFrame (frame.view(), state, sample.data());
        EXPECT_EQ (state.fit, reference.fit);

        int wrong = 0;
        for (int row = 0; row < c.dh; ++row)
            for (int x = 0; x < c.dw; ++x)
            {
                const bool inside = reference.inside (x, row);
                // The lookups are skipped in the bars, where the reference has no entry; the zeros
                // are placeholders that the comparisons below do not use.
                const int sx = inside ? reference.column (x) : 0;
                const int sy = inside ? reference.row (row) : 0;
                if (c.format == PixelFormat::nv12)
                {
                    wrong += sample[std::size_t (row) * c.dw + x] != (inside ? frame.luma (sx, sy) : 16);
                    // Chroma is checked once per 2 x 2 block, at its top left pixel, whose source
                    // position decides the pair.
                    if ((row & 1) == 0 && (x & 1) == 0)
                    {
                        const auto* uv = sample.data() + std::size_t (c.dw) * c.dh + std::size_t (row / 2) * c.dw + x;
                        wrong += uv[0] != (inside ? frame.u (sx, sy) : 128) || uv[1] != (inside ? frame.v (sx, sy) : 128);
                    }
                }
                else if (c.format == PixelFormat::yuy2)
                {
                    // Rounding x down to even stays inside the rectangle only because fit.x is
                    // even; an odd offset would make the lookup below start at index -1.
                    const auto* group = sample.data() + std::size_t (row) * 2 * c.dw + 4 * (x / 2);
                    // The pair's chroma is that of its first pixel's source.
                    const int firstSx = inside ? reference.column (x & ~1) : 0;
                    wrong += group[(x & 1) * 2] != (inside ? frame.luma (sx, sy) : 16);
                    wrong += group[1] != (inside ? frame.u (firstSx, sy) : 128) || group[3] != (inside ? frame.v (firstSx, sy) : 128);
                }
                else
                {
                    const auto* pixel = sample.data() + std::size_t (row) * 4 * c.dw + 4 * x;
                    const auto expected = inside ? bgraOf (frame.luma (sx, sy), frame.u (sx, sy), frame.v (sx, sy))
                                                 : std::array<std::uint8_t, 4> { 0, 0, 0, 255 };
                    wrong += ! std::equal (expected.begin(), expected.end(), pixel);
                }
            }
        EXPECT_EQ (wrong, 0);
    }
}

TEST (CameraFilterConvert, TheMapsAreRebuiltOnlyWhenTheFrameSizeChanges)
{
    mrcam::ds::ConversionState state;
    state.prepare (PixelFormat::yuy2, 1080, 1920);
    std::vector<std::uint8_t> sample (mrcam::ds::imageBytesOf (PixelFormat::yuy2, 1080, 1920));
    const auto landscape = Nv12Frame::random (1920, 1080, 1);
    const auto smaller = Nv12Frame::random (1280, 720, 2);

    mrcam::ds::convertFrame (landscape.view(), state, sample.data());
    EXPECT_EQ (state.mapBuilds, 1);
    const auto firstColumns = state.columnMap;
    mrcam::ds::convertFrame (smaller.view(), state, sample.data());
    EXPECT_EQ (state.mapBuilds, 2);
    // Both sources are 16:9 and fill the same rectangle, but the columns now index a row of 1280
    // pixels instead of 1920.
    EXPECT_NE (state.columnMap, firstColumns);
    mrcam::ds::convertFrame (smaller.view(), state, sample.data());
    EXPECT_EQ (state.mapBuilds, 2);
    EXPECT_EQ (state.sourceWidth, 1280);
    EXPECT_EQ (state.sourceHeight, 720);
    // Landscape into portrait YUY2: black bars of 656 rows above and below.
    for (int row : { 0, 655, 1264, 1919 })
    {
        // These rows are the outer and inner edges of both bars, as the picture covers rows 656 to
        // 1263. The first and last group of each row are checked.
        const auto* line = sample.data() + std::size_t (row) * 2160;
        EXPECT_EQ (std::vector<std::uint8_t> (line, line + 4), (std::vector<std::uint8_t> { 16, 128, 16, 128 })) << row;
        EXPECT_EQ (std::vector<std::uint8_t> (line + 2156, line + 2160), (std::vector<std::uint8_t> { 16, 128, 16, 128 }));
    }
    // A new mode forgets the size.
    state.prepare (PixelFormat::nv12, 1920, 1080);
    EXPECT_EQ (state.sourceWidth, 0);
    EXPECT_EQ (state.columnMap.size(), 1920u);
    EXPECT_EQ (state.rowMap.size(), 1080u);
}
