// The renderer's conversions of a 1080p frame on Mesa's llvmpipe with two rasteriser threads (as
// the tests set it up): a camera NV12 frame made ready to sample, by the CPU conversion and upload
// against the nv12ToRgb pass; and the output's NV12, by the CPU rule against the nv12 compute pass
// with the read-back of its planes. Run: taskset -c N,M build/bench/mirel_camera_bench
// --benchmark_filter=Renderer

#include "SoftwareGlBench.h"
#include "camera/AmbientState.h"
#include "camera/GpuDevice.h"
#include "camera/MaskRaster.h"
#include "camera/linux/Renderer.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using mirelbench::softwareDevice;

// Stand-ins for the passes other parts write: the composite copies the camera.
mrcam::lx::Renderer::Options options (bool gpuConversions)
{
    // A valid compute shader that writes nothing. It fills both compute slots below, so neither
    // adds work of its own to the timings.
    const std::string emptyCompute = "#version 430 core\nlayout (local_size_x = 1) in;\nvoid main() {}\n";
    mrcam::lx::Renderer::Options o;
    // The fragment shader fetches the texel at its own pixel position, so pixel (100, 50) takes
    // texel (100, 50) with no filtering or scaling. What is drawn is the camera picture itself.
    o.shaderSources = { { "composite", "#version 430 core\nlayout (binding = 0) uniform sampler2D cam;\nout vec4 colour;\n"
                                       "void main() { colour = texelFetch (cam, ivec2 (gl_FragCoord.xy), 0); }\n" },
                        { "refinePerson", emptyCompute },
                        { "average", emptyCompute } };
    // The benchmarks pass their first argument here: 1 takes the GL passes, 0 the CPU conversions.
    // Everything else in the options stays equal, so the two runs differ in this switch alone.
    o.gpuConversions = gpuConversions;
    return o;
}

// Fills every plane with a diagonal ramp that wraps at 256: x = 250, y = 10 gives 280, stored as
// 24. The inner loop runs over the whole stride rather than the visible width, so any padding at
// the end of a row is written too.
std::shared_ptr<mrcam::Frame> gradient (mrcam::FrameFormat format)
{
    auto frame = std::make_shared<mrcam::Frame> (format, 1920, 1080);
    for (int plane = 0; plane < frame->planeCount(); ++plane)
        for (int y = 0; y < frame->planeRows (plane); ++y)
            for (int x = 0; x < frame->stride (plane); ++x)
                frame->writablePlane (plane)[(size_t) y * (size_t) frame->stride (plane) + (size_t) x] = (std::uint8_t) (x + 3 * y);
    // Comes after the last write, because it announces the contents as complete.
    frame->markFilled();
    return frame;
}

// Times one step only, turning a camera frame into a view, with the path chosen by the benchmark's
// argument.
void cameraFrameView (benchmark::State& state)
{
    // A null device ends the benchmark before the timed loop; nothing below can work without it.
    const auto device = softwareDevice (state);
    if (device == nullptr)
        return;
    mrcam::lx::Renderer renderer (device.get(), options (state.range (0) != 0));
    auto frame = gradient (mrcam::FrameFormat::nv12);
    const mrcam::FrameRef ref (frame, 1920, 1080);
    // The copy and the converter live outside the loop, so whatever they keep between calls is
    // reused, as it would be over a running camera.
    mrcam::lx::CopyTexture copy;
    mrcam::lx::Nv12Converter converter;
    for (auto _ : state)
    {
        // The same pixels are marked as filled again, so they count as a new frame. Without this,
        // later passes could be measured on a frame the renderer has already seen.
        frame->markFilled();
        const auto view = renderer.prepareFrameView (ref, copy, converter);
        // GL calls may return before the work is done. glFinish waits for it, so the time covers
        // the conversion and not just handing over the commands.
        glFinish();
        benchmark::DoNotOptimize (view);
    }
}
// Wall time is what counts here: llvmpipe rasterises on threads of its own, and the CPU time of
// the calling thread would leave their work out.
BENCHMARK (cameraFrameView)->Name ("Renderer NV12 camera frame to a view/1920x1080/gl-pass")->Arg (1)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (cameraFrameView)->Name ("Renderer NV12 camera frame to a view/1920x1080/cpu")->Arg (0)
    ->Unit (benchmark::kMillisecond)->UseRealTime();

