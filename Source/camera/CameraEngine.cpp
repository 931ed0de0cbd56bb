/*
 * Runs the engine's life cycle: the public methods forward to Impl, which opens the camera, keeps
 * a render loop going on its own queue and switches the person cut-out, probe and crash markers
 * with it. Each start makes a fresh RunState that the loop shares; stop asks the loop to exit and
 * waits a limited time, and a run that overstays is parked in leftRuns until it is done. Frames
 * and status pass between threads under frameLock, the segmentation controller under
 * segmentationLock. Backend and compositor exist from construction, so scenes and settings can be
 * applied before start.
 */
#include "camera/CameraEngine.h"

#include "camera/AssetResolver.h"
#include "camera/AudioLatencySource.h"
#include "camera/BackgroundPlayer.h"
#include "camera/CameraEngineImpl.h"
#include "camera/CameraLog.h"
#include "camera/CaptureWindow.h"
#include "camera/Compositor.h"
#include "camera/LatencyProbe.h"
#include "camera/PersonSegmenter.h"
#include "camera/SegmentationController.h"
#include "camera/VideoBackend.h"
#include "camera/VirtualCameraSink.h"
#include "platform/Files.h"
#include "platform/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace mrcam
{
namespace
{
bool isSet (const juce::File& file) { return file != juce::File(); }
} // namespace

CameraEngine::Impl::Impl (CameraEngine& ownerToUse, AudioLatencySource* audioSource, BackendFactory makeBackend,
                          std::shared_ptr<EngineClock> clockToUse)
    : owner (ownerToUse), audio (audioSource), clock (clockToUse != nullptr ? std::move (clockToUse) : realEngineClock())
{
    // The backend has to come first, since the compositor, players, sink, window and GPU data
    // below are all obtained from it.
    backend = makeBackend();
    jassert (backend != nullptr);
    compositor = backend->compositor();
    backgroundPlayer = backend->newBackgroundPlayer();
    crowdPlayer = backend->newBackgroundPlayer();
    sink = backend->sink();
    window = backend->captureWindow();
    gpuCaps = backend->fillGpuCaps();

    assetResolver = fileFromAssetId;

    startMs = now();
    // Only the variable's presence counts, so an empty value turns the probe on as well.
    probeWanted = std::getenv ("MIREL_CAMERA_PROBE") != nullptr;
    segmenterFactory = [] { return std::unique_ptr<PersonSegmenter>(); };
    reconnectCard = buildReconnectCard();
    avModel.force = true;
}

CameraEngine::Impl::~Impl()
{
    stop();
    // The job posted in start() uses this object, so members may not be destroyed while a parked
    // run is still going. Unlike stop(), this wait has no time limit.
    for (auto& left : leftRuns)
    {
        std::unique_lock lock (left->mutex);
        if (! left->done)
        {
            cameraLog ("[Mirel Camera] waiting for the render loop to end before closing");
            left->ended.wait (lock, [&left] { return left->done; });
        }
    }
}

void CameraEngine::Impl::start()
{
    if (running)
        return;
    running = true;
    avModel.force = true;

    // The "none" choice is tested before the privacy state, so a user without a camera is not sent
    // to the privacy page.
    if (cameraDevice == "none")
        openSelectedCamera();
    else if (backend->isCameraBlockedByPrivacy() == 1)
    {
        // The answer can arrive after stop() or after this object is gone. The token is tested
        // first because reading running already needs a living object.
        std::weak_ptr<int> token = lifetime;
        backend->openCameraPrivacySettings ([this, token] (bool granted) {
            if (token.expired() || ! running)
                return;
            if (granted)
                openSelectedCamera();
            else
                cameraError = "camera permission refused";
        });
    }
    else
        openSelectedCamera();

    if (probeWanted)
    {
        if (probe == nullptr)
            probe = backend->newLatencyProbe();
        // A missing probe is turned into an error text too, so an empty text is the single sign
        // that the probe runs.
        const juce::String error = probe != nullptr ? probe->start() : juce::String ("no latency probe on this platform");
        probeRunning = error.isEmpty();
        cameraLog ("[Mirel Camera probe] " + (error.isEmpty() ? juce::String ("reading Mirel Camera like a live app") : error));
    }

    // The file marks a run that is drawing. If the program ends before stop() deletes it,
    // setGpuCrashGuardMarker finds it next time and turns the guard on.
    if (isSet (gpuMarkerPath))
        mirel::platform::writeFileAtomically (gpuMarkerPath, juce::String ("Mirel Camera GPU drawing\n"));

    // A loop left running by an earlier stop ends on its own; the new one has a queue of its own.
    leftRuns.erase (std::remove_if (leftRuns.begin(), leftRuns.end(),
                                    [] (const std::shared_ptr<RunState>& left) {
                                        std::lock_guard lock (left->mutex);
                                        return left->done;
                                    }),
                    leftRuns.end());
    compositor->setStopRequested (false);
    // The job holds its own shared pointer, so the state outlives runState.reset() in stop() and a
    // late loop can still report that it is done.
    auto state = std::make_shared<RunState>();
    runState = state;
    renderQueue = std::make_unique<mirel::platform::JobQueue> ("Mirel Camera render");
    renderQueue->post ([this, state] (mirel::platform::JobQueue::Control&) {
        run (*state);
        {
            // Setting done under the mutex keeps the change from slipping between a waiter's check
            // and its sleep, which would lose the wake-up.
            std::lock_guard lock (state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
    });

    startTimer (1000);
    // Has to follow running = true, because the cut-out is wanted only while the engine runs.
    updatePersonSegmentation (false);
}

void CameraEngine::Impl::openSelectedCamera()
{
    cameraSeen = false;
    cameraOpen = cameraDevice != "none";
    if (cameraDevice == "none")
    {
        backend->closeCamera();
        cameraError.clear();
        return;
    }
    cameraError = backend->openCamera (cameraDevice, [this] (const FrameRef& frame, double time) { onCameraFrame (frame, time); });
}

void CameraEngine::Impl::stop()
{
    // Cleared before anything else, so that a permission answer arriving later opens no camera and
    // the segmentation update further down switches the cut-out off.
    running = false;
    stopTimer();
    backend->closeCamera();
    cameraOpen = false;

    bool loopEnded = true;
    if (runState != nullptr)
    {
        // Both stop flags are set before the signal, so a loop woken by it already finds them.
        runState->exit = true;
        compositor->setStopRequested (true);
        wake.signal();
        {
            std::unique_lock lock (runState->mutex);
            loopEnded = runState->ended.wait_for (lock, std::chrono::milliseconds (stopWaitMs),
                                                  [this] { return runState->done; });
        }
        renderQueue->shutdown (loopEnded ? 1000 : 0);
        renderQueue.reset();
        if (! loopEnded)
        {
            cameraLog ("[Mirel Camera] the render loop did not end within 3000 ms; it is left to end on its own");
            // Keeping the state lets the next start() drop the run once it is done and lets the
            // destructor wait for it.
            leftRuns.push_back (runState);
        }
        runState.reset();
    }
    if (loopEnded && isSet (gpuMarkerPath))
        gpuMarkerPath.deleteFile();
    {
        // The once-a-second status stops with the timer: what it said while running no longer holds.
        std::lock_guard lock (frameLock);
        status.running = false;
        status.virtualCameraOpen = sink->isOpen();
    }

    if (audio != nullptr)
        if (auto* ring = audio->audioRing())
            ring->active = false;
    updatePersonSegmentation (false);
    window->hide();
    probeRunning = false;
    if (probe != nullptr)
        probe->stop();
    // The exchange makes the reset apply only to a check that was still listening; a finished
    // result, done or failed, stays readable after stop().
    if (clapActive.exchange (false))
        clap.clapState = 0;
    if (audio != nullptr)
    {
        if (auto* claps = audio->peakScanner())
        {
            // Disarming hands back the claps heard so far; they are dropped here, and the array
            // only gives the call somewhere to write.
            double times[ClapDetector::maxClaps];
            claps->disarm (times, ClapDetector::maxClaps);
        }
        // Takes back any delay put on the sound for the picture's sake, since no picture is left
        // to wait for.
        audio->setVideoDelayMs (0.0);
    }
    pictureHoldMs = 0.0;

    // The image getters read these frames under the same lock, so after stop() they return empty
    // images and not the last picture.
    std::lock_guard lock (frameLock);
    latestCamera.reset();
    latestOutput.reset();
    currentCamera.reset();
    for (auto& slot : cameraQueue)
        slot = {};
    queueHead = 0;
    queueCount = 0;
}

EngineStatus CameraEngine::Impl::getStatus()
{
    std::lock_guard lock (frameLock);
    return status;
}

juce::Image CameraEngine::Impl::getPreviewImage (int size)
{
    FrameRef frame;
    {
        // Only the frame reference is copied under the lock. The readback runs after its release,
        // so a slow one does not hold up the other users of frameLock.
        std::lock_guard lock (frameLock);
        frame = latestOutput;
    }
    return frame.isEmpty() || size <= 0 ? juce::Image() : backend->readbackImage (frame, 2 * size, size);
}

juce::Image CameraEngine::Impl::getCameraImage (int size)
{
    FrameRef frame;
    {
        std::lock_guard lock (frameLock);
        frame = latestCamera;
    }
    return frame.isEmpty() || size <= 0 ? juce::Image() : backend->readbackImage (frame, size, size);
}

// Belongs before start(): once the engine runs, the marker it wrote itself would be taken for one
// left by an earlier run. A missing file or an empty path turns the guard off.
void CameraEngine::Impl::setGpuCrashGuardMarker (const juce::File& marker)
{
    gpuMarkerPath = marker;
    const bool on = isSet (marker) && marker.existsAsFile();
    // The exchange logs only on the change from off to on, so a repeated call with the same marker
    // stays quiet.
    if (on && ! gpuCrashGuard.exchange (true))
        cameraLog ("[Mirel Camera] GPU crash guard: the last run ended while the GPU was drawing; lowest quality, no stage until Try again");
    gpuCrashGuard = on;
    applyQualityTier();
    // The stage needs both scene mode 1 and no guard; the push afterwards brings the compositor in
    // line with the new value.
    stageEnabled = appliedScene.mode == 1 && ! on;
    pushSceneToCompositor();
}

void CameraEngine::Impl::clearGpuCrashGuard()
{
    if (! gpuCrashGuard)
        return;
    gpuCrashGuard = false;
    applyQualityTier();
    stageEnabled = appliedScene.mode == 1;
    pushSceneToCompositor();
    cameraLog ("[Mirel Camera] GPU crash guard: full quality again (user)");
}

void CameraEngine::Impl::setAiCrashGuardMarker (const juce::File& marker)
{
    aiMarkerPath = marker;
    aiCrashFlag = isSet (marker) && marker.existsAsFile();
    if (aiCrashFlag)
        cameraLog ("[Mirel Camera] AI cut-out kept off: the last run ended while it was running");
    updatePersonSegmentation (false);
}

// Brings the controller in line with the scene, the running state and the crash flag. It keeps the
// current one, replaces it or removes it; start, stop, a new marker and the user's retry all come
// through here.
void CameraEngine::Impl::updatePersonSegmentation (bool retry)
{
    const auto& person = appliedScene.camera;
    const bool wanted = running && person.personMode != 0 && ! person.chromaEnabled;
    auto current = currentSegmentation();
    // A running controller is kept while its quality still matches, so repeated calls do not
    // restart it. A changed quality or a retry builds a new one.
    if (wanted && current != nullptr && ! retry && segmentationQuality == person.personQuality)
        return;
    if (retry)
        aiCrashFlag = false;

    std::shared_ptr<SegmentationController> next;
    if (wanted && ! aiCrashFlag)
    {
        std::unique_ptr<PersonSegmenter> segmenter;
        try
        {
            segmenter = segmenterFactory != nullptr ? segmenterFactory() : nullptr;
        }
        catch (...)
        {
            // A factory that throws counts like one that returns nothing: the controller is still
            // made, with a null segmenter.
            segmenter.reset();
        }
        next = std::make_shared<SegmentationController> (std::move (segmenter));
        next->start (person.personQuality);
        segmentationMode = person.personMode;
        segmentationQuality = person.personQuality;
        if (isSet (aiMarkerPath))
            mirel::platform::writeFileAtomically (aiMarkerPath, juce::String ("Mirel Camera AI running\n"));
    }
    else if (isSet (aiMarkerPath))
        aiMarkerPath.deleteFile();

    {
        std::lock_guard lock (segmentationLock);
        // After the swap next holds the old controller. It is let go outside the lock, so its
        // shutdown does not block threads calling currentSegmentation().
        std::swap (segmentation, next);
    }
    next.reset();
    // Drops the mask of the old controller, which would otherwise stay on the picture after a
    // switch-off or until the new one delivers.
    compositor->setPersonMask (nullptr);
}

std::shared_ptr<SegmentationController> CameraEngine::Impl::currentSegmentation()
{
    std::lock_guard lock (segmentationLock);
    return segmentation;
}

void CameraEngine::Impl::setCameraDevice (const juce::String& id)
{
    // Choosing the same id again leaves the open camera undisturbed; openCameraDevice is the way
    // to force a reopen.
    if (id == cameraDevice)
        return;
    cameraDevice = id;
    // Only the answer 1 counts as blocked. "none" passes even then, because it just closes the
    // camera.
    if (running && (id == "none" || backend->isCameraBlockedByPrivacy() != 1))
        openSelectedCamera();
}

void CameraEngine::Impl::openCameraDevice (const juce::String& id)
{
    cameraDevice = id;
    if (running && (id == "none" || backend->isCameraBlockedByPrivacy() != 1))
        openSelectedCamera();
}

void CameraEngine::Impl::setExposureLock (bool locked) { backend->setExposureLock (locked); }

void CameraEngine::Impl::setAvSync (bool automatic, double manualMs)
{
    avAutomatic = automatic;
    avManualMs = manualMs;
}

void CameraEngine::Impl::setVirtualCameraEnabled (bool enabled) { virtualCameraOn = enabled; }

void CameraEngine::Impl::setOutputWindowShown (bool shown)
{
    // The wish is stored apart from the window itself: stop() hides the window but leaves this
    // flag as it was.
    outputWindowOn = shown;
    if (shown)
        window->show (appliedScene.landscape != 0);
    else
        window->hide();
}

void CameraEngine::Impl::installVirtualCamera()
{
    virtualCameraBusy = true;
    // Blocks the caller for at most 20 sleeps of 10 ms, then goes on with the install even if the
    // sink is still open.
    for (int i = 0; i < 20 && sink->isOpen(); ++i)
        juce::Thread::sleep (10);

    std::weak_ptr<int> token = lifetime;
    backend->installVirtualCamera ([this, token] (VirtualCameraState state, const std::string& text) {
        if (token.expired())
            return;
        cameraLog ("[Mirel Camera] extension: state " + juce::String ((int) state) + " (" + juce::String (text) + ")");
        // Busy flag and state are updated before the callback, so a listener that asks for the
        // state gets the new one.
        virtualCameraBusy = false;
        lastVirtualCameraState = (std::int32_t) state;
        if (owner.onStateChanged != nullptr)
            owner.onStateChanged();
    });
}

void CameraEngine::Impl::setAssetResolver (std::function<juce::File (const juce::String&)> library)
{
    // "file:" ids are handled ahead of the library, so no library can redefine them. With an empty
    // function, all other ids name no file.
    assetResolver = [library = std::move (library)] (const juce::String& id) {
        if (id.startsWith ("file:"))
            return fileFromAssetId (id);
        return library != nullptr ? library (id) : juce::File();
    };
}

//==============================================================================
CameraEngine::CameraEngine (AudioLatencySource* audio, BackendFactory makeBackend, std::shared_ptr<EngineClock> clock)
{
    impl = std::make_unique<Impl> (*this, audio, std::move (makeBackend), std::move (clock));
    {
        // The render thread's copy of the scene starts equal to the applied one, so a loop started
        // before the first applyScene has a valid scene to draw.
        std::lock_guard lock (impl->sceneLock);
        impl->renderScene = impl->appliedScene;
    }
    impl->pushSceneToCompositor();
    std::lock_guard lock (impl->frameLock);
    // Filled in here so that getStatus() can report the graphics card and stage shaders before the
    // first start().
    impl->status.gpu = impl->gpuCaps;
    impl->status.stageShaders = impl->compositor->hasStageShaders();
}

CameraEngine::~CameraEngine()
{
    impl->stop();
    // Impl refers back to this object, so it is destroyed while the owner's members are still
    // alive.
    impl.reset();
}

void CameraEngine::start() { impl->start(); }
void CameraEngine::stop() { impl->stop(); }
void CameraEngine::applyScene (const SceneSettings& scene) { impl->applyScene (scene); }
EngineStatus CameraEngine::getStatus() { return impl->getStatus(); }
juce::Image CameraEngine::getPreviewImage (int size) { return impl->getPreviewImage (size); }
juce::Image CameraEngine::getCameraImage (int size) { return impl->getCameraImage (size); }
std::vector<CameraInfo> CameraEngine::listCameras() { return impl->backend->listCameras(); }
void CameraEngine::goToStageShot (int index) { impl->goToStageShot (index); }
StageEventResult CameraEngine::stageSeatEvent (int action, const juce::String& name) { return impl->stageSeatEvent (action, name); }
void CameraEngine::tapTempo() { impl->tapTempo(); }
void CameraEngine::startStageMove (int kind) { impl->startStageMove (kind); }
CameraEngine::StageDirectorStatus CameraEngine::stageDirectorStatus() { return impl->stageDirectorStatus(); }
void CameraEngine::setGpuCrashGuardMarker (const juce::File& marker) { impl->setGpuCrashGuardMarker (marker); }
void CameraEngine::clearGpuCrashGuard() { impl->clearGpuCrashGuard(); }
void CameraEngine::setAiCrashGuardMarker (const juce::File& marker) { impl->setAiCrashGuardMarker (marker); }
void CameraEngine::setQualityTier (int tier) { impl->setQualityTier (tier); }
void CameraEngine::resetStageQuality() { impl->resetStageQuality(); }
void CameraEngine::resumeAmbientEffects() { impl->resumeAmbientEffects(); }
void CameraEngine::startClapSync (double seconds) { impl->startClapSync (seconds); }
ClapSyncState CameraEngine::clapSyncState() { return impl->clapSyncState(); }
// Passing true clears the crash flag and replaces even a controller that is running at the right
// quality.
void CameraEngine::retryPersonSegmentation() { impl->updatePersonSegmentation (true); }
void CameraEngine::setCameraDevice (const juce::String& id) { impl->setCameraDevice (id); }
void CameraEngine::openCameraDevice (const juce::String& id) { impl->openCameraDevice (id); }
juce::String CameraEngine::cameraDevice() { return impl->cameraDevice; }
bool CameraEngine::isCameraBlocked() { return impl->backend->isCameraBlockedByPrivacy() == 1; }
void CameraEngine::openCameraPrivacySettings (std::function<void (bool granted)> done)
{
    impl->backend->openCameraPrivacySettings (std::move (done));
}
// True from start() to stop(), also when the camera was refused or failed to open.
bool CameraEngine::isRunning() { return impl->running; }
bool CameraEngine::shownLandscape() { return impl->appliedScene.landscape != 0; }
void CameraEngine::setExposureLock (bool locked) { impl->setExposureLock (locked); }
void CameraEngine::setAvSync (bool automatic, double manualMs) { impl->setAvSync (automatic, manualMs); }
void CameraEngine::setVirtualCameraEnabled (bool enabled) { impl->setVirtualCameraEnabled (enabled); }
void CameraEngine::setOutputWindowShown (bool shown) { impl->setOutputWindowShown (shown); }
void CameraEngine::installVirtualCamera() { impl->installVirtualCamera(); }
std::int32_t CameraEngine::virtualCameraState() { return impl->virtualCameraState(); }
void CameraEngine::setAssetResolver (std::function<juce::File (const juce::String&)> library) { impl->setAssetResolver (std::move (library)); }
std::shared_ptr<SegmentationController> CameraEngine::currentSegmentation() { return impl->currentSegmentation(); }
std::mutex& CameraEngine::stageLock() { return impl->stageLock; }
StageState& CameraEngine::stage() { return impl->stage; }
AmbientState& CameraEngine::ambient() { return impl->ambient; }
} // namespace mrcam
