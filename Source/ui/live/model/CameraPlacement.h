#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mrlive
{
// Output units: the output frame is the unit square, x right, y down.

// Width / height of the output frame: 16/9 for a landscape scene, 9/16 for a portrait one.
float outputAspect (const mrcam::SceneSettings& scene);

// Maps normalised camera-picture points (u, v in 0..1, origin top-left) to output units for the
// scene's camera shift, scale, rotation and mirror; the camera is cropped to fill the frame at
// scale 1. cameraAspect is the picture's width / height (at least 0.01; the scale at least 0.05).
juce::AffineTransform cameraPlacement (const mrcam::SceneSettings& scene, float cameraAspect);

// The bounding box of the camera picture in output units (the unit square under cameraPlacement).
juce::Rectangle<float> cameraBox (const mrcam::SceneSettings& scene, float cameraAspect);

// A guide line through the frame at position output units.
struct SnapGuide
{
    bool vertical = false;
    float position = 0.5f;
};

// The shift that centres a box and the guides that show it; zero and empty when nothing snaps.
struct SnapResult
{
    float dx = 0.0f;
    float dy = 0.0f;
    std::vector<SnapGuide> guides;
};

// Snaps the box's centre to the frame's centre on each axis where it lies within the threshold
// (inclusive); the vertical guide comes first.
SnapResult snapToCentre (juce::Rectangle<float> box, float thresholdX, float thresholdY);
} // namespace mrlive
