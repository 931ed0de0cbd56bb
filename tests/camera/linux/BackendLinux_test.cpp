/*
 * Runs the Linux camera backend through its public calls with no GL device, on software and
 * hardware device requests, across a simulated device loss and with live PipeWire cameras. A test
 * builds its own BackendLinux with a window factory and, where it needs to steer or watch the
 * inside, a Seams struct whose hooks replace device creation or run around a camera open. Whatever
 * the hooks and frame callbacks record is kept in atomics or under a mutex, because the test reads
 * it while the backend may be writing. The hooks have to be in place before the backend is
 * constructed, since the constructor already asks for a device.
 */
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
#include "support/MessagePump.h"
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
    // The argument is ignored: the record keeps just the fact that the window was asked to show.
    void show (bool) override { visible = true; }
    void hide() override { visible = false; }
    bool isVisible() override { return visible; }
    // Counts calls without looking at the frame, so an empty frame would count as well.
    void present (const mrcam::FrameRef&) override { ++presented; }

    // Atomic, so a test can read both values whichever thread the backend calls the window from.
    std::atomic<bool> visible { false };
    std::atomic<int> presented { 0 };
};

// The device pointer is ignored, so a window can be made even when there is no GPU device. The
// test without any device relies on this when it expects captureWindow() not to be null.
BackendLinux::WindowFactory recordingWindow()
{
    return [] (const mrcam::lx::GpuDevice*) -> std::unique_ptr<mrcam::CaptureWindow>
    { return std::make_unique<RecordingWindow>(); };
}

// Device creation that fails with the text given, or the real one while the text is empty.
struct DeviceSeam
{
    // Shared pointers, because the lambda made in seams() copies them: a later failWith still
    // steers a backend that was built earlier, and the lambda does not depend on the lifetime of
    // this struct.
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<juce::String> failure = std::make_shared<juce::String>();

    // Takes effect at the next device creation and leaves existing devices alone. An empty text
    // switches back to real creation, which the reset test uses to let the backend recover after
    // "busy" and "gone".
    void failWith (const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard (*mutex);
        *failure = text;
    }

