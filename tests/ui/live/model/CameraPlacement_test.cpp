/*
 * Checks where the camera picture lands in the output frame, in coordinates where the frame runs
 * from 0 to 1 on both axes. Box cases build a scene, pass it on with the camera's aspect and
 * compare the result with worked numbers. At scale 1 the picture covers the frame and is centred,
 * so the side that does not fit sticks out equally at both ends. Mirroring and rotation are
 * checked as properties of the transform, and snapping works on plain boxes without a scene.
 */
#include "ui/live/model/CameraPlacement.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using mrcam::SceneSettings;

constexpr float wide = 16.0f / 9.0f;

// The edit runs after the orientation is set and touches the camera alone. The default argument is
// an empty std::function, which tests false and would throw if called, hence the check.
SceneSettings scene (bool landscape, const std::function<void (mrcam::SceneCamera&)>& change = {})
{
    SceneSettings s;
    s.landscape = landscape ? 1 : 0;
    if (change)
        change (s.camera);
    return s;
}

void expectBox (juce::Rectangle<float> box, float x, float y, float w, float h, float tolerance, const char* name)
{
    EXPECT_NEAR (box.getX(), x, tolerance) << name;
    EXPECT_NEAR (box.getY(), y, tolerance) << name;
    EXPECT_NEAR (box.getWidth(), w, tolerance) << name;
    EXPECT_NEAR (box.getHeight(), h, tolerance) << name;
}
} // namespace

