// The live studio's utilities: the first frame of a 1080p H.264 clip as a thumbnail, beside the
// ffmpeg program taking the same frame in the same run; and the Livestream tab's probe on Mesa's
// software renderer (its own figure, from its log line). Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='FirstVideoFrame|LivestreamProbe'

#include "ui/live/FirstVideoFrame.h"
#include "ui/live/LivestreamProbe.h"
#include "SoftwareGl.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::File& clip()
{
    static const juce::File file = [] {
        auto f = juce::File::createTempFile ("mirel-first-frame-bench.mp4");
        juce::ChildProcess p;
        p.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=10",
                                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", f.getFullPathName() });
        p.waitForProcessToFinish (120000);
        return f;
    }();
    return file;
}

void BM_FirstVideoFrame (benchmark::State& state)
{
    // FFmpeg's libraries load once per process, as in the program.
    if (decodeFirstVideoFrame (clip()).isNull())
    {
        state.SkipWithError ("no thumbnail of the clip");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (decodeFirstVideoFrame (clip()));
}
BENCHMARK (BM_FirstVideoFrame)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

void BM_FirstVideoFrameFfmpegProgram (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::ChildProcess p;
        p.start (juce::StringArray { "ffmpeg", "-v", "error", "-ss", "1", "-i", clip().getFullPathName(), "-frames:v", "1", "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-y", "/dev/null" });
        p.waitForProcessToFinish (60000);
    }
}
BENCHMARK (BM_FirstVideoFrameFfmpegProgram)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

// Keeps the probe's log line.
class LastLine : public juce::Logger
{
public:
    LastLine() { juce::Logger::setCurrentLogger (this); }
    ~LastLine() override { juce::Logger::setCurrentLogger (nullptr); }
    juce::String line;

private:
    void logMessage (const juce::String& message) override { line = message; }
};

void BM_LivestreamProbe (benchmark::State& state)
{
    const mireltest::SoftwareGl gl;
    LastLine log;
    // The program probes once per run: the first probe of the process pays EGL's set-up.
    double firstMs = -1, loggedMs = 0;
    for (auto _ : state)
    {
        const auto answer = probeLivestreamAvailability();
        if (! answer.available)
        {
            state.SkipWithError ("the probe found no device");
            return;
        }
        const auto ms = log.line.fromLastOccurrenceOf ("checked in ", false, false).getDoubleValue();
        if (firstMs < 0)
            firstMs = ms;
        loggedMs += ms;
    }
    state.counters["firstLoggedMs"] = firstMs;
    state.counters["loggedMs"] = loggedMs / (double) state.iterations();
}
BENCHMARK (BM_LivestreamProbe)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace
