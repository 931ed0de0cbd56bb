/*
 * Runs CaptureLinux against test cameras offered through PipeWire and checks opening, frame
 * delivery, loss, recovery and closing. CaptureServer starts the camera server for each test and
 * finds cameras by name. Received collects what the capture's callbacks deliver and lets the test
 * thread wait for it under one mutex. A usual test adds a camera, looks up its id, attaches
 * Received, opens the capture and then waits on counts, while commands such as hold, resume,
 * unplug and replug change what the camera does.
 */
#include "camera/FrameConvert.h"
#include "camera/linux/CameraDevices.h"
#include "camera/linux/CaptureLinux.h"
#include "platform/GStreamer.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace mrcam::lx;
using mireltest::TestCameras;
using namespace std::chrono_literals;

namespace
{
// What a capture handed out, with waits on it.
struct Received
{
    // Callbacks write the fields below under this mutex while the test thread reads them.
    std::mutex mutex;
    std::condition_variable changed;
    int frames = 0;
    // A second reference to the newest frame, besides the one in held when holdAll is set; a frame
    // is free for reuse once both are gone.
    mrcam::FrameRef last;
    // Losses and recoveries in order of arrival; a recovery is an entry of kind
    // CaptureProblem::none with empty text.
    std::vector<std::pair<CaptureProblem, juce::String>> problems;
    std::vector<mrcam::FrameRef> held;
    bool holdAll = false;

    // Called before open, so that the first frame is counted too.
    void attach (CaptureLinux& capture)
    {
        capture.onFrame = [this] (const mrcam::FrameRef& frame, double) {
            std::lock_guard<std::mutex> lock (mutex);
            ++frames;
            last = frame;
            if (holdAll)
                held.push_back (frame);
            changed.notify_all();
        };
        capture.onProblem = [this] (CaptureProblem kind, const juce::String& text) {
            std::lock_guard<std::mutex> lock (mutex);
            problems.emplace_back (kind, text);
            changed.notify_all();
        };
    }

    // The predicate runs with the mutex held, so it reads fields directly and must not call
    // framesNow, which would lock the same non-recursive mutex again. On a timeout the result is
    // the predicate's last value, so tests also use it to show that nothing happened for a while.
    template <typename Done>
    bool waitFor (Done&& done, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, timeout, [&] { return done(); });
    }

    int framesNow()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return frames;
    }
};

// The mean colour of the frame's middle, by its tag.
juce::Colour middleColour (const mrcam::Frame& nv12)
{
    mrcam::Frame bgra (mrcam::FrameFormat::bgra, nv12.width(), nv12.height());
    // A default colour is transparent black, so a failed conversion also fails the caller's check
    // of the red value.
    if (! mrcam::convertNv12ToBgra (nv12, bgra))
        return {};
    // For 640 x 480 this is row 240, and the pixel starts at byte 320 x 4 = 1280 of that row.
    const auto* row = bgra.plane (0) + (size_t) (bgra.height() / 2) * (size_t) bgra.stride (0);
    const auto* px = row + (size_t) (bgra.width() / 2) * 4;
    // Bytes lie in the order blue, green, red, alpha, while the constructor takes red first.
    return juce::Colour (px[2], px[1], px[0]);
}

class CaptureServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running.
        if (! TestCameras::isInstalled())
            GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
        juce::String error;
        ASSERT_TRUE (cameras.start (error)) << error;
        ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    }

    // Returns once the camera is offered. A failed ASSERT here leaves this helper but not the
    // calling test.
    void add (const TestCameras::Steered& camera)
    {
        juce::String error;
        ASSERT_TRUE (cameras.add (camera, error)) << error;
        ASSERT_TRUE (cameras.waitUntilOffered ({ camera.nodeName })) << cameras.log();
    }

    // The camera list's id of a camera, once the list has it.
    juce::String idOf (const juce::String& name)
    {
        // The device list can lag behind the server, so it is polled every 20 ms for up to 10 s;
        // an empty id means the name never appeared.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& d : enumerateCameraDevices())
                if (d.name == name)
                    return d.id;
            std::this_thread::sleep_for (20ms);
        }
        return {};
    }

    // Test-Cam-A (NV12 640 x 480) opened and sending; its id, or empty after a failure.
    juce::String streamCameraA (CaptureLinux& capture, Received& received)
    {
        add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
        const auto id = idOf ("Test-Cam-A");
        received.attach (capture);
        EXPECT_EQ (capture.open (id), "") << cameras.log();
        if (! received.waitFor ([&] { return received.frames > 0; }, 5s))
            return {};
        return id;
    }

    static TestCameras::Steered steered (const char* node, const char* name, const char* format, int w, int h)
    {
        TestCameras::Steered s;
        s.nodeName = node;
        s.description = name;
        s.format = format;
        s.width = w;
        s.height = h;
        // Hex for red 200, green 40 and blue 90, the values the format test expects in the middle
        // of a frame.
        s.colour = "c8285a";
        return s;
    }

    TestCameras cameras;
};
} // namespace

TEST_F (CaptureServer, OpensEachFormatAsTaggedNv12FramesOfItsColour)
{
    struct Case
    {
        TestCameras::Steered camera;
        const char* cameraText;
        const char* colourText; // nullptr: not checked
        mrcam::FrameColourTag tag;
    };
    const Case cases[] = {
        { steered ("test-cam-a", "Test-Cam-A", "NV12", 1920, 1080), "Test-Cam-A 1920x1080 30 fps NV12",
          "BT.709 limited range", { 0, 0 } },
        { steered ("test-cam-b", "Test-Cam-B", "MJPG", 1280, 720), "Test-Cam-B 1280x720 30 fps MJPG", "BT.601 full range",
          { 1, 1 } },
        { steered ("test-cam-c", "Test-Cam-C", "YUY2", 640, 480), "Test-Cam-C 640x480 30 fps YUY2", nullptr, {} },
    };
    // All three are offered before the first is opened, so each open has to find its camera by id
    // among the others.
    for (const auto& c : cases)
        add (c.camera);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cameraText);
        const auto id = idOf (c.camera.description);
        ASSERT_TRUE (id.isNotEmpty()) << cameras.log();
        CaptureLinux capture;
        Received received;
        received.attach (capture);
        ASSERT_EQ (capture.open (id), "") << cameras.log();
        EXPECT_EQ (capture.cameraText(), c.cameraText);
        EXPECT_EQ (capture.frameRate(), 30.0);
        if (c.colourText != nullptr)
            EXPECT_EQ (capture.colourText(), c.colourText);
        ASSERT_TRUE (received.waitFor ([&] { return received.frames >= 3; }, 5s));
        mrcam::FrameRef frame;
        {
            // The capture is still running and replaces last, so the reference is copied under the
            // lock. The copy then keeps that frame from being reused while it is examined.
            std::lock_guard<std::mutex> lock (received.mutex);
            frame = received.last;
        }
        ASSERT_TRUE (frame);
        EXPECT_EQ (frame->format(), mrcam::FrameFormat::nv12);
        EXPECT_EQ (frame.width(), c.camera.width);
        EXPECT_EQ (frame.height(), c.camera.height);
        if (c.colourText != nullptr)
            EXPECT_EQ (frame->colourTag(), c.tag);
        const auto colour = middleColour (*frame.get());
        // The tolerance of 3 leaves room for rounding on the way through YUV and, for MJPG, JPEG
        // coding.
        EXPECT_NEAR (colour.getRed(), 200, 3);
        EXPECT_NEAR (colour.getGreen(), 40, 3);
        EXPECT_NEAR (colour.getBlue(), 90, 3);
        // Closing first stops the count, so the second takeStats can be expected to return exactly
        // 0.
        capture.close();
        const auto stats = capture.takeStats();
        EXPECT_GE (stats.frames, 3);
        EXPECT_EQ (capture.takeStats().frames, 0) << "the second call counts from the first";
    }
}

TEST_F (CaptureServer, FindsTheFirstCameraAndNamesMissingOnes)
{
    {
        CaptureLinux capture;
        EXPECT_EQ (capture.open (""), "no camera");
        EXPECT_EQ (capture.setExposureLock (true), "camera not open");
    }
    add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
    // The id is not needed; the call waits until the camera is listed, before an empty id asks for
    // the first one.
    ASSERT_TRUE (idOf ("Test-Cam-A").isNotEmpty());
    CaptureLinux capture;
    // A failed open leaves the capture usable: the next call on the same object succeeds.
    EXPECT_EQ (capture.open ("pipewire:nothing-here"), "camera not found (no device)");
    ASSERT_EQ (capture.open (""), "");
    EXPECT_TRUE (capture.cameraText().startsWith ("Test-Cam-A 640x480"));
    EXPECT_EQ (capture.setExposureLock (true), "exposure not adjustable, white balance not adjustable");
}

TEST_F (CaptureServer, NoFrameCallbackRunsAfterCloseReturns)
{
    add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
    const auto id = idOf ("Test-Cam-A");
    CaptureLinux capture;
    // Atomics, because the callback and the test thread both use them without a lock.
    std::atomic<bool> inCallback { false }, closed { false }, lateCall { false };
    std::atomic<int> calls { 0 };
    capture.onFrame = [&] (const mrcam::FrameRef&, double) {
        // Tested on entry and again after the sleep, to catch both a callback that starts after
        // close and one that is still running when close returns.
        if (closed.load())
            lateCall = true;
        inCallback = true;
        ++calls;
        std::this_thread::sleep_for (100ms); // a slow consumer
        if (closed.load())
            lateCall = true;
        inCallback = false;
    };
    ASSERT_EQ (capture.open (id), "");
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Waits for a callback to be in its 100 ms sleep, so that close is called while one is
    // running.
    while (! inCallback.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    ASSERT_TRUE (inCallback.load());
    capture.close();
    // Set only after close has returned; a callback that finishes during close is allowed and is
    // not counted as late.
    closed = true;
    EXPECT_FALSE (inCallback.load()) << "close waited for the running callback";
    std::this_thread::sleep_for (300ms); // a late callback would show here
    EXPECT_FALSE (lateCall.load());
    const auto stats = capture.takeStats();
    // One sample held: what is taken beyond the calls is what PipeWire lends a consumer (pipewiresrc
    // asks for 8 buffers), not the camera's 30 frames a second.
    EXPECT_LE (stats.frames, calls.load() + 8) << "the slow consumer held the camera to its pace";
}

TEST_F (CaptureServer, TheNineteenthHeldFrameIsAFailedFrameAndAReleasedOneIsReused)
{
    add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
    CaptureLinux capture;
    Received received;
    // Set before open so that no early frame slips by; each of the 18 frames then stays
    // referenced.
    received.holdAll = true;
    received.attach (capture);
    ASSERT_EQ (capture.open (idOf ("Test-Cam-A")), "");
    ASSERT_TRUE (received.waitFor ([&] { return received.held.size() >= 18; }, 5s));
    (void) capture.takeStats();
    const auto end = std::chrono::steady_clock::now() + 3s;
    int failed = 0;
    while (failed == 0 && std::chrono::steady_clock::now() < end)
    {
        // takeStats starts a new count each time, so the results are added up.
        failed += capture.takeStats().failedFrames;
        std::this_thread::sleep_for (10ms);
    }
    EXPECT_GT (failed, 0);
    const mrcam::Frame* released = nullptr;
    {
        std::lock_guard<std::mutex> lock (received.mutex);
        // Still 18 after a failed frame: a sample that finds no free frame does not reach onFrame.
        EXPECT_EQ (received.held.size(), 18u);
        // Turned off before a frame is released; otherwise the next delivery would go into held
        // again.
        received.holdAll = false;
        // The address serves only for comparison. Entry 5 is not the newest, so erasing it from
        // held drops the test's last reference to it.
        released = received.held[5].get();
        received.held.erase (received.held.begin() + 5);
        received.last.reset();
    }
    ASSERT_TRUE (received.waitFor ([&] { return received.last && received.last.get() == released; }, 3s))
        << "the next sample fills the frame just released";
    // Called before the mutex is taken: close waits for a running callback, and that callback
    // needs the mutex, so the reverse order could deadlock.
    capture.close();
    // Frames kept after the session closed are freed with the last holder.
    std::lock_guard<std::mutex> lock (received.mutex);
    received.held.clear();
    received.last.reset();
}

TEST_F (CaptureServer, ALostCameraIsReportedOnceAndComesBackByItself)
{
    CaptureLinux capture;
    Received received;
    ASSERT_TRUE (streamCameraA (capture, received).isNotEmpty());

    const auto unplugged = std::chrono::steady_clock::now();
    cameras.unplug ("test-cam-a");
    ASSERT_TRUE (received.waitFor ([&] { return ! received.problems.empty(); }, 1500ms)) << cameras.log();
    std::cout << "the loss was reported after "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - unplugged).count()
              << " ms\n";
    {
        std::lock_guard<std::mutex> lock (received.mutex);
        EXPECT_EQ (received.problems[0].first, CaptureProblem::disconnected) << received.problems[0].second;
    }
    // Three attempts while it is away say nothing more.
    EXPECT_FALSE (received.waitFor ([&] { return received.problems.size() > 1; }, 6500ms));

    juce::String error;
    ASSERT_TRUE (cameras.replug ("test-cam-a", error)) << error;
    const auto replugged = std::chrono::steady_clock::now();
    // The recovery adds the second entry, which is how the test learns that the capture
    // reconnected without another open.
    ASSERT_TRUE (received.waitFor ([&] { return received.problems.size() > 1; }, 8s));
    std::cout << "streaming again after "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - replugged).count()
              << " ms\n";
    {
        std::lock_guard<std::mutex> lock (received.mutex);
        ASSERT_EQ (received.problems.size(), 2u);
        EXPECT_EQ (received.problems[1].first, CaptureProblem::none);
        EXPECT_EQ (received.problems[1].second, "");
    }
    // The lock above has been released by now, as framesNow takes it itself. More than three
    // further frames show a continuing stream, not a single leftover picture.
    const int before = received.framesNow();
    EXPECT_TRUE (received.waitFor ([&] { return received.frames > before + 3; }, 3s));
}

TEST_F (CaptureServer, AHeldCameraOpensAndStreamsWhenItSends)
{
    auto camera = steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480);
    add (camera);
    const auto id = idOf ("Test-Cam-A");
    // The camera stays offered but sends no pictures until resume.
    ASSERT_TRUE (cameras.send ("test-cam-a", "hold"));
    CaptureLinux capture;
    Received received;
    received.attach (capture);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ (capture.open (id), "") << cameras.log();
    // Open succeeds even without a frame, but only after waiting for one; the bound shows that it
    // did not return at once.
    EXPECT_GE (std::chrono::steady_clock::now() - asked, 2400ms) << "it waited for a first frame";
    ASSERT_TRUE (cameras.send ("test-cam-a", "resume"));
    EXPECT_TRUE (received.waitFor ([&] { return received.frames > 0; }, 5s));
}

TEST_F (CaptureServer, ASecondOpenCancelsTheFirst)
{
    add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
    const auto id = idOf ("Test-Cam-A");
    ASSERT_TRUE (cameras.send ("test-cam-a", "hold"));
    CaptureLinux capture;
    // Written by the opener thread and read only after join, so it needs no lock.
    juce::String first;
    std::thread opener ([&] { first = capture.open (id); });
    // One second falls well inside the first-frame wait, which the held camera test shows to last
    // at least 2.4 s.
    std::this_thread::sleep_for (1s); // the first open waits for its first frame
    const auto second = capture.open (id);
    opener.join();
    EXPECT_EQ (first, "cancelled");
    // The camera is still held, so this open succeeds without a first frame, like any open of a
    // silent camera.
    EXPECT_EQ (second, "");
}

TEST_F (CaptureServer, OpenAndCloseFromTwoThreadsWhileFramesFlow)
{
    add (steered ("test-cam-a", "Test-Cam-A", "NV12", 640, 480));
    const auto id = idOf ("Test-Cam-A");
    CaptureLinux capture;
    Received received;
    received.attach (capture);
    // The results are ignored because either thread's open may be cancelled by the other; this
    // part looks for crashes and hangs.
    std::thread other ([&] {
        for (int i = 0; i < 3; ++i)
        {
            (void) capture.open (id);
            (void) capture.takeStats();
            capture.close();
        }
    });
    for (int i = 0; i < 3; ++i)
    {
        (void) capture.open (id);
        (void) capture.cameraText();
    }
    other.join();
    // With the other thread joined nothing can cancel this open, so it must succeed and deliver
    // frames whatever state the race left.
    ASSERT_EQ (capture.open (id), "");
    EXPECT_TRUE (received.waitFor ([&] { return received.frames > 0; }, 5s));
}

TEST_F (CaptureServer, AReconnectionToAHeldCameraIsTriedAgainUntilItSends)
{
    CaptureLinux capture;
    Received received;
    ASSERT_TRUE (streamCameraA (capture, received).isNotEmpty());
    cameras.unplug ("test-cam-a");
    ASSERT_TRUE (received.waitFor ([&] { return ! received.problems.empty(); }, 1500ms));
    juce::String error;
    ASSERT_TRUE (cameras.replug ("test-cam-a", error)) << error;
    // Sent right after the replug, so the reconnection meets a camera that is present but silent.
    ASSERT_TRUE (cameras.send ("test-cam-a", "hold"));
    const int framesBefore = received.framesNow();
    // An attempt on the held camera fails after its 5 s wait for a first frame; it is not yet reported.
    EXPECT_FALSE (received.waitFor ([&] { return received.problems.size() > 1; }, 8s));
    EXPECT_EQ (received.framesNow(), framesBefore);
    ASSERT_TRUE (cameras.send ("test-cam-a", "resume"));
    // Ten seconds leave time for an attempt already under way to use up its 5 s and for a later
    // one to succeed.
    ASSERT_TRUE (received.waitFor ([&] { return received.problems.size() > 1; }, 10s)) << "a later attempt streams";
    std::lock_guard<std::mutex> lock (received.mutex);
    EXPECT_EQ (received.problems.back().first, CaptureProblem::none);
    // One loss and one recovery; the failed attempts in between added no entry.
    EXPECT_EQ (received.problems.size(), 2u);
}
