// Camera pictures compared: the 64 x 36 area-averaged signature of a 1280 x 720 camera picture
// (ARGB and RGB) beside JUCE's rescaled (64, 36, medium) of the same picture, which reads four
// pixels per cell. Target: the signature under 1 ms on one core (the Mask screen makes one per
// setup check). Run: taskset -c 2 build/bench/mirel_camera_bench --benchmark_filter=MaskPictures

#include "support/RoomPicture.h"
#include "ui/live/model/MaskPictures.h"

#include <benchmark/benchmark.h>

namespace
{
juce::Image cameraPicture (juce::Image::PixelFormat format)
{
    return mireltest::roomPicture (1280, 720, 0.0f, 1, 0.0f, 6, format);
}

void signature (benchmark::State& state, juce::Image::PixelFormat format)
{
    const auto picture = cameraPicture (format);
    for (auto _ : state)
        benchmark::DoNotOptimize (mrlive::pictureSignature (picture));
}

void juceRescaled (benchmark::State& state)
{
    const auto picture = cameraPicture (juce::Image::ARGB);
    for (auto _ : state)
        benchmark::DoNotOptimize (picture.rescaled (64, 36, juce::Graphics::mediumResamplingQuality));
}
} // namespace

BENCHMARK_CAPTURE (signature, argb, juce::Image::ARGB)->Name ("MaskPictures/Signature1280x720Argb")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (signature, rgb, juce::Image::RGB)->Name ("MaskPictures/Signature1280x720Rgb")->Unit (benchmark::kMillisecond);
BENCHMARK (juceRescaled)->Name ("MaskPictures/JuceRescaled64x36Medium")->Unit (benchmark::kMillisecond);
