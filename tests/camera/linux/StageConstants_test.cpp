#include "camera/StageLayout.h"
#include "camera/StageState.h"
#include "camera/linux/StageConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using mrcam::StageFrame;
using mrcam::lx::StageInputs;

namespace
{
StageFrame landscapeStage()
{
    mrcam::StageState state;
    state.landscape = 1;
    state.audience.configure (1, 1.0f);
    return state.simulate (5.0, 0.0f, 0.0f);
}

StageInputs landscapeInputs()
{
    StageInputs in;
    in.width = 1920;
    in.height = 1080;
    return in;
}

void expectFloat4 (const mrcam::Float4& actual, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR (actual.x, x, 1e-4f) << what;
    EXPECT_NEAR (actual.y, y, 1e-4f) << what;
    EXPECT_NEAR (actual.z, z, 1e-4f) << what;
    EXPECT_NEAR (actual.w, w, 1e-4f) << what;
}
} // namespace

TEST (StageConstants, StageFramesToBytes)
{
    {
        auto frame = landscapeStage();
        frame.ledCorners.fill ({ 0.4f, 0.4f });
        const auto p = mrcam::lx::makeStageParams (frame, landscapeInputs());
        expectFloat4 (p.qLed, 7.0f / 8.0f, 7.0f / 8.0f, 8.0f, 8.0f, "degenerate corners");
        EXPECT_TRUE (std::isfinite (p.qCrop.x) && std::isfinite (p.qCrop.y) && std::isfinite (p.qCrop.w));
    }
    {
        // The default landscape wall is 998.4 x 491.4 pixels, wider than 16:9: cropped top and bottom.
        const auto frame = landscapeStage();
        auto in = landscapeInputs();
        in.cameraSize = { 1280, 720 };
        const auto p = mrcam::lx::makeStageParams (frame, in);
        expectFloat4 (p.qCrop, 0.0f, 0.0625f, 1.0f, 0.875f, "16:9 camera");
        expectFloat4 (p.qLed, 7.0f / 998.4f, 7.0f / 491.4f, 998.4f, 491.4f, "default wall");
        expectFloat4 (p.qCamf, 1.0f, 0.0f, 0.0f, 0.0f, "camera flags");
        // A portrait wall is narrower than the camera: cropped left and right.
        in.width = 1080;
        in.height = 1920;
        auto portrait = frame;
        portrait.ledCorners = mrcam::defaultStageLayout (false).ledCorners;
        const auto q = mrcam::lx::makeStageParams (portrait, in);
        const float s = (0.82f * 1080.0f) / (0.39f * 1920.0f), g = 16.0f / 9.0f;
        expectFloat4 (q.qCrop, (1.0f - s / g) / 2.0f, 0.0f, s / g, 1.0f, "portrait wall");
    }
    {
        auto frame = landscapeStage();
        EXPECT_EQ (mrcam::lx::ledColourOf (frame, false, { 0.3f, 0.3f, 0.45f }),
                   (std::array<float, 3> { 0x7c / 255.0f, 0x3a / 255.0f, 0xed / 255.0f }));
        EXPECT_EQ (mrcam::lx::ledColourOf (frame, true, { 0.2f, 0.4f, 0.6f }), (std::array<float, 3> { 0.2f, 0.4f, 0.6f }));
        frame.settings.content = 1;
        const auto mixed = mrcam::lx::ledColourOf (frame, true, { 0.2f, 0.4f, 0.6f });
        EXPECT_NEAR (mixed[0], 0.5f * 0x7c / 255.0f + 0.1f, 1e-6f);
        EXPECT_NEAR (mixed[2], 0.5f * 0xed / 255.0f + 0.3f, 1e-6f);
    }
    {
        auto frame = landscapeStage();
        ASSERT_EQ (frame.seats.size(), 19u);
        while (frame.seats.size() < 30)
            frame.seats.push_back (frame.seats[frame.seats.size() % 19]);
        frame.seats[23].a.x = 0.123f;
        frame.seats[24].a.x = 0.456f;
        frame.backRowCount = 40;
        for (int i = 0; i < 6; ++i)
            frame.bursts.push_back ({ 1 + i % 2, 4.0 - i, (float) i });
        const auto p = mrcam::lx::makeStageParams (frame, landscapeInputs());
        expectFloat4 (p.qFx, frame.strobeFlash, 0.0f, 24.0f, 24.0f, "seat counts");
        for (size_t i = 0; i < 4; ++i)
            expectFloat4 (p.qBurst[i], (float) (1 + i % 2), 1.0f + (float) i, (float) i, 0.0f, "burst " + std::to_string (i));
        const auto seats = mrcam::lx::makeSeats (frame);
        EXPECT_EQ (seats.seat[23].a.x, 0.123f);
        EXPECT_EQ (std::memcmp (&seats.seat[0], &frame.seats[0], sizeof (mrcam::StageSeatDraw)), 0);

        frame.seats.resize (3);
        frame.backRowCount = 11;
        frame.bursts.resize (1);
        const auto fewer = mrcam::lx::makeStageParams (frame, landscapeInputs());
        expectFloat4 (fewer.qFx, frame.strobeFlash, 0.0f, 3.0f, 3.0f, "three seats");
        expectFloat4 (fewer.qBurst[1], 0.0f, 0.0f, 0.0f, 0.0f, "no second burst");
        EXPECT_EQ (mrcam::lx::makeSeats (frame).seat[3].a.z, 0.0f);
    }
    {
        const auto frame = landscapeStage();
        const auto p = mrcam::lx::makeStageParams (frame, landscapeInputs());
        const std::uint32_t led[] = { 0x04050d, 0x16123a, 0x191637, 0x3b1420, 0x60a5fa, 0xa78bfa,
                                      0xf472b6, 0x22d3ee, 0x1e1b4b, 0x7c3aed, 0x0ea5e9 };
        for (size_t i = 0; i < 11; ++i)
            expectFloat4 (p.qPal[i], (float) (led[i] >> 16) / 255.0f, (float) ((led[i] >> 8) & 0xff) / 255.0f,
                          (float) (led[i] & 0xff) / 255.0f, 0.0f, "palette " + std::to_string (i));
        expectFloat4 (p.qOut, 1920.0f, 1080.0f, 1920.0f / 1080.0f, 5.0f, "output");
        expectFloat4 (p.qFloor, frame.floorTop, frame.stageEdge, 0.0f, 0.0f, "floor");
        expectFloat4 (p.qMat[4], frame.layerTransforms[1][1].x, frame.layerTransforms[1][1].y,
                      frame.layerTransforms[1][1].z, 0.0f, "layer 1 row 1");
        expectFloat4 (p.qLook, 0.55f, 0.35f, 0.2f, 1.1f, "look");
        expectFloat4 (p.qLook2, 0.25f, 0.3f, 0.4f, 1.0f, "look 2");
    }
}

TEST (StageConstants, StageDecisionScaleAndMipCopy)
{
    mrcam::SceneSettings scene;
    scene.mode = 1;
    auto frame = landscapeStage();
    EXPECT_TRUE (mrcam::lx::isStageFrame (scene, true, frame));
    EXPECT_FALSE (mrcam::lx::isStageFrame (scene, false, frame));
    scene.mode = 0;
    EXPECT_FALSE (mrcam::lx::isStageFrame (scene, true, frame));
    scene.mode = 1;
    frame.venue = nullptr;
    EXPECT_FALSE (mrcam::lx::isStageFrame (scene, true, frame));
    frame = landscapeStage();
    frame.valid = false;
    EXPECT_FALSE (mrcam::lx::isStageFrame (scene, true, frame));

    struct Case
    {
        int quality;
        float scale, expected;
        bool glowOrReflection, mip;
    };
    for (const auto& c : { Case { 0, 1.0f, 1.0f, true, true }, Case { 1, 1.0f, 1.0f, true, false },
                           Case { 2, 1.0f, 0.6666667f, true, false }, Case { 2, 0.5f, 0.5f, true, false },
                           Case { 0, 0.8f, 0.8f, false, false } })
    {
        frame.qualityLevel = c.quality;
        frame.settings.glow = c.glowOrReflection ? 0.5f : 0.0f;
        frame.settings.floorReflection = 0.0f;
        EXPECT_EQ (mrcam::lx::stageRenderScale (frame, c.scale), c.expected) << c.quality;
        EXPECT_EQ (mrcam::lx::wantsCameraMip (frame, true), c.mip) << c.quality;
        EXPECT_FALSE (mrcam::lx::wantsCameraMip (frame, false));
    }
    frame.qualityLevel = 0;
    frame.settings.floorReflection = 0.25f;
    EXPECT_TRUE (mrcam::lx::wantsCameraMip (frame, true));
}
