// The engine's status and its picture-sound sync on the program's backend: a steered test camera
// on a private PipeWire server, a private X server with openbox, llvmpipe.

#include "camera/CameraEngine.h"
#include "camera/linux/FrameChannel.h"
#include "camera/ui/LinuxBackend.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/GStreamer.h"
#include "support/CapturedLog.h"
#include "support/EngineTestRig.h"
#include "support/FrameReaderProcess.h"
#include "support/Nv12Pixels.h"
#include "support/SoftwareGl.h"
#include "support/TempFolder.h"
#include "support/TestCameras.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

using mireltest::expectColour;
using mireltest::nv12Colour;

namespace
{
// A steered camera on a private server, the real backend and llvmpipe.
class EngineHealthOnLinux : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! mireltest::TestCameras::isInstalled())
            GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
        juce::String error;
        ASSERT_TRUE (cameras.start (error)) << error;
        ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    }

    void addCamera (const juce::String& colour, const juce::String& square = {})
    {
        mireltest::TestCameras::Steered camera;
        camera.nodeName = "test-cam-health";
        camera.description = "Test-Cam-Health";
        camera.colour = colour;
        camera.square = square;
        juce::String error;
        ASSERT_TRUE (cameras.add (camera, error)) << error;
        ASSERT_TRUE (cameras.waitUntilOffered ({ camera.nodeName })) << cameras.log();
    }

    juce::File writePicture (juce::Colour colour)
    {
        juce::Image picture (juce::Image::ARGB, 192, 108, true);
        picture.clear (picture.getBounds(), colour);
        const auto file = runtime.folder.getChildFile ("background.png");
        mirel::platform::CheckedFileOutputStream out (file);
        juce::PNGImageFormat format;
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (picture, out) && out.close());
        return file;
    }

    // The channel goes to the private server's runtime folder.
    mireltest::ScopedTempFolder runtime { "mirel-engine-health" };
    mireltest::SoftwareGl gl;
    const mireltest::CapturedLog log;
    mireltest::TestCameras cameras;
};

// The microphone's detector fed from a thread as the audio thread feeds it: silence in 10 ms
// blocks stamped with the engine's clock and a click at each flash the engine has seen, a set
// time after it.
class ClickFeeder
{
public:
    ClickFeeder (mrcam::CameraEngine::Impl& e, ClapDetector& d) : engine (e), detector (d), thread ([this] { run(); }) {}
    ~ClickFeeder()
    {
        stop = true;
        thread.join();
    }

    // From now on (a check just started) the clicks follow its flashes by ms.
    void follow (double ms)
    {
        const std::lock_guard lock (mutex);
        delayMs = ms;
        flashesTaken = 0;
        clicks.clear();
        made = 0;
    }

    int clicksMade() const { return made.load(); }

private:
    void run()
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 480;
        std::vector<float> block (blockSize);
        while (! stop)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            std::vector<double> flashes;
            {
                const std::lock_guard lock (engine.flashLock);
                flashes = engine.flashDetector.flashTimes;
            }
            const double now = juce::Time::getMillisecondCounterHiRes();
            double click = -1.0;
            {
                const std::lock_guard lock (mutex);
                for (; flashesTaken < flashes.size(); ++flashesTaken)
                    clicks.push_back (flashes[flashesTaken] + delayMs);
                if (! clicks.empty() && clicks.front() <= now)
                {
                    click = clicks.front();
                    clicks.pop_front();
                }
            }
            std::fill (block.begin(), block.end(), 0.0f);
            if (click < 0.0)
            {
                detector.scanBlock (block.data(), nullptr, blockSize, rate, now);
                continue;
            }
            // The click in the middle of a block that ends 5 ms after it.
            block[blockSize / 2] = 0.8f;
            detector.scanBlock (block.data(), nullptr, blockSize, rate, click + 5.0);
            ++made;
        }
    }

    mrcam::CameraEngine::Impl& engine;
    ClapDetector& detector;
    std::mutex mutex;
    double delayMs = 0.0;
    size_t flashesTaken = 0;
    std::deque<double> clicks;
    std::atomic<int> made { 0 };
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

