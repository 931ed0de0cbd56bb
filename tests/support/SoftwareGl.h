#pragma once

#include "ScopedEnvironmentVariable.h"
#include "camera/GpuDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace mireltest
{
// The graphics of every GL test, bench and gallery page: Mesa's llvmpipe on EGL's device or
// surfaceless platform (no X display), with two rasteriser threads, counted as a GPU so that the
// capability record and the Livestream tab follow as on a computer with one. While it lives,
// MIREL_CAMERA_SOFTWARE_GPU is set, and LP_NUM_THREADS is 2 and LIBGL_ALWAYS_SOFTWARE 1 (Mesa's
// GPU drivers step aside) unless the environment gives them; the environment is put back when it
// ends.
class SoftwareGl
{
public:
    SoftwareGl()
    {
        set ("MIREL_CAMERA_SOFTWARE_GPU", "1", true);
        set ("LP_NUM_THREADS", "2", false);
        set ("LIBGL_ALWAYS_SOFTWARE", "1", false);
    }

    // A device as the program makes it (a hardware request). When none comes up the test fails
    // with what is missing, and the result is null.
    std::unique_ptr<mrcam::lx::GpuDevice> makeDevice() const
    {
        juce::String error;
        auto device = mrcam::lx::createGpuDevice (false, &error);
        if (device == nullptr)
            ADD_FAILURE() << "no OpenGL 4.3 device on Mesa's llvmpipe (" << error
                          << "): the packages libepoxy0, libegl-mesa0 and libgl1-mesa-dri of scripts/packages.txt are needed";
        return device;
    }

private:
    void set (const char* name, const char* value, bool always)
    {
        const char* given = std::getenv (name);
        if (always || given == nullptr || *given == 0)
            variables.push_back (std::make_unique<ScopedEnvironmentVariable> (name, value));
    }

    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables;

    JUCE_DECLARE_NON_COPYABLE (SoftwareGl)
};
} // namespace mireltest
