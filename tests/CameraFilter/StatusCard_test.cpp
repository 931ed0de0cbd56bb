/*
 * Checks the picture the camera shows in place of video, by looking at its pixels and not at a
 * stored image. The first test finds the lines of text by searching for pixels that are not
 * background. The second rebuilds each format by hand from the BGRA drawing and expects the same
 * bytes from prepareStatusCard(). The last calls drawCentredText() directly to see how text
 * shrinks to a narrow width.
 */
#include "CameraFilter/StatusCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
struct CardCase
{
    int width, height;
    // Rows counted from the top of the picture.
    int titleBaseline, messageBaseline;
};

// Bytes lie in the order blue, green, red. Alpha is left out and checked on its own; a softened
// letter edge already counts as ink.
bool isBackground (const std::uint8_t* pixel) { return pixel[0] == 0x16 && pixel[1] == 0x0E && pixel[2] == 0x0A; }
} // namespace

TEST (CameraFilterCard, BothModesDrawTheTitleAndTheMessageCentredOnTheirBaselines)
{
    for (const auto& c : { CardCase { 1080, 1920, 902, 1040 }, CardCase { 1920, 1080, 507, 595 } })
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        std::vector<std::uint8_t> card;
        ASSERT_TRUE (mrcam::ds::drawStatusCard (c.width, c.height, card));
        ASSERT_EQ (card.size(), std::size_t (c.width) * std::size_t (c.height) * 4);
        // Rows follow each other without padding, four bytes a pixel, so pixel (0, 1) of a 1080
        // wide card begins at byte 4320.
        const auto pixel = [&] (int x, int y) { return card.data() + (std::size_t (y) * std::size_t (c.width) + std::size_t (x)) * 4; };
        for (auto [x, y] : { std::pair { 0, 0 }, { c.width - 1, 0 }, { 0, c.height - 1 }, { c.width - 1, c.height - 1 } })
        {
            EXPECT_TRUE (isBackground (pixel (x, y)));
            EXPECT_EQ (pixel (x, y)[3], 255);
        }
        bool opaque = true;
        // Byte 3 of each pixel is its alpha.
        for (std::size_t i = 3; i < card.size(); i += 4)
            opaque = opaque && card[i] == 255;
        EXPECT_TRUE (opaque);

        // Counts ink from row from up to but not including to, with both ends held inside the
        // picture.
        const auto inkInRows = [&] (int from, int to) {
            int count = 0;
            for (int y = std::max (from, 0); y < std::min (to, c.height); ++y)
                for (int x = 0; x < c.width; ++x)
                    count += ! isBackground (pixel (x, y));
            return count;
        };
        EXPECT_GT (inkInRows (c.titleBaseline - 10, c.titleBaseline), 0);
        EXPECT_GT (inkInRows (c.messageBaseline - 10, c.messageBaseline), 0);
        EXPECT_EQ (inkInRows (0, c.titleBaseline - 110), 0);
        // Descenders only below the message's baseline.
        EXPECT_EQ (inkInRows (c.messageBaseline + 30, c.height), 0);

        // Each line's ink centred at width / 2; the message in its title-free band.
        for (auto [from, to] : { std::pair { c.titleBaseline - 110, c.titleBaseline + 30 },
                                 std::pair { c.messageBaseline - 50, c.messageBaseline + 20 } })
        {
            // Start values that any ink replaces; if there is none, right stays below left and the
            // ASSERT below stops the test.
            int left = c.width, right = -1;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (! isBackground (pixel (x, y)))
                    {
                        left = std::min (left, x);
                        right = std::max (right, x);
                    }
            ASSERT_GE (right, left);
            // right is the last column with ink, hence the + 1: ink from 100 to 979 has its middle
            // at 540, half of 1080.
            EXPECT_NEAR ((left + right + 1) / 2.0, c.width / 2.0, 2.0);
            EXPECT_LT (right - left, c.width * 92 / 100);
        }
    }
}

