/*
 * Tests a set of icons addressed by number, from cached outline to drawn pixels. Outlines come
 * from getIcon in units of a 24 by 24 grid and are compared as paths or by their flattened bounds.
 * The drawing tests render through drawIcon into an image and measure alpha, coverage or colour,
 * since the stroke width is given in pixels and does not scale with the outline. One test compares
 * drawIcon with strokeIcon as the reference, and the last one lays the whole set out on a sheet
 * and saves it as a PNG.
 */
#include "BuildPaths.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace
{
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

juce::Image render (int number, juce::Rectangle<float> area, int w, int h, float stroke = 1.9f,
                    juce::Colour colour = juce::Colours::white)
{
    auto image = blankImage (w, h);
    juce::Graphics g (image);
    StudioIcons::drawIcon (g, number, area, colour, stroke);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

// Bounds of every pixel with some ink; empty when nothing was drawn.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The limits start reversed, and x1 stays -1 if no pixel has ink. Right and bottom are
    // exclusive: a single pixel at (3, 4) gives x 3, y 4 and a size of 1 by 1.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > 0)
            {
                x0 = juce::jmin (x0, x);
                y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x);
                y1 = juce::jmax (y1, y);
            }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

// Coverage summed down one column: the thickness in pixels of the lines it crosses.
float columnCoverage (const juce::Image& image, int x)
{
    // Partly covered pixels count by their alpha. Icon 5 at 24 px with a 1.9 px stroke runs from y
    // 11.05 to 12.95, so rows 11 and 12 give 0.95 each and the sum is 1.9.
    float sum = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        sum += (float) alphaAt (image, x, y) / 255.0f;
    return sum;
}

juce::Rectangle<float> flattenedBounds (const juce::Path& path)
{
    // Measures the curve itself, where Path::getBounds would also take in control points that lie
    // off it. The limits start reversed, so a path without segments keeps x1 < x0 and gives an
    // empty rectangle, while a horizontal line keeps its width with height 0.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (juce::PathFlatteningIterator it (path); it.next();)
    {
        x0 = juce::jmin (x0, it.x1, it.x2);
        y0 = juce::jmin (y0, it.y1, it.y2);
        x1 = juce::jmax (x1, it.x1, it.x2);
        y1 = juce::jmax (y1, it.y1, it.y2);
    }
    return x1 < x0 ? juce::Rectangle<float>() : juce::Rectangle<float>::leftTopRightBottom (x0, y0, x1, y1);
}

// The smaller number comes first, because the test over all pairs looks up { a, b } with a < b and
// would miss a pair written the other way round.
const std::set<std::pair<int, int>> aliases { { 17, 41 }, { 33, 42 }, { 47, 141 } };
} // namespace

// First in this file, so the cache is still empty when the threads ask.
TEST (IconCache, EightThreadsAskingAtOnceBuildEachIconOnce)
{
    for (int n = 0; n < StudioIcons::numIcons; ++n)
        if (StudioIcons::timesBuilt (n) != 0)
            GTEST_SKIP() << "the cache was used before this test (icon " << n << ")";

    constexpr int numThreads = 8;
    // A start gate: each thread takes one off and spins until the count is 0, so the requests
    // begin together and not in the order the threads were created.
    std::atomic<int> waiting { numThreads };
    // One slot per thread, sized before the threads start. Each thread appends to its own inner
    // vector, so no lock is needed.
    std::vector<std::vector<juce::Path>> results (numThreads);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            waiting.fetch_sub (1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Half the threads walk the set backwards, so both ends are contended.
            for (int i = 0; i < StudioIcons::numIcons; ++i)
            {
                const int n = (t % 2 == 0) ? i : StudioIcons::numIcons - 1 - i;
                results[(size_t) t].push_back (StudioIcons::getIcon (n));
            }
        });
    for (auto& th : threads)
        th.join();

    for (int n = 0; n < StudioIcons::numIcons; ++n)
    {
        EXPECT_EQ (StudioIcons::timesBuilt (n), 1) << "icon " << n;
        const auto expected = StudioIcons::buildIconPath (n);
        for (int t = 0; t < numThreads; ++t)
        {
            // Odd threads stored their paths in reverse: icon 0 is at index numIcons - 1 there.
            const int i = (t % 2 == 0) ? n : StudioIcons::numIcons - 1 - n;
            EXPECT_TRUE (results[(size_t) t][(size_t) i] == expected) << "icon " << n << " thread " << t;
        }
    }
}

TEST (IconSet, EveryIconHasAnOutlineInsideTheGrid)
{
    for (int n = 0; n < StudioIcons::numIcons; ++n)
    {
        SCOPED_TRACE (n);
        const auto path = StudioIcons::getIcon (n);
        ASSERT_FALSE (path.isEmpty());
        EXPECT_TRUE (path.isUsingNonZeroWinding());

        const auto b = flattenedBounds (path);
        EXPECT_GE (b.getX(), 0.0f);
        EXPECT_GE (b.getY(), 0.0f);
        EXPECT_LE (b.getRight(), 24.0f);
        EXPECT_LE (b.getBottom(), 24.0f);
        // A line icon, not a dot in a corner.
        EXPECT_GE (juce::jmax (b.getWidth(), b.getHeight()), 10.0f);
    }
}

TEST (IconSet, NumbersOutsideTheSetHaveNoOutlineAndDrawNothing)
{
    // The neighbours on both sides of the set, some further off and the limits of int. Each has to
    // give an empty path, and drawing it must leave the image untouched.
    for (int n : { -1, 160, 161, -1000, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (n);
        EXPECT_TRUE (StudioIcons::getIcon (n).isEmpty());
        EXPECT_TRUE (StudioIcons::buildIconPath (n).isEmpty());
        EXPECT_TRUE (inkBounds (render (n, { 0, 0, 48, 48 }, 48, 48)).isEmpty());
    }
}

TEST (IconSet, AliasesAreIdenticalAndAllOtherIconsDiffer)
{
    for (const auto& [a, b] : aliases)
        EXPECT_TRUE (StudioIcons::getIcon (a) == StudioIcons::getIcon (b)) << a << " and " << b;

    for (int a = 0; a < StudioIcons::numIcons; ++a)
        for (int b = a + 1; b < StudioIcons::numIcons; ++b)
            if (aliases.count ({ a, b }) == 0)
            {
                EXPECT_FALSE (StudioIcons::getIcon (a) == StudioIcons::getIcon (b)) << a << " and " << b;
            }
}

TEST (IconSet, OutlinesOfTheNamedRows)
{
    // Bounds are x, y, width and height in grid units, of the outline without its stroke. That is
    // why the minus, from (5, 12) to (19, 12), is 14 wide and 0 high.
    struct Case { int number; juce::Rectangle<float> bounds; };
    const Case cases[] = {
        { 157, { 3, 3, 18, 18 } },  // square
        { 65, { 6, 4, 12, 16 } },   // pause bars
        { 64, { 6, 3, 14, 18 } },   // play triangle
        { 25, { 2, 2, 20, 20 } },   // x in a circle
        { 5, { 5, 12, 14, 0 } },    // minus
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        const auto b = flattenedBounds (StudioIcons::getIcon (c.number));
        EXPECT_NEAR (b.getX(), c.bounds.getX(), 0.05f);
        EXPECT_NEAR (b.getY(), c.bounds.getY(), 0.05f);
        EXPECT_NEAR (b.getWidth(), c.bounds.getWidth(), 0.05f);
        EXPECT_NEAR (b.getHeight(), c.bounds.getHeight(), 0.05f);
    }
}

// Drawings built on another: every pixel of the smaller one is in the larger one, which has more.
TEST (IconSet, IconsBuiltOnAnotherContainIt)
{
    const std::pair<int, int> cases[] = {
        { 1, 140 },                                                   // sparkles = sparkle + small plus
        { 122, 157 }, { 123, 157 }, { 125, 157 }, { 92, 157 },        // square plus a mark
        { 93, 157 }, { 151, 157 }, { 158, 157 }, { 122, 123 },
    };
    for (const auto& [larger, smaller] : cases)
    {
        SCOPED_TRACE (juce::String (larger) + " over " + juce::String (smaller));
        const auto big = render (larger, { 0, 0, 96, 96 }, 96, 96);
        const auto small = render (smaller, { 0, 0, 96, 96 }, 96, 96);
        int missing = 0, extra = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
            {
                const int a = alphaAt (big, x, y), b = alphaAt (small, x, y);
                // A difference of up to 8 alpha levels is taken as edge smoothing: 200 against 206
                // counts as neither missing nor extra, 0 against 40 does count.
                missing += (b > a + 8) ? 1 : 0;
                extra += (a > b + 8) ? 1 : 0;
            }
        EXPECT_EQ (missing, 0);
        EXPECT_GT (extra, 20);
    }
}

TEST (IconDrawing, StrokeWidthIsInPixelsAtEverySize)
{
    // Icon 5 is the line from (5, 12) to (19, 12).
    for (float stroke : { 1.9f, 2.4f })
        for (int size : { 12, 24, 48 })
        {
            SCOPED_TRACE (juce::String (stroke) + " px at " + juce::String (size) + " px");
            const auto image = render (5, { 0, 0, (float) size, (float) size }, size, size, stroke);
            // The middle column is clear of the round caps: at 12 px the line runs from x 2.5 to
            // 9.5 and column 6 is summed.
            EXPECT_NEAR (columnCoverage (image, size / 2), stroke, 0.15f);

            // Length scales with the icon: 14 units plus the round caps.
            const auto ink = inkBounds (image);
            // At 12 px with the 1.9 stroke this is 7 + 1.9 = 8.9, at 48 px 28 + 1.9 = 29.9.
            // inkBounds counts a faint edge pixel as a whole one, hence the wide tolerance.
            const float expectedLength = 14.0f * (float) size / 24.0f + stroke;
            EXPECT_NEAR ((float) ink.getWidth(), expectedLength, 2.0f);
        }
}

TEST (IconDrawing, FitsTheShorterSideAndCentresAlongTheLonger)
{
    // The expected square is worked out from the shorter side. For the 40 by 20 area the scale is
    // 20 / 24 and the icon starts (40 - 20) / 2 = 10 px in; the outline then begins 3 units or 2.5
    // px further on and is 18 units or 15 px wide.
    struct Case { juce::Rectangle<float> area; juce::Rectangle<float> square; };
    // Icon 157's square spans 3..21 of the 24 units.
    const Case cases[] = {
        { { 0, 0, 40, 20 }, { 10 + 2.5f, 2.5f, 15, 15 } },   // 20 px high, centred horizontally
        { { 4, 6, 20, 40 }, { 4 + 2.5f, 6 + 10 + 2.5f, 15, 15 } },
        { { 8, 8, 48, 48 }, { 8 + 6, 8 + 6, 36, 36 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto ink = inkBounds (render (157, c.area, 64, 64, 1.0f));
        // A 1 px line is half a pixel outside the square on each side.
        EXPECT_NEAR ((float) ink.getX(), c.square.getX() - 0.5f, 1.0f);
        EXPECT_NEAR ((float) ink.getY(), c.square.getY() - 0.5f, 1.0f);
        EXPECT_NEAR ((float) ink.getRight(), c.square.getRight() + 0.5f, 1.0f);
        EXPECT_NEAR ((float) ink.getBottom(), c.square.getBottom() + 0.5f, 1.0f);
    }
}

TEST (IconDrawing, EmptyAreasDrawNothing)
{
    // The shorter side sets the scale, so a zero or negative side in either direction leaves no
    // icon to draw.
    for (auto area : { juce::Rectangle<float> (0, 0, 0, 24), juce::Rectangle<float> (0, 0, 24, 0),
                       juce::Rectangle<float> (10, 10, -5, 20), juce::Rectangle<float> (10, 10, 20, -5) })
        EXPECT_TRUE (inkBounds (render (3, area, 32, 32)).isEmpty()) << area.toString();
}

TEST (IconDrawing, UsesTheColourWithItsAlpha)
{
    // 0x80 is an alpha of 128. The 3 px stroke is wide enough to cover some pixels fully, so the
    // highest alpha found is that of the colour, and corners must not add up to more.
    const auto image = render (157, { 0, 0, 48, 48 }, 48, 48, 3.0f, juce::Colour (0x80ff0000));
    int maxAlpha = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const auto px = image.getPixelAt (x, y);
            maxAlpha = juce::jmax (maxAlpha, (int) px.getAlpha());
            if (px.getAlpha() > 0)
            {
                ASSERT_EQ (px.getGreen(), 0);
            }
        }
    EXPECT_NEAR (maxAlpha, 128, 3);
}

// drawIcon keeps strokes as images: what it draws, the first time and from the image, is the
// stroke itself (anti-aliased edges within a few levels), over a background, at whole and
// fractional positions, at one, two and one and a half device pixels per unit, and clipped.
TEST (IconDrawing, DrawsFromItsImagesWhatTheStrokeDraws)
{
    struct Row
    {
        int number;
        juce::Rectangle<float> area;
        float stroke;
        juce::Colour colour;
        float scale;
        juce::Rectangle<int> clip; // empty: none
    };
    const Row rows[] = {
        { 3, { 4, 4, 24, 24 }, 1.9f, juce::Colours::white, 1.0f, {} },
        { 39, { 10.3f, 5.7f, 13, 13 }, 1.9f, juce::Colour (0xff34d3e6), 1.0f, {} },
        { 59, { 7.5f, 3.25f, 30, 18 }, 1.7f, juce::Colour (0x80ff8000), 1.0f, {} },
        { 11, { 6.6f, 8.2f, 14, 14 }, 1.9f, juce::Colour (0xffa0a0ff), 2.0f, {} },
        { 157, { 3.3f, 2.9f, 20, 20 }, 2.2f, juce::Colour (0xc0ffffff), 1.5f, {} },
        { 36, { 5.2f, 6.4f, 26, 26 }, 1.9f, juce::Colours::yellow, 1.0f, { 0, 0, 19, 40 } },
        { 36, { 5.2f, 6.4f, 26, 26 }, 1.9f, juce::Colours::yellow, 2.0f, { 12, 14, 30, 30 } },
    };
    auto draw = [] (const Row& row, bool reference) {
        const int size = (int) std::ceil (40.0f * row.scale);
        juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202830));
        // Added before the clip, which is therefore given in units: at scale 2 the clip from (12,
        // 14) starts at pixel (24, 28).
        g.addTransform (juce::AffineTransform::scale (row.scale));
        if (! row.clip.isEmpty())
            g.reduceClipRegion (row.clip);
        if (reference)
            StudioIcons::strokeIcon (g, row.number, row.area, row.colour, row.stroke);
        else
            StudioIcons::drawIcon (g, row.number, row.area, row.colour, row.stroke);
        return image;
    };
    for (const auto& row : rows)
    {
        const auto reference = draw (row, true);
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto drawn = draw (row, false);
            int worst = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                {
                    const auto a = drawn.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                    // The largest difference of a single channel at a single pixel, so one bad
                    // pixel cannot hide in an average.
                    worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                        std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
                }
            EXPECT_LE (worst, 8) << "icon " << row.number << " at " << row.area.toString() << " scale " << row.scale
                                 << " pass " << pass;
        }
    }

    // Outside the clip nothing is drawn, and the colour is left set as after a stroke.
    juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The icon lies wholly outside this clip. drawIcon still has to set the colour, because
    // fillAll without an argument uses the current one and must paint the 5 by 5 corner red.
    g.reduceClipRegion (0, 0, 5, 5);
    StudioIcons::drawIcon (g, 3, { 20, 20, 16, 16 }, juce::Colours::red, 1.9f);
    g.fillAll();
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::red);
    EXPECT_TRUE (inkBounds (image).getBottomRight().x <= 5);
}

