#pragma once

#include "camera/StageFrame.h"
#include "camera/linux/GpuBlocks.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mrcam::lx
{
// What the stage blocks are built from besides the stage frame.
struct StageInputs
{
    int width = 0, height = 0;    // render size
    juce::Point<int> cameraSize;  // 0 x 0 without a camera view
    bool mirror = false;
    bool cameraMip = false;       // the camera mip copy is bound
    bool venueView = false;       // a background (venue) view exists
    bool crowdView = false;
    std::array<float, 3> ledColour { 0.0f, 0.0f, 0.0f };
};

// The renderer draws a stage: a stage scene, a stage set, a valid frame with a venue.
bool isStageFrame (const SceneSettings& scene, bool stageSet, const StageFrame& frame);

// The render scale a stage frame of this quality level is drawn at.
float stageRenderScale (const StageFrame& frame, float renderScale);

// The camera mip copy is wanted: a camera, full detail and the glow or the floor reflection on.
bool wantsCameraMip (const StageFrame& frame, bool hasCamera);

// The venue's palette colour as 0..1 RGB.
std::array<float, 3> paletteColour (const StageVenue& venue, int index);

// The LED colour from the smoothed camera colour (used only with a camera).
std::array<float, 3> ledColourOf (const StageFrame& frame, bool hasCamera, const std::array<float, 3>& smoothed);

StageParams makeStageParams (const StageFrame& frame, const StageInputs& in);
Seats makeSeats (const StageFrame& frame);
} // namespace mrcam::lx
