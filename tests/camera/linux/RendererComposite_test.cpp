/*
 * Renders small synthetic scenes and compares single output pixels, cache counters and error texts
 * with values worked out by hand. Each test runs twice, with the conversions on the CPU and in GL
 * passes, and both ways must meet the same expectations. A test changes its scene, passes it with
 * the camera and background through render, then reads the returned frame or asks the renderer
 * what it did. The renderer keeps masks, pictures, caches and gains between frames, so the order
 * of the steps within a test matters; make gives a fresh one.
 */
#include "RendererTestSupport.h"
#include "camera/linux/GlObjects.h"

#include <chrono>
#include <thread>

using mireltest::Bgr;
using mireltest::GlFixture;
using mrcam::FrameRef;
using mrcam::lx::Renderer;

namespace
{
// Automatic colour and mask feathering are off, so that flat input colours come out predictable
// and mask edges stay hard.
mrcam::SceneSettings plainScene (bool landscape = true)
{
    mrcam::SceneSettings scene;
    scene.landscape = landscape ? 1 : 0;
    scene.camera.colourAuto = false;
    scene.camera.maskFeather = 0.0f;
    return scene;
}

FrameRef solid (int width, int height, Bgr colour)
{
    return mireltest::refOf (mireltest::bgraFrame (width, height, [colour] (int, int) { return colour; }));
}

// Left half one colour, right half the other.
FrameRef halves (int width, int height, Bgr left, Bgr right)
{
    return mireltest::refOf (
        mireltest::bgraFrame (width, height, [=] (int x, int) { return x < width / 2 ? left : right; }));
}

// Four bytes a pixel, blue first. Rows are found through the stride, since it need not equal width
// * 4.
Bgr pixel (const FrameRef& frame, int x, int y)
{
    const auto* p = frame->plane (0) + (size_t) y * (size_t) frame->stride (0) + (size_t) x * 4;
    return { p[0], p[1], p[2] };
}

// The default tolerance of 2 steps absorbs the rounding of 8-bit colours on their way through the
// conversions and the scaling.
void expectNear (const Bgr& actual, const Bgr& expected, const std::string& what, int tolerance = 2)
{
    EXPECT_NEAR (actual.b, expected.b, tolerance) << what;
    EXPECT_NEAR (actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR (actual.r, expected.r, tolerance) << what;
}

bool allOpaque (const FrameRef& frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame->plane (0)[(size_t) y * (size_t) frame->stride (0) + (size_t) x * 4 + 3] != 255)
                return false;
    return true;
}

mrcam::MaskShape rect (float x0, float y0, float x1, float y1)
{
    mrcam::MaskShape s;
    s.points = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
    return s;
}

// A 64 by 36 mask whose left 32 columns are the person. The sequence tells the renderer whether
// the mask is new; bytes can be set below 64 * 36 to make a mask too short for its stated size.
std::shared_ptr<const mrcam::PersonMask> leftHalfPerson (std::uint64_t sequence, size_t bytes = 64 * 36)
{
    auto mask = std::make_shared<mrcam::PersonMask>();
    mask->width = 64;
    mask->height = 36;
    mask->sequence = sequence;
    for (size_t i = 0; i < bytes; ++i)
        mask->alpha.push_back ((i % 64) < 32 ? 255 : 0);
    return mask;
}

const Bgr grey100 { 100, 100, 100 };
const Bgr red { 0, 0, 200 };
const Bgr blue { 200, 0, 0 };
} // namespace

// Both ways: the CPU conversions, averages and upscale (false) and the GL passes (true).
class RendererCompose : public testing::TestWithParam<bool>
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
        // The old renderer goes before the new one is built, so two never exist side by side on
        // the same device.
        renderer.reset();
        // Set after the caller's options arrive, so a test cannot choose the way itself and both
        // parameter values stay covered.
        options.gpuConversions = GetParam();
        renderer = std::make_unique<Renderer> (gl.gpu(), options);
        ASSERT_TRUE (renderer->isReady()) << renderer->errorText();
    }

    // For frames that must succeed. Tests that expect an empty frame call renderFrame directly,
    // because the check in here would fail them.
    FrameRef render (const mrcam::SceneSettings& scene, const FrameRef& camera = {}, const FrameRef& background = {},
                     double seconds = 0.0)
    {
        renderer->setScene (scene);
        auto out = renderer->renderFrame (camera, background, seconds);
        EXPECT_FALSE (out.isEmpty()) << renderer->errorText();
        return out;
    }

    // Declared before the renderer so that it is destroyed after it; the renderer uses this
    // fixture's GPU.
    GlFixture gl;
    std::unique_ptr<Renderer> renderer;
};

