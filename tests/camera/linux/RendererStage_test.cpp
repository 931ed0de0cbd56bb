/*
 * Renders stage scenes through a real GL renderer and checks the pictures by exact pixels or by
 * comparing whole frames. The helpers build a stage that draws pure black, and each test switches
 * on one or a few elements, so whatever shows up comes from those. The fixture's make() builds a
 * renderer from optional shader overrides, and render() hands it scene and stage frame before
 * asking for a picture. Settings made on a renderer, such as render scale or crowd frame, last
 * until make() replaces it, so tests set the scale again after each make().
 */
#include "RendererTestSupport.h"
#include "camera/StageLayout.h"
#include "camera/StageState.h"
#include "camera/linux/RendererShaders.h"

#include <algorithm>
#include <cmath>

using mireltest::Bgr;
using mireltest::GlFixture;
using mrcam::FrameRef;
using mrcam::StageFrame;
using mrcam::lx::Renderer;

namespace
{
FrameRef solid (int width, int height, Bgr colour)
{
    return mireltest::refOf (mireltest::bgraFrame (width, height, [colour] (int, int) { return colour; }));
}

// Reads BGRA bytes from plane 0 with no range check, so the frame must not be empty and (x, y)
// must lie inside it.
Bgr pixel (const FrameRef& frame, int x, int y)
{
    const auto* p = frame->plane (0) + (size_t) y * (size_t) frame->stride (0) + (size_t) x * 4;
    return { p[0], p[1], p[2] };
}

void expectNear (const Bgr& actual, const Bgr& expected, const std::string& what, int tolerance = 3)
{
    EXPECT_NEAR (actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR (actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR (actual.r, expected.r, tolerance) << what;
}

// True only for two non-empty frames of equal size with identical bytes, alpha included. Rows are
// compared one at a time so that padding beyond width x 4 bytes never counts. Two empty frames are
// not the same, so a failed render cannot pass as a match.
bool samePicture (const FrameRef& a, const FrameRef& b)
{
    if (a.isEmpty() || b.isEmpty() || a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp (a->plane (0) + (size_t) y * (size_t) a->stride (0), b->plane (0) + (size_t) y * (size_t) b->stride (0),
                         (size_t) a.width() * 4)
            != 0)
            return false;
    return true;
}

// The largest blue, green or red byte of the picture. Every fourth byte is alpha and is skipped,
// as an opaque black picture would otherwise give 255 instead of 0.
int brightest (const FrameRef& frame)
{
    int best = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width() * 4; ++x)
            if (x % 4 != 3)
                best = std::max (best, (int) frame->plane (0)[(size_t) y * (size_t) frame->stride (0) + (size_t) x]);
    return best;
}

mrcam::SceneSettings stageScene (bool landscape = true)
{
    mrcam::SceneSettings scene;
    scene.landscape = landscape ? 1 : 0;
    scene.mode = 1;
    scene.camera.colourAuto = false;
    scene.camera.maskFeather = 0.0f;
    return scene;
}

// A stage that draws black with a black venue picture: the venue looked up far below the beams,
// no wall, no floor, no lasers, smoke, spill or seats. Layers 1..4 are the output itself.
StageFrame darkStage()
{
    StageFrame frame;
    frame.valid = true;
    frame.time = 10.0f;
    frame.venue = &mrcam::stageVenuePresets().front();
    for (auto& layer : frame.layerTransforms)
        layer = { mrcam::Float4 { 1.0f, 0.0f, 0.0f, 0.0f }, mrcam::Float4 { 0.0f, 1.0f, 0.0f, 0.0f },
                  mrcam::Float4 { 0.0f, 0.0f, 1.0f, 0.0f } };
    // Adds 5 to the looked-up y of layer 0: the middle of the output, y = 0.5, reads the venue at
    // 5.5.
    frame.layerTransforms[0][1].z = 5.0f;
    // Output y runs from 0 to 1, so an edge at 3 lies below the picture and no floor comes into
    // view.
    frame.floorTop = frame.stageEdge = 3.0f;
    auto& s = frame.settings;
    s.glow = s.floorReflection = s.laser = s.smoke = 0.0f;
    s.spill = false;
    return frame;
}

// The wall over the middle quarter of the picture: (0.25, 0.25) to (0.75, 0.75).
void addMiddleWall (StageFrame& frame)
{
    // The rows map an output point to the wall's own 0 to 1 range: x = 0.25 gives 2 x 0.25 - 0.5 =
    // 0 and x = 0.75 gives 1. The corners below state the same rectangle, so change both together.
    frame.ledInverse = { mrcam::Float4 { 2.0f, 0.0f, -0.5f, 0.0f }, mrcam::Float4 { 0.0f, 2.0f, -0.5f, 0.0f },
                         mrcam::Float4 { 0.0f, 0.0f, 1.0f, 0.0f } };
    frame.ledCorners = { { { 0.25f, 0.25f }, { 0.75f, 0.25f }, { 0.75f, 0.75f }, { 0.25f, 0.75f } } };
}

// A seat whose figure stands at (x, y) of a landscape output, its chair at the same place.
mrcam::StageSeatDraw seatAt (float x, float y, float visible)
{
    mrcam::StageSeatDraw s;
    // The third value is the size of one figure unit as a share of the output height: 0.002 x 1080
    // = 2.16 pixels. With visible at 0 the chair is still drawn, but no figure.
    s.a = { x, y, 0.002f, visible };
    s.b = { 0.8f, 0.2f, 0.2f, 0.0f };
    s.c = { 0.9f, 0.9f, 0.1f, 0.0f }; // yellow hair
    s.g = { x, y, 0.0f, 0.0f };
    return s;
}

// The pixel of a landscape 1920 x 1080 output at a seat's local figure units.
juce::Point<int> seatPixel (const mrcam::StageSeatDraw& s, float lx, float ly)
{
    // Figure units are measured in output heights, so x is divided by the aspect ratio before
    // scaling by the width. For a seat at (0.3, 0.7), ly = 38 gives y = (0.7 + 0.076) x 1080,
    // pixel row 838.
    return { (int) std::floor ((s.a.x + lx * s.a.z / (16.0f / 9.0f)) * 1920.0f),
             (int) std::floor ((s.a.y + ly * s.a.z) * 1080.0f) };
}

const Bgr black { 0, 0, 0 };
const Bgr chairColour { 0x20, 0x14, 0x3b }; // "led" palette colour 3
} // namespace

class RendererStage : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (gl.gpu(), nullptr);
        make ({});
    }
    // Frees the renderer while the GL context is still current. gl is also declared before
    // renderer, so it is destroyed after it; keep that order.
    void TearDown() override { renderer.reset(); }

    // Sources given here replace single shaders by name, and an empty map keeps the built-in ones.
    // The old renderer is gone before the new one is created. Pictures it returned are still read
    // afterwards by some tests, so they must outlive it.
    void make (std::map<std::string, std::string> sources)
    {
        renderer.reset();
        Renderer::Options options;
        options.shaderSources = std::move (sources);
        options.gpuWaitLimit = mireltest::wholePictureGpuWait;
        renderer = std::make_unique<Renderer> (gl.gpu(), options);
        ASSERT_TRUE (renderer->isReady()) << renderer->errorText();
    }

    FrameRef render (const mrcam::SceneSettings& scene, const StageFrame& frame, const FrameRef& camera = {},
                     const FrameRef& background = {})
    {
        // Scene and stage frame must be set before renderFrame. The frame's own time is passed on
        // as the render time, so that burst ages and the picture use one clock.
        renderer->setScene (scene);
        renderer->setStageFrame (frame);
        auto out = renderer->renderFrame (camera, background, frame.time);
        EXPECT_FALSE (out.isEmpty()) << renderer->errorText();
        return out;
    }

    FrameRef renderDark (const StageFrame& frame, const FrameRef& camera = {})
    {
        return render (stageScene(), frame, camera, venue);
    }

    GlFixture gl;
    std::unique_ptr<Renderer> renderer;
    FrameRef venue = solid (64, 36, black);
};

TEST_F (RendererStage, StageScenesFallBackToStandardOnes)
{
    ASSERT_TRUE (renderer->hasStageShaders());
    const auto camera = solid (64, 36, { 30, 120, 200 });
    const auto background = solid (64, 36, { 90, 90, 90 });
    auto standard = stageScene();
    standard.mode = 0;
    renderer->setRenderScale (0.25f);
    // The reference picture: mode 0 with the same camera and background. Each fallback below must
    // match it byte for byte.
    const auto plain = render (standard, darkStage(), camera, background);

    auto noVenue = darkStage();
    noVenue.venue = nullptr;
    EXPECT_TRUE (samePicture (render (stageScene(), noVenue, camera, background), plain));
    auto notValid = darkStage();
    notValid.valid = false;
    EXPECT_TRUE (samePicture (render (stageScene(), notValid, camera, background), plain));
    // Shows that the matches above mean something: a usable stage frame does give a different
    // picture.
    EXPECT_FALSE (samePicture (render (stageScene(), darkStage(), camera, background), plain));

    // A stage set whose shader does not compile.
    make ({ { "stage", "#version 430 core\nnot a shader\n" } });
    // The new renderer starts without the scale set above, and plain was drawn at 0.25. make() has
    // also checked that a broken stage shader leaves the renderer itself ready.
    renderer->setRenderScale (0.25f);
    EXPECT_FALSE (renderer->hasStageShaders());
    EXPECT_TRUE (samePicture (render (stageScene(), darkStage(), camera, background), plain));
}

