// The camera program's conversions of one 1080 x 1920 channel frame on one core, beside FFmpeg's
// converter in the same run (the same 100 frames to bgra and to yuyv422, less a pass-through run
// of the same command, per frame), and the waiting card drawn and converted once per mode.
// Run on one core: taskset -c N build/bench/mirel_camera_bench --benchmark_filter=CameraFilter

#include "CameraFilter/FrameConvert.h"
#include "CameraFilter/StatusCard.h"
#include "ProgramRun.h"
#include "platform/CheckedFileOutputStream.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdio>
#include <random>
#include <vector>

namespace
{
// One NV12 picture in a single block: a full-size luma plane, then interleaved chroma at half the
// height. That gives w * h * 3 / 2 bytes, so 1080 x 1920 takes 2,073,600 + 1,036,800 = 3,110,400.
struct ChannelFrame
{
    ChannelFrame (int w, int h) : width (w), height (h), bytes (std::size_t (w) * std::size_t (h) * 3 / 2)
    {
        // The seed is the width, so the noise is the same in every run.
        std::mt19937 generator { unsigned (w) };
        for (auto& b : bytes)
            b = std::uint8_t (generator());
    }
    // The view only borrows pointers into bytes, so the frame must outlive it. The chroma plane
    // starts right after the width * height luma bytes.
    mrcam::ds::FrameView view() const
    {
        mrcam::ds::FrameView v;
        v.sequence = 1;
        v.width = std::uint32_t (width);
        v.height = std::uint32_t (height);
        v.yPlane = bytes.data();
        v.uvPlane = bytes.data() + std::size_t (width) * std::size_t (height);
        return v;
    }
    int width, height;
    std::vector<std::uint8_t> bytes;
};

const ChannelFrame& portraitFrame()
{
    static const ChannelFrame frame (1080, 1920);
    return frame;
}

// The output is 1080 x 1920 whatever the frame's size, so the frame passed in decides whether
// scaling is measured too. State and output buffer are set up before the loop, which leaves only
// convertFrame in the timing.
void convertInto (benchmark::State& state, const ChannelFrame& frame, mrcam::ds::PixelFormat format)
{
    mrcam::ds::ConversionState conversion;
    conversion.prepare (format, 1080, 1920);
    std::vector<std::uint8_t> sample (mrcam::ds::imageBytesOf (format, 1080, 1920));
    const auto view = frame.view();
    for (auto _ : state)
    {
        mrcam::ds::convertFrame (view, conversion, sample.data());
        benchmark::ClobberMemory();
    }
}

// The benchmark argument is cast straight to PixelFormat, so the numbers in the benchmark names
// must stay in step with the enum's values.
void sameSize (benchmark::State& state) { convertInto (state, portraitFrame(), mrcam::ds::PixelFormat (state.range (0))); }
BENCHMARK (sameSize)->Name ("CameraFilter convertFrame 1080x1920 (0 NV12, 1 YUY2, 2 RGB32)")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

void scaled (benchmark::State& state)
{
    // Holds as many bytes as the portrait frame, so the two benchmarks read equally large inputs.
    static const ChannelFrame landscape (1920, 1080);
    convertInto (state, landscape, mrcam::ds::PixelFormat (state.range (0)));
}
BENCHMARK (scaled)->Name ("CameraFilter convertFrame 1920x1080 into 1080x1920 (0 NV12, 1 YUY2, 2 RGB32)")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

void card (benchmark::State& state)
{
    std::vector<std::uint8_t> bytes;
    for (auto _ : state)
        if (! mrcam::ds::prepareStatusCard (mrcam::ds::PixelFormat (state.range (0)), 1080, 1920, bytes))
            state.SkipWithError ("no card");
}
BENCHMARK (card)->Name ("CameraFilter prepareStatusCard 1080x1920 (0 NV12, 1 YUY2, 2 RGB32)")->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

// 100 frames of the portrait picture in a raw NV12 file, removed at exit.
struct FramesFile
{
    FramesFile() : file (juce::File::createTempFile ("mirel-camera-filter-bench.nv12"))
    {
        mirel::platform::CheckedFileOutputStream out (file);
        for (int i = 0; i < 100; ++i)
            out.write (portraitFrame().bytes.data(), portraitFrame().bytes.size());
        if (! out.close())
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
    }
    ~FramesFile() { file.deleteFile(); }
    juce::File file;
};

const juce::File& hundredFrames()
{
    // Written on the first call, which happens while ffmpegTo builds its arguments and so before
    // runProgram is entered.
    static const FramesFile frames;
    return frames.file;
}

std::vector<std::string> ffmpegTo (const char* pixelFormat)
{
    // Raw video has no header, so the pixel format and size given before -i must match what
    // FramesFile wrote. -threads 1 appears twice because the first applies to the input and the
    // second to the output.
    return { "ffmpeg", "-nostdin", "-v", "error", "-benchmark", "-threads", "1", "-f", "rawvideo", "-pix_fmt", "nv12",
             "-s", "1080x1920", "-i", hundredFrames().getFullPathName().toStdString(), "-threads", "1", "-f", "rawvideo",
             "-pix_fmt", pixelFormat, "-y", "/dev/null" };
}

void ffmpegConversion (benchmark::State& state)
{
    const char* format = state.range (0) == 0 ? "bgra" : "yuyv422";
    for (auto _ : state)
    {
        const auto converted = benchsupport::runProgram (ffmpegTo (format));
        const auto passed = benchsupport::runProgram (ffmpegTo ("nv12"));
        if (converted.status != 0 || passed.status != 0)
            state.SkipWithError ("ffmpeg failed");
        // The pass-through run carries the start-up and file reading, so the difference is the
        // conversion. With 0.50 s and 0.20 s, 0.30 / 100 gives 3 ms per frame. Timing noise could
        // turn a small difference negative, hence the floor at zero.
        state.SetIterationTime (std::max (0.0, converted.seconds - passed.seconds) / 100.0);
    }
    state.SetLabel (std::string ("ffmpeg to ") + format + ", per frame");
}
BENCHMARK (ffmpegConversion)->Name ("CameraFilter ffmpeg 1080x1920 (0 bgra, 1 yuyv422)")->DenseRange (0, 1)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace
