/*
 * Checks the pictures used around masks: signatures that tell whether two pictures show the same
 * view, the layout that shows frame and camera together, and the grey preview of a mask. A
 * signature is a grid of 64 x 36 brightness values with their mean taken away, and the distance
 * between two pictures is built on it. The layout tests compare with the camera placement used for
 * the output, and the preview tests with the mask rasteriser, so that what is shown agrees with
 * what is rendered.
 */
#include "support/RoomPicture.h"

#include "camera/MaskRaster.h"
#include "ui/live/model/CameraPlacement.h"
#include "ui/live/model/MaskPictures.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::roomPicture;

constexpr float wide = 16.0f / 9.0f;

// Built on first use and then kept, since drawing a picture of this size is slow enough to avoid
// repeating. It is shared, so callers must not draw into it.
const juce::Image& room()
{
    static const auto picture = roomPicture (1280, 720);
    return picture;
}

void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h, const char* name)
{
    EXPECT_NEAR (r.getX(), x, 0.01f) << name;
    EXPECT_NEAR (r.getY(), y, 0.01f) << name;
    EXPECT_NEAR (r.getWidth(), w, 0.01f) << name;
    EXPECT_NEAR (r.getHeight(), h, 0.01f) << name;
}
} // namespace

TEST (MaskPictures, SignaturesHaveZeroMeanAndFollowTheCellColours)
{
    // No picture gives 64 * 36 = 2304 zeros rather than an empty list, so a signature has the same
    // length whatever it was made from.
    EXPECT_EQ (mrlive::pictureSignature ({}), std::vector<float> (2304, 0.0f));

    // Left half pure red, right half pure blue, 6 source pixels per cell: every cell is one colour.
    juce::Image halves (juce::Image::RGB, 384, 216, true);
    halves.clear ({ 0, 0, 192, 216 }, juce::Colours::red);
    halves.clear ({ 192, 0, 192, 216 }, juce::Colours::blue);
    const auto signature = mrlive::pictureSignature (halves);
    ASSERT_EQ (signature.size(), 2304u);
    // The weights are those JUCE uses for perceived brightness, a square root of weighted squares.
    // Pure red gives about 0.491 and pure blue 0.261; half of the cells have each, so the mean is
    // 0.376 and the cells hold +0.115 and -0.115.
    const float red = std::sqrt (0.241f), blue = std::sqrt (0.068f), mean = (red + blue) / 2.0f;
    // First and last row, and in each the cells at the outer edges and on both sides of the colour
    // border. A grid that is shifted by one cell or stored column by column would fail here.
    for (int row : { 0, 35 })
    {
        EXPECT_NEAR (signature[(size_t) (row * 64)], red - mean, 1.0e-5f);
        EXPECT_NEAR (signature[(size_t) (row * 64 + 31)], red - mean, 1.0e-5f);
        EXPECT_NEAR (signature[(size_t) (row * 64 + 32)], blue - mean, 1.0e-5f);
        EXPECT_NEAR (signature[(size_t) (row * 64 + 63)], blue - mean, 1.0e-5f);
    }
    double sum = 0.0;
    for (const float v : signature)
        sum += v;
    EXPECT_NEAR (sum / 2304.0, 0.0, 1.0e-6);

    // A cell is the brightness of its pixels' mean colour: red and green columns in turn on the
    // left read as the dark yellow (128, 128, 0) on the right (the mean of their brightnesses
    // would be 0.18 higher).
    juce::Image columns (juce::Image::RGB, 128, 72, true);
    for (int x = 0; x < 64; ++x)
        columns.clear ({ x, 0, 1, 72 }, x % 2 == 0 ? juce::Colour (0xFFFF0000) : juce::Colour (0xFF00FF00));
    columns.clear ({ 64, 0, 64, 72 }, juce::Colour (0xFF808000));
    const auto mixed = mrlive::pictureSignature (columns);
    // Both halves have the same number of cells, so taking away the mean leaves them opposite in
    // sign. Being near zero as well then means that they are equally bright; the small tolerance
    // covers a mean of 127.5 against 128.
    EXPECT_NEAR (mixed[5 * 64 + 10], -mixed[5 * 64 + 50], 1.0e-6f);
    EXPECT_NEAR (mixed[5 * 64 + 10], 0.0f, 0.002f);

    // Narrower than 64: each cell reads at least the one pixel where it starts.
    juce::Image pair (juce::Image::ARGB, 2, 1, true);
    pair.setPixelAt (0, 0, juce::Colours::black);
    pair.setPixelAt (1, 0, juce::Colours::white);
    const auto narrow = mrlive::pictureSignature (pair);
    // Cell 31 starts at 31 * 2 / 64 = 0.97, which is pixel 0, and cell 32 at pixel 1. Black is 0
    // and white is 1, so the mean of 0.5 leaves -0.5 and 0.5. The single row serves all 36 rows of
    // the grid.
    EXPECT_FLOAT_EQ (narrow[31], -0.5f);
    EXPECT_FLOAT_EQ (narrow[32], 0.5f);
    EXPECT_FLOAT_EQ (narrow[35 * 64 + 63], 0.5f);

    // Alpha is ignored: a half-transparent grey reads as the opaque grey.
    juce::Image faint (juce::Image::ARGB, 128, 72, true), solid (juce::Image::RGB, 128, 72, true);
    faint.clear ({ 0, 0, 64, 72 }, juce::Colour (0x80A0A0A0));
    solid.clear ({ 0, 0, 64, 72 }, juce::Colour (0xFFA0A0A0));
    EXPECT_NEAR (mrlive::pictureDistance (faint, solid), 0.0f, 0.003f);
}

