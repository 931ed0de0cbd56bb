#pragma once

#include "camera/EngineRecords.h"
#include "camera/FrameRef.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mrcam
{
class BackgroundPlayer;
class CaptureWindow;
class Compositor;
class LatencyProbe;
class VirtualCameraSink;

// What the camera engine reaches the platform through: it makes and owns one backend, which owns
// the GPU device, the compositor, the sink, the output window and the camera capture.
class VideoBackend
{
public:
    virtual ~VideoBackend() = default;

    virtual std::vector<CameraInfo> listCameras() = 0;
    // 1 when the system blocks camera access, else 0 (the live studio also reads 2: not allowed yet).
    virtual std::int32_t isCameraBlockedByPrivacy() = 0;
    // Opens the system's camera privacy page; done is called later on the message thread.
    virtual void openCameraPrivacySettings (std::function<void (bool granted)> done) = 0;
    // Frames arrive through onFrame; an empty text means the open was started.
    virtual juce::String openCamera (juce::String deviceId, std::function<void (const FrameRef&, double)> onFrame) = 0;
    // No onFrame call follows.
    virtual void closeCamera() = 0;
    // Locks or frees exposure and white balance; the text says what was done.
    virtual juce::String setExposureLock (bool locked) = 0;
    virtual juce::String cameraText() = 0;
    virtual CaptureStats takeCameraStats() = 0;
    virtual double cameraFrameRate() = 0;
    virtual juce::String cameraProblemText() = 0;
    virtual std::unique_ptr<BackgroundPlayer> newBackgroundPlayer() = 0;
    // Owned by the backend, never null.
    virtual Compositor* compositor() = 0;
    virtual VirtualCameraSink* sink() = 0;
    virtual CaptureWindow* captureWindow() = 0;
    // done is called on the message thread with the resulting state and a detail text.
    virtual void installVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done) = 0;
    virtual void repairVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done) = 0;
    // Not started.
    virtual std::unique_ptr<LatencyProbe> newLatencyProbe() = 0;
    // No larger than the given size; a null image on failure.
    virtual juce::Image readbackImage (const FrameRef& frame, int maxWidth, int maxHeight) = 0;
    // The frame's BGRA rows to the consumer, which steps by the stride.
    virtual bool readbackPixels (const FrameRef& frame,
                                 std::function<void (const std::uint8_t* pixels, int width, int height, size_t stride)>
                                     consumer) = 0;
    // The same, shrunk to fit the given size first.
    virtual bool readbackScaledPixels (const FrameRef& frame, unsigned maxWidth, unsigned maxHeight,
                                       std::function<void (const std::uint8_t* pixels, int width, int height,
                                                           size_t stride)> consumer) = 0;
    virtual TimedFrame makeTimedFrame (const FrameRef& frame, double time) = 0;
    virtual GpuCaps fillGpuCaps() = 0;
    virtual bool isDeviceLost() = 0;
    // Makes the GPU device and everything on it again; true when it is healthy afterwards.
    virtual bool resetGpu() = 0;
    // Empty while healthy.
    virtual juce::String deviceLostReason() = 0;
    virtual void simulateDeviceLoss() = 0;
};
} // namespace mrcam