// Renders a single frame before the loop and then reads that same output back again and again, so
// composition stays out of the measurement.
void outputNv12 (benchmark::State& state)
{
    const auto device = softwareDevice (state);
    if (device == nullptr)
        return;
    mrcam::lx::Renderer renderer (device.get(), options (state.range (0) != 0));
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    renderer.setScene (scene);
    const auto output = renderer.renderFrame (mrcam::FrameRef (gradient (mrcam::FrameFormat::bgra), 1920, 1080), {}, 0.0);
    std::uint64_t sum = 0;
    for (auto _ : state)
        renderer.readbackNv12 (output, [&sum] (const std::uint8_t* y, std::uint32_t, const std::uint8_t* uv, std::uint32_t, int, int) {
            // One luma and one chroma byte are enough to make use of the planes; summing whole
            // planes would add the callback's own cost to the result. The pointers are used only
            // inside the callback.
            sum += y[0] + uv[0];
        });
    // Keeps the sum alive, so the reads in the callback can't be dropped as unused.
    benchmark::DoNotOptimize (sum);
}
BENCHMARK (outputNv12)->Name ("Renderer readbackNv12 of an output frame/1920x1080/compute-pass")->Arg (1)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (outputNv12)->Name ("Renderer readbackNv12 of an output frame/1920x1080/cpu")->Arg (0)
    ->Unit (benchmark::kMillisecond)->UseRealTime();

// The composed frame of the standard scene: a background picture, a 1080p NV12 camera with the
// chroma key, two stickers and colour adjustments at render scale 0.5, through renderFrame and
// readbackNv12, with the time of each step as counters (ms per frame); and the drawn-mask
// rasteriser at the renderer's size. Run on two cores: LP_NUM_THREADS=2 taskset -c 0,1
// build/bench/mirel_camera_bench --benchmark_filter=Composed
mrcam::MaskShape polygon (std::initializer_list<juce::Point<float>> points, bool subtract = false)
{
    // The points are fractions of the frame, so one shape serves any raster size: x = 0.2 lies at
    // 192 on a mask 960 wide. With subtract set, the shape is marked to be cut out instead of
    // added.
    mrcam::MaskShape s;
    s.subtract = subtract;
    s.points = points;
    return s;
}

// Shared by the composed benchmark and by ambientFrames, so that the ambient frames are simulated
// for the same scene they are later drawn over.
mrcam::SceneSettings standardScene()
{
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.camera.chromaEnabled = true;
    scene.camera.exposure = 0.2f;
    scene.camera.temperature = -0.1f;
    scene.camera.saturation = 0.15f;
    scene.camera.contrast = 0.1f;
    // Two layers, with indices 0 and 1; composedFrame hands over one sticker image for each of
    // them. A change in this number needs a matching change there.
    scene.layers.resize (2);
    scene.layers[0].x = 0.2f;
    scene.layers[1].x = 0.8f;
    scene.layers[1].sway = 0.5f;
    return scene;
}

// Three seconds of rain and snow at density 0.5 and the bars spectrum over the standard scene, at
// full quality, with a moving music spectrum.
std::vector<mrcam::AmbientFrame> ambientFrames()
{
    // Works on its own copy of the standard scene. The effects and the spectrum added here
    // configure the simulation only, and the scene given to the renderer stays without them.
    auto scene = standardScene();
    for (const auto type : { mrcam::AmbientType::rain, mrcam::AmbientType::snow })
    {
        // Starts from the preset's defaults, then sets the type, id, switch and density, so that
        // the values not named here follow the preset.
        auto effect = mrcam::ambientPresetForType ((int) type).defaults;
        effect.type = type;
        effect.typeId = mrcam::ambientPresetForType ((int) type).id;
        effect.enabled = true;
        effect.density = 0.5f;
        scene.ambient.push_back (effect);
    }
    scene.spectrum.enabled = true;
    mrcam::AmbientState state;
    state.forcedLevel = 0;
    state.configure (scene);
    std::vector<mrcam::AmbientFrame> frames;
    std::array<float, 48> bands {};
    // Ninety steps of 1/30 s make the three seconds. The steps run in time order on one state,
    // since each call moves the same simulation on.
    for (int i = 0; i < 90; ++i)
    {
        // A sine travelling over the 48 bands: the values stay between 0 and 0.6, and the phase
        // moves by 0.4 per frame, so band j at frame i + 1 has the level band j + 1 had at frame
        // i.
        for (int j = 0; j < 48; ++j)
            bands[(size_t) j] = 0.3f + 0.3f * std::sin (0.4f * (float) (i + j));
        auto frame = state.simulate (i / 30.0, 0.5f, 0.2f, bands.data(), 16.0f / 9.0f);
        // The first second is simulated but not kept, which gives the effects time to develop. Of
        // the 90 steps, 60 are returned, from i = 30 (1.0 s) to i = 89 (about 2.97 s).
        if (i >= 30)
            frames.push_back (std::move (frame));
    }
    return frames;
}

