/*
 * Checks when a scene counts as having a cut-out, where the spectrum is drawn by default, and how
 * a stored rectangle changes with the style. Rectangles are fractions of the output, so a ring
 * that is square on screen has unequal width and height. Styles 0 and 1 share a band shape and
 * style 2 is the ring. The default rectangle depends on the cut-out, the orientation and the
 * style, until the scene stores a rectangle of its own.
 */
#include "camera/SpectrumLayout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mrcam;

namespace
{
// The points zigzag between y 0.2 and 0.3, so three of them already enclose a real area.
MaskShape area (int points, bool subtract)
{
    MaskShape shape;
    shape.subtract = subtract;
    for (int i = 0; i < points; ++i)
        shape.points.push_back ({ 0.1f * (float) i, 0.2f + 0.1f * (float) (i % 2) });
    return shape;
}

void expectRect (const juce::Rectangle<float>& r, float x, float y, float w, float h)
{
    EXPECT_NEAR (r.getX(), x, 1e-5);
    EXPECT_NEAR (r.getY(), y, 1e-5);
    EXPECT_NEAR (r.getWidth(), w, 1e-5);
    EXPECT_NEAR (r.getHeight(), h, 1e-5);
}
} // namespace

// Any one of the three sources is enough. Each case starts from a fresh SceneSettings, so no
// setting carries over to the next.
TEST (SpectrumLayout, ACutOutIsAKeyAPersonModeOrAKeptAreaOfThreePoints)
{
    struct Case
    {
        const char* name;
        std::function<void (SceneSettings&)> set;
        bool cutout;
    };
    const std::vector<Case> cases {
        { "plain scene", [] (SceneSettings&) {}, false },
        { "chroma key", [] (SceneSettings& s) { s.camera.chromaEnabled = true; }, true },
        { "person mode 1", [] (SceneSettings& s) { s.camera.personMode = 1; }, true },
        { "person mode 2", [] (SceneSettings& s) { s.camera.personMode = 2; }, true },
        { "an added area of 3 points", [] (SceneSettings& s) { s.camera.maskShapes = { area (3, false) }; }, true },
        { "subtracting areas only", [] (SceneSettings& s) { s.camera.maskShapes = { area (5, true), area (3, true) }; }, false },
        { "an added area of 2 points", [] (SceneSettings& s) { s.camera.maskShapes = { area (2, false) }; }, false },
        { "a subtracting area before a kept one",
          [] (SceneSettings& s) { s.camera.maskShapes = { area (4, true), area (4, false) }; }, true },
    };
    for (const auto& c : cases)
    {
        SceneSettings scene;
        c.set (scene);
        EXPECT_EQ (scene.hasCutout(), c.cutout) << c.name;
    }
}

TEST (SpectrumLayout, DefaultRectanglesFollowOrientationStyleAndCutOut)
{
    SceneSettings scene;
    expectRect (spectrumRect (scene), 0.06f, 0.6f, 0.88f, 0.04f);
    // With a cut-out the portrait band doubles in height, from 0.04 to 0.08, and its centre moves
    // from 0.62 to 0.6. The key stays on for the ring below, which is why that is centred on 0.6.
    scene.camera.chromaEnabled = true;
    expectRect (spectrumRect (scene), 0.06f, 0.56f, 0.88f, 0.08f);
    scene.spectrum.style = 1;
    expectRect (spectrumRect (scene), 0.06f, 0.56f, 0.88f, 0.08f);

    // The ring: 0.3 of the width, square on screen, around the band default's centre.
    scene.spectrum.style = 2;
    // Height is a fraction of the output's height, so a square 0.3 wide is 0.3 x 9 / 16 = 0.16875
    // high in portrait and 0.3 x 16 / 9 = 0.533 in landscape.
    const float portraitHeight = 0.3f * 9.0f / 16.0f;
    expectRect (spectrumRect (scene), 0.35f, 0.6f - portraitHeight / 2.0f, 0.3f, portraitHeight);
    EXPECT_NEAR (portraitHeight, 0.169f, 1e-3);

    scene.landscape = 1;
    const auto ring = spectrumRect (scene);
    EXPECT_NEAR (ring.getWidth(), 0.3f, 1e-6);
    EXPECT_NEAR (ring.getHeight(), 0.533f, 1e-3);
    EXPECT_NEAR (ring.getCentreX(), 0.5f, 1e-6);
    // Centred on 0.895, the ring would reach down to 1.162. It is moved up and keeps its size.
    EXPECT_NEAR (ring.getBottom(), 1.0f, 1e-6); // centred on 0.895, pushed up into the output
    scene.spectrum.style = 0;
    expectRect (spectrumRect (scene), 0.05f, 0.84f, 0.9f, 0.11f);

    // A stored rectangle is the scene's own.
    scene.spectrum.hasRect = true;
    scene.spectrum.rect = { 0.2f, 0.1f, 0.5f, 0.2f };
    expectRect (spectrumRect (scene), 0.2f, 0.1f, 0.5f, 0.2f);

    // Clamped in size and kept inside the output.
    expectRect (clampSpectrumRect (0.5f, 0.5f, 0.4f, 0.2f), 0.3f, 0.4f, 0.4f, 0.2f);
    // The arguments are a centre and a size. The size is raised to the minimum of 0.1 x 0.03
    // first; the corner then falls at -0.05 and 0.985 and is moved to 0 and 0.97.
    expectRect (clampSpectrumRect (0.0f, 1.0f, 0.05f, 0.01f), 0.0f, 0.97f, 0.1f, 0.03f);
    expectRect (clampSpectrumRect (0.9f, -0.2f, 3.0f, 2.0f), 0.0f, 0.0f, 1.0f, 1.0f);
}