TEST_F (RendererStage, QualityLevelsScaleAndCameraMipCopy)
{
    struct Case
    {
        int quality;
        int width, height;
        bool mip;
    };
    const auto camera = solid (64, 36, { 30, 120, 200 });
    // Level 2 composites at 1280 x 720, yet the output stays 1920 x 1080. Only level 0 makes the
    // camera mip copy; the glow set below gives it a use.
    for (const auto& c : { Case { 0, 1920, 1080, true }, Case { 1, 1920, 1080, false }, Case { 2, 1280, 720, false } })
    {
        auto frame = darkStage();
        frame.qualityLevel = c.quality;
        frame.settings.glow = 0.5f;
        const auto out = renderDark (frame, camera);
        ASSERT_FALSE (out.isEmpty());
        EXPECT_EQ (renderer->compositeSize(), juce::Point<int> (c.width, c.height)) << c.quality;
        EXPECT_EQ (out.width(), 1920);
        EXPECT_EQ (out.height(), 1080);
        EXPECT_EQ (renderer->hasCameraMip(), c.mip) << c.quality;
    }

    // The copy is made once per camera frame.
    auto frame = darkStage();
    frame.settings.floorReflection = 0.3f;
    // The loop ended on a level 2 frame, which left no copy, so the same camera picture has to be
    // copied afresh: one copy for the next two renders.
    const int before = renderer->cacheCounts().cameraMipCopies;
    renderDark (frame, camera);
    renderDark (frame, camera);
    EXPECT_EQ (renderer->cacheCounts().cameraMipCopies, before + 1);
    // Same colour but a new frame object, and it is copied again: the cache goes by frame, not by
    // pixel content.
    renderDark (frame, solid (64, 36, { 30, 120, 200 }));
    EXPECT_EQ (renderer->cacheCounts().cameraMipCopies, before + 2);
    renderDark (frame);
    EXPECT_FALSE (renderer->hasCameraMip());
}

