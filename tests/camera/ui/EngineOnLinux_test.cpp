// The engine on the program's backend from a test camera to the frame channel and the output
// window: a private PipeWire server, a private X server with openbox, llvmpipe.

#include "camera/CameraEngine.h"
#include "camera/linux/FrameChannel.h"
#include "camera/ui/LinuxBackend.h"
#include "camera/ui/OutputWindow.h"
#include "camera/ui/WindowLinux.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/GStreamer.h"
#include "support/CapturedLog.h"
#include "support/EngineTestRig.h"
#include "support/FrameReaderProcess.h"
#include "support/Nv12Pixels.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SoftwareGl.h"
#include "support/TempFolder.h"
#include "support/TestCameras.h"
#include "support/WaitFor.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

using mireltest::expectColour;
using mireltest::nv12Colour;

// One engine goes through the whole run, and the steps build on each other: the channel's picture
// is checked first, then a second process reads it, then the window is compared, and last the
// engine is stopped to see what stays behind.
TEST (EngineOnLinux, ACameraReachesTheFrameChannelAndTheOutputWindow)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    // The channel goes to the private server's runtime folder.
    mireltest::ScopedTempFolder runtime { "mirel-engine-linux" };
    mireltest::ScopedEnvironmentVariable probe { "MIREL_CAMERA_PROBE", "1" };
    mireltest::SoftwareGl gl;
    // Captures from before the engine exists, since its lines are printed when no picture comes
    // and are searched for the probe's line near the end.
    const mireltest::CapturedLog log;

    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    mireltest::TestCameras::Steered camera;
    camera.nodeName = "test-cam-a";
    camera.description = "Test-Cam-A";
    // In decimal this is 200, 40, 90, the cameraColour that the pictures are compared with below.
    camera.colour = "c8285a";
    ASSERT_TRUE (cameras.add (camera, error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "test-cam-a" })) << cameras.log();

    // The background picture.
    const juce::Colour backgroundColour ((juce::uint8) 30, (juce::uint8) 160, (juce::uint8) 60);
    // A single colour in the 16:9 shape of the 1920x1080 output, so scaling it up leaves the
    // colour as it is.
    juce::Image picture (juce::Image::ARGB, 192, 108, true);
    picture.clear (picture.getBounds(), backgroundColour);
    const auto pictureFile = runtime.folder.getChildFile ("background.png");
    {
        // The block ends the stream before the engine opens the file, and close() is part of the
        // condition so that a failed last write is noticed here.
        mirel::platform::CheckedFileOutputStream out (pictureFile);
        juce::PNGImageFormat format;
        ASSERT_TRUE (out.openedOk() && format.writeImageToStream (picture, out) && out.close());
    }

    mrcam::CameraEngine engine (nullptr, [] { return mrcam::makeLinuxBackend(); });
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.backgroundAsset = "file:" + pictureFile.getFullPathName();
    // At half size the camera leaves the background in view around it, so the centre (960, 540)
    // shows the camera and (40, 40) the background.
    scene.camera.scale = 0.5f;
    // An automatic correction could shift the colours, which are compared to within a few steps.
    scene.camera.colourAuto = false;
    engine.applyScene (scene);
    engine.setVirtualCameraEnabled (true);
    engine.setOutputWindowShown (true);
    engine.start();
    auto& backend = *mrcam::CameraEngineTestAccess::of (engine).backend;
    auto* window = dynamic_cast<mrcam::WindowLinux*> (backend.captureWindow());
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->outputWindow(), nullptr);

    // Frames of the camera in the channel, as a live app reads them.
    const juce::Colour cameraColour ((juce::uint8) 200, (juce::uint8) 40, (juce::uint8) 90);
    mrcam::lx::FrameChannelReader reader;
    // The channel may not be there yet, so open() is tried again until it succeeds; isOpen() comes
    // first so that an open reader isn't opened twice.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return reader.isOpen() || reader.open(); }, 20000));
    std::vector<std::uint8_t> bytes;
    mrcam::lx::FrameChannelView view;
    auto cameraInPicture = [&]
    {
        // The size is checked before the pixels, because nv12Colour is told 1920x1080 and would
        // look in the wrong places in a frame of another size.
        if (! reader.copyNewest (bytes, view) || view.width != 1920 || view.height != 1080)
            return false;
        const auto centre = nv12Colour (bytes, 1920, 1080, 960, 540);
        // Early frames may lack the camera. The background's red is 30, far from 200, so such a
        // frame doesn't end the wait.
        return std::abs (centre.getRed() - 200) <= 4 && std::abs (centre.getGreen() - 40) <= 4;
    };
    ASSERT_TRUE (mireltest::runMessageLoopUntil (cameraInPicture, 30000))
        << cameras.log() << log.lines().joinIntoString ("\n");
    // bytes still holds the frame that ended the wait, so both points come from one picture. Blue
    // is checked only here.
    expectColour (nv12Colour (bytes, 1920, 1080, 960, 540), cameraColour, 4, "the camera");
    expectColour (nv12Colour (bytes, 1920, 1080, 40, 40), backgroundColour, 4, "the background");

    // Another process reading 10 s of frames gets frame after frame.
    const auto channelFolder = juce::File (mrcam::lx::frameChannelPath()).getParentDirectory();
    // 300 frames in 10 s are 30 a second. With 300 read, at most 29 gaps pass.
    mireltest::FrameReaderProcess live (channelFolder, { "read", "300", "2000" });
    ASSERT_TRUE (live.started());
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return live.hasEnded(); }, 40000));
    const auto [frames, gaps] = live.frames();
    EXPECT_EQ (frames, 300) << live.lines().joinIntoString ("\n");
    EXPECT_LT (gaps, frames / 10) << "frames are missed only now and then";

    // The window shows the same picture.
    ASSERT_TRUE (window->isVisible());
    juce::Image shown;
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&]
        {
            // The picture is shared under frameMutex. createCopy duplicates the pixels, where a
            // plain Image assignment would share them, so the comparisons below need no lock.
            const std::lock_guard<std::mutex> lock (window->outputWindow()->state().frameMutex);
            shown = window->outputWindow()->state().picture.createCopy();
            return shown.isValid();
        },
        5000));
    expectColour (shown.getPixelAt (shown.getWidth() / 2, shown.getHeight() / 2), cameraColour, 6,
                  "the window's camera");
    // Points are taken as fractions of the size, since the window needn't be 1920x1080; a fiftieth
    // in from the corner lies outside the half-size camera.
    expectColour (shown.getPixelAt (shown.getWidth() / 50, shown.getHeight() / 50), backgroundColour, 6,
                  "the window's background");

    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return log.count ("[Mirel Camera probe] ") > 0; }, 5000));

    engine.stop();
    // The window object is still used after stop(), which hides it; the hiding may need the
    // message loop, hence the wait.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! window->isVisible(); }, 5000));
    mrcam::lx::FrameChannelReader after;
    // The channel can still be opened after the stop, and its writer state tells a reader that no
    // more frames are coming.
    ASSERT_TRUE (after.open());
    EXPECT_EQ (after.writerState(), mrcam::lx::writerStopped);
}
