/*
 * Checks how polygons given as fractions of the picture become a map with one coverage byte per
 * pixel, 255 being fully covered. Shapes are applied in their order, each adding to or cutting
 * from what is there, and expand, feather and invert shape the result. Small helpers build a mask
 * and read single bytes, so the tables can name exact pixels on both sides of an edge. Blending,
 * blurring and the cache key are also tested on their own.
 */
#include "camera/MaskRaster.h"

#include <gtest/gtest.h>

#include <algorithm>

using mrcam::MaskShape;
using mrcam::SceneCamera;

namespace
{
// The corners run round the rectangle from the top left; in another order the outline would cross
// itself.
MaskShape rect (float x0, float y0, float x1, float y1, bool subtract = false)
{
    MaskShape s;
    s.subtract = subtract;
    s.points = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
    return s;
}

// The defaults switch every effect off, so a case names only what it changes.
SceneCamera maskOf (std::vector<MaskShape> shapes, float feather = 0.0f, float expand = 0.0f, bool invert = false)
{
    SceneCamera c;
    c.maskShapes = std::move (shapes);
    c.maskFeather = feather;
    c.maskExpand = expand;
    c.maskInvert = invert;
    return c;
}

// Rows follow each other without padding. There is no range check, so x and y must lie inside the
// map.
int at (const mrcam::MaskBitmap& m, int x, int y)
{
    return m.coverage[(size_t) y * (size_t) m.width + (size_t) x];
}

// The columns of row y whose bytes lie strictly between 0 and 255.
int softColumns (const mrcam::MaskBitmap& m, int y)
{
    int n = 0;
    for (int x = 0; x < m.width; ++x)
        n += at (m, x, y) > 0 && at (m, x, y) < 255 ? 1 : 0;
    return n;
}
} // namespace

TEST (MaskRaster, ExactBytesOfShapesExpandFeatherAndInvert)
{
    // A square on whole pixels of a 960 x 540 map: columns 240..479, rows 135..269.
    const auto square = rect (0.25f, 0.25f, 0.5f, 0.5f);
    // 0.25 x 960 = 240 is the first covered column and 0.5 x 960 = 480 the first free one. Probing
    // 239, 240, 479 and 480 catches an edge that is off by one pixel.
    struct Probe
    {
        int x, y, value;
    };
    struct Case
    {
        const char* name;
        SceneCamera mask;
        std::vector<Probe> probes;
        int everywhere = -1; // every byte has this value when not -1
    };
    // Two points enclose no area, so a mask with only this shape counts as one without shapes and
    // covers everything.
    MaskShape twoPoints;
    twoPoints.points = { { 0.1f, 0.1f }, { 0.9f, 0.9f } };
    // Expand is split between the two sides: 10 moves each edge by 5, so the square starts at
    // column 235 and ends at 484. It grows the visible area, so a subtracted square shrinks
    // instead, from 240..479 to 245..474. Without a usable shape the whole map is 255, and feather
    // must not darken its borders.
    const Case cases[] = {
        { "no shapes", maskOf ({}), {}, 255 },
        { "no shapes, inverted", maskOf ({}, 0.0f, 0.0f, true), {}, 0 },
        { "no shapes with feather", maskOf ({}, 80.0f), {}, 255 },
        { "only a two-point shape", maskOf ({ twoPoints }, 40.0f), {}, 255 },
        { "one added square", maskOf ({ square }), { { 239, 200, 0 }, { 240, 200, 255 }, { 479, 200, 255 }, { 480, 200, 0 },
                                                      { 300, 134, 0 }, { 300, 135, 255 }, { 10, 10, 0 } } },
        { "inverted square", maskOf ({ square }, 0.0f, 0.0f, true), { { 239, 200, 255 }, { 240, 200, 0 } } },
        { "two added areas",
          maskOf ({ rect (0.0f, 0.0f, 1.0f, 1.0f), square }), { { 300, 200, 255 }, { 10, 10, 255 } } },
        { "added then subtracted over it",
          maskOf ({ rect (0.0f, 0.0f, 1.0f, 1.0f), rect (0.25f, 0.25f, 0.5f, 0.5f, true) }),
          { { 239, 200, 255 }, { 240, 200, 0 }, { 479, 200, 0 }, { 480, 200, 255 } } },
        { "a later added shape fills the hole again",
          maskOf ({ rect (0.0f, 0.0f, 1.0f, 1.0f), rect (0.25f, 0.25f, 0.5f, 0.5f, true), square }),
          { { 240, 200, 255 }, { 300, 200, 255 } } },
        { "expand 10 grows an added square by 5 pixels a side", maskOf ({ square }, 0.0f, 10.0f),
          { { 234, 200, 0 }, { 235, 200, 255 }, { 484, 200, 255 }, { 485, 200, 0 }, { 300, 130, 255 }, { 300, 129, 0 } } },
        { "expand 10 shrinks a hole by 5 pixels a side",
          maskOf ({ rect (0.0f, 0.0f, 1.0f, 1.0f), rect (0.25f, 0.25f, 0.5f, 0.5f, true) }, 0.0f, 10.0f),
          { { 244, 200, 255 }, { 245, 200, 0 }, { 474, 200, 0 }, { 475, 200, 255 } } },
        { "expand -10 shrinks an added square", maskOf ({ square }, 0.0f, -10.0f),
          { { 244, 200, 0 }, { 245, 200, 255 }, { 474, 200, 255 }, { 475, 200, 0 } } },
        { "feather below 2 leaves hard edges", maskOf ({ square }, 1.9f), { { 239, 200, 0 }, { 240, 200, 255 } } },
    };
    for (const auto& c : cases)
    {
        const auto map = mrcam::rasterizeMask (c.mask, 960, 540);
        ASSERT_EQ (map.width, 960) << c.name;
        ASSERT_EQ (map.height, 540) << c.name;
        ASSERT_EQ (map.coverage.size(), 960u * 540u) << c.name;
        if (c.everywhere >= 0)
            EXPECT_TRUE (std::all_of (map.coverage.begin(), map.coverage.end(),
                                      [&] (std::uint8_t v) { return v == c.everywhere; }))
                << c.name;
        for (const auto& p : c.probes)
            EXPECT_EQ (at (map, p.x, p.y), p.value) << c.name << " at " << p.x << ", " << p.y;
    }

    // Feather 2 (sigma 0.5) softens the edge; the softness scales with the width.
    EXPECT_GT (at (mrcam::rasterizeMask (maskOf ({ square }, 2.0f), 960, 540), 239, 200), 0);
    const auto wide = mrcam::rasterizeMask (maskOf ({ square }, 40.0f), 960, 540);
    const auto narrow = mrcam::rasterizeMask (maskOf ({ square }, 40.0f), 384, 216);
    // The narrow map has 384 / 960 = 0.4 of the width, so its soft edge should span about 0.4 as
    // many columns. Rows 80 of 216 and 200 of 540 lie at the same relative height inside the
    // square.
    const double ratio = (double) softColumns (narrow, 80) / (double) softColumns (wide, 200);
    EXPECT_NEAR (ratio, 0.4, 0.05) << softColumns (narrow, 80) << " / " << softColumns (wide, 200);
}