TEST_F (RendererStage, StrobeBurstsAndTheLedColour)
{
    const auto none = renderDark (darkStage());
    EXPECT_EQ (brightest (none), 0);

    auto flash = darkStage();
    flash.strobeFlash = 1.0f;
    // A full flash over black adds 0.6 x 255 = 153 to each channel.
    expectNear (pixel (renderDark (flash), 960, 540), { 153, 153, 153 }, "strobe");

    // Confetti in one colour, so that the brightest piece is alike at every age.
    auto venueOfGrey = mrcam::stageVenuePresets().front();
    for (size_t i = 4; i <= 6; ++i)
        venueOfGrey.colours[i] = 0x808080;
    // A burst is stored by its start time, so an age of 3 s at frame time 10 means a start at 7.
    // The frame points at venueOfGrey, which must live until the render is done.
    const auto withBurst = [&, this] (int kind, double age) {
        auto frame = darkStage();
        frame.venue = &venueOfGrey;
        frame.bursts.push_back ({ kind, (double) frame.time - age, 37.0f });
        return renderDark (frame);
    };
    const int confetti3 = brightest (withBurst (1, 3.0)), confetti4 = brightest (withBurst (1, 4.0));
    // 0.6 x 128 + 0.34 x 255 is about 163, in the red channel.
    EXPECT_NEAR (confetti3, 163, 3); // 0.6 x grey + 0.34 red
    EXPECT_NEAR (confetti4, confetti3 / 2.0, 3.0);
    // Confetti is at half strength at 4 s and gone by 4.5 s. Kind 2 shows at 1 s and is gone by
    // 2.7 s, while kind 3 draws nothing here.
    EXPECT_TRUE (samePicture (withBurst (1, 4.5), none));
    EXPECT_GT (brightest (withBurst (2, 1.0)), 60);
    EXPECT_TRUE (samePicture (withBurst (2, 2.7), none));
    EXPECT_TRUE (samePicture (withBurst (3, 1.0), none));

    // The LED colour follows the camera on the gain frames only (the 1st, 16th, ...).
    EXPECT_EQ (renderer->stageCameraColour(), (std::array<float, 3> { 0.3f, 0.3f, 0.45f }));
    // A fresh renderer restarts the frame count, so the next render is a gain frame.
    make ({});
    renderer->setRenderScale (0.25f);
    const auto camera = solid (64, 36, { 0, 255, 255 }); // yellow: linear (1, 1, 0)
    renderDark (darkStage(), camera);
    const auto once = renderer->stageCameraColour();
    // A gain frame mixes 0.4 of the camera with 0.6 of the old colour: red goes from 0.3 to 0.58,
    // blue from 0.45 to 0.27. The second render is no gain frame, so the colour must stay exactly
    // equal.
    EXPECT_NEAR (once[0], 0.4f + 0.6f * 0.3f, 1e-3f);
    EXPECT_NEAR (once[2], 0.6f * 0.45f, 1e-3f);
    renderDark (darkStage(), camera);
    EXPECT_EQ (renderer->stageCameraColour(), once);
}

TEST_F (RendererStage, CrowdVideoSeatsAndChairs)
{
    auto frame = darkStage();
    frame.crowdX0 = 0.1f, frame.crowdY0 = 0.5f, frame.crowdX1 = 0.9f, frame.crowdY1 = 0.9f;
    frame.seats = { seatAt (0.3f, 0.7f, 1.0f), seatAt (0.7f, 0.7f, 1.0f), seatAt (0.5f, 0.3f, 0.0f) };
    // The first backRowCount seats are the back row, so the order of seats matters: the crowd
    // video covers seat 0, while seat 1 is drawn over it.
    frame.backRowCount = 1;
    const auto& back = frame.seats[0];
    const auto& front = frame.seats[1];
    const auto& empty = frame.seats[2];

    const auto drawn = renderDark (frame);
    const auto chair = [] (const mrcam::StageSeatDraw& s) { return seatPixel (s, 0.0f, 38.0f); };
    const auto head = [] (const mrcam::StageSeatDraw& s) { return seatPixel (s, 0.0f, -36.0f); };
    for (const auto* s : { &back, &front, &empty })
        expectNear (pixel (drawn, chair (*s).x, chair (*s).y), chairColour, "chair");
    // The hair colour (0.9, 0.9, 0.1) as bytes in BGR order: 0.1 x 255 rounds to 26 and 0.9 x 255
    // to 230.
    expectNear (pixel (drawn, head (back).x, head (back).y), { 26, 230, 230 }, "back-row head");
    expectNear (pixel (drawn, head (empty).x, head (empty).y), black, "no figure on an empty seat");

    // Upper half magenta, lower half a white matte.
    const auto crowd = mireltest::refOf (mireltest::bgraFrame (64, 64, [] (int, int y) {
        return y < 32 ? Bgr { 255, 0, 255 } : Bgr { 255, 255, 255 };
    }));
    renderer->setCrowdFrame (crowd);
    const auto withCrowd = renderDark (frame);
    const Bgr magenta { 255, 0, 255 };
    expectNear (pixel (withCrowd, chair (back).x, chair (back).y), magenta, "back row replaced");
    expectNear (pixel (withCrowd, head (back).x, head (back).y), magenta, "back-row head replaced");
    expectNear (pixel (withCrowd, 1000, 600), magenta, "band");
    expectNear (pixel (withCrowd, chair (front).x, chair (front).y), chairColour, "front row");
    expectNear (pixel (withCrowd, head (front).x, head (front).y), { 26, 230, 230 }, "front-row head");
    // Row 1040 is at 0.963 of the height, past the band's end at 0.9.
    expectNear (pixel (withCrowd, 1000, 1040), black, "below the band");
}