// Leaving a band stores its size in lineSize and leaving the ring stores its width in ringWidth,
// so each shape returns at its former size. The centre is carried over, unless the new shape would
// stick out of the output.
TEST (SpectrumLayout, StyleChangesConvertAStoredRectangleAroundItsCentre)
{
    // Band to ring and back: the band's size comes back around the same centre.
    SceneSettings scene;
    scene.landscape = 1;
    scene.spectrum.hasRect = true;
    scene.spectrum.rect = { 0.1f, 0.3f, 0.6f, 0.1f };
    scene.setSpectrumStyle (2);
    EXPECT_EQ (scene.spectrum.style, 2);
    EXPECT_TRUE (scene.spectrum.hasRect);
    // The size of the band just left, kept for the way back.
    EXPECT_NEAR (scene.spectrum.lineSize[0], 0.6f, 1e-6);
    EXPECT_NEAR (scene.spectrum.lineSize[1], 0.1f, 1e-6);
    const auto ring = scene.spectrum.rect;
    // No ring width is remembered yet, so it is the larger of 0.3 and the band's height taken as a
    // width, 0.1 x 9 / 16 = 0.056.
    EXPECT_NEAR (ring.getWidth(), 0.3f, 1e-6);
    EXPECT_NEAR (ring.getHeight(), 0.3f * 16.0f / 9.0f, 1e-5);
    EXPECT_NEAR (ring.getCentreX(), 0.4f, 1e-6);
    EXPECT_NEAR (ring.getCentreY(), 0.35f, 1e-6);
    scene.setSpectrumStyle (1);
    expectRect (scene.spectrum.rect, 0.1f, 0.3f, 0.6f, 0.1f);
    EXPECT_NEAR (scene.spectrum.ringWidth, 0.3f, 1e-6);

    // Bars to wave keeps the rectangle; the same style changes nothing.
    scene.setSpectrumStyle (0);
    expectRect (scene.spectrum.rect, 0.1f, 0.3f, 0.6f, 0.1f);
    // Zeroed so that a write would show: had the repeated style been treated as a change, the
    // band's 0.6 would be stored here again.
    scene.spectrum.lineSize = { 0.0f, 0.0f };
    scene.setSpectrumStyle (0);
    EXPECT_EQ (scene.spectrum.lineSize[0], 0.0f);

    // The remembered ring width comes back; a ring too wide for portrait is cut to the output's height.
    scene.spectrum.ringWidth = 0.5f;
    scene.setSpectrumStyle (2);
    EXPECT_NEAR (scene.spectrum.rect.getWidth(), 0.5f, 1e-6);
    SceneSettings portrait;
    portrait.spectrum.hasRect = true;
    portrait.spectrum.style = 2;
    portrait.spectrum.rect = { 0.0f, 0.0f, 1.0f, 0.5625f };
    portrait.setSpectrumStyle (0);
    // The ring's centre is 0.5, 0.28125, so a band of 0.88 x 0.04 around it starts at 0.06,
    // 0.26125.
    expectRect (portrait.spectrum.rect, 0.06f, 0.26125f, 0.88f, 0.04f); // no line size yet: the portrait default
    EXPECT_NEAR (portrait.spectrum.ringWidth, 1.0f, 1e-6);
    portrait.landscape = 1;
    portrait.spectrum.rect = { 0.0f, 0.0f, 1.0f, 0.9f };
    // Zero means that no width is remembered, which brings back the rule with the minimum of 0.3.
    // Here 0.9 x 9 / 16 = 0.50625 is larger and wins.
    portrait.spectrum.ringWidth = 0.0f;
    portrait.setSpectrumStyle (2);
    expectRect (portrait.spectrum.rect, 0.246875f, 0.0f, 0.50625f, 0.9f); // max (0.3, height / g)
    portrait.setSpectrumStyle (0);
    // Set after the switch to the band, because that switch overwrites ringWidth with the width of
    // the ring it leaves. A width of 0.8 would need a height of 1.42.
    portrait.spectrum.ringWidth = 0.8f;
    portrait.setSpectrumStyle (2);
    EXPECT_NEAR (portrait.spectrum.rect.getWidth(), 9.0f / 16.0f, 1e-6); // too wide: cut to 1 / g
    EXPECT_NEAR (portrait.spectrum.rect.getHeight(), 1.0f, 1e-6);

    // Without a stored rectangle the default follows the style and none is stored.
    SceneSettings unstored;
    unstored.setSpectrumStyle (2);
    EXPECT_FALSE (unstored.spectrum.hasRect);
    EXPECT_EQ (unstored.spectrum.style, 2);
    EXPECT_NEAR (spectrumRect (unstored).getWidth(), 0.3f, 1e-6);
    unstored.setSpectrumStyle (0);
    EXPECT_FALSE (unstored.spectrum.hasRect);
    expectRect (spectrumRect (unstored), 0.06f, 0.6f, 0.88f, 0.04f);
}
