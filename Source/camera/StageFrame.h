#pragma once

#include "camera/Float4.h"
#include "camera/StageSettings.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace mrcam
{
// One seat as the renderer draws it; sizes and offsets in pixels of a 960-pixel-wide reference.
struct StageSeatDraw
{
    Float4 a; // x, y, size, visible
    Float4 b; // shirt r, g, b, VIP
    Float4 c; // hair r, g, b, arms shown
    Float4 d; // light-stick r, g, b, intensity
    Float4 e; // left arm dx, dy, right arm dx, dy
    Float4 f; // light stick from x, y, to x, y
    Float4 g; // seat x, seat y, glow, front row
};
static_assert (sizeof (StageSeatDraw) == 112 && std::is_standard_layout_v<StageSeatDraw>);
static_assert (offsetof (StageSeatDraw, a) == 0 && offsetof (StageSeatDraw, d) == 48 && offsetof (StageSeatDraw, g) == 96);

struct StageBurst
{
    int kind = 0;      // 1 confetti, 2 cheer
    double time = 0.0;
    float randomValue = 0.0f; // 0..100
};

struct StageNameTagSpot
{
    int slot = -1; // 0..3
    float x = 0.0f, y = 0.0f, alpha = 0.0f;
};

struct StageEventResult
{
    int kind = 0;       // the gift action that happened
    int seatIndex = -1; // -1: none
    bool noFreeSeat = false;
};

// Everything the renderer draws the stage from in one frame; a value, made once a frame.
struct StageFrame
{
    bool valid = false;
    int qualityLevel = 0;
    float time = 0.0f; // seconds since the engine started
    std::array<std::array<Float4, 3>, 5> layerTransforms {}; // 5 depth layers x 3 rows
    std::array<Float4, 3> ledInverse {};                     // the LED wall's inverse homography
    std::array<juce::Point<float>, 4> ledCorners {};         // top-left, top-right, bottom-right, bottom-left
    float floorTop = 0.53f;
    float stageEdge = 0.74f;
    float beatPulse = 0.0f;
    float energy = 0.2f;
    int barIndex = 0;
    float beatPosition = 0.0f;
    StageSettings settings;
    const StageVenue* venue = nullptr; // a row of the venue table
    std::vector<StageSeatDraw> seats;  // at most 24
    int backRowCount = 0;
    std::vector<StageBurst> bursts;
    std::vector<StageNameTagSpot> nameTags;
    float strobeFlash = 0.0f; // 0 or 1
    float crowdX0 = 0.0f, crowdY0 = 0.0f, crowdX1 = 0.0f, crowdY1 = 0.0f;
    // The director's framing and the punch.
    float zoom = 1.0f, centreX = 0.5f, centreY = 0.5f, roll = 0.0f;
    float punch = 0.0f;

    // Back to the values above; the lists keep their storage.
    void reset();
};
} // namespace mrcam