TEST_F (RendererStage, BezelAndLightsOffAtLowerQuality)
{
    auto frame = darkStage();
    addMiddleWall (frame);
    const auto out = renderDark (frame);
    // Just outside the wall's left edge at x = 480, the bezel's inner colour; farther out its rim.
    expectNear (pixel (out, 477, 540), { 13, 8, 6 }, "bezel");
    expectNear (pixel (out, 473, 540), { 47, 42, 41 }, "bezel rim");
    expectNear (pixel (out, 460, 540), black, "beyond the bezel without glow");
    EXPECT_GT (brightest (out), 100); // the wall's backdrop

    // A real stage at quality levels 1 and 2: lasers and smoke change nothing.
    mrcam::StageState state;
    state.landscape = 1;
    state.audience.configure (1, 0.7f);
    renderer->setRenderScale (0.25f);
    for (const int quality : { 1, 2 })
    {
        state.qualityLevel = quality;
        // Simulated once and then copied, so that the two frames differ in lasers and smoke alone.
        auto lit = state.simulate (12.0, 0.5f, 0.3f);
        auto dark = lit;
        lit.settings.laser = lit.settings.smoke = 1.0f;
        dark.settings.laser = dark.settings.smoke = 0.0f;
        EXPECT_TRUE (samePicture (render (stageScene(), lit), render (stageScene(), dark))) << quality;
        if (quality == 1)
        {
            // At full detail they show.
            lit.qualityLevel = dark.qualityLevel = 0;
            EXPECT_FALSE (samePicture (render (stageScene(), lit), render (stageScene(), dark)));
        }
    }
}

TEST_F (RendererStage, VariantsDrawAsTheFullShader)
{
    // The full shader alone: every variant fails to compile and the full one is used.
    std::string onlyFull = mrcam::lx::rendererShaderSources().at ("stage");
    // The guard goes in after the first line because #version has to stay ahead of it. Any of the
    // NO_ defines then hits #error, which leaves only the unreduced shader to compile.
    onlyFull.insert (onlyFull.find ('\n') + 1, "#if defined (NO_DETAIL) || defined (NO_SEATS) || defined (NO_BURSTS) "
                                               "|| defined (NO_PICTURES)\n#error variants off\n#endif\n");
    mrcam::StageState state;
    state.landscape = 1;
    state.audience.configure (1, 0.7f);
    state.qualityLevel = 1;
    const auto lower = state.simulate (12.0, 0.5f, 0.3f);
    auto empty = darkStage();
    addMiddleWall (empty);
    empty.settings.glow = 0.5f;
    const auto camera = solid (64, 36, { 30, 120, 200 });

    std::vector<FrameRef> variants, full;
    // Both passes push the same two scenes in the same order, so equal indexes can be compared
    // below.
    for (auto* out : { &variants, &full })
    {
        make (out == &full ? std::map<std::string, std::string> { { "stage", onlyFull } }
                           : std::map<std::string, std::string> {});
        ASSERT_TRUE (renderer->hasStageShaders());
        renderer->setRenderScale (0.25f);
        out->push_back (render (stageScene(), lower, camera));
        out->push_back (render (stageScene(), empty, camera, venue));
    }
    for (size_t i = 0; i < variants.size(); ++i)
        EXPECT_TRUE (samePicture (variants[i], full[i])) << i;
}
