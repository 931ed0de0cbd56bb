#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace mrcam::lx
{
// The device calls of the exposure lock, replaceable so that its decisions are tested without a camera.
struct V4l2Calls
{
    std::function<int (const char* path)> openDevice; // a file descriptor, or -1
    std::function<int (int fd, unsigned long request, void* argument)> control; // ioctl
    std::function<void (int fd)> closeDevice;

    static V4l2Calls system();
};

// Locks (manual, keeping the current values) or unlocks (automatic) the exposure and the white
// balance of the V4L2 device node. "exposure locked" / "exposure auto" / "exposure not adjustable",
// ", ", then the same for the white balance; a control the camera lacks, or no node, gives its
// "not adjustable" part.
juce::String lockExposure (const juce::String& deviceNode, bool lock, const V4l2Calls& calls = V4l2Calls::system());
} // namespace mrcam::lx
