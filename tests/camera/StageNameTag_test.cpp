/*
 * Renders name tags and checks them pixel by pixel: the size of the image, the rounded card, the
 * centred text and the shortening of long names. The small helpers find the text by its
 * brightness, as the card is black and the text white. A second test writes the same kinds of tag
 * as PNG files into the build folder, where they can be looked at, and reads them back. Both tests
 * run on the InstalledLookAndFeel fixture, which is given the name StageNameTag here.
 */
#include "camera/StageNameTag.h"
#include "support/BuildPaths.h"
#include "platform/CheckedFileOutputStream.h"
#include "support/InstalledLookAndFeel.h"

#include <gtest/gtest.h>

using namespace mrcam;

namespace
{
using StageNameTag = mireltest::InstalledLookAndFeel;

// A juce::String made straight from a char pointer expects plain ASCII, so names with Vietnamese
// letters have to be decoded as UTF-8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::String longName()
{
    // "Nguyễn " has 7 characters: 28 copies give 196, too few, and 29 give 203, which are cut to
    // 200. The name then ends in "Nguy", with a letter and not a space.
    return juce::String::repeatedString (utf8 ("Nguyễn "), 29).substring (0, 200);
}

// The rows of bright pixels in the columns from..to: their top and bottom.
std::pair<int, int> brightRows (const juce::Image& image, int from, int to)
{
    // Without a bright pixel these start values stay, and bottom - top is negative. Both end
    // columns are included.
    int top = image.getHeight(), bottom = -1;
    for (int x = from; x <= to; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return { top, bottom };
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

// The columns whose pixels are brighter than the card: where text was drawn.
std::pair<int, int> textSpan (const juce::Image& image)
{
    // Stays at -1, -1 when there is no text. The columns are visited from left to right, so the
    // last hit is the right end, and one bright pixel is enough for a column.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last };
}
} // namespace

TEST_F (StageNameTag, SizesCardAndText)
{
    ASSERT_EQ (longName().length(), 200);
    const auto one = renderNameTag ("A");
    // The text of "A" is narrower than the smallest card, so the width is held at 80. The long
    // name below meets the other end, 900.
    EXPECT_EQ (one.getWidth(), 80);
    EXPECT_EQ (one.getHeight(), 64);
    EXPECT_TRUE (one.getFormat() == juce::Image::ARGB);

    const auto longTag = renderNameTag (longName());
    EXPECT_EQ (longTag.getWidth(), 900);
    EXPECT_EQ (longTag.getHeight(), 64);

    // Has to be the font the tag is drawn with, or the width worked out below will not match.
    const juce::Font bold (juce::Font::getDefaultSansSerifFontName(), "Bold", 40.0f);
    const auto mid = renderNameTag (utf8 ("Ngọc Hân"));
    EXPECT_EQ (mid.getWidth(), (int) std::ceil (bold.getStringWidthFloat (utf8 ("Ngọc Hân"))) + 44);
    // Shows that the smallest width was not in play, so the line above really tested the text
    // width plus 44.
    EXPECT_GT (mid.getWidth(), 80);

    for (const auto* image : { &one, &mid, &longTag })
    {
        // Points on the right mirror those on the left: w - 5 matches column 4 and w - 21 matches
        // column 20.
        const int w = image->getWidth();
        // Outside the rounded corners and the 2-pixel margin: clear.
        for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 4, 4 }, std::pair { w - 5, 4 }, std::pair { 4, 59 },
                             std::pair { w - 5, 59 }, std::pair { 0, 32 }, std::pair { w - 1, 32 }, std::pair { 40, 0 } })
            EXPECT_EQ (alphaAt (*image, x, y), 0) << x << "," << y;
        // Inside the card, away from the text: 60 % black.
        for (auto [x, y] : { std::pair { 20, 4 }, std::pair { w - 21, 4 }, std::pair { w / 2, 4 }, std::pair { w / 2, 59 },
                             std::pair { 20, 59 }, std::pair { 3, 32 } })
        {
            // 0.6 * 255 = 153 = 0x99.
            EXPECT_EQ (alphaAt (*image, x, y), 0x99) << x << "," << y;
            EXPECT_LT (image->getPixelAt (x, y).getBrightness(), 0.01f);
        }
        // The text is white and centred.
        const auto [first, last] = textSpan (*image);
        ASSERT_GE (first, 0);
        // Letters leave uneven space at their sides, so the bright columns can be off the middle
        // by a pixel or so.
        EXPECT_NEAR ((first + last) / 2.0, w / 2.0, 3.0);
    }

    // The long name ends in an ellipsis: its last 20 text columns hold only low dots, where a
    // letter's column would reach up to the x-height.
    const auto [first, last] = textSpan (longTag);
    const auto [top, bottom] = brightRows (longTag, last - 20, last);
    EXPECT_LE (bottom - top, 8) << top << ".." << bottom;
    // Row 32 is the middle of the 64, so the dots must lie in the lower half.
    EXPECT_GT (top, 32);
    const auto [letterTop, letterBottom] = brightRows (mid, textSpan (mid).second - 8, textSpan (mid).second);
    EXPECT_GT (letterBottom - letterTop, 12); // the check sees a letter's height
}

TEST_F (StageNameTag, WritesPngsToLookAt)
{
    const auto folder = juce::File (MIREL_BINARY_DIR).getChildFile ("tests/StageNameTag");
    // Removes pictures of an earlier run. The result is not checked, as the folder need not exist
    // yet.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const std::pair<const char*, juce::String> names[] = { { "a", "A" }, { "ngoc-han", utf8 ("Ngọc Hân") },
                                                           { "long", longName() } };
    for (const auto& [file, name] : names)
    {
        const auto image = renderNameTag (name);
        const auto png = folder.getChildFile (juce::String (file) + ".png");
        {
            // The inner block ends the stream before the file is read back below.
            mirel::platform::CheckedFileOutputStream out (png);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat format;
            ASSERT_TRUE (format.writeImageToStream (image, out));
            // Data may still be buffered until now, so a failed write can show up as late as the
            // close.
            ASSERT_TRUE (out.close());
        }
        const auto back = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (back.isValid()) << file;
        EXPECT_EQ (back.getWidth(), image.getWidth());
        EXPECT_EQ (back.getHeight(), 64);
    }
}
