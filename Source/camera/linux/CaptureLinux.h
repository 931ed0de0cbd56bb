#pragma once

#include "camera/EngineRecords.h"
#include "camera/FrameRef.h"
#include "camera/linux/CaptureProblem.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam::lx
{
// One camera as a stream of pooled NV12 frames. All device work (open, close, reconnection,
// exposure) runs on the one thread "Mirel capture"; callers wait a bounded time. A lost camera is
// reported through onProblem and opened again every 2 s until it streams (reported as none with
// an empty text). Frames arrive on a GStreamer streaming thread; after close returns none does.
class CaptureLinux
{
public:
    CaptureLinux();
    ~CaptureLinux();

    // Set before open.
    std::function<void (const FrameRef& frame, double captureSeconds)> onFrame;
    std::function<void (CaptureProblem kind, const juce::String& text)> onProblem;

    // Empty on success, else the failure text. Waits at most about 6 s (after a close).
    juce::String open (const juce::String& deviceId);
    // Waits at most about 3 s.
    void close();
    // Any thread but a frame callback's, at once: an open still running ends "cancelled" and no
    // frame callback of the current stream runs after it returns (a close or open follows).
    void cancelOpen();
    // Locks (or unlocks) the exposure and the white balance; waits at most 2 s.
    juce::String setExposureLock (bool lock);

    juce::String cameraText() const;
    juce::String colourText() const;
    double frameRate() const;
    // Since the previous call.
    CaptureStats takeStats();

    class Impl;

private:
    std::shared_ptr<Impl> impl;
    std::unique_ptr<mirel::platform::JobQueue> thread;

    JUCE_DECLARE_NON_COPYABLE (CaptureLinux)
};
} // namespace mrcam::lx