// The streamer's camera: the key green of the camera shows the background picture, its grey square
// stays; another process reads frame after frame, and the status adds up the delays it measured.
TEST_F (EngineHealthOnLinux, TheKeyedCameraReachesTheReaderAndTheStatusAddsUpItsDelays)
{
    addCamera ("00b140", "808080");
    const juce::Colour backgroundColour ((juce::uint8) 200, (juce::uint8) 60, (juce::uint8) 40);
    const juce::Colour grey ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128);

    mrcam::CameraEngine engine (nullptr, [] { return mrcam::makeLinuxBackend(); });
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.backgroundAsset = "file:" + writePicture (backgroundColour).getFullPathName();
    scene.camera.chromaEnabled = true; // its key colour is the default 00b140
    scene.camera.colourAuto = false;
    engine.applyScene (scene);
    engine.setVirtualCameraEnabled (true);
    engine.start();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    mrcam::lx::FrameChannelReader reader;
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return reader.isOpen() || reader.open(); }, 20000));
    std::vector<std::uint8_t> bytes;
    mrcam::lx::FrameChannelView view;
    const auto squareShown = [&] {
        return reader.copyNewest (bytes, view) && view.width == 1920 && view.height == 1080
               && std::abs (nv12Colour (bytes, 1920, 1080, 960, 540).getRed() - 128) <= 4;
    };
    ASSERT_TRUE (mireltest::runMessageLoopUntil (squareShown, 30000)) << cameras.log() << log.lines().joinIntoString ("\n");
    // The camera fills the picture; its square is a third of the height in the middle.
    expectColour (nv12Colour (bytes, 1920, 1080, 960, 540), grey, 4, "the square");
    expectColour (nv12Colour (bytes, 1920, 1080, 960 - 40, 540 + 120), grey, 4, "the square, near its corner");
    expectColour (nv12Colour (bytes, 1920, 1080, 40, 40), backgroundColour, 4, "keyed, at the corner");
    expectColour (nv12Colour (bytes, 1920, 1080, 960 - 500, 540), backgroundColour, 4, "keyed, beside the square");
    expectColour (nv12Colour (bytes, 1920, 1080, 960, 1000), backgroundColour, 4, "keyed, below the square");

    // Three seconds on, the status of the last second (a loaded machine may hold the camera's
    // producer back for a second: the first second at its rate counts).
    mireltest::runMessageLoopFor (juce::jmax (0, (int) (started + 3000.0 - juce::Time::getMillisecondCounterHiRes())));
    auto& impl = mrcam::CameraEngineTestAccess::of (engine);
    mrcam::EngineStatus status;
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] {
            status = engine.getStatus();
            return status.sinkFramesPublished > 0 && std::abs (status.cameraFps - 30.0f) <= 3.0f;
        },
        10000));
    EXPECT_NEAR (status.cameraFps, 30.0f, 3.0f);
    EXPECT_GT (status.renderFps, 0.0f);
    EXPECT_TRUE (status.virtualCameraOpen);
    EXPECT_NEAR (status.sinkFramesPublished, status.renderFps, 0.2 * status.renderFps + 1.0) << "every frame drawn";
    EXPECT_EQ (status.sinkFramesFailed, 0);
    EXPECT_TRUE (status.cameraProblem.isEmpty()) << status.cameraProblem;
    // The status and the delay the engine measured belong to the same tick (both on this thread).
    ASSERT_GT (impl.cameraDelayMs, 0.0) << "the capture delay was measured";
    EXPECT_NEAR (status.avSync.pictureLatencyMs,
                 impl.cameraDelayMs + 33.3 + status.gpuMs + status.avSync.virtualCameraDelayMs, 0.1);
    EXPECT_GT (status.avSync.virtualCameraDelayMs, 0.0f);

    // Another process reading 10 s of frames (at the rate the loop draws here) gets one at every
    // tick of the render loop.
    const auto channelFolder = juce::File (mrcam::lx::frameChannelPath()).getParentDirectory();
    const int wanted = juce::jlimit (20, 300, juce::roundToInt (10.0f * status.renderFps));
    mireltest::FrameReaderProcess live (channelFolder, { "read", juce::String (wanted), "1000" });
    ASSERT_TRUE (live.started());
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return live.hasEnded(); }, 40000));
    const auto [frames, gaps] = live.frames();
    EXPECT_EQ (frames, wanted) << live.lines().joinIntoString ("\n");
    EXPECT_LE (gaps, frames / 10) << "frames are missed only now and then";
    EXPECT_TRUE (reader.copyNewest (bytes, view));
    expectColour (nv12Colour (bytes, 1920, 1080, 40, 40), backgroundColour, 4, "keyed, at the end");

    engine.stop();
}

