#include "RendererTestSupport.h"
#include "camera/AmbientState.h"
#include "camera/StageLayout.h"
#include "camera/linux/RendererShaders.h"

#include <cmath>

using mireltest::Bgr;
using mireltest::GlFixture;
using mrcam::AmbientFrame;
using mrcam::AmbientParticle;
using mrcam::FrameRef;
using mrcam::lx::Renderer;

namespace
{
constexpr int W = 1920, H = 1080;
// The composite's plain background, as bytes.
const Bgr plainBackground { 22, 14, 10 };
const Bgr red { 0, 0, 200 };

// A stage shader standing in for the stage pass: flat grey, then the ambient rules.
const char* const standInStage = R"(#version 430 core
layout (std140, binding = 0) uniform Params { vec4 pOut; };
out vec4 colour;
void main()
{
    vec3 c = vec3 (0.2);
#ifdef AMBIENT
    c = ambientOnStage (c, gl_FragCoord.xy, pOut.xy);
#endif
    colour = vec4 (c, 1.0);
}
)";

mrcam::SceneSettings plainScene()
{
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.camera.colourAuto = false;
    scene.camera.maskFeather = 0.0f;
    return scene;
}

FrameRef solid (int width, int height, Bgr colour)
{
    return mireltest::refOf (mireltest::bgraFrame (width, height, [colour] (int, int) { return colour; }));
}

Bgr pixel (const FrameRef& frame, int x, int y)
{
    const auto* p = frame->plane (0) + (size_t) y * (size_t) frame->stride (0) + (size_t) x * 4;
    return { p[0], p[1], p[2] };
}

bool near (const Bgr& a, const Bgr& b, int tolerance = 3)
{
    return std::abs (a.b - b.b) <= tolerance && std::abs (a.g - b.g) <= tolerance && std::abs (a.r - b.r) <= tolerance;
}

std::string text (const Bgr& c)
{
    return "(b " + std::to_string (c.b) + ", g " + std::to_string (c.g) + ", r " + std::to_string (c.r) + ")";
}

// A soft white disc of the radius (height units) at x, y in layer d.x.
AmbientParticle disc (float x, float y, float layer, float radius = 0.05f)
{
    AmbientParticle p;
    p.a = { x, y, 0.0f, 1.0f };
    p.b = { radius, radius, radius, 0.0f };
    p.c = { 1.0f, 1.0f, 1.0f, 1.0f };
    p.d = { layer, 0.0f, 0.0f, 0.0f };
    return p;
}

// A frame with one (rain) effect record in use and these particles.
AmbientFrame withParticles (std::vector<AmbientParticle> particles)
{
    AmbientFrame frame;
    frame.amInfo = { 1.0f, 0.0f, 0.0f, 0.0f };
    frame.particles = std::move (particles);
    return frame;
}

// A spectrum on its own: white, full opacity, no glow, the levels given.
AmbientFrame spectrumFrame (float style, bool mirrored, bool inFront, mrcam::Float4 rect, float level)
{
    AmbientFrame frame;
    frame.amInfo = { 0.0f, 1.0f, 0.0f, 0.0f };
    frame.amSpec[0] = rect;
    frame.amSpec[1] = { style, mirrored ? 1.0f : 0.0f, inFront ? 1.0f : 0.0f, 1.0f };
    frame.amSpec[2] = { 1.0f, 1.0f, 1.0f, 0.0f };
    frame.amSpec[3] = { 1.0f, 1.0f, 1.0f, 24.0f };
    for (auto& four : frame.amBands)
        four = { level, level, level, level };
    return frame;
}

std::shared_ptr<const mrcam::PersonMask> leftHalfPerson()
{
    auto mask = std::make_shared<mrcam::PersonMask>();
    mask->width = 64;
    mask->height = 36;
    mask->sequence = 1;
    for (int i = 0; i < 64 * 36; ++i)
        mask->alpha.push_back ((i % 64) < 32 ? 255 : 0);
    return mask;
}

mrcam::StageFrame validStageFrame()
{
    mrcam::StageFrame frame;
    frame.valid = true;
    frame.venue = &mrcam::stageVenuePresets().front();
    return frame;
}
} // namespace