    BackendLinux::Seams seams() const
    {
        BackendLinux::Seams s;
        s.createDevice = [m = mutex, f = failure] (bool software, juce::String* error)
        {
            {
                // The lock covers just the look at the text. It is released before the real
                // creation below, so a slow driver call does not hold up failWith.
                const std::lock_guard<std::mutex> guard (*m);
                if (f->isNotEmpty())
                {
                    *error = *f;
                    // A failure is the pair of a null device and a filled error text. The software
                    // flag plays no part in it, so the fallback to the software renderer fails
                    // with the same text as the hardware request.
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
    // The order of these members matters: the variable takes its value from the folder's path, so
    // the folder must be constructed first. Destruction runs in reverse, so the folder still
    // exists while the variable goes out of scope.
    mireltest::ScopedTempFolder runtime { "mirel-backend" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    mireltest::SoftwareGl gl;
};
} // namespace

TEST_F (BackendTest, WithoutAnyDeviceEverythingAnswersAndNothingOpens)
{
    const mireltest::CapturedLog log;
    DeviceSeam seam;
    // Set before the backend is built, because the constructor makes the device and the log is
    // compared straight after it.
    seam.failWith ("EGL_NOT_INITIALIZED (test)");
    BackendLinux backend (recordingWindow(), seam.seams());
    // Two lines for one construction: the hardware request fails first, then the software renderer
    // that was tried in its place.
    EXPECT_EQ (log.lines(),
               juce::StringArray ({ "Mirel camera: no GPU device (EGL_NOT_INITIALIZED (test)), using the "
                                    "software renderer: the Livestream tab stays off",
                                    "Mirel camera: no OpenGL device at all (EGL_NOT_INITIALIZED (test))" }));
    // The compositor and the player are still objects that can be called; they report that they
    // are not ready or return an error text, so callers need no null checks.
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
    // Never having had a device is not the same as having lost one: nothing is reported as lost,
    // and a reset has nothing to make again.
    EXPECT_FALSE (backend.isDeviceLost());
    EXPECT_FALSE (backend.resetGpu());
    EXPECT_EQ (backend.deviceLostReason(), "no device");
    const auto frame = mireltest::refOf (mireltest::bgraFrame (64, 36, [] (int, int) { return Bgr { 1, 2, 3 }; }));
    // A refused publish must leave no trace: the sink stays closed and no channel file appears at
    // the path where a reader would look for one.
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
        // Lives for one pass of the loop and is declared before the backend, so the setting holds
        // for the probe, the construction and the destruction of everything made in that pass.
        const mireltest::ScopedEnvironmentVariable software ("MIREL_CAMERA_SOFTWARE_GPU", c.variable);
        juce::String hardwareError;
        // An independent probe with the same hardware request. It says whether a hardware device
        // is to be had under this setting, and its error text is what the backend has to pass on
        // in gpuError.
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
        // Holds in both cases: with gpuReady false the backend still composes on the software
        // renderer, and the player made below is a real one rather than a NoPlayer.
        EXPECT_TRUE (backend.compositor()->isReady());
        EXPECT_EQ (dynamic_cast<mrcam::NoPlayer*> (backend.newBackgroundPlayer().get()), nullptr);
    }
}

TEST_F (BackendTest, AResetMakesANewDeviceWithTheCompositorsState)
{
    DeviceSeam seam;
    BackendLinux backend (recordingWindow(), seam.seams());
    ASSERT_TRUE (backend.compositor()->isReady());
    // With nothing lost a reset succeeds without replacing the device, hence no retired device
    // afterwards.
    EXPECT_TRUE (backend.resetGpu()) << "a healthy device";
    EXPECT_EQ (backend.retiredDeviceCount(), 0);

    mrcam::SceneSettings scene;
    scene.landscape = 1;
    const juce::Image picture (juce::Image::ARGB, 4, 4, true), label (juce::Image::ARGB, 6, 2, true);
    backend.compositor()->setScene (scene);
    backend.compositor()->setLayerImage (0, picture);
    backend.compositor()->setRenderScale (0.5f);
    backend.compositor()->setSeatLabel (2, label);
    // Kept for comparing addresses and not dereferenced.
    auto* old = backend.currentDevice();

    // Capturing starts here, after construction, so the counts below cover just the lines of the
    // loss and the resets.
    const mireltest::CapturedLog log;
    backend.simulateDeviceLoss();
    EXPECT_TRUE (backend.isDeviceLost());
    EXPECT_EQ (backend.deviceLostReason(), "GL context lost (simulated)");
    ASSERT_TRUE (backend.resetGpu());
    EXPECT_NE (backend.currentDevice(), old);
    EXPECT_EQ (backend.retiredDeviceCount(), 1);
    EXPECT_FALSE (backend.isDeviceLost());
    ASSERT_TRUE (backend.compositor()->isReady());
    // Read from the renderer that belongs to the new device. The four settings were made before
    // the loss and are not set again, so finding them here shows that the reset carried them over.
    const auto in = backend.compositorLinux().getRenderer()->inputs();
    EXPECT_EQ (in.scene.landscape, 1);
    ASSERT_EQ (in.layerImages.size(), 1u);
    // Comparing juce::Image objects compares the shared pixel data they refer to, not the pixels,
    // so an equal-looking copy would fail here.
    EXPECT_EQ (in.layerImages[0], picture);
    EXPECT_EQ (in.renderScale, 0.5f);
    EXPECT_EQ (in.seatLabels[2], label);
    EXPECT_EQ (log.count ("Mirel camera: GPU lost (GL context lost (simulated)), making it again on llvmpipe"), 1)
        << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.count ("Mirel camera: GPU made again in "), 1);

    // No new device: the old one stays, each distinct text logged once.
    backend.simulateDeviceLoss();
    // The lost device is still the current one until a reset succeeds, so this pointer must
    // survive the three failed attempts below.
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
    // One from the first reset and one from this one: the failed attempts in between retired
    // nothing.
    EXPECT_EQ (backend.retiredDeviceCount(), 2);
}

TEST_F (BackendTest, ReadbackImageIsNearestNeighbourAndOpaque)
{
    BackendLinux backend (recordingWindow());
    auto source = mireltest::bgraFrame (1920, 1080,
                                        [] (int x, int y) {
                                            // Makes a pixel tell its own position. Blue repeats
                                            // every 256 columns and red counts the repeats: column
                                            // 1914 gives blue 122 and red 7 * 30 = 210, and the
                                            // last column still fits in a byte.
                                            return Bgr { x % 256, y % 256, (x / 256) * 30 };
                                        });
    // The alpha of the whole source becomes 7, so the 255 expected below can only come from the
    // readback itself.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            source->writablePlane (0)[y * source->stride (0) + x * 4 + 3] = 7; // alpha
    const auto frame = mireltest::refOf (source);
    // The box is a limit and the shape is kept: 1920 / 320 = 6, so the height becomes 1080 / 6 =
    // 180.
    const auto small = backend.readbackImage (frame, 320, 320);
    ASSERT_EQ (small.getWidth(), 320);
    ASSERT_EQ (small.getHeight(), 180);
    // Target pixel (100, 50) must be source pixel (600, 300): blue 88, green 44, red 60. An
    // average over the six columns 600 to 605 would give a blue above 88, so exact equality tells
    // nearest neighbour from smoothing.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 319, 179 }, { 100, 50 }, { 7, 170 } })
    {
        const auto c = small.getPixelAt (x, y);
        EXPECT_EQ (c.getAlpha(), 255);
        EXPECT_EQ (c.getBlue(), (x * 6) % 256);
        EXPECT_EQ (c.getGreen(), (y * 6) % 256);
        EXPECT_EQ (c.getRed(), ((x * 6) / 256) * 30);
    }
    // A box larger than the frame does not enlarge it.
    const auto full = backend.readbackImage (frame, 4000, 4000);
    EXPECT_EQ (full.getWidth(), 1920);
    EXPECT_EQ (full.getHeight(), 1080);
    int calls = 0;
    EXPECT_TRUE (backend.readbackScaledPixels (frame, 480, 480,
                                               [&] (const std::uint8_t*, int w, int h, size_t)
                                               {
                                                   ++calls;
                                                   EXPECT_EQ (w, 480);
                                                   EXPECT_EQ (h, 270);
                                               }));
    EXPECT_TRUE (backend.readbackPixels (frame,
                                         [&] (const std::uint8_t*, int w, int, size_t stride)
                                         {
                                             ++calls;
                                             EXPECT_EQ (w, 1920);
                                             // Rows may be padded, so a reader has to step by the
                                             // stride; 1920 * 4 = 7680 bytes is the least it can
                                             // be.
                                             EXPECT_GE (stride, 1920u * 4);
                                         }));
    // Read right after the two calls without any waiting, so each callback must have run once
    // before its readback returned.
    EXPECT_EQ (calls, 2);
    // The timed frame refers to the same frame object; no pixels are copied.
    EXPECT_EQ (backend.makeTimedFrame (frame, 2.5).frame.get(), frame.get());
}

namespace
{
// Frames of one camera as the engine's callback receives them.
struct CameraFrames
{
    std::atomic<int> count { 0 };

    std::function<void (const mrcam::FrameRef&, double)> callback()
    {
        return [this] (const mrcam::FrameRef& frame, double)
        {
            // Empty frames are left out, so a rising count means that real pictures arrive.
            if (! frame.isEmpty())
                ++count;
        };
    }
};

// The backend with two steered cameras on a private PipeWire server.
class BackendCameras : public BackendTest
{
protected:
    // The base fixture's members exist by now, so XDG_RUNTIME_DIR already names the temporary
    // folder when the server starts. A skip or a failed ASSERT in here keeps the test body from
    // running.
    void SetUp() override
    {
        if (! mireltest::TestCameras::isInstalled())
            GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
        juce::String error;
        ASSERT_TRUE (cameras.start (error)) << error;
        ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
        for (const auto& [node, name, colour] : { std::tuple { "test-cam-a", "Test-Cam-A", "c8285a" },
                                                  std::tuple { "test-cam-b", "Test-Cam-B", "2850c8" } })
        {
            mireltest::TestCameras::Steered camera;
            camera.nodeName = node;
            camera.description = name;
            camera.width = 640;
            camera.height = 480;
            camera.colour = colour;
            ASSERT_TRUE (cameras.add (camera, error)) << error;
        }
        // The server offering a camera does not mean that the program's own list has it yet, so
        // idOf then polls that list separately.
        ASSERT_TRUE (cameras.waitUntilOffered ({ "test-cam-a", "test-cam-b" })) << cameras.log();
        idA = idOf ("Test-Cam-A");
        idB = idOf ("Test-Cam-B");
        ASSERT_TRUE (idA.isNotEmpty() && idB.isNotEmpty());
    }

    // Polls for up to 10 s and returns an empty id if the name never turns up, which SetUp treats
    // as a failure.
    static juce::String idOf (const juce::String& name)
    {
        juce::String id;
        mireltest::within (10000,
                           [&]
                           {
                               for (const auto& d : mrcam::lx::enumerateCameraDevices())
                                   if (d.name == name)
                                       id = d.id;
                               return id.isNotEmpty();
                           });
        return id;
    }

    mireltest::TestCameras cameras;
    juce::String idA, idB;
};
} // namespace

TEST_F (BackendCameras, OpeningNeverWaitsAndANewerOpenCancelsAnOlderOne)
{
    std::mutex mutex;
    std::vector<std::pair<juce::String, juce::String>> outcomes;
    auto outcomesNow = [&]
    {
        // The hook writes from another thread; returning a copy lets the checks run on a snapshot
        // without holding the lock.
        const std::lock_guard<std::mutex> guard (mutex);
        return outcomes;
    };
    BackendLinux::Seams seams;
    // Just camera A is held, so whatever delays camera B comes from the way the backend handles
    // the older open.
    seams.beforeOpen = [this] (const juce::String& id)
    {
        if (id == idA)
            std::this_thread::sleep_for (std::chrono::seconds (5)); // a driver that does not answer
    };
    seams.afterOpen = [&] (const juce::String& id, const juce::String& result)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        outcomes.emplace_back (id, result);
    };
    BackendLinux backend (recordingWindow(), seams);

    // JUCE timers fire on the message thread, so the count rises just while that thread runs its
    // loop. Ten ticks of 20 ms show that the pending open does not occupy it.
    struct Ticks : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    } ticks;
    ticks.startTimer (20);

