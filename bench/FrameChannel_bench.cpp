// The frame channel: a 1080p publish against a plain copy of the same 3,110,400 bytes, and the
// delay a reader in another process sees (frame time stamp to a complete copy) at 30 frames per
// second for 60 s, writer and reader on separate cores (the 2nd and 3rd core of this process's
// set). Run: taskset -c 2-14 build/bench/mirel_camera_bench --benchmark_filter=FrameChannel
// (the reader's delays are its counters p95_ms, max_ms).

#include "FrameReaderDelay.h"
#include "camera/linux/FrameChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A private runtime folder for the channel while it lives.
struct PrivateRuntime
{
    PrivateRuntime()
    {
        char pattern[] = "/tmp/mirel-channel-bench-XXXXXX";
        folder = ::mkdtemp (pattern);
        ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~PrivateRuntime()
    {
        ::unlink ((folder + "/MirelCamera.Frames.v1").c_str());
        ::unlink ((folder + "/reader.txt").c_str());
        ::rmdir (folder.c_str());
    }
    std::string folder;
};

bool openWriter (mrcam::lx::FrameChannelWriter& writer, benchmark::State& state)
{
    std::string error;
    if (writer.open (&error))
        return true;
    state.SkipWithError (error.c_str());
    return false;
}

void FrameChannelPublish1080p (benchmark::State& state)
{
    PrivateRuntime runtime;
    mrcam::lx::FrameChannelWriter writer;
    if (! openWriter (writer, state))
        return;
    std::vector<std::uint8_t> luma (1920 * 1080, 100), chroma (1920 * 540, 128);
    for (auto _ : state)
    {
        writer.publish (luma.data(), 1920, chroma.data(), 1920, 1920, 1080);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * 3110400);
}
BENCHMARK (FrameChannelPublish1080p)->Unit (benchmark::kMillisecond);

void FrameChannelPlainCopy1080p (benchmark::State& state)
{
    std::vector<std::uint8_t> from (3110400, 100), to (3110400);
    for (auto _ : state)
    {
        std::memcpy (to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * 3110400);
}
BENCHMARK (FrameChannelPlainCopy1080p)->Unit (benchmark::kMillisecond);

void FrameChannelReaderDelay (benchmark::State& state)
{
    const int frames = int (state.range (0));
    for (auto _ : state)
    {
        PrivateRuntime runtime;
        mrcam::lx::FrameChannelWriter writer;
        if (! openWriter (writer, state))
            return;
        std::vector<std::uint8_t> luma (1920 * 1080, 100), chroma (1920 * 540, 128);
        mirelbench::measureReaderDelay (state, runtime.folder, frames, [&] (int i) {
            std::fill_n (luma.begin(), 1920, std::uint8_t ((i + 1) & 0xFF));
            writer.publish (luma.data(), 1920, chroma.data(), 1920, 1920, 1080);
        });
    }
}
BENCHMARK (FrameChannelReaderDelay)->Arg (1800)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace
