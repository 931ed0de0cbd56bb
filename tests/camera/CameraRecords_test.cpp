/*
 * Pins the starting values of the camera's plain records, together with a few small functions that
 * work on them. Most tests build a record and compare its fields with literals, so a changed
 * default shows up here by name. The others check that a used StageFrame returns to its start
 * without giving up storage, that placement words are parsed strictly, and that GPU capabilities
 * are read from the machine and from OpenGL version strings.
 */
#include "camera/AmbientFrame.h"
#include "camera/BackgroundPlayer.h"
#include "camera/CaptureWindow.h"
#include "camera/Compositor.h"
#include "camera/GpuCaps.h"
#include "camera/LatencyProbe.h"
#include "camera/LayerPlacement.h"
#include "camera/PersonMask.h"
#include "camera/SpectrumSettings.h"
#include "camera/StageFrame.h"
#include "camera/VideoBackend.h"
#include "camera/VirtualCameraSink.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace mrcam;

TEST (CameraRecords, StageSettingsStartWithTheStagesDefaults)
{
    const StageSettings s;
    EXPECT_EQ (s.assetId, "led");
    EXPECT_TRUE (s.venue.isEmpty() && s.crowd.isEmpty() && s.corners.empty() && s.shots.empty());
    struct Number
    {
        const char* name;
        float value, expected;
    };
    // Members of other types are cast to float so that one table holds them all. Exact comparison
    // works because the expected values are the same float literals or small whole numbers.
    for (const auto& n : { Number { "content", (float) s.content, 0 }, Number { "glow", s.glow, 0.55f },
                           Number { "scanline", s.scanline, 0.35f }, Number { "pixelGrid", s.pixelGrid, 0.2f },
                           Number { "brightness", s.brightness, 1.1f }, Number { "floorReflection", s.floorReflection, 0.25f },
                           Number { "occupancy", s.occupancy, 0.7f }, Number { "laser", s.laser, 0.3f },
                           Number { "smoke", s.smoke, 0.4f }, Number { "bpm", s.bpm, 96 }, Number { "mode", (float) s.mode, 0 },
                           Number { "maxZoom", s.maxZoom, 1.5f }, Number { "barsPerMove", (float) s.barsPerMove, 4 },
                           Number { "giftSmall", (float) s.giftSmall, 0 }, Number { "giftMedium", (float) s.giftMedium, 1 },
                           Number { "giftLarge", (float) s.giftLarge, 2 }, Number { "whenFull", (float) s.whenFull, 0 } })
        EXPECT_EQ (n.value, n.expected) << n.name;
    struct Flag
    {
        const char* name;
        bool value, expected;
    };
    for (const auto& f : { Flag { "spill", s.spill, true }, Flag { "reactToVoice", s.reactToVoice, true },
                           Flag { "beatLights", s.beatLights, true }, Flag { "strobe", s.strobe, false },
                           Flag { "bpmFromMusic", s.bpmFromMusic, true }, Flag { "parallax", s.parallax, true },
                           Flag { "followEvents", s.followEvents, true }, Flag { "showNames", s.showNames, true } })
        EXPECT_EQ (f.value, f.expected) << f.name;

    const StageShot shot;
    EXPECT_TRUE (shot.id.isEmpty());
    EXPECT_EQ (shot.zoom, 1.0f);
    EXPECT_EQ (shot.centreX, 0.5f);
    EXPECT_EQ (shot.centreY, 0.5f);
    EXPECT_EQ (shot.roll, 0.0f);
}

TEST (CameraRecords, AStageFrameResetsToItsStartingValues)
{
    // The fields set here get values other than their defaults, so a reset that forgets one of
    // them is noticed. The stage edge and the centre are not touched, so for them the checks below
    // only show that reset leaves the default.
    StageFrame frame;
    frame.valid = true;
    frame.qualityLevel = 2;
    frame.floorTop = 0.9f;
    frame.energy = 1.0f;
    frame.zoom = 1.4f;
    frame.punch = 1.0f;
    frame.layerTransforms[4][2].w = 3.0f;
    frame.settings.assetId = "tea";
    // The frame stores just a pointer to the venue, so the venue has to outlive it.
    static const StageVenue venue { "fest", "Open-air festival", "Night sky, coloured lights", {}, 2 };
    frame.venue = &venue;
    frame.seats.resize (24);
    frame.bursts.push_back ({ 1, 2.0, 50.0f });
    frame.nameTags.push_back ({ 0, 0.5f, 0.5f, 1.0f });
    // Taken before the reset to compare afterwards. Clearing a vector keeps its buffer, while
    // assigning a new one would lose it and cost an allocation at the next fill.
    const auto seatStore = frame.seats.data();
    frame.reset();

    EXPECT_FALSE (frame.valid);
    EXPECT_EQ (frame.qualityLevel, 0);
    EXPECT_EQ (frame.floorTop, 0.53f);
    EXPECT_EQ (frame.stageEdge, 0.74f);
    EXPECT_EQ (frame.energy, 0.2f);
    EXPECT_EQ (frame.zoom, 1.0f);
    EXPECT_EQ (frame.centreX, 0.5f);
    EXPECT_EQ (frame.centreY, 0.5f);
    EXPECT_EQ (frame.punch, 0.0f);
    EXPECT_EQ (frame.layerTransforms[4][2].w, 0.0f);
    EXPECT_EQ (frame.settings.assetId, "led");
    EXPECT_EQ (frame.venue, nullptr);
    EXPECT_TRUE (frame.seats.empty() && frame.bursts.empty() && frame.nameTags.empty());
    EXPECT_EQ (frame.seats.data(), seatStore) << "the seat list keeps its storage";

    const StageEventResult result;
    // An index of 0 would name the first seat, so -1 stands for none.
    EXPECT_EQ (result.seatIndex, -1);
    EXPECT_FALSE (result.noFreeSeat);
}

TEST (CameraRecords, SpectrumSettingsAndPlacementWords)
{
    const SpectrumSettings s;
    EXPECT_FALSE (s.enabled || s.mirror || s.hasRect || s.gradient);
    EXPECT_TRUE (s.autoColour);
    EXPECT_EQ (s.style, 0);
    EXPECT_EQ (s.rect, juce::Rectangle<float> (0.06f, 0.56f, 0.88f, 0.08f));
    EXPECT_EQ (s.lineSize[0], 0.0f);
    EXPECT_EQ (s.lineSize[1], 0.0f);
    EXPECT_EQ (s.ringWidth, 0.0f);
    EXPECT_EQ (s.depth, 2);
    EXPECT_EQ (s.colour, juce::Colour (0xffffffff));
    EXPECT_EQ (s.colourTo, juce::Colour (0xff38bdf8));
    EXPECT_EQ (s.opacity, 0.9f);
    EXPECT_EQ (s.glow, 0.4f);
    EXPECT_EQ (s.bands, 48);
    EXPECT_TRUE (s.extra.isVoid());

    struct Word
    {
        const char* word;
        int fallback, expected;
    };
    // The first three rows use a fallback that differs from the word's own value, so the result
    // cannot come from the fallback. The rest show that matching minds case and spaces, and that
    // the fallback is returned as given, even a 7 that no word stands for.
    for (const auto& w : { Word { "over", 2, 1 }, Word { "background", 1, 2 }, Word { "depth3d", 2, 0 }, Word { "Over", 2, 2 },
                           Word { "", 1, 1 }, Word { " over", 0, 0 }, Word { "behind", 7, 7 } })
        EXPECT_EQ (parseLayerPlacement (w.word, w.fallback), w.expected) << '"' << w.word << '"';

    const PersonMask mask;
    EXPECT_EQ (mask.width, 0);
    EXPECT_TRUE (mask.alpha.empty());
    EXPECT_EQ (mask.sequence, 0u);
}

TEST (CameraRecords, AnAmbientFrameStartsZeroed)
{
    const AmbientFrame frame;
    // Read as raw bytes, so the whole constant block is covered, including any padding between its
    // fields.
    const auto* bytes = static_cast<const std::uint8_t*> (frame.constantData());
    for (size_t i = 0; i < AmbientFrame::constantBytes; ++i)
        ASSERT_EQ (bytes[i], 0) << i;
    EXPECT_TRUE (frame.particles.empty());
}

TEST (CameraRecords, EngineRecordsStartAsTheInterfacesExpect)
{
    const GpuCaps caps;
    EXPECT_FALSE (caps.gpuReady || caps.isWindows || caps.newCameraKind || caps.spareFlag);
    EXPECT_EQ (caps.featureLevel, 0);
    EXPECT_EQ (caps.qualityTier, -1);
    // A negative average cannot be mistaken for a measured time, as 0 could.
    EXPECT_EQ (SinkStats().averagePublishMs, -1.0);
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the commas inside the array. A gain of 1 leaves each channel as it is.
    EXPECT_EQ (CompositorTimings().colourGain, (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));
    // Fixed numbers, so inserting a state ahead of these two without giving it a value of its own
    // fails here.
    EXPECT_EQ ((int) VirtualCameraState::cameraServiceOff, 12);
    EXPECT_EQ ((int) VirtualCameraState::needsRepair, 11);
}

TEST (CameraRecords, GpuCapsFromTheMachineAndTheGlVersion)
{
    GpuCaps caps;
    // Set to values that fillPlatformGpuCaps must overwrite; left at their defaults they would
    // prove nothing.
    caps.isWindows = true;
    caps.newCameraKind = true;
    caps.spareFlag = true;
    caps.osBuild = 22631;
    fillPlatformGpuCaps (caps);
    EXPECT_FALSE (caps.isWindows || caps.newCameraKind || caps.spareFlag);
    EXPECT_EQ (caps.osBuild, 0);
    struct utsname names {};
    ASSERT_EQ (::uname (&names), 0);
    // The expectation comes from the running kernel, so the test holds on either architecture, and
    // on a third one both flags must be false.
    EXPECT_EQ (caps.isX64, juce::String (names.machine) == "x86_64");
    EXPECT_EQ (caps.isArm64, juce::String (names.machine) == "aarch64");

    struct Version
    {
        const char* text;
        std::int32_t level;
        const char* driver;
    };
    // The level holds the major version in its top hex digit and the minor in the next: 4.5 gives
    // 0x4500. A text that does not begin with a full major.minor pair gives 0, as "4." does. The
    // driver is found separately: the ES string has level 0 but still yields 22.3.6, while
    // 23.0.0-devel is not accepted as a driver version and gives an empty string.
    for (const auto& v : { Version { "4.5 (Core Profile) Mesa 22.3.6", 0x4500, "22.3.6" },
                           Version { "4.3", 0x4300, "" }, Version { "4.6.0 NVIDIA 525.147.05", 0x4600, "525.147.05" },
                           Version { "3.1 Mesa 23.0.0-devel", 0x3100, "" }, Version { "OpenGL ES 3.2 Mesa 22.3.6", 0, "22.3.6" },
                           Version { "", 0, "" }, Version { "4.", 0, "" } })
    {
        SCOPED_TRACE (v.text);
        EXPECT_EQ (glFeatureLevel (v.text), v.level);
        EXPECT_EQ (glDriverVersion (v.text), v.driver);
    }
}