class RendererAmbient : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (gl.gpu(), nullptr);
        make ({});
    }
    void TearDown() override { renderer.reset(); }

    void make (Renderer::Options options)
    {
        renderer.reset();
        options.gpuWaitLimit = mireltest::wholePictureGpuWait;
        options.shaderSources["stage"] = standInStage;
        options.shaderSources["stageAmbient"] = mrcam::lx::withAmbientRules (standInStage);
        renderer = std::make_unique<Renderer> (gl.gpu(), options);
        ASSERT_TRUE (renderer->isReady()) << renderer->errorText();
    }

    FrameRef render (const AmbientFrame& ambient, const mrcam::SceneSettings& scene = plainScene(),
                     const FrameRef& camera = {})
    {
        renderer->setScene (scene);
        renderer->setAmbientFrame (ambient);
        auto out = renderer->renderFrame (camera, {}, 0.0);
        EXPECT_FALSE (out.isEmpty()) << renderer->errorText();
        return out;
    }

    FrameRef renderStage (const AmbientFrame& ambient)
    {
        auto scene = plainScene();
        scene.mode = 1;
        renderer->setStageFrame (validStageFrame());
        return render (ambient, scene);
    }

    GlFixture gl;
    std::unique_ptr<Renderer> renderer;
};

TEST_F (RendererAmbient, WithoutTheAmbientSetOrStageAmbientNothingIsDrawn)
{
    const auto frame = withParticles ({ disc (0.5f, 0.5f, 1.0f) });
    ASSERT_TRUE (renderer->hasAmbientShaders());
    EXPECT_TRUE (near (pixel (render (frame), 540, 540), { 255, 255, 255 }));
    EXPECT_TRUE (renderer->ambientDrawn());

    // No ambient set: no particle pass, the plain composite.
    Renderer::Options noSet;
    noSet.failingSteps = { "particlePixel shader" };
    make (noSet);
    ASSERT_FALSE (renderer->hasAmbientShaders());
    auto out = render (frame);
    EXPECT_TRUE (near (pixel (out, 540, 540), plainBackground)) << text (pixel (out, 540, 540));
    EXPECT_EQ (renderer->particleCapacity(), 0);
    EXPECT_FALSE (renderer->ambientDrawn());
    // ... and a stage frame takes the stage shader.
    EXPECT_TRUE (near (pixel (renderStage (frame), 540, 540), { 51, 51, 51 }));

    // The ambient set without stageAmbient: standard frames draw the effects, stage frames none.
    Renderer::Options noStageAmbient;
    noStageAmbient.failingSteps = { "stageAmbient shader" };
    make (noStageAmbient);
    ASSERT_TRUE (renderer->hasAmbientShaders());
    out = renderStage (frame);
    EXPECT_TRUE (near (pixel (out, 540, 540), { 51, 51, 51 })) << text (pixel (out, 540, 540));
    EXPECT_FALSE (renderer->ambientDrawn());
    EXPECT_TRUE (near (pixel (render (frame), 540, 540), { 255, 255, 255 }));
}

TEST_F (RendererAmbient, TheBuiltInStageShaderDrawsTheEffects)
{
    // The program's own stage shader, with the ambient rules, over a lit particle.
    Renderer::Options options;
    options.gpuWaitLimit = mireltest::wholePictureGpuWait;
    renderer = std::make_unique<Renderer> (gl.gpu(), options);
    ASSERT_TRUE (renderer->isReady()) << renderer->errorText();
    ASSERT_TRUE (renderer->hasStageShaders());
    ASSERT_TRUE (renderer->hasAmbientShaders());
    // A quarter of the size: the whole stage pass on a software renderer under the sanitizers
    // must stay well within the 2 s the renderer waits for a frame.
    renderer->setRenderScale (0.25f);
    auto out = renderStage (withParticles ({ disc (0.5f, 0.5f, 1.0f, 0.2f) }));
    ASSERT_FALSE (out.isEmpty());
    EXPECT_TRUE (renderer->ambientDrawn()) << renderer->errorText();
    EXPECT_TRUE (near (pixel (out, 540, 540), { 255, 255, 255 }, 8)) << text (pixel (out, 540, 540));
}