// Writes icon-contact-sheet.png into the build folder: every icon at 48 px with its number.
TEST (IconDrawing, ContactSheet)
{
    constexpr int columns = 16, cell = 72, iconSize = 48;
    // Rounds up: 160 icons need 10 rows, 161 would need 11.
    const int rows = (StudioIcons::numIcons + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cell, rows * cell, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff15161c));
        g.setFont (11.0f);
        for (int n = 0; n < StudioIcons::numIcons; ++n)
        {
            juce::Rectangle<int> box ((n % columns) * cell, (n / columns) * cell, cell, cell);
            g.setColour (juce::Colour (0xff22242e));
            g.drawRect (box);
            StudioIcons::drawIcon (g, n, box.withSizeKeepingCentre (iconSize, iconSize).toFloat().translated (0, -6),
                                   juce::Colours::white, 1.9f);
            g.setColour (juce::Colour (0xff8a8fa3));
            g.drawText (juce::String (n), box.removeFromBottom (14), juce::Justification::centred);
        }
    }

    for (int n = 0; n < StudioIcons::numIcons; ++n)
    {
        // The centred icon starts 12 px into its cell and was moved up by 6, which keeps it above
        // the 14 px strip with the number; hence 12 and 6 here.
        const auto cellImage = sheet.getClippedImage ({ (n % columns) * cell + 12, (n / columns) * cell + 6, iconSize, iconSize });
        bool ink = false;
        for (int y = 0; y < cellImage.getHeight() && ! ink; ++y)
            for (int x = 0; x < cellImage.getWidth() && ! ink; ++x)
                ink = cellImage.getPixelAt (x, y).getBrightness() > 0.8f;
        EXPECT_TRUE (ink) << "icon " << n;
    }

    const auto file = juce::File (MIREL_BINARY_DIR).getChildFile ("icon-contact-sheet.png");
    // FileOutputStream would append to a sheet left from an earlier run.
    file.deleteFile();
    {
        // The block closes the stream, so the file has its full size when it is checked below.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    EXPECT_GT (file.getSize(), 1000);
}