TEST (CameraFilterCard, EachModeHoldsTheCardInItsFormatAndBadSizesFail)
{
    std::vector<std::uint8_t> bgra;
    ASSERT_TRUE (mrcam::ds::drawStatusCard (1080, 1920, bgra));
    std::vector<std::uint8_t> nv12 (mrcam::ds::imageBytesOf (mrcam::ds::PixelFormat::nv12, 1080, 1920));
    ASSERT_TRUE (mrcam::ds::bgraToNv12 (bgra.data(), 4 * 1080, 1080, 1920, nv12.data()));
    std::vector<std::uint8_t> yuy2 (mrcam::ds::imageBytesOf (mrcam::ds::PixelFormat::yuy2, 1080, 1920));
    // YUY2 is made from the NV12 picture, not straight from BGRA, so the card has to take the same
    // way to match byte for byte. The chroma plane starts after 1080 * 1920 luma bytes, and a YUY2
    // row has 2 * 1080 = 2160.
    mrcam::ds::nv12ToYuy2 (nv12.data(), nv12.data() + 1080 * 1920, 1080, 1920, yuy2.data(), 2160);

    std::vector<std::uint8_t> card;
    ASSERT_TRUE (mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat::nv12, 1080, 1920, card));
    EXPECT_TRUE (card == nv12);
    ASSERT_TRUE (mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat::yuy2, 1080, 1920, card));
    EXPECT_TRUE (card == yuy2);
    ASSERT_TRUE (mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat::rgb32, 1080, 1920, card));
    EXPECT_TRUE (card == bgra);
    // The background through the card's own conversion.
    EXPECT_EQ (nv12[0], 28);
    // The chroma plane begins with a U and V pair, here for the top left corner.
    EXPECT_EQ (nv12[1080 * 1920], 132);
    EXPECT_EQ (nv12[1080 * 1920 + 1], 127);

    for (auto [w, h] : { std::pair { 0, 100 }, { 100, 0 }, { 8193, 1080 }, { 1080, -4 } })
    {
        SCOPED_TRACE (testing::Message() << w << " x " << h);
        EXPECT_FALSE (mrcam::ds::drawStatusCard (w, h, bgra));
        EXPECT_FALSE (mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat::yuy2, w, h, card));
    }
    // 8192 is still accepted and 8193 above is not, so the limit is inclusive.
    EXPECT_TRUE (mrcam::ds::drawStatusCard (8192, 2, bgra));

    // The camera program draws it on its own thread, with no message thread.
    std::vector<std::uint8_t> elsewhere;
    // Joined in the same statement, so the card is complete before it is compared.
    std::thread ([&] { mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat::yuy2, 1080, 1920, elsewhere); }).join();
    EXPECT_TRUE (elsewhere == yuy2);
}

TEST (CameraFilterCard, TextShrinksToFitButNeverBelowSizeEight)
{
    // The ink's columns on a black image after drawing text of size at width.
    const auto inkSpan = [] (int width, int size) {
        juce::Image image (juce::Image::ARGB, width, 120, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics object, so that drawing is finished before pixels
            // are read.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            mrcam::ds::drawCentredText (g, width, "Mirel Camera", size, true, juce::Colours::white, 100);
        }
        int left = width, right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.2f)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        return std::pair { left, right };
    };
    const auto [wideLeft, wideRight] = inkSpan (1000, 40);
    const auto [narrowLeft, narrowRight] = inkSpan (200, 40);
    ASSERT_GE (wideRight, wideLeft);
    ASSERT_GE (narrowRight, narrowLeft);
    EXPECT_GT (wideRight - wideLeft, 200); // too wide for 200 at size 40
    // The limit is 92 percent of the width: 184 of 200 columns.
    EXPECT_LE (narrowRight - narrowLeft + 1, 200 * 92 / 100);
    EXPECT_NEAR ((narrowLeft + narrowRight + 1) / 2.0, 100.0, 2.0);
    // Too narrow for any size: drawn at size 8 anyway.
    const auto [tinyLeft, tinyRight] = inkSpan (20, 40);
    EXPECT_GE (tinyRight, tinyLeft);
    // A size below 8 draws nothing, so left keeps 1000 and right keeps -1.
    const auto [noneLeft, noneRight] = inkSpan (1000, 7);
    EXPECT_LT (noneRight, noneLeft);
}
