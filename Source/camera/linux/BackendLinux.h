#pragma once

#include "camera/VideoBackend.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam
{
class CompositorLinux;
class SinkLinux;
struct PlayerList;

namespace lx
{
class CaptureLinux;
struct GpuDevice;
} // namespace lx

// The engine's platform on Linux: the GL device, the compositor, the sink, the output window and
// the camera capture. Camera opens and closes run in order on the thread "Mirel camera open", so
// no caller waits for a camera; a newer request makes an older one still running stale.
class BackendLinux : public VideoBackend
{
public:
    // The output window on the device (which may be null): the program's window, or a stand-in.
    using WindowFactory = std::function<std::unique_ptr<CaptureWindow> (const lx::GpuDevice* device)>;

    // Stand-ins for tests; empty members do what the program does.
    struct Seams
    {
        // Instead of lx::createGpuDevice, for the first device and every reset.
        std::function<std::unique_ptr<lx::GpuDevice> (bool useSoftware, juce::String* error)> createDevice;
        // On the open thread before each capture open.
        std::function<void (const juce::String& deviceId)> beforeOpen;
        // On the open thread with each open's outcome ("cancelled" when a newer request came).
        std::function<void (const juce::String& deviceId, const juce::String& result)> afterOpen;
        // Told each exposure lock the backend sets on the capture after an open.
        std::function<void (bool locked)> exposureAfterOpen;
    };

    // On the message thread.
    explicit BackendLinux (WindowFactory makeWindow, Seams seams = {});
    ~BackendLinux() override;

    std::vector<CameraInfo> listCameras() override;
    std::int32_t isCameraBlockedByPrivacy() override;
    void openCameraPrivacySettings (std::function<void (bool granted)> done) override;
    juce::String openCamera (juce::String deviceId, std::function<void (const FrameRef&, double)> onFrame) override;
    void closeCamera() override;
    juce::String setExposureLock (bool locked) override;
    juce::String cameraText() override;
    CaptureStats takeCameraStats() override;
    double cameraFrameRate() override;
    juce::String cameraProblemText() override;
    std::unique_ptr<BackgroundPlayer> newBackgroundPlayer() override;
    Compositor* compositor() override;
    VirtualCameraSink* sink() override;
    CaptureWindow* captureWindow() override;
    void installVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done) override;
    void repairVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done) override;
    std::unique_ptr<LatencyProbe> newLatencyProbe() override;
    juce::Image readbackImage (const FrameRef& frame, int maxWidth, int maxHeight) override;
    bool readbackPixels (const FrameRef& frame,
                         std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override;
    bool readbackScaledPixels (const FrameRef& frame, unsigned maxWidth, unsigned maxHeight,
                               std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override;
    TimedFrame makeTimedFrame (const FrameRef& frame, double time) override;
    GpuCaps fillGpuCaps() override;
    bool isDeviceLost() override;
    bool resetGpu() override;
    juce::String deviceLostReason() override;
    void simulateDeviceLoss() override;

    // Tests: the current device (null without one) and how many resets replaced one.
    lx::GpuDevice* currentDevice();
    int retiredDeviceCount();
    CompositorLinux& compositorLinux() { return *compositorFront; }
    SinkLinux& sinkLinux() { return *sinkOutput; }

    JUCE_DECLARE_NON_COPYABLE (BackendLinux)

private:
    std::unique_ptr<lx::GpuDevice> makeDevice (bool useSoftware, juce::String* error);
    void postOpen (const juce::String& deviceId, std::function<void (const FrameRef&, double)> onFrame, bool exposure);
    void postClose();
    void cameraOpenJob (std::uint64_t request, const juce::String& deviceId,
                        const std::function<void (const FrameRef&, double)>& onFrame, bool exposure);
    void closeCaptureOnQueue();
    void onCaptureProblem (const juce::String& text, bool log);

    Seams seams;
    std::recursive_mutex lock;
    std::unique_ptr<lx::GpuDevice> device;
    std::vector<std::unique_ptr<lx::GpuDevice>> retiredDevices;
    juce::String firstGpuError;
    juce::String lastResetError;
    std::shared_ptr<PlayerList> players;
    std::unique_ptr<CompositorLinux> compositorFront;
    std::unique_ptr<SinkLinux> sinkOutput;
    std::unique_ptr<CaptureWindow> window;
    std::unique_ptr<lx::CaptureLinux> capture;
    std::unique_ptr<mirel::platform::JobQueue> openQueue;
    std::atomic<std::uint64_t> latestRequest { 0 };
    juce::String cameraId;
    std::function<void (const FrameRef&, double)> frameCallback;
    bool cameraWanted = false;
    bool exposureLocked = false;
    bool hadDevice = false;
    std::mutex problemLock;
    juce::String problemText;
};
} // namespace mrcam