TEST (MaskPictures, DistancesOfTheSameViewStayLowAndOfAMovedCameraHigh)
{
    const auto& picture = room();
    // -1 means that there is nothing to compare. It must not be confused with 0, which means the
    // same view, so callers have to test for a negative result before they compare with a limit.
    EXPECT_EQ (mrlive::pictureDistance ({}, picture), -1.0f);
    EXPECT_EQ (mrlive::pictureDistance (picture, {}), -1.0f);
    EXPECT_EQ (mrlive::pictureDistance ({}, {}), -1.0f);
    EXPECT_EQ (mrlive::pictureDistance (picture, picture), 0.0f);
    EXPECT_EQ (mrlive::signatureDistance ({}, {}), -1.0f);
    EXPECT_EQ (mrlive::signatureDistance ({ 0.0f }, { 0.0f, 1.0f }), -1.0f);

    struct Case
    {
        const char* name;
        juce::Image other;
        float low, high;
    };
    // Brightening barely counts because the mean is removed from each signature. A cell is 1280 /
    // 64 = 20 pixels wide, so a pan by 2 pixels moves a tenth of a cell, while 60 pixels move
    // three cells and must reach 0.06. The same view stays at 0.03 or below, which leaves a gap
    // for a limit in between.
    const Case cases[] = {
        { "other noise", roomPicture (1280, 720, 0.0f, 77), 0.0f, 0.005f },
        { "brightened by 0.08", roomPicture (1280, 720, 0.0f, 1, 0.08f), 0.0f, 0.01f },
        { "128-wide thumbnail", roomPicture (128, 72, 0.0f, 5), 0.0f, 0.03f },
        { "RGB copy", roomPicture (1280, 720, 0.0f, 1, 0.0f, 6, juce::Image::RGB), 0.0f, 1.0e-6f },
        { "pan by 2 pixels", roomPicture (1280, 720, 2.0f, 1), 0.0f, 0.015f },
        { "pan by 60 pixels", roomPicture (1280, 720, 60.0f, 1), 0.06f, 1.0f },
        // Other sizes and aspects compare without error.
        { "squeezed 640 x 480", roomPicture (640, 480, 0.0f, 3), 0.0f, 0.03f },
        { "tiny 7 x 5", roomPicture (7, 5, 0.0f, 3), 0.0f, 1.0f },
        { "one pixel", roomPicture (1, 1, 0.0f, 3), 0.0f, 1.0f },
        { "grey levels", juce::Image (juce::Image::SingleChannel, 50, 300, true), 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const float d = mrlive::pictureDistance (picture, c.other);
        EXPECT_GE (d, c.low) << c.name;
        EXPECT_LE (d, c.high) << c.name;
        // The order of the two pictures must not matter, even when their sizes differ.
        EXPECT_NEAR (mrlive::pictureDistance (c.other, picture), d, 1.0e-6f) << c.name;
    }
}

// The region shown is the frame together with the camera box, fitted into the area and centred. At
// half scale the camera lies inside the frame, so the frame alone is fitted: in a 400 x 400 area
// it is 400 * 9 / 16 = 225 high, and its top is at 20 + (400 - 225) / 2 = 107.5.
TEST (MaskPictures, CompositePlacementShowsFrameAndPictureCentredInTheArea)
{
    mrcam::SceneSettings inside;
    inside.landscape = 1;
    inside.camera.scale = 0.5f;
    expectRect (mrlive::compositePlacement (inside, wide, { 10.0f, 20.0f, 400.0f, 400.0f }).outputFrame,
                10.0f, 107.5f, 400.0f, 225.0f, "inside, tall area: as wide as the area");
    expectRect (mrlive::compositePlacement (inside, wide, { 0.0f, 0.0f, 1000.0f, 300.0f }).outputFrame,
                500.0f - 800.0f / 3.0f, 0.0f, 1600.0f / 3.0f, 300.0f, "inside, wide area: as high as the area");

    // Five frame widths to the right: the region ends at 3, so the frame takes a third of it.
    auto far = inside;
    far.camera.scale = 1.0f;
    far.camera.x = 5.0f;
    const auto farPlacement = mrlive::compositePlacement (far, wide, { 0.0f, 0.0f, 1600.0f, 900.0f });
    expectRect (farPlacement.outputFrame, 0.0f, 300.0f, 1600.0f / 3.0f, 300.0f, "moved far right");
    // The limit cuts the region and not the camera's position: its left edge lands at 5 * 533.3 =
    // 2667, beyond the 1600 wide area. Moving the camera to the region's edge would make the
    // preview disagree with the output.
    EXPECT_NEAR (juce::Point<float> (0.0f, 0.0f).transformedBy (farPlacement.cameraToCanvas).x, 5.0f * 1600.0f / 3.0f, 0.05f);
    auto above = far;
    above.camera.x = 0.0f;
    above.camera.y = -9.0f;
    expectRect (mrlive::compositePlacement (above, wide, { 0.0f, 0.0f, 1600.0f, 900.0f }).outputFrame,
                800.0f - 800.0f / 3.0f, 600.0f, 1600.0f / 3.0f, 300.0f, "moved far up: the region starts at -2");

    mrcam::SceneSettings portrait;
    expectRect (mrlive::compositePlacement (portrait, 9.0f / 16.0f, { 0.0f, 0.0f, 1600.0f, 900.0f }).outputFrame,
                800.0f - 253.125f, 0.0f, 506.25f, 900.0f, "portrait in a wide area");

    // The camera box lies within the area, mapped by the same fit as the frame.
    for (auto s : { far, portrait })
    {
        s.camera.rotate = 25.0f;
        s.camera.mirror = true;
        const juce::Rectangle<float> area (30.0f, 40.0f, 1200.0f, 700.0f);
        const auto placement = mrlive::compositePlacement (s, wide, area);
        const auto frame = placement.outputFrame;
        const auto t = mrlive::cameraPlacement (s, wide);
        for (const auto corner : { juce::Point<float> (0.0f, 0.0f), { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f } })
        {
            const auto out = corner.transformedBy (t);
            const auto canvas = corner.transformedBy (placement.cameraToCanvas);
            // The corner is placed in frame units first and then stretched to the drawn frame,
            // which must match the single transform. Rotation and mirroring are on, so a wrong
            // order of steps shows up at the corners.
            EXPECT_NEAR (canvas.x, frame.getX() + out.x * frame.getWidth(), 0.05f);
            EXPECT_NEAR (canvas.y, frame.getY() + out.y * frame.getHeight(), 0.05f);
            // Holds for the portrait scene only. Its turned camera box runs from about -1.3 to 2.3
            // frame widths, short of the limits, while the far scene's camera lies outside the
            // area by design.
            if (s.camera.x == 0.0f)
            {
                EXPECT_TRUE (area.expanded (0.05f).contains (canvas));
            }
        }
    }
}

TEST (MaskPictures, MaskPreviewIsTheCoverageInGreyOrWhiteWhenTheRasterDoesNotFit)
{
    mrcam::SceneCamera keepSquare;
    // No feather, so the edges are hard and the probes can expect pure black or white a few pixels
    // away from them.
    keepSquare.maskFeather = 0.0f;
    mrcam::MaskShape square;
    square.points = { { 0.25f, 0.25f }, { 0.75f, 0.25f }, { 0.75f, 0.75f }, { 0.25f, 0.75f } };
    keepSquare.maskShapes.push_back (square);

    const auto preview = mrlive::maskPreviewImage (keepSquare, 216);
    ASSERT_TRUE (preview.isValid());
    EXPECT_EQ (preview.getFormat(), juce::Image::RGB);
    EXPECT_EQ (preview.getBounds(), juce::Rectangle<int> (0, 0, 384, 216));
    struct Probe
    {
        int x, y;
        juce::uint32 argb;
    };
    // At 384 x 216 the square covers x from 96 to 288 and y from 54 to 162. The probes sit four to
    // six pixels inside or outside those edges, at the centre and in the picture's corner.
    for (const auto& p : { Probe { 100, 58, 0xFFFFFFFF }, Probe { 283, 157, 0xFFFFFFFF }, Probe { 192, 108, 0xFFFFFFFF },
                           Probe { 90, 108, 0xFF000000 }, Probe { 294, 108, 0xFF000000 }, Probe { 192, 50, 0xFF000000 },
                           Probe { 192, 166, 0xFF000000 }, Probe { 0, 0, 0xFF000000 } })
        EXPECT_EQ (preview.getPixelAt (p.x, p.y).getARGB(), p.argb) << p.x << ", " << p.y;

    const auto wrongSize = mrlive::maskPreviewImage (keepSquare, 100, [] (const mrcam::SceneCamera&, int, int) {
        return mrcam::MaskBitmap { 100, 100, std::vector<std::uint8_t> (10000, 0) };
    });
    const auto shortMap = mrlive::maskPreviewImage (keepSquare, 100, [] (const mrcam::SceneCamera&, int width, int height) {
        return mrcam::MaskBitmap { width, height, std::vector<std::uint8_t> (10, 0) };
    });
    for (const auto& white : { wrongSize, shortMap })
    {
        ASSERT_EQ (white.getBounds(), juce::Rectangle<int> (0, 0, 384, 100));
        // Samples a coarse grid, as the whole picture is one colour. The fatal check stops at the
        // first wrong pixel instead of reporting hundreds.
        for (int y = 0; y < 100; y += 9)
            for (int x = 0; x < 384; x += 13)
                ASSERT_EQ (white.getPixelAt (x, y).getARGB(), 0xFFFFFFFF) << x << ", " << y;
    }

    // No areas, plain and inverted, feathered: the rasteriser's own coverage, pixel for pixel.
    for (const bool invert : { false, true })
    {
        mrcam::SceneCamera none;
        none.maskInvert = invert;
        const auto coverage = mrcam::rasterizeMask (none, 384, 50);
        const auto grey = mrlive::maskPreviewImage (none, 50);
        ASSERT_EQ (grey.getBounds(), juce::Rectangle<int> (0, 0, 384, 50));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 384; ++x)
            {
                // Coverage is stored row by row, 384 values to a row, and goes unchanged into red,
                // green and blue.
                const auto v = coverage.coverage[(size_t) (y * 384 + x)];
                ASSERT_EQ (grey.getPixelAt (x, y), juce::Colour (v, v, v)) << invert << " " << x << ", " << y;
            }
    }

    // A height of zero or less gives a null image, so callers have to check for that before
    // drawing.
    EXPECT_TRUE (mrlive::maskPreviewImage (keepSquare, 0).isNull());
    EXPECT_TRUE (mrlive::maskPreviewImage (keepSquare, -5).isNull());
}
