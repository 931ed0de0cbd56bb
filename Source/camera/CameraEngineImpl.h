/*
 * Holds the private state of the camera engine and declares the work its threads share. The
 * message thread controls it and runs the health timer, the capture callback queues frames, and
 * the render loop in run draws them. A frame travels from onCameraFrame through cameraQueue to
 * currentCamera, is composed, and goes on to the virtual camera, the output window and
 * latestOutput. Values that cross threads are mostly atomics or sit under the mutex of their
 * group, so check which group a field belongs to before using it elsewhere.
 */
#pragma once

#include "camera/AmbientState.h"
#include "camera/AudioReactivity.h"
#include "camera/CameraEngine.h"
#include "camera/CameraRateWatch.h"
#include "camera/ClapSync.h"
#include "camera/EngineClock.h"
#include "camera/FrameRef.h"
#include "camera/GpuCaps.h"
#include "camera/StageState.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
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
// Incomplete types suffice for the pointers below, but destroying a unique_ptr needs the full
// type. That is why the destructor is only declared here and must be defined where these classes
// are included.
class AudioLatencySource;
class BackgroundPlayer;
class CaptureWindow;
class Compositor;
class LatencyProbe;
class PersonSegmenter;
class SegmentationController;
class VideoBackend;
class VirtualCameraSink;

// The timer base is private, so code holding an Impl cannot start or stop the health timer.
class CameraEngine::Impl final : private juce::Timer
{
public:
    // At 30 frames a second twelve slots span 400 ms. A full queue drops its oldest frame, so a
    // longer picture hold would lose frames before they fall due.
    static constexpr int queueSize = 12;
    // The pace for drawing without a due camera frame, about 33.3 ms. It does not limit camera
    // frames, which are drawn when they fall due.
    static constexpr double tickMs = 1000.0 / 30.0;
    static constexpr int stopWaitMs = 3000;

    Impl (CameraEngine& owner, AudioLatencySource* audio, BackendFactory makeBackend, std::shared_ptr<EngineClock> clock);
    ~Impl() override;

    void start();
    void openSelectedCamera();
    void stop();
    void applyScene (const SceneSettings& scene);
    void pushSceneToCompositor();
    EngineStatus getStatus();
    juce::Image getPreviewImage (int size);
    juce::Image getCameraImage (int size);
    void goToStageShot (int index);
    StageEventResult stageSeatEvent (int action, const juce::String& name);
    void tapTempo();
    void startStageMove (int kind);
    StageDirectorStatus stageDirectorStatus();
    void setGpuCrashGuardMarker (const juce::File& marker);
    void clearGpuCrashGuard();
    void setAiCrashGuardMarker (const juce::File& marker);
    void setQualityTier (int tier);
    void applyQualityTier();
    void resetStageQuality();
    void resumeAmbientEffects();
    void setCameraDevice (const juce::String& id);
    void openCameraDevice (const juce::String& id);
    void setExposureLock (bool locked);
    void setAvSync (bool automatic, double manualMs);
    void setVirtualCameraEnabled (bool enabled);
    void setOutputWindowShown (bool shown);
    void installVirtualCamera();
    std::int32_t virtualCameraState() const { return lastVirtualCameraState; }
    void setAssetResolver (std::function<juce::File (const juce::String&)> library);
    void updatePersonSegmentation (bool retry);
    // Returns a shared owner, so the capture or render thread keeps the controller alive through
    // its call even if the member is replaced meanwhile. It can be null, and callers test for
    // that.
    std::shared_ptr<SegmentationController> currentSegmentation();

    // The once-a-second health work (message thread).
    void timerCallback() override;
    // Expects next.renderFps and next.gpu to be filled in already: it reads the first and adds the
    // tier to the second.
    void checkWatchdogAndBenchmark (EngineStatus& next, const CompositorTimings& timings);
    void adaptiveStageStep (const CompositorTimings& timings);
    void adaptiveAmbientStep (const CompositorTimings& timings);
    void fillSegmentationStatus (EngineStatus& next);

    // Picture and sound sync and the clap check (message thread).
    AvSyncStatus updateAvSync (const CaptureStats& camera, const CompositorTimings& timings, const SinkStats& sinkStats);
    void startClapSync (double seconds);
    ClapSyncState clapSyncState() const;
    void finishClapSync();

    // Render loop (render thread) and frame arrival (the capture's frame-callback thread).
    void onCameraFrame (const FrameRef& frame, double);
    bool takeDueFrames (double now, double hold);
    void clearFrames();
    void onGpuLost (double now);
    // One per loop, so asking an old loop to end does not touch a newer one. Shared ownership
    // keeps it valid for a loop that is still ending after stop has moved on.
    struct RunState
    {
        std::atomic<bool> exit { false };
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    void run (RunState& state);
    FrameRef updateStageFrame (const FrameRef& camera);
    void updateAmbientFrame();

    // Arrival, due and draw times all come from this clock, which is what allows subtracting one
    // from another.
    double now() { return clock->nowMs(); }
    double secondsSinceStart() { return (now() - startMs) / 1000.0; }
    static juce::Image buildReconnectCard();
    juce::Image loadLayerPicture (const juce::String& path) const;

    // Owner and collaborators.
    CameraEngine& owner;
    // May be null; the loop then works with silent peaks and no pad hits.
    AudioLatencySource* audio = nullptr;
    std::shared_ptr<EngineClock> clock;
    std::unique_ptr<VideoBackend> backend;
    // Compositor, sink and window are used by the timer and the loop without a null test, so they
    // must be set before either runs.
    Compositor* compositor = nullptr;
    std::unique_ptr<BackgroundPlayer> backgroundPlayer;
    std::unique_ptr<BackgroundPlayer> crowdPlayer;
    VirtualCameraSink* sink = nullptr;
    CaptureWindow* window = nullptr;
    GpuCaps gpuCaps;
    std::function<juce::File (const juce::String&)> assetResolver;

    // Frames and pacing: the frames, the queue and status under frameLock.
    std::mutex frameLock;
    // The newest frame as it arrived, possibly empty; currentCamera is the one whose hold time has
    // passed.
    FrameRef latestCamera;
    FrameRef latestOutput;
    // Only the arrival is stored. The due time is arrival plus the current hold, so a changed hold
    // applies to frames already queued.
    struct QueuedFrame
    {
        FrameRef frame;
        double arrival = 0.0;
    };
    std::array<QueuedFrame, queueSize> cameraQueue;
    // Index of the oldest frame. The next free slot is (head + count) % 12: head 10 with 3 frames
    // queued writes to slot 1.
    std::int32_t queueHead = 0;
    std::int32_t queueCount = 0;
    std::atomic<double> pictureHoldMs { 0.0 };
    EngineStatus status;
    // Signalled for each arriving frame to cut the loop's sleep short.
    juce::WaitableEvent wake;
    std::atomic<bool> virtualCameraOn { false }, outputWindowOn { false }, virtualCameraBusy { false };
    std::atomic<std::int32_t> framesDrawn { 0 };
    // Far in the past, so a first tick with no camera frame already counts as quiet and draws.
    double lastDueMs = -1.0e300;
    double startMs = 0.0;
    FrameRef currentCamera;

    // Render thread: one loop job on a queue made by each start.
    std::unique_ptr<mirel::platform::JobQueue> renderQueue;
    std::shared_ptr<RunState> runState;
    std::vector<std::shared_ptr<RunState>> leftRuns; // loops an earlier stop left to end

    // Latency probe.
    std::uint64_t probeCounter = 0;
    bool probeWanted = false;
    std::unique_ptr<LatencyProbe> probe;
    std::atomic<bool> probeRunning { false };

    // Segmentation.
    std::mutex segmentationLock;
    std::shared_ptr<SegmentationController> segmentation;
    std::int32_t segmentationMode = 0;
    std::int32_t segmentationQuality = 0;
    juce::File aiMarkerPath;
    bool aiCrashFlag = false;
    std::function<std::unique_ptr<PersonSegmenter>()> segmenterFactory;

