#include "CapturedLog.h"
#include "RendererTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "camera/BackgroundPlayer.h"
#include "camera/CaptureWindow.h"
#include "camera/PlayerLinux.h"
#include "camera/VirtualCameraSink.h"
#include "camera/linux/BackendLinux.h"
#include "camera/linux/CameraDevices.h"
#include "camera/linux/CompositorLinux.h"
#include "camera/linux/FrameChannel.h"
#include "platform/GStreamer.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using mireltest::Bgr;
using mrcam::BackendLinux;

namespace
{
// The output window as a record of what the backend asked of it.
struct RecordingWindow : mrcam::CaptureWindow
{
    void show (bool) override { visible = true; }
    void hide() override { visible = false; }
    bool isVisible() override { return visible; }
    void present (const mrcam::FrameRef&) override { ++presented; }

    std::atomic<bool> visible { false };
    std::atomic<int> presented { 0 };
};

BackendLinux::WindowFactory recordingWindow()
{
    return [] (const mrcam::lx::GpuDevice*) -> std::unique_ptr<mrcam::CaptureWindow> {
        return std::make_unique<RecordingWindow>();
    };
}

// Device creation that fails with the text given, or the real one while the text is empty.
struct DeviceSeam
{
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<juce::String> failure = std::make_shared<juce::String>();

    void failWith (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (*mutex);
        *failure = text;
    }

    BackendLinux::Seams seams() const
    {
        BackendLinux::Seams s;
        s.createDevice = [m = mutex, f = failure] (bool software, juce::String* error) {
            {
                const std::lock_guard<std::mutex> guard (*m);
                if (f->isNotEmpty())
                {
                    *error = *f;
                    return std::unique_ptr<mrcam::lx::GpuDevice>();
                }
            }
            return mrcam::lx::createGpuDevice (software, error);
        };
        return s;
    }
};

class BackendTest : public ::testing::Test
{
protected:
    mireltest::ScopedTempFolder runtime { "mirel-backend" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    mireltest::SoftwareGl gl;
};
} // namespace

TEST_F (BackendTest, WithoutAnyDeviceEverythingAnswersAndNothingOpens)
{
    const mireltest::CapturedLog log;
    DeviceSeam seam;
    seam.failWith ("EGL_NOT_INITIALIZED (test)");
    BackendLinux backend (recordingWindow(), seam.seams());
    EXPECT_EQ (log.lines(), juce::StringArray ({ "Mirel camera: no GPU device (EGL_NOT_INITIALIZED (test)), using the "
                                                 "software renderer: the Livestream tab stays off",
                                                 "Mirel camera: no OpenGL device at all (EGL_NOT_INITIALIZED (test))" }));
    EXPECT_FALSE (backend.compositor()->isReady());
    EXPECT_EQ (backend.newBackgroundPlayer()->open ("/nowhere.mp4"), "no OpenGL 4.3 device");
    EXPECT_EQ (backend.openCamera ("pipewire:any", [] (const mrcam::FrameRef&, double) {}), "no OpenGL 4.3 device");
    EXPECT_EQ (backend.setExposureLock (true), "no camera");
    const auto caps = backend.fillGpuCaps();
    EXPECT_FALSE (caps.gpuReady);
    EXPECT_EQ (caps.gpuError, "no OpenGL 4.3 device");
    EXPECT_EQ (caps.featureLevel, 0);
    EXPECT_EQ (caps.qualityTier, -1);
    EXPECT_TRUE (caps.osText.isNotEmpty());
    EXPECT_FALSE (backend.isDeviceLost());
    EXPECT_FALSE (backend.resetGpu());
    EXPECT_EQ (backend.deviceLostReason(), "no device");
    const auto frame = mireltest::refOf (mireltest::bgraFrame (64, 36, [] (int, int) { return Bgr { 1, 2, 3 }; }));
    EXPECT_FALSE (backend.sink()->publish (frame));
    EXPECT_FALSE (backend.sink()->isOpen());
    EXPECT_FALSE (juce::File (mrcam::lx::frameChannelPath()).exists());
    EXPECT_FALSE (backend.readbackImage (frame, 10, 10).isValid());
    EXPECT_NE (backend.captureWindow(), nullptr);
}

TEST_F (BackendTest, GpuReadyOnlyForADeviceThatCountsAsAGpu)
{
    struct Case
    {
        const char* variable;
        bool ready;
    };
    for (const auto& c : { Case { "", false }, Case { "1", true } })
    {
        SCOPED_TRACE (c.variable);
        const mireltest::ScopedEnvironmentVariable software ("MIREL_CAMERA_SOFTWARE_GPU", c.variable);
        juce::String hardwareError;
        const bool hardware = mrcam::lx::createGpuDevice (false, &hardwareError) != nullptr;
        BackendLinux backend (recordingWindow());
        const auto caps = backend.fillGpuCaps();
        EXPECT_EQ (caps.gpuReady, c.ready);
        EXPECT_EQ (caps.gpuError, c.ready ? juce::String() : hardwareError);
        EXPECT_EQ (hardware, c.ready);
        EXPECT_TRUE (caps.hevcDecoder) << "Debian's FFmpeg decodes HEVC";
        EXPECT_TRUE (caps.gpuName.containsIgnoreCase ("llvmpipe")) << caps.gpuName;
        EXPECT_GE (caps.featureLevel, 0x4300);
        EXPECT_TRUE (caps.driverVersion.isNotEmpty());
        EXPECT_TRUE (backend.compositor()->isReady());
        EXPECT_EQ (dynamic_cast<mrcam::NoPlayer*> (backend.newBackgroundPlayer().get()), nullptr);
    }
}

TEST_F (BackendTest, AResetMakesANewDeviceWithTheCompositorsState)
{
    DeviceSeam seam;
    BackendLinux backend (recordingWindow(), seam.seams());
    ASSERT_TRUE (backend.compositor()->isReady());
    EXPECT_TRUE (backend.resetGpu()) << "a healthy device";
    EXPECT_EQ (backend.retiredDeviceCount(), 0);

    mrcam::SceneSettings scene;
    scene.landscape = 1;
    const juce::Image picture (juce::Image::ARGB, 4, 4, true), label (juce::Image::ARGB, 6, 2, true);
    backend.compositor()->setScene (scene);
    backend.compositor()->setLayerImage (0, picture);
    backend.compositor()->setRenderScale (0.5f);
    backend.compositor()->setSeatLabel (2, label);
    auto* old = backend.currentDevice();

    const mireltest::CapturedLog log;
    backend.simulateDeviceLoss();
    EXPECT_TRUE (backend.isDeviceLost());
    EXPECT_EQ (backend.deviceLostReason(), "GL context lost (simulated)");
    ASSERT_TRUE (backend.resetGpu());
    EXPECT_NE (backend.currentDevice(), old);
    EXPECT_EQ (backend.retiredDeviceCount(), 1);
    EXPECT_FALSE (backend.isDeviceLost());
    ASSERT_TRUE (backend.compositor()->isReady());
    const auto in = backend.compositorLinux().getRenderer()->inputs();
    EXPECT_EQ (in.scene.landscape, 1);
    ASSERT_EQ (in.layerImages.size(), 1u);
    EXPECT_EQ (in.layerImages[0], picture);
    EXPECT_EQ (in.renderScale, 0.5f);
    EXPECT_EQ (in.seatLabels[2], label);
    EXPECT_EQ (log.count ("Mirel camera: GPU lost (GL context lost (simulated)), making it again on llvmpipe"), 1)
        << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.count ("Mirel camera: GPU made again in "), 1);

    // No new device: the old one stays, each distinct text logged once.
    backend.simulateDeviceLoss();
    old = backend.currentDevice();
    seam.failWith ("busy");
    EXPECT_FALSE (backend.resetGpu());
    EXPECT_FALSE (backend.resetGpu());
    seam.failWith ("gone");
    EXPECT_FALSE (backend.resetGpu());
    EXPECT_EQ (backend.currentDevice(), old);
    EXPECT_EQ (log.count ("Mirel camera: no new GPU device yet (busy)"), 1);
    EXPECT_EQ (log.count ("Mirel camera: no new GPU device yet (gone)"), 1);
    seam.failWith ({});
    EXPECT_TRUE (backend.resetGpu());
    EXPECT_EQ (backend.retiredDeviceCount(), 2);
}

TEST_F (BackendTest, ReadbackImageIsNearestNeighbourAndOpaque)
{
    BackendLinux backend (recordingWindow());
    auto source = mireltest::bgraFrame (1920, 1080, [] (int x, int y) { return Bgr { x % 256, y % 256, (x / 256) * 30 }; });
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            source->writablePlane (0)[y * source->stride (0) + x * 4 + 3] = 7; // alpha
    const auto frame = mireltest::refOf (source);
    const auto small = backend.readbackImage (frame, 320, 320);
    ASSERT_EQ (small.getWidth(), 320);
    ASSERT_EQ (small.getHeight(), 180);
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 319, 179 }, { 100, 50 }, { 7, 170 } })
    {
        const auto c = small.getPixelAt (x, y);
        EXPECT_EQ (c.getAlpha(), 255);
        EXPECT_EQ (c.getBlue(), (x * 6) % 256);
        EXPECT_EQ (c.getGreen(), (y * 6) % 256);
        EXPECT_EQ (c.getRed(), ((x * 6) / 256) * 30);
    }
    const auto full = backend.readbackImage (frame, 4000, 4000);
    EXPECT_EQ (full.getWidth(), 1920);
    EXPECT_EQ (full.getHeight(), 1080);
    int calls = 0;
    EXPECT_TRUE (backend.readbackScaledPixels (frame, 480, 480, [&] (const std::uint8_t*, int w, int h, size_t) {
        ++calls;
        EXPECT_EQ (w, 480);
        EXPECT_EQ (h, 270);
    }));
    EXPECT_TRUE (backend.readbackPixels (frame, [&] (const std::uint8_t*, int w, int, size_t stride) {
        ++calls;
        EXPECT_EQ (w, 1920);
        EXPECT_GE (stride, 1920u * 4);
    }));
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (backend.makeTimedFrame (frame, 2.5).frame.get(), frame.get());
}