TEST_F (RendererAmbient, ParticleBufferAndLayers)
{
    struct Step
    {
        const char* name;
        bool newRenderer;
        std::vector<AmbientParticle> particles;
        bool stage;
        int capacity;
        mrcam::Float4 layers;
    };
    const auto many = [] (int n, float layer) { return std::vector<AmbientParticle> ((size_t) n, disc (0.1f, 0.1f, layer, 0.01f)); };
    auto mixed = many (10, 0.0f);
    for (const auto& p : many (10, 1.0f))
        mixed.push_back (p);
    const std::vector<Step> steps {
        { "500 on a new renderer", false, many (500, 1.0f), false, 1024, { 0, 1, 0, 0 } },
        { "1000 on a new renderer", true, many (1000, 1.0f), false, 1500, { 0, 1, 0, 0 } },
        { "1600 grows it", false, many (1600, 1.0f), false, 2400, { 0, 1, 0, 0 } },
        { "900 reuses it", false, many (900, 1.0f), false, 2400, { 0, 1, 0, 0 } },
        { "layer 7 is layer 2", false, many (3, 7.0f), false, 2400, { 0, 0, 1, 0 } },
        { "layer -1 is layer 0", false, many (3, -1.0f), false, 2400, { 1, 0, 0, 0 } },
        { "stage frames skip layer 0", false, mixed, true, 2400, { 0, 1, 0, 0 } },
    };
    for (const auto& s : steps)
    {
        if (s.newRenderer)
            make ({});
        const auto frame = withParticles (s.particles);
        if (s.stage)
            renderStage (frame);
        else
            render (frame);
        const auto drawn = renderer->ambientLayersDrawn();
        EXPECT_EQ (renderer->particleCapacity(), s.capacity) << s.name;
        EXPECT_EQ (drawn.x, s.layers.x) << s.name;
        EXPECT_EQ (drawn.y, s.layers.y) << s.name;
        EXPECT_EQ (drawn.z, s.layers.z) << s.name;
    }

    // Layer 1, then 2, then 1 again: the second run of layer 1 clears the first.
    const auto out = render (withParticles ({ disc (0.3f, 0.5f, 1.0f), disc (0.9f, 0.5f, 2.0f), disc (1.5f, 0.5f, 1.0f) }));
    EXPECT_TRUE (near (pixel (out, 324, 540), plainBackground)) << "first run of layer 1 " << text (pixel (out, 324, 540));
    EXPECT_TRUE (near (pixel (out, 972, 540), { 255, 255, 255 })) << "layer 2";
    EXPECT_TRUE (near (pixel (out, 1620, 540), { 255, 255, 255 })) << "later run of layer 1";
}

TEST_F (RendererAmbient, ShapesAdditiveParticlesAndTheCameraClear)
{
    // A soft disc: full inside its inner radius, nothing outside; an additive one adds light.
    auto additive = disc (1.2f, 0.5f, 2.0f);
    additive.c = { 0.0f, 0.0f, 0.5f, 1.0f };
    additive.d.y = 1.0f;
    auto out = render (withParticles ({ disc (0.4f, 0.5f, 1.0f), additive }));
    EXPECT_TRUE (near (pixel (out, 432, 540), { 255, 255, 255 }));
    EXPECT_TRUE (near (pixel (out, 432 + 70, 540), plainBackground)) << "outside the disc";
    EXPECT_TRUE (near (pixel (out, 1296, 540), { 22 + 128, 14, 10 })) << "added light " << text (pixel (out, 1296, 540));
    // At render scale 0.5 the layers follow the render size: the same places in the output.
    renderer->setRenderScale (0.5f);
    out = render (withParticles ({ disc (0.4f, 0.5f, 1.0f), additive }));
    EXPECT_EQ (renderer->compositeSize(), juce::Point<int> (960, 540));
    EXPECT_TRUE (near (pixel (out, 432, 540), { 255, 255, 255 })) << "reduced";
    EXPECT_TRUE (near (pixel (out, 432 + 70, 540), plainBackground)) << "reduced, outside the disc";
    renderer->setRenderScale (1.0f);

    // The person on the left half; the over layer cleared where the person is fully visible.
    auto scene = plainScene();
    scene.camera.personMode = 1;
    renderer->setPersonMask (leftHalfPerson());
    const auto camera = solid (640, 360, red);
    auto frame = withParticles ({ disc (0.4f, 0.5f, 1.0f), disc (1.4f, 0.5f, 1.0f) });
    frame.amClear = { 1.0f, 0.0f, 0.0f, 0.0f };
    out = render (frame, scene, camera);
    EXPECT_TRUE (near (pixel (out, 432, 540), red)) << "on the person " << text (pixel (out, 432, 540));
    EXPECT_TRUE (near (pixel (out, 1512, 540), { 255, 255, 255 })) << "beside the person";
    frame.amClear = {};
    out = render (frame, scene, camera);
    EXPECT_TRUE (near (pixel (out, 432, 540), { 255, 255, 255 })) << "no clear";

    // Under the camera: the under layer is hidden by the person and shows beside it.
    frame = withParticles ({ disc (0.4f, 0.5f, 0.0f), disc (1.4f, 0.5f, 0.0f) });
    out = render (frame, scene, camera);
    EXPECT_TRUE (near (pixel (out, 432, 540), red)) << "under layer behind the person";
    EXPECT_TRUE (near (pixel (out, 1512, 540), { 255, 255, 255 })) << "under layer beside the person";
}

TEST_F (RendererAmbient, LightLeakGlows)
{
    // Three glows (red, green, blue) at slow phase 0, size 0.5, in front of the camera.
    AmbientFrame frame;
    frame.amInfo = { 1.0f, 0.0f, 0.0f, 0.0f };
    auto& fx = frame.amFx[0];
    fx.a = { 7.0f, 1.0f, 1.0f, 1.0f };
    fx.b = { 0.5f, 0.0f, 0.0f, 0.0f };
    fx.c0 = { 1.0f, 0.0f, 0.0f, 1.0f };
    fx.c1 = { 0.0f, 1.0f, 0.0f, 0.0f };
    fx.c2 = { 0.0f, 0.0f, 1.0f, 0.0f };
    const auto out = render (frame);

    struct Glow
    {
        const char* name;
        int channel; // 0 blue, 1 green, 2 red
        double x, y; // height units
    };
    const double tolerance = 0.02 * H;
    for (const auto& g : { Glow { "top left", 2, 0.0, 0.3 }, Glow { "right", 1, 1.917, 0.615 },
                           Glow { "bottom", 0, 0.518, 0.970 } })
    {
        const auto value = [&] (int x, int y) {
            const auto c = pixel (out, x, y);
            return g.channel == 0 ? c.b : g.channel == 1 ? c.g : c.r;
        };
        int best = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                best = std::max (best, value (x, y));
        // The centre of the brightest pixels (8-bit steps make a plateau around the maximum).
        double sumX = 0.0, sumY = 0.0, count = 0.0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (value (x, y) >= best)
                    sumX += x + 0.5, sumY += y + 0.5, count += 1.0;
        ASSERT_GT (count, 0.0);
        EXPECT_NEAR (sumY / count, g.y * H, tolerance) << g.name;
        const double ex = g.x * H;
        if (ex > 0.0 && ex < W)
            EXPECT_NEAR (sumX / count, ex, tolerance) << g.name;
        else
        {
            // A centre on or beyond an edge: brightest on that edge.
            const int edge = ex <= 0.0 ? 0 : W - 1, inward = ex <= 0.0 ? 60 : W - 61;
            const int y = (int) (g.y * H);
            EXPECT_GT (value (edge, y), value (inward, y)) << g.name;
            EXPECT_EQ (value (edge, y), best) << g.name;
        }
    }
    // Radius 0.462: at that distance from the bottom glow its light is 1/e of the peak's.
    const auto at = [&] (double x, double y) { return pixel (out, (int) std::lround (x * H), (int) std::lround (y * H)).b; };
    const double background = 22.0 / 255.0;
    const double peak = 1.0 - (1.0 - background) * (1.0 - 0.5), atRadius = 1.0 - (1.0 - background) * (1.0 - 0.5 / std::exp (1.0));
    EXPECT_NEAR (at (0.518, 0.970), peak * 255.0, 4.0);
    EXPECT_NEAR (at (0.518 - 0.462, 0.970), atRadius * 255.0, 4.0);
}