    CameraFrames a, b;
    const auto start = std::chrono::steady_clock::now();
    // An empty text means that the request was accepted, not that the camera is open.
    EXPECT_EQ (backend.openCamera (idA, a.callback()), "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT (took, std::chrono::seconds (1)) << "the open is held for 5 s";
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return ticks.count >= 10; }, 3000)) << "the message thread runs meanwhile";
    // At most about 4 s have passed (1 s for the call, 3 s for the pump), less than the 5 s hold,
    // so A cannot have an outcome yet.
    EXPECT_TRUE (outcomesNow().empty());

    EXPECT_EQ (backend.openCamera (idB, b.callback()), "");
    // The long limit covers the rest of A's hold as well as B's own start.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return b.count.load() > 5; }, 20000)) << cameras.log();
    const auto seen = outcomesNow();
    ASSERT_EQ (seen.size(), 2u);
    // The superseded open is reported too, and before the newer one; an empty result, as for B,
    // stands for success.
    EXPECT_EQ (seen[0], std::pair (idA, juce::String ("cancelled")));
    EXPECT_EQ (seen[1], std::pair (idB, juce::String()));
    EXPECT_EQ (a.count.load(), 0);
    EXPECT_TRUE (backend.cameraText().startsWith ("Test-Cam-B")) << backend.cameraText();
    EXPECT_EQ (backend.cameraProblemText(), "");

    backend.closeCamera();
    // Taken directly after the close: a camera still running would raise the count during the 300
    // ms that follow.
    const int afterClose = b.count.load();
    mireltest::pumpFor (300);
    EXPECT_EQ (b.count.load(), afterClose) << "no frame once closeCamera returned";
}