TEST_P (RendererCompose, OutputAndReducedSizes)
{
    struct Case
    {
        bool landscape;
        float scale;
        int compositeWidth, compositeHeight, outputWidth, outputHeight;
    };
    const auto camera = halves (64, 36, red, blue);
    // The composite shrinks with the scale while the output keeps its full size. A scale of 0.999
    // still counts as full size; 0.998 gives 1916.16 by 1077.84, which becomes 1916 by 1078.
    for (const auto& c : { Case { true, 1.0f, 1920, 1080, 1920, 1080 }, Case { true, 0.999f, 1920, 1080, 1920, 1080 },
                           Case { true, 0.998f, 1916, 1078, 1920, 1080 }, Case { true, 0.5f, 960, 540, 1920, 1080 },
                           Case { false, 0.25f, 270, 480, 1080, 1920 } })
    {
        const std::string name = std::to_string (c.scale) + (c.landscape ? " landscape" : " portrait");
        renderer->setRenderScale (c.scale);
        const auto out = render (plainScene (c.landscape), camera);
        ASSERT_FALSE (out.isEmpty()) << name;
        EXPECT_EQ (renderer->compositeSize(), juce::Point<int> (c.compositeWidth, c.compositeHeight)) << name;
        EXPECT_EQ (out.width(), c.outputWidth) << name;
        EXPECT_EQ (out.height(), c.outputHeight) << name;
        EXPECT_TRUE (allOpaque (out)) << name;
        // The camera's halves survive the upscale; in portrait the 16:9 camera is cropped to its middle.
        if (c.landscape)
        {
            expectNear (pixel (out, 100, 540), red, name);
            expectNear (pixel (out, 1800, 540), blue, name);
        }
        else
        {
            // Filling a height of 1920 makes the 16:9 camera about 3413 wide, of which the middle
            // 1080 show. The border between the halves stays at x 540, so 100 and 1000 lie on
            // either side of it.
            expectNear (pixel (out, 100, 960), red, name);
            expectNear (pixel (out, 1000, 960), blue, name);
        }
    }
}

TEST_P (RendererCompose, FailuresAndTheirTexts)
{
    // No camera and no background: the plain colour, darkened by the dim.
    auto scene = plainScene();
    auto out = render (scene);
    EXPECT_EQ (renderer->errorText(), "");
    expectNear (pixel (out, 10, 10), { 22, 14, 10 }, "plain colour");
    scene.backgroundDim = 1.0f;
    // Full dim does not give black: about three tenths of the colour remain, as in 22 * 0.3 = 6.6,
    // rounded to 7.
    expectNear (pixel (render (scene), 900, 500), { 7, 4, 3 }, "dimmed plain colour");

    // A lost device.
    gl.gpu()->impl->simulatedLoss = true;
    EXPECT_TRUE (renderer->renderFrame ({}, {}, 0.0).isEmpty());
    EXPECT_TRUE (renderer->errorText().startsWith ("device removed: ")) << renderer->errorText();
    // Cleared before the next make, which needs a working device for its renderer to become ready.
    gl.gpu()->impl->simulatedLoss = false;

    // Without timestamps the frame's GPU time is its CPU time.
    Renderer::Options options;
    options.failingSteps = { "timestamps" };
    make (options);
    render (plainScene());
    const auto timings = renderer->takeTimings();
    EXPECT_EQ (timings.frames, 1);
    EXPECT_GT (timings.averageGpuMs, 0.0);
    // Only one frame was rendered, so the average and the slowest time describe the same frame and
    // can be compared exactly.
    EXPECT_DOUBLE_EQ (timings.averageGpuMs, timings.slowestFrameMs);

    // Objects GL refuses.
    for (const auto& [step, text] : { std::pair { "output texture", "could not make an output texture" },
                                      std::pair { "reduced texture", "could not make the reduced-size texture" },
                                      std::pair { "shader constants", "could not write the shader constants" } })
    {
        // Replaces the list instead of adding to it, so only one step fails in each round and the
        // error text can be tied to it.
        options.failingSteps = { step };
        make (options);
        // A scale below 1 is needed for the renderer to want its reduced-size texture at all.
        renderer->setRenderScale (0.5f);
        renderer->setScene (plainScene());
        EXPECT_TRUE (renderer->renderFrame ({}, {}, 0.0).isEmpty()) << step;
        EXPECT_EQ (renderer->errorText(), text);
    }
}