// The image starts out transparent and the ellipse touches all four sides, so a sticker has empty
// corners, smoothed edges and a filled middle, and blending meets all three.
juce::Image sticker (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 512, 512, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillEllipse (0.0f, 0.0f, 512.0f, 512.0f);
    return image;
}

// The first argument picks CPU conversions (0) or GL passes (1). The second picks the ambient
// part: 0 for none, 1 for everything, 2 for the same frames with their particles removed.
void composedFrame (benchmark::State& state)
{
    const auto device = softwareDevice (state);
    if (device == nullptr)
        return;
    mrcam::lx::Renderer::Options builtIn; // the real shaders
    builtIn.gpuConversions = state.range (0) != 0;
    mrcam::lx::Renderer renderer (device.get(), builtIn);
    // The built-in shaders are compiled by the real driver here, so a failure is reported with the
    // renderer's own text and the benchmark ends before any frame is built.
    if (! renderer.isReady())
    {
        state.SkipWithError (renderer.errorText().toRawUTF8());
        return;
    }
    renderer.setScene (standardScene());
    // Half of 1920 x 1080 is 960 x 540, the size the mask benchmark below uses too.
    renderer.setRenderScale (0.5f);
    renderer.setLayerImage (0, sticker (juce::Colours::orange.withAlpha (0.8f)));
    renderer.setLayerImage (1, sticker (juce::Colours::skyblue));

    auto camera = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::nv12, 1920, 1080);
    // Luma runs from 60 to 179 in diagonal bands 120 wide: x = 100, y = 50 gives 60 + 150 % 120 =
    // 90.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
        {
            camera->writablePlane (0)[(size_t) y * (size_t) camera->stride (0) + (size_t) x] = (std::uint8_t) (60 + (x + y) % 120);
            // True only where x and y are both even, which is once per 2 x 2 block, as NV12 holds
            // one chroma pair for four pixels.
            if (((x | y) & 1) == 0)
            {
                // The pair for column x starts at byte x of its row, because x is even and a pair
                // takes two bytes. For x = 4, y = 6 that is row 3, bytes 4 and 5.
                auto* uv = camera->writablePlane (1) + (size_t) (y / 2) * (size_t) camera->stride (1) + (size_t) x;
                uv[0] = x < 960 ? 90 : 128, uv[1] = x < 960 ? 70 : 128; // green left, grey right
            }
        }
    camera->markFilled();
    auto background = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, 1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
        {
            // Four bytes per pixel in the order blue, green, red, alpha. Blue climbs to 239 across
            // the width and green to 215 down the height, both within a byte, and alpha is opaque.
            auto* p = background->writablePlane (0) + (size_t) y * (size_t) background->stride (0) + (size_t) x * 4;
            p[0] = (std::uint8_t) (x / 8), p[1] = (std::uint8_t) (y / 5), p[2] = 120, p[3] = 255;
        }
    background->markFilled();
    const mrcam::FrameRef cameraRef (camera, 1920, 1080), backgroundRef (background, 1920, 1080);
    auto ambient = state.range (1) != 0 ? ambientFrames() : std::vector<mrcam::AmbientFrame>();
    double particles = 0.0;
    for (auto& frame : ambient)
    {
        // Drops only the particles. The rest of each ambient frame stays, so the gap between this
        // run and the full one is the particles' share.
        if (state.range (1) == 2)
            frame.particles.clear();
        // Adds up the mean: each frame contributes its count divided by the number of frames. With
        // 60 frames of 300 particles, each adds 5 and the total is 300.
        particles += (double) frame.particles.size() / (double) ambient.size();
    }
    size_t ambientIndex = 0;

    double views = 0, passes = 0, readback = 0, upscale = 0, nv12 = 0;
    std::uint64_t sum = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        camera->markFilled(); // a new camera frame every time
        // Goes round the prepared frames, starting again at the first after the last. They are
        // simulated before the loop, so the simulation's cost is not in the frame time.
        if (! ambient.empty())
            renderer.setAmbientFrame (ambient[ambientIndex++ % ambient.size()]);
        // The clock is advanced before the call, so the first frame is drawn at 1/30 s and each
        // later one 1/30 s on.
        const auto out = renderer.renderFrame (cameraRef, backgroundRef, seconds += 1.0 / 30.0);
        if (out.isEmpty())
        {
            state.SkipWithError (renderer.errorText().toRawUTF8());
            return;
        }
        // The NV12 read-back is timed here by hand, since it is a call of its own next to
        // renderFrame, while the other four times come from the renderer.
        const auto started = std::chrono::steady_clock::now();
        renderer.readbackNv12 (out, [&sum] (const std::uint8_t* y, std::uint32_t, const std::uint8_t* uv, std::uint32_t, int, int) {
            sum += y[0] + uv[0];
        });
        nv12 += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        const auto steps = renderer.lastStepTimes();
        views += steps.views, passes += steps.passes, readback += steps.readback, upscale += steps.upscale;
    }
    benchmark::DoNotOptimize (sum);
    // The sums are divided by the number of frames drawn, which turns the totals into milliseconds
    // per frame.
    const double n = (double) state.iterations();
    state.counters["camera_ms"] = views / n;
    state.counters["composite_ms"] = passes / n;
    state.counters["readback_ms"] = readback / n;
    state.counters["upscale_ms"] = upscale / n;
    state.counters["nv12_ms"] = nv12 / n;
    if (! ambient.empty())
        state.counters["particles"] = particles;
}
// At least three seconds of running, so the averages rest on many frames and not on the first few.
BENCHMARK (composedFrame)->Name ("Composed standard scene/scale 0.5/cpu conversions")->Args ({ 0, 0 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (composedFrame)->Name ("Composed standard scene/scale 0.5/gl passes")->Args ({ 1, 0 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
// The same with rain and snow at density 0.5 and the spectrum: the ambient passes' share.
BENCHMARK (composedFrame)->Name ("Composed standard scene/scale 0.5/cpu conversions/rain, snow, spectrum")->Args ({ 0, 1 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (composedFrame)->Name ("Composed standard scene/scale 0.5/cpu conversions/spectrum and constants, no particles")
    ->Args ({ 0, 2 })->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);

void composedMask (benchmark::State& state)
{
    mrcam::SceneCamera mask;
    mask.maskFeather = 8.0f;
    // A large quadrilateral, a triangle cut out of its inside, and a five-point shape with a dent
    // at (0.65, 0.35) that reaches past the right edge of the first. Together they cover adding,
    // subtracting and overlap.
    mask.maskShapes = { polygon ({ { 0.2f, 0.1f }, { 0.8f, 0.1f }, { 0.9f, 0.95f }, { 0.1f, 0.95f } }),
                        polygon ({ { 0.3f, 0.3f }, { 0.45f, 0.3f }, { 0.4f, 0.5f } }, true),
                        polygon ({ { 0.6f, 0.2f }, { 0.95f, 0.4f }, { 0.7f, 0.7f }, { 0.55f, 0.45f }, { 0.65f, 0.35f } }) };
    for (auto _ : state)
    {
        // The map is made anew on each pass, so its allocation is part of the time, as is the
        // feathering.
        auto map = mrcam::rasterizeMask (mask, 960, 540);
        benchmark::DoNotOptimize (map.coverage.data());
    }
}
BENCHMARK (composedMask)->Name ("Composed drawn mask rasterised/960x540/three shapes, feather 8")
    ->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