TEST_F (BackendCameras, TheExposureLockFollowsANewCameraAndFramesFlowThroughAReset)
{
    std::mutex mutex;
    std::vector<bool> locks;
    auto locksNow = [&]
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return locks;
    };
    BackendLinux::Seams seams;
    seams.exposureAfterOpen = [&] (bool locked)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        locks.push_back (locked);
    };
    BackendLinux backend (recordingWindow(), seams);

    CameraFrames a, b;
    ASSERT_EQ (backend.openCamera (idA, a.callback()), "");
    ASSERT_TRUE (mireltest::within (20000, [&] { return a.count.load() > 2; })) << cameras.log();
    EXPECT_TRUE (locksNow().empty()) << "opened with the option off";

    // The text names what this camera cannot adjust, yet the option itself stays on: the next
    // camera opened has to get the lock.
    EXPECT_EQ (backend.setExposureLock (true), "exposure not adjustable, white balance not adjustable");
    ASSERT_EQ (backend.openCamera (idB, b.callback()), "");
    ASSERT_TRUE (mireltest::within (20000, [&] { return b.count.load() > 2; })) << cameras.log();
    // Waited for on its own, because frames having arrived does not prove that the hook has
    // already run.
    ASSERT_TRUE (mireltest::within (5000, [&] { return locksNow().size() == 1; }));
    EXPECT_EQ (locksNow(), std::vector<bool> { true });

    backend.simulateDeviceLoss();
    ASSERT_TRUE (backend.resetGpu());
    // Counting starts after the reset, so frames from the old device cannot satisfy the check.
    const int atReset = b.count.load();
    EXPECT_TRUE (mireltest::within (10000, [&] { return b.count.load() > atReset + 5; }))
        << "the camera keeps streaming";
    EXPECT_EQ (locksNow().size(), 1u) << "a reset does not reopen the camera";
}
