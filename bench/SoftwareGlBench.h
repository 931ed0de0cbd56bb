#pragma once

#include "camera/GpuDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace mirelbench
{
// A device on llvmpipe with two rasteriser threads, current on this thread; null (the benchmark
// skipped) when none comes up.
inline std::unique_ptr<mrcam::lx::GpuDevice> softwareDevice (benchmark::State& state)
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
} // namespace mirelbench
