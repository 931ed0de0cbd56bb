/*
 * Turns a stage frame and the renderer's inputs into the numbers the stage shader reads, and
 * decides whether and how finely a stage is drawn. makeStageParams packs sizes, transforms, looks
 * and effects into four-float vectors, and makeSeats copies the audience records that go with
 * them. The shader picks values by component, so each position here has to agree with its use of
 * the same q name in StageShader.cpp. No function keeps state between calls.
 */
#include "camera/linux/StageConstants.h"

#include <algorithm>
#include <cmath>

namespace mrcam::lx
{
namespace
{
Float4 f4 (float x, float y, float z, float w)
{
    return { x, y, z, w };
}

float on (bool value)
{
    return value ? 1.0f : 0.0f;
}

// Points are fractions of the render size, so each axis is scaled before measuring: 0.5 apart
// horizontally at width 1920 is 960 pixels.
float distance (juce::Point<float> a, juce::Point<float> b, float width, float height)
{
    return std::hypot ((a.x - b.x) * width, (a.y - b.y) * height);
}
} // namespace

bool isStageFrame (const SceneSettings& scene, bool stageSet, const StageFrame& frame)
{
    return scene.mode == 1 && stageSet && frame.valid && frame.venue != nullptr;
}

float stageRenderScale (const StageFrame& frame, float renderScale)
{
    // Only levels above 1 are capped, and the cap never raises a scale: 1.0 becomes about 0.667,
    // while 0.5 stays 0.5.
    constexpr float cap = 0.6666667f;
    return frame.qualityLevel > 1 && renderScale > cap ? cap : renderScale;
}

bool wantsCameraMip (const StageFrame& frame, bool hasCamera)
{
    // The shader samples the mip copy only at level 0, for the glow and the reflection, so other
    // frames can do without it.
    return hasCamera && frame.qualityLevel == 0
           && (frame.settings.glow > 0.0f || frame.settings.floorReflection > 0.0f);
}

std::array<float, 3> paletteColour (const StageVenue& venue, int index)
{
    // Colours are packed with red in bits 16 to 23, so 0xff8000 gives about (1, 0.5, 0). The index
    // is used unchecked and must lie within the venue's colours.
    const auto c = venue.colours[(size_t) index];
    return { (float) ((c >> 16) & 0xff) / 255.0f, (float) ((c >> 8) & 0xff) / 255.0f, (float) (c & 0xff) / 255.0f };
}

std::array<float, 3> ledColourOf (const StageFrame& frame, bool hasCamera, const std::array<float, 3>& smoothed)
{
    const auto base = frame.venue != nullptr ? paletteColour (*frame.venue, 9) : std::array<float, 3> {};
    if (! hasCamera)
        return base;
    if (frame.settings.content != 1)
        return smoothed;
    // Content 1 lays the camera over the backdrop, so the light is half palette colour 9 and half
    // camera, the same blend the shader uses for its detailed glow.
    std::array<float, 3> mixed {};
    for (size_t i = 0; i < 3; ++i)
        mixed[i] = 0.5f * base[i] + 0.5f * smoothed[i];
    return mixed;
}

StageParams makeStageParams (const StageFrame& frame, const StageInputs& in)
{
    StageParams p;
    const float w = (float) in.width, h = (float) in.height;
    const auto& s = frame.settings;
    // The height must not be zero, because the aspect ratio divides by it.
    p.qOut = f4 (w, h, w / h, frame.time);
    for (size_t layer = 0; layer < 5; ++layer)
        for (size_t row = 0; row < 3; ++row)
            p.qMat[layer * 3 + row] = frame.layerTransforms[layer][row];
    p.qHinv = frame.ledInverse;

    const auto& c = frame.ledCorners;
    // Opposite edges are averaged because perspective can make them differ. The 8 pixel minimum
    // keeps a collapsed wall from causing a division by zero below.
    const float ledW = std::max (8.0f, (distance (c[3], c[2], w, h) + distance (c[0], c[1], w, h)) / 2.0f);
    const float ledH = std::max (8.0f, (distance (c[1], c[2], w, h) + distance (c[0], c[3], w, h)) / 2.0f);
    // The border is 7 pixels wide when the shorter side is 1080, and scales with it. Dividing by
    // the wall size turns it into wall units.
    const float k = std::min (w, h) / 1080.0f * 7.0f;
    p.qLed = f4 (k / ledW, k / ledH, ledW, ledH);

    const bool camera = in.cameraSize.x > 0 && in.cameraSize.y > 0;
    // Without a camera, 16:9 stands in so that the crop stays finite.
    const float g = camera ? (float) in.cameraSize.x / (float) in.cameraSize.y : 16.0f / 9.0f;
    const float aspect = ledW / ledH;
    // The crop is centred and fills the wall without stretching. A 16:9 camera on a 4:3 wall keeps
    // 0.75 of its width, starting at 0.125.
    p.qCrop = g > aspect ? f4 ((1.0f - aspect / g) / 2.0f, 0.0f, aspect / g, 1.0f)
                         : f4 (0.0f, (1.0f - g / aspect) / 2.0f, 1.0f, g / aspect);
    p.qCamf = f4 (on (camera), on (in.mirror), on (s.content == 1), on (in.cameraMip));
    p.qLook = f4 (s.glow, s.scanline, s.pixelGrid, s.brightness);
    p.qLook2 = f4 (s.floorReflection, s.laser, s.smoke, on (s.spill));
    p.qBeat = f4 (frame.beatPulse, frame.energy, (float) frame.barIndex, on (s.beatLights));

    const int seats = std::min (24, (int) frame.seats.size());
    // Clamping to the seat count keeps the shader's two ranges, back rows and the rest, inside the
    // array: 30 seats with 26 in back rows give 24 and 24, so the second range is empty.
    const int backRows = std::min (seats, std::max (0, frame.backRowCount));
    p.qFx = f4 (frame.strobeFlash, (float) frame.qualityLevel, (float) seats, (float) backRows);
    p.qFloor = f4 (frame.floorTop, frame.stageEdge, frame.venue != nullptr ? (float) frame.venue->floorKind : 0.0f,
                   on (in.venueView));
    p.qCrowd = f4 (frame.crowdX0, frame.crowdY0, frame.crowdX1, frame.crowdY1);
    p.qCrowdOn = f4 (on (in.crowdView), 0.0f, 0.0f, 0.0f);
    p.qLedAvg = f4 (in.ledColour[0], in.ledColour[1], in.ledColour[2], 0.0f);
    if (frame.venue != nullptr)
        for (int i = 0; i < 11; ++i)
        {
            const auto rgb = paletteColour (*frame.venue, i);
            p.qPal[(size_t) i] = f4 (rgb[0], rgb[1], rgb[2], 0.0f);
        }
    const size_t bursts = std::min<size_t> (4, frame.bursts.size());
    for (size_t i = 0; i < bursts; ++i)
    {
        const auto& b = frame.bursts[i];
        // The shader wants the age of a burst, not its start: one started at 12.0 has age 2.5 at
        // time 14.5.
        p.qBurst[i] = f4 ((float) b.kind, (float) ((double) frame.time - b.time), b.randomValue, 0.0f);
    }
    return p;
}

Seats makeSeats (const StageFrame& frame)
{
    Seats seats;
    // This limit has to equal the one in makeStageParams, or the count in qFx would not match the
    // records copied.
    const size_t count = std::min<size_t> (24, frame.seats.size());
    std::copy_n (frame.seats.begin(), count, seats.seat.begin());
    return seats;
}
} // namespace mrcam::lx