TEST_P (RendererCompose, AFenceThatNeverSignalsFailsAfterTwoSecondsUnlessStopped)
{
    Renderer::Options options;
    options.failingSteps = { "gpu fence" };
    make (options);
    renderer->setScene (plainScene());
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (renderer->renderFrame ({}, {}, 0.0).isEmpty());
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (2000));
    EXPECT_EQ (renderer->errorText(), "GPU did not finish the frame within 2 s");

    // A stop request ends the wait at once, with an empty frame.
    std::atomic<bool> stop { false };
    // The fence failure is still in the options, so without the stop request this renderer would
    // wait out the full 2 s too.
    options.stopRequested = &stop;
    make (options);
    renderer->setScene (plainScene());
    std::atomic<std::int64_t> stoppedAt { 0 };
    std::thread stopper ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        // Stored before the flag is raised, so the time is already there when the renderer can
        // first see the stop.
        stoppedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        stop = true;
    });
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE (renderer->renderFrame ({}, {}, 0.0).isEmpty());
    // Taken before the join, so that waiting for the stopper thread does not count as part of the
    // renderer's reaction.
    const auto returned = std::chrono::steady_clock::now();
    stopper.join();
    const auto afterStop = returned.time_since_epoch().count() - stoppedAt.load();
    // Well before the 2 s limit (a loaded machine may be slow to switch threads).
    EXPECT_LT (std::chrono::nanoseconds (afterStop), std::chrono::milliseconds (1000));
    EXPECT_NE (renderer->errorText(), "GPU did not finish the frame within 2 s");
}

TEST_P (RendererCompose, TwoFramesOfTheSameSizesMakeNoGlObject)
{
    // Switches on blur, a person mask joined with a drawn one, two pictures, automatic colour and
    // a reduced size together, so that many kinds of GL object are in play.
    auto scene = plainScene();
    scene.backgroundBlur = 0.5f;
    scene.camera.personMode = 2;
    scene.camera.maskShapes = { rect (0.1f, 0.1f, 0.6f, 0.6f) };
    scene.layers.resize (2);
    scene.camera.colourAuto = true;
    renderer->setLayerImage (0, juce::Image (juce::Image::ARGB, 40, 20, true));
    renderer->setLayerImage (1, juce::Image (juce::Image::ARGB, 20, 40, true));
    renderer->setPersonMask (leftHalfPerson (1));
    renderer->setRenderScale (0.5f);
    const auto camera = solid (640, 360, red);
    const auto background = solid (640, 360, grey100);
    // Warm-up frames: whatever is made on first use must exist before the count is taken.
    for (int i = 0; i < 4; ++i)
        render (scene, camera, background);
    const auto before = mrcam::lx::gl::objectsCreated();
    for (int i = 0; i < 2; ++i)
    {
        // Marks the unchanged frame as newly filled. Together with the new mask sequence this
        // forces real uploads and conversions, so the test shows that objects are reused and not
        // merely that work was skipped.
        std::const_pointer_cast<mrcam::Frame> (camera.frame())->markFilled();
        std::const_pointer_cast<mrcam::Frame> (background.frame())->markFilled();
        renderer->setPersonMask (leftHalfPerson (2 + (std::uint64_t) i));
        render (scene, camera, background);
    }
    EXPECT_EQ (mrcam::lx::gl::objectsCreated(), before);
}