TEST_F (RendererAmbient, SpectrumBarsAndRingAtLevelZero)
{
    // Bars: rectangle 192..1728 x 540..756, 24 bars of pitch 64; bar 0's centre at x 224.
    const mrcam::Float4 rect { 0.1f, 0.5f, 0.8f, 0.2f };
    const auto litRows = [] (const FrameRef& out, int x, int from, int to) {
        std::vector<int> rows;
        for (int y = from; y < to; ++y)
            if (pixel (out, x, y).r > 200)
                rows.push_back (y);
        return rows;
    };
    auto out = render (spectrumFrame (0.0f, false, true, rect, 0.0f));
    EXPECT_EQ (litRows (out, 224, 500, 800), (std::vector<int> { 754, 755 })) << "on the bottom";
    EXPECT_EQ (litRows (out, 224 + 64 * 5, 500, 800), (std::vector<int> { 754, 755 })) << "bar 5";
    EXPECT_TRUE (litRows (out, 192 + 64 * 6, 500, 800).empty()) << "between two bars";
    out = render (spectrumFrame (0.0f, true, true, rect, 0.0f));
    EXPECT_EQ (litRows (out, 224, 500, 800), (std::vector<int> { 647, 648 })) << "mirrored";
    out = render (spectrumFrame (0.0f, false, true, rect, 0.5f));
    EXPECT_EQ (litRows (out, 224, 500, 800).size(), 108u) << "half the height";

    // Ring: centre (960, 540), R0 648, bars from radius 207.36 and 1.5 long, the circle at 205.36.
    out = render (spectrumFrame (2.0f, false, true, { 0.3f, 0.2f, 0.4f, 0.6f }, 0.0f));
    // Straight up the middle of band 0 (a column 13 pixels right of the centre line, nearly radial).
    int bar = 0, circle = 0;
    for (int y = 540 - 230; y < 540 - 190; ++y)
    {
        const double r = std::hypot (973.5 - 960.0, y + 0.5 - 540.0);
        const int v = pixel (out, 973, y).r;
        if (v > plainBackground.r + 3)
            EXPECT_TRUE (r > 203.5 && r < 210.0) << "lit at radius " << r;
        if (v > 235)
        {
            ++bar;
            EXPECT_NEAR (r, 208.1, 1.0) << "bar at radius " << r;
        }
        if (std::abs (r - 205.36) < 0.6)
        {
            ++circle;
            EXPECT_NEAR (v, 10 + 0.7 * 245, 12) << "circle at radius " << r;
        }
    }
    EXPECT_GE (bar, 1);
    EXPECT_LE (bar, 2);
    EXPECT_GE (circle, 1);
}

TEST_F (RendererAmbient, ASpectrumBehindThePersonIsHiddenByIt)
{
    const mrcam::Float4 rect { 0.1f, 0.5f, 0.8f, 0.2f };
    const auto camera = solid (640, 360, red);
    auto out = render (spectrumFrame (0.0f, false, false, rect, 1.0f), plainScene(), camera);
    EXPECT_TRUE (near (pixel (out, 224, 700), red)) << text (pixel (out, 224, 700));
    out = render (spectrumFrame (0.0f, false, true, rect, 1.0f), plainScene(), camera);
    EXPECT_TRUE (near (pixel (out, 224, 700), { 255, 255, 255 })) << "in front";
    // Without the camera the spectrum behind shows.
    out = render (spectrumFrame (0.0f, false, false, rect, 1.0f));
    EXPECT_TRUE (near (pixel (out, 224, 700), { 255, 255, 255 })) << "no camera";
}

TEST_F (RendererAmbient, EveryPresetFromTheSimulationDraws)
{
    // Each preset, simulated for a second at full quality, changes the picture around a person.
    auto scene = plainScene();
    scene.camera.personMode = 1;
    renderer->setPersonMask (leftHalfPerson());
    const auto camera = solid (640, 360, red);
    const auto before = render ({}, scene, camera);
    for (int type = 0; type < mrcam::numAmbientPresets; ++type)
    {
        mrcam::AmbientSettings effect;
        effect.type = (mrcam::AmbientType) type;
        effect.density = 0.8f;
        effect.opacity = 1.0f;
        auto withEffect = scene;
        withEffect.ambient = { effect };
        mrcam::AmbientState state;
        state.forcedLevel = 0;
        state.configure (withEffect);
        AmbientFrame frame;
        for (int i = 0; i <= 30; ++i)
            frame = state.simulate (i / 30.0, 0.0f, 0.0f, nullptr, (float) W / H);
        const auto out = render (frame, withEffect, camera);
        int changed = 0;
        for (int y = 0; y < H; y += 8)
            for (int x = 0; x < W; x += 8)
                changed += near (pixel (out, x, y), pixel (before, x, y), 3) ? 0 : 1;
        EXPECT_GT (changed, 20) << "type " << type;
        EXPECT_TRUE (renderer->ambientDrawn()) << "type " << type;
    }
}
