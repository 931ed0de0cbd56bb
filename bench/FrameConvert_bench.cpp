// The camera's CPU conversions of a 1080p frame on one core: BGRA to NV12 by the integer BT.709
// rule against libyuv's ARGBToNV12 (BT.601) on the same pixels; NV12 to BGRA by the colour tag and
// the bilinear upscale of 960 x 540 to 1920 x 1080 (pixel centres), beside libyuv's own upscale
// (corner-aligned) for scale. Run on one core: taskset -c N build/bench/mirel_camera_bench.

#include "camera/FrameConvert.h"
#include "platform/PixelConvert.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

namespace
{
// The frame is built once, at the size the first call gives; later calls get that same frame
// whatever size they pass. All callers here ask for 1920 x 1080.
mrcam::Frame& gradientFrame (int width, int height)
{
    static mrcam::Frame frame (mrcam::FrameFormat::bgra, width, height);
    static const bool filled = [&] {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto* p = frame.writablePlane (0) + (size_t) y * (size_t) frame.stride (0) + (size_t) (4 * x);
                // Bytes lie in the order blue, green, red, alpha. The integer divisions stay below
                // 255: the last pixel (1919, 1079) gets 2998 * 255 / 3000 = 254 for blue, and 254
                // for green and red too.
                p[0] = (std::uint8_t) ((x + y) * 255 / (width + height)), p[1] = (std::uint8_t) (y * 255 / height);
                p[2] = (std::uint8_t) (x * 255 / width), p[3] = 255;
            }
        return true;
    }();
    (void) filled;
    return frame;
}

void bgraToNv12 (benchmark::State& state)
{
    const auto& source = gradientFrame (1920, 1080);
    // The target is allocated once, outside the loop, so that only the conversion is timed.
    mrcam::Frame target (mrcam::FrameFormat::nv12, 1920, 1080);
    for (auto _ : state)
    {
        mirel::platform::convertBgraToNv12 (source.plane (0), source.stride (0), 1920, 1080, target.writablePlane (0),
                                            target.stride (0), target.writablePlane (1), target.stride (1));
        // Makes the compiler treat the target's memory as read, so the writes of a pass cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK (bgraToNv12)->Name ("convertBgraToNv12/1920x1080")->Unit (benchmark::kMillisecond);

void libyuvArgbToNv12 (benchmark::State& state)
{
    const auto& source = gradientFrame (1920, 1080);
    mrcam::Frame target (mrcam::FrameFormat::nv12, 1920, 1080);
    for (auto _ : state)
    {
        // libyuv names ARGB after the little-endian word, whose bytes lie in memory as B, G, R, A.
        // The same frame therefore suits both converters without a swap.
        libyuv::ARGBToNV12 (source.plane (0), source.stride (0), target.writablePlane (0), target.stride (0),
                            target.writablePlane (1), target.stride (1), 1920, 1080);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (libyuvArgbToNv12)->Name ("libyuv ARGBToNV12/1920x1080")->Unit (benchmark::kMillisecond);

void nv12ToBgra (benchmark::State& state)
{
    mrcam::Frame nv12 (mrcam::FrameFormat::nv12, 1920, 1080);
    // The input is made before the loop by the program's own conversion. The libyuv benchmark
    // below prepares its input the same way, so both read equal pixels.
    mrcam::convertBgraToNv12 (gradientFrame (1920, 1080), nv12);
    mrcam::Frame target (mrcam::FrameFormat::bgra, 1920, 1080);
    for (auto _ : state)
    {
        mrcam::convertNv12ToBgra (nv12, target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (nv12ToBgra)->Name ("convertNv12ToBgra/1920x1080")->Unit (benchmark::kMillisecond);

// The yardstick: libyuv's BT.709 conversion, whose blue coefficient stops at 2.0.
void libyuvNv12ToArgb (benchmark::State& state)
{
    mrcam::Frame nv12 (mrcam::FrameFormat::nv12, 1920, 1080);
    mrcam::convertBgraToNv12 (gradientFrame (1920, 1080), nv12);
    mrcam::Frame target (mrcam::FrameFormat::bgra, 1920, 1080);
    for (auto _ : state)
    {
        // The matrix is passed explicitly because libyuv's plain NV12ToARGB uses BT.601.
        libyuv::NV12ToARGBMatrix (nv12.plane (0), nv12.stride (0), nv12.plane (1), nv12.stride (1), target.writablePlane (0),
                                  target.stride (0), &libyuv::kYuvH709Constants, 1920, 1080);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (libyuvNv12ToArgb)->Name ("libyuv NV12ToARGBMatrix/1920x1080")->Unit (benchmark::kMillisecond);

// The shared input of both upscale benchmarks, shrunk from the gradient on the first call. The
// callers fetch it before their loops, so that work is not timed.
mrcam::Frame& halfSizeFrame()
{
    static mrcam::Frame frame (mrcam::FrameFormat::bgra, 960, 540);
    static const bool filled = [] {
        return libyuv::ARGBScale (gradientFrame (1920, 1080).plane (0), gradientFrame (1920, 1080).stride (0), 1920, 1080,
                                  frame.writablePlane (0), frame.stride (0), 960, 540, libyuv::kFilterBilinear)
               == 0;
    }();
    (void) filled;
    return frame;
}

void bilinearUpscale (benchmark::State& state)
{
    const auto& source = halfSizeFrame();
    mrcam::Frame target (mrcam::FrameFormat::bgra, 1920, 1080);
    for (auto _ : state)
    {
        // By the pixel-centre rule, target column 1 lies at (1 + 0.5) / 2 - 0.5 = 0.25 in the
        // source, and column 0 at -0.25, left of the first source pixel.
        mrcam::scaleBgraBilinear (source, target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (bilinearUpscale)->Name ("scaleBgraBilinear/960x540 to 1920x1080")->Unit (benchmark::kMillisecond);

void libyuvUpscale (benchmark::State& state)
{
    const auto& source = halfSizeFrame();
    mrcam::Frame target (mrcam::FrameFormat::bgra, 1920, 1080);
    for (auto _ : state)
    {
        // With corners aligned, target column 1 lies at 959 / 1919, just under 0.5, so the two
        // upscales give different pixels and only their times can be set side by side.
        libyuv::ARGBScale (source.plane (0), source.stride (0), 960, 540, target.writablePlane (0), target.stride (0),
                           1920, 1080, libyuv::kFilterBilinear);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (libyuvUpscale)->Name ("libyuv ARGBScale/960x540 to 1920x1080")->Unit (benchmark::kMillisecond);
} // namespace