TEST_P (RendererCompose, PicturesCameraKeyAndAdjustments)
{
    auto scene = plainScene();
    const auto background = solid (1920, 1080, grey100);

    // A 50 %-alpha white picture: behind the camera covered, in front over it.
    scene.layers.resize (1);
    juce::Image half (juce::Image::ARGB, 100, 100, true);
    half.clear (half.getBounds(), juce::Colours::white.withAlpha (0.5f));
    renderer->setLayerImage (0, half);
    const auto redCamera = solid (1920, 1080, red);
    scene.layers[0].behind = true;
    expectNear (pixel (render (scene, redCamera, background), 960, 684), red, "picture behind");
    scene.layers[0].behind = false;
    // Half of white over red (0, 0, 200): blue and green become 127.5, red 100 + 127.5 = 227.5,
    // each rounded up.
    expectNear (pixel (render (scene, redCamera, background), 960, 684), { 128, 128, 228 }, "picture in front");
    expectNear (pixel (render (scene, redCamera, background), 960, 300), red, "beside the picture");
    scene.layers.clear();

    // Mirror swaps the halves, also with a cover crop.
    for (const auto& camera : { halves (64, 36, red, blue), halves (48, 36, red, blue) })
    {
        const auto name = std::to_string (camera.width()) + " wide camera";
        // The 64 by 36 camera fits the 16:9 output exactly. The 48 by 36 one is 4:3 and keeps 27
        // of its 36 rows (48 / 27 = 16 / 9), so mirroring is also tried together with a crop.
        scene.camera.mirror = false;
        auto out = render (scene, camera, background);
        expectNear (pixel (out, 100, 540), red, name);
        expectNear (pixel (out, 1800, 540), blue, name);
        scene.camera.mirror = true;
        out = render (scene, camera, background);
        expectNear (pixel (out, 100, 540), blue, name + " mirrored");
        expectNear (pixel (out, 1800, 540), red, name + " mirrored");
    }
    scene.camera.mirror = false;

    // The key colour shows the background, a colour far from it the camera.
    scene.camera.chromaEnabled = true;
    // The scene sets no key colour of its own, so this relies on the default in the settings
    // matching the first camera's colour.
    expectNear (pixel (render (scene, solid (64, 36, { 64, 177, 0 }), background), 960, 540), grey100, "key colour");
    expectNear (pixel (render (scene, solid (64, 36, { 30, 30, 200 }), background), 960, 540), { 30, 30, 200 },
                "far from the key");
    // Smoothness 0: a hard edge and no division by zero.
    scene.camera.chromaSmoothness = 0.0f;
    auto out = render (scene, halves (64, 36, { 64, 177, 0 }, { 30, 30, 200 }), background);
    expectNear (pixel (out, 100, 540), grey100, "key half, smoothness 0");
    expectNear (pixel (out, 1800, 540), { 30, 30, 200 }, "other half, smoothness 0");
    scene.camera.chromaSmoothness = 0.08f;
    // Spill: a greenish grey loses green with the key on only.
    const auto greenish = solid (64, 36, { 120, 140, 120 });
    // Green stands 20 above blue and red and loses 12 of that, 140 to 128; the other two channels
    // stay as they are.
    expectNear (pixel (render (scene, greenish, background), 960, 540), { 120, 128, 120 }, "spill with the key");
    scene.camera.chromaEnabled = false;
    expectNear (pixel (render (scene, greenish, background), 960, 540), { 120, 140, 120 }, "no key, no spill");

    // Exposure +1 brightens by 1.45.
    scene.camera.exposure = 1.0f;
    expectNear (pixel (render (scene, solid (64, 36, grey100), background), 960, 540), { 145, 145, 145 }, "exposure");
    scene.camera.exposure = 0.0f;
}

TEST_P (RendererCompose, PersonMaskAndDrawnAreas)
{
    auto scene = plainScene();
    const auto background = solid (1920, 1080, grey100);
    const auto camera = solid (640, 360, red);
    scene.camera.personMode = 1;
    renderer->setPersonMask (leftHalfPerson (1));
    auto out = render (scene, camera, background);
    expectNear (pixel (out, 100, 540), red, "person half");
    expectNear (pixel (out, 1800, 540), grey100, "outside the person");

    // Value 2: the union with a drawn area on the right.
    scene.camera.personMode = 2;
    // Covers x 1440 to 1920 of the output, while the person covers 0 to 960. That leaves 1200 in
    // neither, which would show a union that spreads too far.
    scene.camera.maskShapes = { rect (0.75f, 0.0f, 1.0f, 1.0f) };
    out = render (scene, camera, background);
    expectNear (pixel (out, 100, 540), red, "person, union");
    expectNear (pixel (out, 1200, 540), grey100, "neither");
    expectNear (pixel (out, 1800, 540), red, "drawn area, union");
    // Value 1 ignores what was drawn.
    scene.camera.personMode = 1;
    expectNear (pixel (render (scene, camera, background), 1800, 540), grey100, "drawn area, person alone");
    // Three frames have used the mask with sequence 1, and the change of mode between them did not
    // cause another upload.
    EXPECT_EQ (renderer->cacheCounts().personUploads, 1);

    // A new sequence uploads again; a mask shorter than its size is ignored and the drawn areas apply.
    renderer->setPersonMask (leftHalfPerson (2));
    render (scene, camera, background);
    EXPECT_EQ (renderer->cacheCounts().personUploads, 2);
    // One byte short of the 2304 that 64 by 36 needs. The mode is still 1, person alone, yet the
    // drawn area takes effect because there is no usable person mask.
    renderer->setPersonMask (leftHalfPerson (3, 64 * 36 - 1));
    out = render (scene, camera, background);
    EXPECT_EQ (renderer->cacheCounts().personUploads, 2);
    expectNear (pixel (out, 100, 540), grey100, "short mask: drawn areas alone");
    expectNear (pixel (out, 1800, 540), red, "short mask: drawn areas alone");

    // With the key on there are no person textures.
    scene.camera.chromaEnabled = true;
    // Sequence 4 would normally cause a third upload; with the key on the count has to stay at 2.
    renderer->setPersonMask (leftHalfPerson (4));
    render (scene, camera, background);
    EXPECT_FALSE (renderer->hasPersonTextures());
    EXPECT_EQ (renderer->cacheCounts().personUploads, 2);
}

TEST_P (RendererCompose, TheDrawnMaskIsRasterisedOncePerChange)
{
    auto scene = plainScene();
    scene.camera.maskShapes = { rect (0.1f, 0.1f, 0.5f, 0.5f) };
    render (scene);
    EXPECT_EQ (renderer->drawnMaskSize(), juce::Point<int> (960, 540));
    const auto camera = solid (64, 36, red);
    render (scene, camera);
    render (scene, camera);
    EXPECT_EQ (renderer->cacheCounts().maskRasterisations, 1); // no camera counts as 16:9
    int expected = 1;
    // Renders twice after each change: the first frame must rasterise the mask again and the
    // second must reuse it, so the count rises by exactly one. Changes add up from call to call.
    const auto changed = [&] (const char* what, const std::function<void()>& change, const FrameRef& cam) {
        change();
        render (scene, cam);
        render (scene, cam);
        EXPECT_EQ (renderer->cacheCounts().maskRasterisations, ++expected) << what;
    };
    changed ("feather", [&] { scene.camera.maskFeather = 4.0f; }, camera);
    changed ("expand", [&] { scene.camera.maskExpand = 3.0f; }, camera);
    changed ("invert", [&] { scene.camera.maskInvert = true; }, camera);
    changed ("a point", [&] { scene.camera.maskShapes[0].points[1].x = 0.6f; }, camera);
    const auto square = solid (48, 36, red);
    changed ("the camera's aspect", [] {}, square);
    // The mask keeps its width of 960 and takes its height from the camera's shape: 960 * 36 / 48
    // = 720, against 540 for 16:9.
    EXPECT_EQ (renderer->drawnMaskSize(), juce::Point<int> (960, 720));
}

