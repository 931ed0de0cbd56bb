// The renderer's conversions of a 1080p frame on Mesa's llvmpipe with two rasteriser threads (as
// the tests set it up): a camera NV12 frame made ready to sample, by the CPU conversion and upload
// against the nv12ToRgb pass; and the output's NV12, by the CPU rule against the nv12 compute pass
// with the read-back of its planes. Run: taskset -c N,M build/bench/mirel_camera_bench
// --benchmark_filter=Renderer

#include "camera/GpuDevice.h"
#include "camera/linux/Renderer.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace
{
// A device on llvmpipe, current on this thread; null (the benchmark skipped) when none comes up.
std::unique_ptr<mrcam::lx::GpuDevice> softwareDevice (benchmark::State& state)
{
    ::setenv ("MIREL_CAMERA_SOFTWARE_GPU", "1", 1);
    ::setenv ("LP_NUM_THREADS", "2", 0);
    ::setenv ("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    juce::String error;
    auto device = mrcam::lx::createGpuDevice (false, &error);
    if (device == nullptr || ! device->impl->makeCurrent())
    {
        state.SkipWithError (error.toRawUTF8());
        return {};
    }
    return device;
}

// Stand-ins for the passes other parts write: the composite copies the camera.
mrcam::lx::Renderer::Options options (bool gpuConversions)
{
    const std::string emptyCompute = "#version 430 core\nlayout (local_size_x = 1) in;\nvoid main() {}\n";
    mrcam::lx::Renderer::Options o;
    o.shaderSources = { { "composite", "#version 430 core\nlayout (binding = 0) uniform sampler2D cam;\nout vec4 colour;\n"
                                       "void main() { colour = texelFetch (cam, ivec2 (gl_FragCoord.xy), 0); }\n" },
                        { "refinePerson", emptyCompute },
                        { "average", emptyCompute } };
    o.gpuConversions = gpuConversions;
    return o;
}

std::shared_ptr<mrcam::Frame> gradient (mrcam::FrameFormat format)
{
    auto frame = std::make_shared<mrcam::Frame> (format, 1920, 1080);
    for (int plane = 0; plane < frame->planeCount(); ++plane)
        for (int y = 0; y < frame->planeRows (plane); ++y)
            for (int x = 0; x < frame->stride (plane); ++x)
                frame->writablePlane (plane)[(size_t) y * (size_t) frame->stride (plane) + (size_t) x] = (std::uint8_t) (x + 3 * y);
    frame->markFilled();
    return frame;
}

void cameraFrameView (benchmark::State& state)
{
    const auto device = softwareDevice (state);
    if (device == nullptr)
        return;
    mrcam::lx::Renderer renderer (device.get(), options (state.range (0) != 0));
    auto frame = gradient (mrcam::FrameFormat::nv12);
    const mrcam::FrameRef ref (frame, 1920, 1080);
    mrcam::lx::CopyTexture copy;
    mrcam::lx::Nv12Converter converter;
    for (auto _ : state)
    {
        frame->markFilled();
        const auto view = renderer.prepareFrameView (ref, copy, converter);
        glFinish();
        benchmark::DoNotOptimize (view);
    }
}
BENCHMARK (cameraFrameView)->Name ("Renderer NV12 camera frame to a view/1920x1080/gl-pass")->Arg (1)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (cameraFrameView)->Name ("Renderer NV12 camera frame to a view/1920x1080/cpu")->Arg (0)
    ->Unit (benchmark::kMillisecond)->UseRealTime();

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
            sum += y[0] + uv[0];
        });
    benchmark::DoNotOptimize (sum);
}
BENCHMARK (outputNv12)->Name ("Renderer readbackNv12 of an output frame/1920x1080/compute-pass")->Arg (1)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (outputNv12)->Name ("Renderer readbackNv12 of an output frame/1920x1080/cpu")->Arg (0)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
