#pragma once

#include "camera/StageSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace mrcam
{
// One seat of the default stage geometry.
struct StageSeatPlace
{
    juce::String name;
    float x = 0.0f, y = 0.0f, scale = 1.0f;
    int frontRow = 0; // 0 back row, 1 front row
};

// The fixed stage geometry of one orientation, in output coordinates.
struct StageLayout
{
    std::array<juce::Point<float>, 4> ledCorners {}; // top-left, top-right, bottom-right, bottom-left
    float floorTop = 0.0f;  // the highest the floor may begin under the wall
    float stageEdge = 0.0f; // the highest the stage's front edge may be
    std::vector<StageSeatPlace> seats; // the back row, then the front row
    int backRowCount = 0;              // the index of the first front-row seat
    float crowdX0 = 0.0f, crowdY0 = 0.0f, crowdX1 = 0.0f, crowdY1 = 0.0f;
};

StageLayout buildDefaultStageLayout (bool landscape);
// Built once on first use, never changed.
const StageLayout& defaultStageLayout (bool landscape);

// The scene's own corners when it has exactly four, else those of the default layout.
std::array<juce::Point<float>, 4> ledWallCorners (const StageSettings& settings, bool landscape);

const std::vector<StageShot>& defaultStageShots (bool landscape);
// The scene's shots, or the default shots of the orientation when it has none.
std::vector<StageShot> stageShotsFor (const StageSettings& settings, bool landscape);
// The English title of a default shot (translated where it is shown); any other id is its own title.
juce::String shotTitle (const StageShot& shot);

// The built-in venues; the first is the fallback.
const std::vector<StageVenue>& stageVenuePresets();
} // namespace mrcam