    // Quality and GPU health.
    juce::File gpuMarkerPath;
    // While set, tier 2 applies whatever qualityTier says, and a pending benchmark waits.
    std::atomic<bool> gpuCrashGuard { false };
    // -1 is undecided, 0 is full quality, 2 is the lowest.
    std::int32_t qualityTier = -1;
    std::atomic<bool> gpuResetting { false };
    std::atomic<std::int32_t> gpuResets { 0 };
    std::atomic<float> lastResetMs { 0.0f };
    // onGpuLost keeps these two on the render thread; the timer reads the atomics above instead.
    double gpuLostMs = 0.0;
    double nextResetAttemptMs = 0.0;
    std::atomic<std::int32_t> cameraFrames { 0 };
    // 0 means no frame is being drawn; the watchdog relies on this.
    std::atomic<double> frameStartMs { 0.0 };
    CameraRateWatch rateWatch;
    bool benchmarkPending = false;
    std::int32_t warmUpCount = 0;
    std::vector<float> benchmarkSamples;
    float benchmarkSlowest = 0.0f;
    std::int32_t benchmarksDone = 0;
    float benchmarkGpuMs = 0.0f, benchmarkSlowestMs = 0.0f;
    bool watchdogStuck = false;

    // Stage, under stageLock.
    std::mutex stageLock;
    StageState stage;
    StageFrame stageFrame;
    std::atomic<bool> stageEnabled { false };
    int lastPadCount = 0;
    // The first reading is only a baseline: a source already at 40 hits must not set off a punch
    // when the stage first runs.
    bool padCountSeen = false;
    std::int32_t nameTagCounter = 0;
    std::int32_t stageStrikes = 0, stageTicks = 0, stageLowerings = 0; // the level is the stage model's
    std::deque<double> tapTimes; // seconds, at most 5
    juce::String crowdPath;

    // Ambient effects, under the ambient state's own mutex.
    AmbientState ambient;
    AudioReactivity reactivity;
    std::int32_t ambientStrikes = 0, ambientTicks = 0, ambientLowerings = 0; // the level is its adaptive one
    std::atomic<double> ambientAudioDelayMs { 0.0 };
    std::atomic<float> outputAspect { 0.5625f };
    // Negative until the first ambient frame, which then gets a time step of 0.
    double lastAmbientTime = -1.0;

    // Clap measurement and camera presence.
    std::mutex flashLock;
    ClapFlashDetector flashDetector;
    std::atomic<bool> clapActive { false };
    std::atomic<double> lastCameraArrivalMs { 0.0 };
    // cameraSeen needs a real picture, so a camera that is slow to deliver its first one is not
    // reported as lost.
    std::atomic<bool> cameraOpen { false }, cameraSeen { false }, cameraLost { false };
    // The render thread's record of the last card state, used to act on changes only.
    bool cardShown = false;

    // Scene: the card, the render copy and the card flag under sceneLock.
    std::mutex sceneLock;
    juce::Image reconnectCard;
    SceneSettings renderScene;
    bool cardOn = false;
    int cardDrawnAt = -1; // the layer index where the last push drew the card, -1: none
    SceneSettings appliedScene;
    juce::String backgroundPath;
    std::vector<juce::String> layerPaths; // changed under sceneLock

    // Camera and controls.
    juce::String cameraDevice;
    bool running = false;
    juce::String cameraError;
    std::int32_t lastVirtualCameraState = 0;
    AvDelayModel avModel;
    double cameraDelayMs = -1.0;
    double sinkDelayMs = 8.0;
    double clapWindowEndMs = 0.0;
    ClapSyncState clap;
    bool avAutomatic = true;
    double avManualMs = 0.0;

    // Answers that come later check it is still there (message thread).
    std::shared_ptr<int> lifetime = std::make_shared<int> (0);
};
} // namespace mrcam
