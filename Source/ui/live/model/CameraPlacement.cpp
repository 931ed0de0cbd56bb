/*
 * Computes where the camera picture lies in the output frame and how far to move a box to centre
 * it. The placement is one chain of transforms, and the bounding box is the unit square sent
 * through it. Snapping works on such a box and only reports a shift; the caller applies it.
 */
#include "ui/live/model/CameraPlacement.h"

#include <cmath>

namespace mrlive
{
float outputAspect (const mrcam::SceneSettings& scene)
{
    return scene.landscape != 0 ? 16.0f / 9.0f : 9.0f / 16.0f;
}

juce::AffineTransform cameraPlacement (const mrcam::SceneSettings& scene, float cameraAspect)
{
    // A 16:9 camera in a 9:16 frame gives p = 0.5625 / 1.778, about 0.32, and q = 1: the middle
    // third of the width fills the frame.
    const float a = outputAspect (scene);
    const float c = juce::jmax (cameraAspect, 0.01f);
    const float s = juce::jmax (scene.camera.scale, 0.05f);

    // The central part p of the width (or q of the height) spans the frame.
    const float p = c > a ? a / c : 1.0f;
    const float q = c > a ? 1.0f : c / a;

    // Mirroring comes first, so it flips the picture without reversing the rotation or the shift.
    auto t = scene.camera.mirror ? juce::AffineTransform (-1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f) : juce::AffineTransform();
    t = t.translated (-(1.0f - p) / 2.0f, -(1.0f - q) / 2.0f)
            .scaled (1.0f / p, 1.0f / q)
            .translated (-0.5f, -0.5f)
            // Frame-height units on both axes, where a rotation keeps the picture's shape.
            .scaled (s * a, s)
            .rotated (scene.camera.rotate * juce::MathConstants<float>::pi / 180.0f)
            .scaled (1.0f / a, 1.0f)
            .translated (0.5f + scene.camera.x, 0.5f + scene.camera.y);
    return t;
}

juce::Rectangle<float> cameraBox (const mrcam::SceneSettings& scene, float cameraAspect)
{
    return juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f).transformedBy (cameraPlacement (scene, cameraAspect));
}

SnapResult snapToCentre (juce::Rectangle<float> box, float thresholdX, float thresholdY)
{
    SnapResult result;
    const float cx = box.getX() + box.getWidth() / 2.0f;
    if (std::abs (cx - 0.5f) <= thresholdX)
    {
        result.dx = 0.5f - cx;
        result.guides.push_back ({ true, 0.5f });
    }
    const float cy = box.getY() + box.getHeight() / 2.0f;
    if (std::abs (cy - 0.5f) <= thresholdY)
    {
        result.dy = 0.5f - cy;
        result.guides.push_back ({ false, 0.5f });
    }
    return result;
}
} // namespace mrlive
