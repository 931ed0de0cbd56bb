// The virtual camera sink's publish of a composed 1080p frame on the software renderer (the NV12
// conversion on the CPU and the channel write), against libyuv's ARGBToNV12 and a copy of the
// planes into a buffer of the channel's slot size. Run:
// taskset -c 2-14 build/bench/mirel_camera_bench --benchmark_filter=SinkPublish

#include "CameraBenchFrames.h"
#include "camera/GpuDevice.h"
#include "camera/linux/CompositorLinux.h"
#include "camera/linux/SinkLinux.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A private runtime folder for the channel and llvmpipe counted as a GPU while it lives.
struct SinkBenchRuntime
{
    SinkBenchRuntime()
    {
        char pattern[] = "/tmp/mirel-sink-bench-XXXXXX";
        folder = ::mkdtemp (pattern);
        ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);
        ::setenv ("MIREL_CAMERA_SOFTWARE_GPU", "1", 1);
        ::setenv ("LP_NUM_THREADS", "2", 0);
        ::setenv ("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    ~SinkBenchRuntime()
    {
        ::unlink ((folder + "/MirelCamera.Frames.v1").c_str());
        ::rmdir (folder.c_str());
    }
    std::string folder;
};

void SinkPublish1080p (benchmark::State& state)
{
    SinkBenchRuntime runtime;
    juce::String error;
    auto device = mrcam::lx::createGpuDevice (false, &error);
    if (device == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    mrcam::CompositorLinux compositor (device.get());
    mrcam::SinkLinux sink (&compositor, true);
    const auto frame = mirelbench::gradientFrame1080p();
    if (! sink.publish (frame))
    {
        state.SkipWithError ("the sink does not publish");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (sink.publish (frame));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (SinkPublish1080p)->Unit (benchmark::kMillisecond);

void SinkPublishYardstickLibyuv1080p (benchmark::State& state)
{
    const auto frame = mirelbench::gradientFrame1080p();
    std::vector<std::uint8_t> luma (1920 * 1080), chroma (1920 * 540), slot (3110400);
    for (auto _ : state)
    {
        libyuv::ARGBToNV12 (frame->plane (0), frame->stride (0), luma.data(), 1920, chroma.data(), 1920, 1920, 1080);
        std::memcpy (slot.data(), luma.data(), luma.size());
        std::memcpy (slot.data() + luma.size(), chroma.data(), chroma.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (SinkPublishYardstickLibyuv1080p)->Unit (benchmark::kMillisecond);
} // namespace