// Voice in sync: the camera flashes once a second and the microphone's detector hears a click a
// set time after each flash; two checks with clicks 100 ms apart measure offsets 100 ms apart.
TEST_F (EngineHealthOnLinux, TwoClapChecksMeasureTheClicksDelayAgainstTheFlashes)
{
    addCamera ("202020");
    mireltest::FakeAudioSource audio;
    mrcam::CameraEngine engine (&audio, [] { return mrcam::makeLinuxBackend(); });
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.camera.colourAuto = false;
    engine.applyScene (scene);
    engine.start();
    auto& impl = mrcam::CameraEngineTestAccess::of (engine);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return engine.getStatus().cameraFps > 20.0f; }, 30000))
        << cameras.log() << log.lines().joinIntoString ("\n");

    ClickFeeder feeder (impl, audio.claps);
    double measured[2] {};
    const double delays[2] { 120.0, 220.0 };
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (juce::String ("clicks ") + juce::String (delays[run]) + " ms after the flashes");
        engine.startClapSync (8.0);
        ASSERT_EQ (engine.clapSyncState().clapState, 1) << engine.clapSyncState().clapMessage;
        feeder.follow (delays[run]);
        // Three white frames at each whole second of the window (a frame the capture drops on a
        // loaded machine still leaves two in a row).
        const auto begin = juce::Time::getMillisecondCounterHiRes();
        for (int i = 1; i <= 7; ++i)
        {
            mireltest::runMessageLoopFor (juce::jmax (0, (int) (begin + 1000.0 * i - juce::Time::getMillisecondCounterHiRes())));
            ASSERT_TRUE (cameras.send ("test-cam-health", "flash 3"));
        }
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return engine.clapSyncState().clapState != 1; }, 5000));
        // Read before the next tick, which moves the capture delay on.
        const auto state = engine.clapSyncState();
        const double cameraDelay = juce::jmax (0.0, impl.cameraDelayMs);
        EXPECT_EQ (state.clapState, 2) << state.clapMessage;
        size_t seen = 0;
        {
            const std::lock_guard lock (impl.flashLock);
            seen = impl.flashDetector.flashTimes.size();
        }
        EXPECT_GE (state.clapPairs, 4) << seen << " flashes seen, " << feeder.clicksMade() << " clicks made";
        EXPECT_LE (state.clapSpreadMs, 25.0f);
        // The correction is the offset less what the model knew: the input side against the
        // capture delay and a frame.
        measured[run] = state.clapCorrectionResultMs + audio.baseLatencyMs() - (cameraDelay + 33.3);
        EXPECT_NEAR (measured[run], delays[run], 10.0);
        EXPECT_FALSE (audio.claps.isEnabled()) << "the check disarmed the detector";
    }
    EXPECT_NEAR (measured[1] - measured[0], 100.0, 10.0) << measured[0] << " then " << measured[1];

    engine.stop();
}
