// The virtual camera sink's publish of a composed 1080p frame on the software renderer (the NV12
// conversion on the CPU and the channel write), against libyuv's ARGBToNV12 and a copy of the
// planes into a buffer of the channel's slot size; and the test reader process's delay from the
// time stamp the sink gives a frame (before its read-back) to the reader's complete copy, at 30
// frames per second for 10 s (counters p95_ms, max_ms). Run:
// taskset -c 2-14 build/bench/mirel_camera_bench --benchmark_filter=SinkPublish

#include "CameraBenchFrames.h"
#include "FrameReaderDelay.h"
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
        ::unlink ((folder + "/reader.txt").c_str());
        ::rmdir (folder.c_str());
    }
    std::string folder;
};

// A sink on llvmpipe that has published its first frame (the channel is open), or a skipped run.
struct PublishingSink
{
    explicit PublishingSink (benchmark::State& state)
    {
        juce::String error;
        device = mrcam::lx::createGpuDevice (false, &error);
        if (device == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        compositor = std::make_unique<mrcam::CompositorLinux> (device.get());
        sink = std::make_unique<mrcam::SinkLinux> (compositor.get(), true);
        if (! sink->publish (frame))
        {
            state.SkipWithError ("the sink does not publish");
            sink.reset();
        }
    }

    SinkBenchRuntime runtime;
    const mrcam::FrameRef frame = mirelbench::gradientFrame1080p();
    std::unique_ptr<mrcam::lx::GpuDevice> device;
    std::unique_ptr<mrcam::CompositorLinux> compositor;
    std::unique_ptr<mrcam::SinkLinux> sink;
};

void SinkPublish1080p (benchmark::State& state)
{
    PublishingSink s (state);
    if (s.sink == nullptr)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize (s.sink->publish (s.frame));
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (SinkPublish1080p)->Unit (benchmark::kMillisecond);

void SinkPublishReaderDelay (benchmark::State& state)
{
    for (auto _ : state)
    {
        PublishingSink s (state);
        if (s.sink == nullptr)
            return;
        mirelbench::measureReaderDelay (state, s.runtime.folder, (int) state.range (0),
                                        [&] (int) { s.sink->publish (s.frame); });
    }
}
BENCHMARK (SinkPublishReaderDelay)->Arg (300)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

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