// The uncovered side follows from the two aspects. A 16:9 camera in a 9:16 frame is (16/9) /
// (9/16) = 3.1605 frame widths wide, so x is (1 - 3.1605) / 2 = -1.0802. Turned by 90 degrees in a
// landscape frame, the box is 9/16 of the width and 16/9 of the height, because the turn happens
// in pixels and not in frame units.
TEST (CameraPlacement, CameraBoxesOfShiftsScalesRotationsAndAspects)
{
    struct Case
    {
        const char* name;
        SceneSettings scene;
        float cameraAspect;
        float x, y, w, h;
    };
    const Case cases[] = {
        { "landscape, 16:9 camera", scene (true), wide, 0.0f, 0.0f, 1.0f, 1.0f },
        { "portrait, 16:9 camera", scene (false), wide, -1.0802f, 0.0f, 3.1605f, 1.0f },
        { "portrait, 9:16 camera", scene (false), 9.0f / 16.0f, 0.0f, 0.0f, 1.0f, 1.0f },
        { "landscape, 4:3 camera crops its height", scene (true), 4.0f / 3.0f, 0.0f, -1.0f / 6.0f, 1.0f, 4.0f / 3.0f },
        { "mirrored", scene (true, [] (auto& c) { c.mirror = true; }), wide, 0.0f, 0.0f, 1.0f, 1.0f },
        { "rotated 90", scene (true, [] (auto& c) { c.rotate = 90.0f; }), wide, 0.21875f, -0.388889f, 0.5625f, 1.777778f },
        { "half scale", scene (true, [] (auto& c) { c.scale = 0.5f; }), wide, 0.25f, 0.25f, 0.5f, 0.5f },
        { "scale 0 acts as 0.05", scene (true, [] (auto& c) { c.scale = 0.0f; }), wide, 0.475f, 0.475f, 0.05f, 0.05f },
        { "scale -3 acts as 0.05", scene (true, [] (auto& c) { c.scale = -3.0f; }), wide, 0.475f, 0.475f, 0.05f, 0.05f },
        // A 0.01-wide camera spans the frame's width and 0.5625 / 0.01 frame heights.
        { "camera aspect 0 acts as 0.01", scene (true), 0.0f, 0.0f, 0.5f - 88.88889f, 1.0f, 177.77778f },
        { "x 0.2, y -0.1", scene (true, [] (auto& c) { c.x = 0.2f; c.y = -0.1f; }), wide, 0.2f, -0.1f, 1.0f, 1.0f },
    };
    // The tolerance grows with the height, since the expected numbers are rounded: 0.0002 for a
    // box one frame high, about 0.036 for the one 177.8 frames high.
    for (const auto& c : cases)
        expectBox (mrlive::cameraBox (c.scene, c.cameraAspect), c.x, c.y, c.w, c.h, 2.0e-4f * juce::jmax (1.0f, c.h), c.name);

    // The plain full-frame case has to come out exact, with no rounding left over from the
    // transform.
    EXPECT_EQ (mrlive::cameraBox (scene (true), wide), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ (mrlive::outputAspect (scene (true)), wide);
    EXPECT_EQ (mrlive::outputAspect (scene (false)), 9.0f / 16.0f);
}

// Mirroring happens in the picture's own coordinates, before rotation and shift. The mirrored
// transform therefore sends (0.2, 0.3) where the plain one sends (0.8, 0.3), and the outline on
// the output stays put.
TEST (CameraPlacement, MirrorSwapsTheSidesOfThePictureInPlace)
{
    for (const bool landscape : { true, false })
    {
        const auto plain = mrlive::cameraPlacement (scene (landscape, [] (auto& c) { c.rotate = 30.0f; c.x = 0.1f; }), wide);
        const auto mirrored = mrlive::cameraPlacement (
            scene (landscape, [] (auto& c) { c.rotate = 30.0f; c.x = 0.1f; c.mirror = true; }), wide);
        for (const auto p : { juce::Point<float> (0.2f, 0.3f), { 0.0f, 0.0f }, { 0.9f, 1.0f } })
        {
            const auto a = p.transformedBy (mirrored), b = juce::Point<float> (1.0f - p.x, p.y).transformedBy (plain);
            EXPECT_NEAR (a.x, b.x, 1.0e-5f);
            EXPECT_NEAR (a.y, b.y, 1.0e-5f);
        }
    }
}

TEST (CameraPlacement, RotatedPictureKeepsItsShapeInOutputPixels)
{
    // In output pixels (x times the output aspect) the picture's edges stay at right angles and in
    // the camera's proportions, whatever the output's aspect.
    for (const bool landscape : { true, false })
        for (const float degrees : { 90.0f, 33.0f, -120.0f })
        {
            const auto s = scene (landscape, [degrees] (auto& c) { c.rotate = degrees; c.scale = 0.7f; });
            // Frame units are not square, so lengths and angles mean something only after x is
            // multiplied by this aspect. The frame is then 1 high and as wide as its aspect.
            const float a = mrlive::outputAspect (s);
            const auto t = mrlive::cameraPlacement (s, 4.0f / 3.0f);
            const auto pixel = [&] (float u, float v) {
                const auto p = juce::Point<float> (u, v).transformedBy (t);
                return juce::Point<float> (p.x * a, p.y);
            };
            // The picture's top edge and left edge as vectors from its top left corner. Taking the
            // corner away removes the shift, so only rotation and scale remain.
            const auto origin = pixel (0.0f, 0.0f), across = pixel (1.0f, 0.0f) - origin, down = pixel (0.0f, 1.0f) - origin;
            // A dot product of zero means a right angle. Rotating in frame units instead of pixels
            // would shear the picture and fail here at 33 degrees.
            EXPECT_NEAR (across.x * down.x + across.y * down.y, 0.0f, 1.0e-4f) << landscape << " " << degrees;
            // The scale of 0.7 acts on both edges and drops out of the ratio.
            EXPECT_NEAR (across.getDistanceFromOrigin() / down.getDistanceFromOrigin(), 4.0f / 3.0f, 1.0e-4f);
            const float turned = std::atan2 (across.y, across.x) * 180.0f / juce::MathConstants<float>::pi;
            // std::remainder brings the difference into -180 to 180, so two angles a full turn
            // apart, such as 240 and -120, count as equal.
            EXPECT_NEAR (std::remainder (turned - degrees, 360.0f), 0.0f, 1.0e-3f);
            // Rotation is about the frame's centre.
            const auto centre = juce::Point<float> (0.5f, 0.5f).transformedBy (t);
            EXPECT_NEAR (centre.x, 0.5f, 1.0e-5f);
            EXPECT_NEAR (centre.y, 0.5f, 1.0e-5f);
        }
}

TEST (CameraPlacement, SnapsEachCentreWithinItsThresholdVerticalGuideFirst)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> box;
        float thresholdX, thresholdY;
        float dx, dy;
        std::vector<bool> guides; // vertical flags in order
    };
    // The threshold is inclusive. A box at 0.375 with width 0.5 has its centre at 0.625, exactly
    // 0.125 from the middle, and snaps by -0.125; at 0.376 it stays. The values of the exact cases
    // are binary fractions, so rounding cannot tip the comparison. A centred box shows both guides
    // although it moves by nothing, even with thresholds of 0.
    const Case cases[] = {
        { "x exactly at the threshold", { 0.375f, 0.0f, 0.5f, 0.25f }, 0.125f, 0.0625f, -0.125f, 0.0f, { true } },
        { "x a little beyond", { 0.376f, 0.0f, 0.5f, 0.25f }, 0.125f, 0.0625f, 0.0f, 0.0f, {} },
        { "y exactly at the threshold", { -1.0f, 0.0f, 0.5f, 0.875f }, 0.125f, 0.0625f, 0.0f, 0.0625f, { false } },
        { "y a little beyond", { -1.0f, 0.0f, 0.5f, 0.874f }, 0.125f, 0.0625f, 0.0f, 0.0f, {} },
        { "both", { 0.27f, 0.24f, 0.5f, 0.5f }, 0.05f, 0.05f, -0.02f, 0.01f, { true, false } },
        { "centred", { 0.25f, 0.25f, 0.5f, 0.5f }, 0.0f, 0.0f, 0.0f, 0.0f, { true, false } },
        { "far", { 2.0f, -3.0f, 1.0f, 1.0f }, 0.05f, 0.05f, 0.0f, 0.0f, {} },
    };
    for (const auto& c : cases)
    {
        const auto r = mrlive::snapToCentre (c.box, c.thresholdX, c.thresholdY);
        EXPECT_NEAR (r.dx, c.dx, 1.0e-6f) << c.name;
        EXPECT_NEAR (r.dy, c.dy, 1.0e-6f) << c.name;
        // Fatal, because the loop below indexes the expected guides by the actual count.
        ASSERT_EQ (r.guides.size(), c.guides.size()) << c.name;
        for (size_t i = 0; i < r.guides.size(); ++i)
        {
            EXPECT_EQ (r.guides[i].vertical, c.guides[i]) << c.name;
            EXPECT_EQ (r.guides[i].position, 0.5f) << c.name;
        }
        // Applying the returned shift must put the centre on the guide. A vertical guide comes
        // first, so front() being true means x snapped, and back() being false means y snapped.
        // With a single guide both look at the same entry.
        const auto moved = c.box.translated (r.dx, r.dy).getCentre();
        if (! c.guides.empty() && c.guides.front())
        {
            EXPECT_NEAR (moved.x, 0.5f, 1.0e-6f) << c.name;
        }
        if (! c.guides.empty() && ! c.guides.back())
        {
            EXPECT_NEAR (moved.y, 0.5f, 1.0e-6f) << c.name;
        }
    }
}