TEST (MaskRaster, BlendAndBoxBlurFollowTheIntegerRules)
{
    struct Case
    {
        int c, s;
        bool add;
        int expected;
    };
    // The values follow c + s * (255 - c) / 255 for adding and c * (255 - s) / 255 for
    // subtracting, rounded to the nearest: 200 and 100 give 221.6, so 222, and 121.6, so 122.
    // Adding can't pass 255 and subtracting can't fall below 0.
    for (const auto& k : { Case { 200, 100, true, 222 }, Case { 200, 100, false, 122 }, Case { 0, 255, true, 255 },
                           Case { 255, 255, false, 0 }, Case { 255, 0, false, 255 }, Case { 1, 1, true, 2 } })
    {
        mrcam::MaskBitmap map { 1, 1, { (std::uint8_t) k.c } };
        map.blend ({ 1, 1, { (std::uint8_t) k.s } }, k.add);
        EXPECT_EQ (map.coverage[0], k.expected) << k.c << (k.add ? " + " : " - ") << k.s;
    }

    // Passed in empty and used again for the second call; the caller doesn't size it.
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> spike { 0, 0, 255, 0, 0 };
    // Five values, one byte apart, with radius 1: each result is the mean of three neighbours, so
    // the 255 spreads as 255 / 3 = 85.
    mrcam::boxBlurPass (spike.data(), 5, 1, 1, scratch);
    EXPECT_EQ (spike, (std::vector<std::uint8_t> { 0, 85, 85, 85, 0 }));
    // The ends repeat their values; every other byte of a column is its step.
    std::vector<std::uint8_t> column { 255, 9, 0, 9, 0, 9 };
    // Three values, two bytes apart: the first becomes (255 + 255 + 0) / 3 = 170 and the second
    // 255 / 3 = 85. The 9s between them belong to other columns and must stay as they are.
    mrcam::boxBlurPass (column.data(), 3, 2, 1, scratch);
    EXPECT_EQ (column, (std::vector<std::uint8_t> { 170, 9, 85, 9, 0, 9 }));
}

TEST (MaskRaster, TheKeyNamesEverythingTheMapDependsOn)
{
    const auto base = maskOf ({ rect (0.25f, 0.25f, 0.5f, 0.5f), rect (0.1f, 0.1f, 0.2f, 0.2f, true) }, 8.0f, 0.0f);
    const auto key = mrcam::maskCacheKey (base, 960, 540);
    // The key holds the size, feather, expand and invert, then each shape as a plus sign for an
    // added one and its points.
    EXPECT_EQ (mrcam::maskCacheKey (maskOf ({ rect (0.25f, 0.25f, 0.5f, 0.5f) }, 8.0f, -2.5f, true), 960, 540),
               "960x540|8|-2.5|1|+0.25,0.25;0.5,0.25;0.5,0.5;0.25,0.5;");
    EXPECT_EQ (mrcam::maskCacheKey (base, 960, 540), key);

    auto moved = base;
    moved.maskShapes[0].points[2].x = 0.51f;
    auto reordered = base;
    // A later shape acts on the result of the earlier ones, so the same shapes in another order
    // can give another map.
    std::swap (reordered.maskShapes[0], reordered.maskShapes[1]);
    auto feathered = base;
    feathered.maskFeather = 9.0f;
    auto expanded = base;
    expanded.maskExpand = 1.0f;
    auto inverted = base;
    inverted.maskInvert = true;
    auto shortShape = base;
    // A shape without points draws nothing but still changes the key. A needless difference costs
    // one more drawing, while a key that is equal by mistake would bring back the wrong map.
    shortShape.maskShapes.push_back ({});
    // Each entry differs from the base in one thing, so a failure names the part missing from the
    // key.
    for (const auto& [name, other] : { std::pair { "a point", mrcam::maskCacheKey (moved, 960, 540) },
                                       std::pair { "the order", mrcam::maskCacheKey (reordered, 960, 540) },
                                       std::pair { "the feather", mrcam::maskCacheKey (feathered, 960, 540) },
                                       std::pair { "the expand", mrcam::maskCacheKey (expanded, 960, 540) },
                                       std::pair { "the invert", mrcam::maskCacheKey (inverted, 960, 540) },
                                       std::pair { "a shape without points", mrcam::maskCacheKey (shortShape, 960, 540) },
                                       std::pair { "the width", mrcam::maskCacheKey (base, 384, 540) },
                                       std::pair { "the height", mrcam::maskCacheKey (base, 960, 720) } })
        EXPECT_NE (other, key) << name;
}