TEST_P (RendererCompose, BackgroundBlurCopy)
{
    auto scene = plainScene();
    // A checkerboard of single pixels: any 2 by 2 block averages 127.5, so real blurring gives
    // flat grey, while an untouched picture keeps its 0 and 255.
    auto background = mireltest::refOf (mireltest::bgraFrame (1920, 1080, [] (int x, int y) {
        const int v = ((x + y) & 1) != 0 ? 255 : 0;
        return Bgr { v, v, v };
    }));
    // Too little blur to have an effect: neighbouring pixels keep their exact values and no blur
    // copy is made.
    scene.backgroundBlur = 0.01f;
    auto out = render (scene, {}, background);
    EXPECT_EQ (pixel (out, 101, 100).g, 255);
    EXPECT_EQ (pixel (out, 100, 100).g, 0);
    EXPECT_EQ (renderer->cacheCounts().blurCopies, 0);

    scene.backgroundBlur = 1.0f;
    out = render (scene, {}, background);
    expectNear (pixel (out, 100, 100), { 128, 128, 128 }, "sixth mip", 3);
    expectNear (pixel (out, 1500, 900), { 128, 128, 128 }, "sixth mip", 3);
    render (scene, {}, background);
    EXPECT_EQ (renderer->cacheCounts().blurCopies, 1);
    // The same frame object with its content marked as new. The copy is kept for an unchanged
    // background, as the count of 1 above shows, and must be made again now.
    std::const_pointer_cast<mrcam::Frame> (background.frame())->markFilled();
    render (scene, {}, background);
    EXPECT_EQ (renderer->cacheCounts().blurCopies, 2);
}

TEST_P (RendererCompose, ColourGainsMatchTheCameraToTheBackground)
{
    auto scene = plainScene();
    scene.camera.colourAuto = true;
    const auto gains = [this] { return renderer->takeTimings().gains; };
    const auto expectGains = [] (const std::array<float, 3>& g, float r, float gr, float b, const char* what) {
        EXPECT_NEAR (g[0], r, 1e-4f) << what;
        EXPECT_NEAR (g[1], gr, 1e-4f) << what;
        EXPECT_NEAR (g[2], b, 1e-4f) << what;
    };
    const auto camera = solid (640, 360, grey100);
    // The background is twice as bright as the camera, yet the gain rises by only 0.125. Half as
    // bright, further down, lowers it by the same amount.
    render (scene, camera, solid (320, 180, { 200, 200, 200 }));
    expectGains (gains(), 1.125f, 1.125f, 1.125f, "twice as bright, first frame");
    // The next measurement is on the 16th frame.
    const auto darker = solid (320, 180, { 50, 50, 50 });
    // Frame 1 was measured and frames 2 to 15 are not, so the darker background must leave the
    // gains alone until frame 16. They then go straight from 1.125 to 0.875 without blending.
    for (int frame = 2; frame <= 15; ++frame)
        render (scene, camera, darker);
    expectGains (gains(), 1.125f, 1.125f, 1.125f, "until the 15th frame");
    render (scene, camera, darker);
    expectGains (gains(), 0.875f, 0.875f, 0.875f, "half as bright, 16th frame");

    // A camera whose red averages 0.01 leaves the gains as they were.
    make ({});
    // Red 25 of 255 is about 0.01 in linear light on the sRGB curve. Blue and green are bright
    // enough, but one channel this dark holds back all three gains.
    render (scene, solid (64, 36, { 188, 188, 25 }), solid (64, 36, { 200, 200, 200 }));
    expectGains (gains(), 1.0f, 1.0f, 1.0f, "dark red camera");
    scene.camera.colourAuto = false;
    render (scene, camera, solid (320, 180, { 200, 200, 200 }));
    expectGains (gains(), 1.0f, 1.0f, 1.0f, "automatic colour off");
}

// Runs every test of the suite with GetParam() false and then true; wayName supplies the name of
// each variant.
INSTANTIATE_TEST_SUITE_P (BothWays, RendererCompose, testing::Values (false, true), mireltest::wayName);
