// A 1080p H.264 background video decoded to BGRA frames by the camera's decoder, beside the ffmpeg
// program doing the same on one thread in the same run. Run on one core:
// taskset -c 2 build/bench/mirel_camera_bench --benchmark_filter=VideoDecode

#include "camera/linux/VideoDecoder.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int frames = 150;

const juce::File& clip()
{
    static const juce::File file = [] {
        auto f = juce::File::createTempFile ("mirel-decode-bench.mp4");
        juce::ChildProcess p;
        p.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=5",
                                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", f.getFullPathName() });
        p.waitForProcessToFinish (120000);
        return f;
    }();
    return file;
}

void BM_VideoDecodeToBgra (benchmark::State& state)
{
    for (auto _ : state)
    {
        mrcam::lx::VideoDecoder decoder (clip().getFullPathName(), 1.0f);
        if (decoder.open().isNotEmpty())
        {
            state.SkipWithError ("the clip did not open");
            return;
        }
        int decoded = 1;
        juce::String error;
        while (decoded < frames)
        {
            const int result = decoder.readSample (error);
            if (result == 3)
                break;
            if (result == 0)
                ++decoded;
            decoder.takeDueFrame(); // keeps the queue short, as the player's clock does
        }
    }
    state.counters["fps"] = benchmark::Counter ((double) state.iterations() * frames, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_VideoDecodeToBgra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_VideoDecodeFfmpegProgram (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::ChildProcess p;
        p.start (juce::StringArray { "ffmpeg", "-v", "error", "-threads", "1", "-i", clip().getFullPathName(), "-frames:v",
                                     juce::String (frames), "-pix_fmt", "bgra", "-f", "null", "-" });
        p.waitForProcessToFinish (120000);
    }
    state.counters["fps"] = benchmark::Counter ((double) state.iterations() * frames, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_VideoDecodeFfmpegProgram)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
