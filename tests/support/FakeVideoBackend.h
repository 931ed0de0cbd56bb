#pragma once

#include "camera/AudioLatencySource.h"
#include "camera/BackgroundPlayer.h"
#include "camera/CameraEngine.h"
#include "camera/CaptureWindow.h"
#include "camera/Compositor.h"
#include "camera/EngineClock.h"
#include "camera/LatencyProbe.h"
#include "camera/VideoBackend.h"
#include "camera/VirtualCameraSink.h"
#include "platform/JobQueue.h"
#include "ui/live/model/SceneSettings.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace mireltest
{
// Engine time that moves only when the test moves it. settle() returns once the render loop sleeps
// at the present time with no wake-up pending, so a test steps the loop like a debugger.
class VirtualEngineClock final : public mrcam::EngineClock
{
public:
    explicit VirtualEngineClock (double startMs = 0.0) : time (startMs) {}

    double nowMs() override;
    bool wait (juce::WaitableEvent& wake, int ms) override;

    // Moves time on and waits for the loop to settle; false when it did not within 10 s.
    bool advance (double ms);
    bool advanceTo (double ms);
    // Moves time on without waiting (the loop may be busy).
    void moveTo (double ms);
    // Something the loop must see (a frame, a stop) happened.
    void poke();
    bool settle (int realMs = 10000);

private:
    std::mutex mutex;
    std::condition_variable changed;
    double time;
    std::uint64_t serial = 1;
    std::uint64_t idleSerial = 0;
};

// A BGRA test frame whose first pixel row is filled with one grey level.
mrcam::FrameRef makeTestFrame (int width = 64, int height = 36, std::uint8_t grey = 128);

// The scripted camera: frames pushed by the test reach the engine on the camera's own thread,
// under a callback lock like the capture's.
class FakeCamera
{
public:
    FakeCamera();
    ~FakeCamera();

    juce::String open (const juce::String& id, std::function<void (const mrcam::FrameRef&, double)> onFrame);
    void close();
    // Delivers one frame on the camera thread and returns once the callback returned.
    void push (const mrcam::FrameRef& frame);
    // Frames every intervalMs of the real clock until stopStreaming.
    void startStreaming (double intervalMs);
    void stopStreaming();

    std::atomic<int> opens { 0 }, closes { 0 }, delivered { 0 };
    juce::String lastId;
    juce::String openError; // what open answers
    VirtualEngineClock* clock = nullptr; // poked after each frame

private:
    std::mutex callbackLock;
    std::function<void (const mrcam::FrameRef&, double)> callback;
    std::atomic<bool> streaming { false };
    std::shared_ptr<mirel::platform::JobQueue::Control> streamJob;
    mirel::platform::JobQueue thread { "Fake camera" };
};

// Records every call with its arguments; answers renderFrame with a fresh frame unless told otherwise.
class FakeCompositor final : public mrcam::Compositor
{
public:
    struct Render
    {
        double seconds = 0.0;
        std::uint64_t camera = 0;     // serial of the camera frame, 0 for none
        std::uint64_t background = 0;
        int cameraHeight = 0;
    };

    bool isReady() override { return true; }
    void setScene (const mrcam::SceneSettings& scene) override;
    void setLayerImage (int layerIndex, const juce::Image& picture) override;
    void setPersonMask (std::shared_ptr<const mrcam::PersonMask> mask) override;
    void setRenderScale (float scale) override { renderScale = scale; }
    void setStageFrame (const mrcam::StageFrame& frame) override;
    void setCrowdFrame (const mrcam::FrameRef& frame) override;
    void setSeatLabel (int labelSlot, const juce::Image& picture) override;
    bool hasStageShaders() override { return true; }
    void setAmbientFrame (const mrcam::AmbientFrame& frame) override;
    bool hasAmbientShaders() override { return true; }
    mrcam::FrameRef renderFrame (const mrcam::FrameRef& camera, const mrcam::FrameRef& background, double seconds) override;
    mrcam::CompositorTimings takeTimings() override;
    void setStopRequested (bool stop) override { stopRequested = stop; }

    // Scripting.
    void hangFrames (bool hang);           // renderFrame blocks (ignoring stop requests) until released
    std::atomic<bool> failFrames { false }; // renderFrame answers an empty frame
    std::atomic<bool> deviceLost { false }; // set by the rig: empty frames at once
    mrcam::CompositorTimings timings;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> hanging { false };     // a renderFrame call is blocked now

    // Readings (copies, under the lock).
    std::vector<Render> renders();
    std::vector<mrcam::SceneSettings> scenes();
    mrcam::SceneSettings lastScene();
    std::map<int, juce::Image> layerImages();
    int layerImageCalls();
    int personMaskClears();
    int stageFrames();
    int seatLabelCalls (int slot);
    std::atomic<int> ambientFrames { 0 };
    std::atomic<int> masksSet { 0 };
    std::atomic<float> lastStagePunch { 0.0f };                       // non-empty person masks
    std::atomic<int> crowdFramesSet { 0 }, crowdFramesCleared { 0 };
    std::atomic<float> renderScale { 1.0f };

private:
    std::mutex lock;
    std::vector<Render> renderList;
    std::vector<mrcam::SceneSettings> sceneList;
    std::map<int, juce::Image> images;
    int imageCalls = 0, maskClears = 0, stageFrameCount = 0;
    std::map<int, int> seatLabels;
    std::mutex hangLock;
    std::condition_variable hangChanged;
    bool hang = false;
};

class FakeSink final : public mrcam::VirtualCameraSink
{
public:
    bool publish (const mrcam::FrameRef& frame) override;
    bool isOpen() override { ++isOpenCalls; return open; }
    void close() override;
    bool republishLast() override { ++republishes; return open.load(); }
    mrcam::SinkStats takeStats() override;
    void setStats (const mrcam::SinkStats& next); // what every takeStats answers

    std::atomic<bool> open { false };
    std::atomic<bool> stayOpen { false }; // close does nothing (an install's wait runs out)
    std::atomic<int> published { 0 }, closes { 0 }, republishes { 0 }, isOpenCalls { 0 };

private:
    std::mutex lock;
    mrcam::SinkStats stats;
};

class FakeWindow final : public mrcam::CaptureWindow
{
public:
    void show (bool landscape) override { visible = true; shownLandscape = landscape; ++shows; }
    void hide() override { visible = false; ++hides; }
    bool isVisible() override { return visible; }
    void present (const mrcam::FrameRef&) override { ++presented; }

    std::atomic<bool> visible { false }, shownLandscape { false };
    std::atomic<int> shows { 0 }, hides { 0 }, presented { 0 };
};

class FakeProbe final : public mrcam::LatencyProbe
{
public:
    juce::String start() override { ++starts; return {}; }
    void stop() override { ++stops; }
    void markFrame (const mrcam::FrameRef&, std::int32_t number) override { lastNumber = number; ++marks; }
    mrcam::LatencyProbeReport takeReport() override
    {
        std::lock_guard guard (lock);
        return report;
    }
    void setReport (const mrcam::LatencyProbeReport& next)
    {
        std::lock_guard guard (lock);
        report = next;
    }
    std::atomic<int> starts { 0 }, stops { 0 }, marks { 0 }, lastNumber { -1 };

private:
    std::mutex lock;
    mrcam::LatencyProbeReport report; // what every takeReport answers
};

// Records opens, closes and speeds; plays nothing.
class FakePlayer
{
public:
    juce::String open (const juce::String& path);
    void close();
    bool isOpen();
    juce::String path();
    std::atomic<int> opens { 0 }, closes { 0 }, speeds { 0 };
    std::atomic<float> speed { 1.0f };
    mrcam::FrameRef frame; // what currentFrame gives while open (set before the engine runs)

private:
    std::mutex lock;
    juce::String openPath;
};

// Everything a fake backend lends the engine, kept by the test beyond the backend's life.
struct FakeVideoRig : std::enable_shared_from_this<FakeVideoRig>
{
    FakeCamera camera;
    FakeCompositor compositor;
    FakeSink sink;
    FakeWindow window;
    std::vector<std::shared_ptr<FakePlayer>> players; // background first, then crowd
    std::vector<std::shared_ptr<FakeProbe>> probes;
    std::atomic<int> blockedByPrivacy { 0 };
    std::atomic<int> backendsAlive { 0 };

    // Device loss: the compositor answers empty frames until a reset succeeds; resets fail
    // resetFailures times first. Reset attempt times by the rig's clock.
    void loseDevice (const juce::String& reason);
    std::atomic<int> resetFailures { 0 };
    std::vector<double> resetAttempts();
    std::shared_ptr<mrcam::EngineClock> clock; // stamps the reset attempts

    std::vector<std::pair<mrcam::VirtualCameraState, std::string>> installAnswers; // answered in order
    std::atomic<int> installs { 0 };
    bool deferInstalls = false;         // the answer waits for answerInstall (message thread)
    std::function<void()> pendingInstall;
    void answerInstall();

    mrcam::CameraEngine::BackendFactory factory();

    // What the backend tells of the camera: the statistics answer the next takeCameraStats only.
    void setCameraStats (const mrcam::CaptureStats& stats);
    mrcam::CaptureStats takeCameraStats();
    void setCameraText (const juce::String& text, double frameRate, const juce::String& problem = {});
    juce::String cameraText();
    double cameraFrameRate();
    juce::String cameraProblem();

    std::mutex lock;
    juce::String lostReason;
    std::vector<double> attempts;
    mrcam::CaptureStats pendingCameraStats;
    juce::String cameraTextNow { "Fake camera" }, cameraProblemNow;
    double cameraRate = 30.0;
};

// A scripted audio side.
class FakeAudioSource final : public mrcam::AudioLatencySource
{
public:
    double audioLatencyMs() const override { return soundMs; }
    double baseLatencyMs() const override { return inputMs; }
    bool setVideoDelayMs (double ms) override
    {
        lastVideoDelay = ms;
        ++videoDelayCalls;
        return acceptsHold;
    }
    ClapDetector* peakScanner() override { return &claps; }
    float musicPeak() const override { return music; }
    float voicePeak() const override { return voice; }
    int padHitCount() const override { return pads; }
    mrcam::CameraAudioRing* audioRing() override { return ring.get(); }
    double streamLatencyMs() const override { return streamMs; }

    ClapDetector claps;
    std::atomic<float> music { 0.0f }, voice { 0.0f };
    std::atomic<int> pads { 0 };
    std::atomic<double> lastVideoDelay { -1.0 };
    std::atomic<int> videoDelayCalls { 0 };
    std::atomic<double> soundMs { 100.0 }, inputMs { 10.0 }, streamMs { 0.0 };
    std::atomic<bool> acceptsHold { false }; // what setVideoDelayMs answers
    std::unique_ptr<mrcam::CameraAudioRing> ring = std::make_unique<mrcam::CameraAudioRing>();
};
} // namespace mireltest
