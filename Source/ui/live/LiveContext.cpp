/*
 * Owns the live page's camera engine, asset library, scenes and saved settings, and keeps them in
 * step. The constructor loads settings and scenes, applies the active scene and starts a timer
 * that writes delayed scene edits and records new benchmark results. Settings changes go to the
 * engine and to live.json, and listeners get a change message. The engine runs only while the page
 * or one of its outputs needs it. Callbacks that may arrive late test the shared alive token
 * before they touch the context, and the destructor takes things down in a fixed order.
 */
#include "ui/live/LiveContext.h"

#include "GlobalHotkeys.h"
#include "PluginProcessor.h"
#include "camera/CameraLibrary.h"
#include "camera/ui/LinuxBackend.h"
#include "platform/Files.h"
#include "platform/JobQueue.h"
#include "ui/StudioToast.h"
#include "ui/live/LivePlatformLinux.h"
#include "ui/live/model/SceneStore.h"

namespace mrlive
{
namespace
{
constexpr int saveDelayMs = 800;

// A counter that is not tied to the wall clock, so changing the system time does not disturb the
// save delay.
juce::int64 monotonicMs() { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }
} // namespace

std::unique_ptr<mrcam::CameraEngine> LiveContext::makeCameraEngine (mrcam::AudioLatencySource* audio,
                                                                    mrcam::CameraEngine::BackendFactory makeBackend)
{
    // A caller can supply its own backend; without one the Linux backend is used.
    if (makeBackend == nullptr)
        makeBackend = [] { return mrcam::makeLinuxBackend(); };
    return std::make_unique<mrcam::CameraEngine> (audio, std::move (makeBackend));
}

void LiveContext::destroyCameraEngine (std::unique_ptr<mrcam::CameraEngine>& engineToDestroy)
{
    // Takes the caller's pointer by reference and leaves it null, so a second call does nothing.
    // The engine is stopped before it is deleted.
    if (engineToDestroy == nullptr)
        return;
    engineToDestroy->stop();
    engineToDestroy.reset();
}

LiveContext::LiveContext (LarimonAudioProcessor& p, ModernLookAndFeel& laf) : LiveContext (p, laf, Options {}) {}

LiveContext::LiveContext (LarimonAudioProcessor& p, ModernLookAndFeel& laf, Options optionsToUse)
    : processor (p), lookAndFeel (laf), options (std::move (optionsToUse)), folder (cameraDataFolder())
{
    library = std::make_unique<mrcam::CameraLibrary> (folder.getChildFile ("Library"));
    engine = makeCameraEngine (processor.cameraLink.get(), options.makeBackend);
    thumbnailQueue = std::make_unique<mirel::platform::JobQueue> ("Mirel Livestream thumbs");
    // Holds nothing of this context: the library's download threads call it.
    library->resolveDownloadUrl = resolveLibraryDownloadUrl;

    // The asset resolver: the library's file of an id for the orientation the engine shows.
    {
        auto* lib = library.get();
        auto* eng = engine.get();
        // The resolver lives inside the engine and holds bare pointers to the library and the
        // engine, so the library must outlive the engine. The orientation is asked for at each
        // lookup and follows the scene being shown; an asset that is not downloaded gives an empty
        // File.
        engine->setAssetResolver ([lib, eng] (const juce::String& id) {
            const auto path = lib->downloadedPath (id, eng->shownLandscape());
            return path.isNotEmpty() ? juce::File (path) : juce::File();
        });
    }

    // Comes before the scenes are loaded, because the saved active scene id is looked up among
    // them below.
    loadLiveState();
    reloadSetups();

    scenes = loadScenes (folder);
    // The list must hold at least one scene, since activeIndex is used to index it without a
    // check. A failed save is ignored and the scene is still usable in memory.
    if (scenes.empty())
    {
        mrcam::SceneSettings first;
        first.name = "Scene 1";
        first.backgroundAsset = "bg.rice-field";
        first.camera.personMode = 1;
        scenes.push_back (first);
        scenes.back().name = TRANS ("Scene") + " 1";
        (void) saveSceneFile (scenes.back(), folder);
    }
    // A saved id that no longer exists falls back to the first scene, and the id is then written
    // back into the state so that both agree.
    activeIndex = 0;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].id == state.activeScene)
        {
            activeIndex = (int) i;
            break;
        }
    state.activeScene = scenes[(size_t) activeIndex].id;

    // The tier measured for this graphics card, if any.
    {
        const auto gpu = engine->getStatus().gpu;
        // -1 stands for no stored result. The clamp keeps a value read from the file in range, so
        // a 7 becomes 2.
        int tier = -1;
        const auto entry = state.benchmarks.getProperty (gpuBenchmarkKey (gpu.gpuName, gpu.driverVersion), {});
        if (entry.getDynamicObject() != nullptr)
            tier = (int) entry.getProperty ("tier", -1);
        engine->setQualityTier (juce::jlimit (-1, 2, tier));
    }

    engine->setExposureLock (state.cameraLocked);
    engine->setAvSync (state.avAutomatic, state.avManualMs);
    engine->applyScene (scenes[(size_t) activeIndex]);
    engine->onStateChanged = [this] {
        virtualCameraState = (int) engine->virtualCameraState();
        sendChangeMessage();
    };

    // The probe can answer after this context is gone. The lambda holds its own reference to the
    // token and must test it before using this.
    probeVirtualCameraThread ([this, guard = alive] (mrcam::VirtualCameraState reported, const std::string&) {
        if (! guard->isAlive())
            return;
        virtualCameraProbed ((int) reported);
    });

    // Listening starts before the fetch so that its result is not missed. A negative version means
    // there is no catalogue yet; otherwise only the missing thumbnails are queued.
    library->addChangeListener (this);
    if (library->catalogVersion() < 0)
    {
        initialFetch = true;
        library->fetchCatalog();
    }
    else
        library->queueMissingThumbnails();

    ensureActiveSceneAssets();
    updateStageHotkeys();
    startTimer (250);
}

LiveContext::~LiveContext()
{
    // Holds this context's bare address.
    engine->onStateChanged = nullptr;
    // From here on, late callbacks that test the token return without touching the members being
    // torn down.
    alive->markDead();
    stopTimer();
    thumbnailQueue->shutdown (3000);
    stageHotkeys.reset();
    effectsHotkey.reset();
    // An edit may still be waiting for its delay, and with the timer stopped nothing else would
    // write it. This must happen while the scenes and the folder are still there.
    if (unsaved)
        saveActiveScene();
    library->removeChangeListener (this);
    engine->stop();
    // The engine goes before the library its resolver reads.
    destroyCameraEngine (engine);
}

//==============================================================================
void LiveContext::loadLiveState()
{
    const auto file = folder.getChildFile ("live.json");
    // Only remembered here; the unreadable file stays in place until the next save.
    if (readLiveState (file, state) == LiveStateRead::broken)
        brokenStateFile = true;
}

void LiveContext::saveLiveState()
{
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;
    const auto file = folder.getChildFile ("live.json");
    // If the unreadable file cannot be set aside, nothing is written and the flag stays set, so
    // the next save tries again and the user's file is not overwritten.
    if (brokenStateFile)
    {
        // Kept for the user before the defaults replace it.
        if (file.exists() && mirel::platform::keepBrokenFileAside (file) == juce::File())
            return;
        brokenStateFile = false;
    }
    (void) mirel::platform::writeFileAtomically (file, liveStateJsonText (state));
}

//==============================================================================
void LiveContext::timerCallback()
{
    // Waits until more than 800 ms have passed since lastEditMs, so a run of quick edits ends in
    // one write. With a 250 ms timer that comes roughly 800 to 1050 ms after the last edit.
    if (unsaved && monotonicMs() - lastEditMs > saveDelayMs)
        saveActiveScene();

    const auto status = engine->getStatus();
    // The counter changes when a benchmark finishes, so each result is stored once and not on
    // every tick.
    if (status.benchmarksDone != lastBenchmarkCount)
    {
        lastBenchmarkCount = status.benchmarksDone;
        auto* entry = new juce::DynamicObject();
        // The var takes shared ownership of the new object, which keeps the entry pointer valid
        // for the lines below.
        juce::var entryVar (entry);
        entry->setProperty ("tier", status.effectiveTier);
        entry->setProperty ("gpuMs", (double) status.benchmarkGpuMs);
        entry->setProperty ("slowestMs", (double) status.benchmarkSlowestMs);
        entry->setProperty ("at", isoLocalTimeWithOffset (juce::Time::getCurrentTime()));
        // A fresh or damaged state may hold no object here, and the call below would then go
        // through a null pointer. The key is built as in the constructor, which finds the result
        // at the next start.
        if (state.benchmarks.getDynamicObject() == nullptr)
            state.benchmarks = juce::var (new juce::DynamicObject());
        state.benchmarks.getDynamicObject()->setProperty (gpuBenchmarkKey (status.gpu.gpuName, status.gpu.driverVersion),
                                                          entryVar);
        saveLiveState();
    }
}

//==============================================================================
void LiveContext::applyCameraDevice()
{
    // A blocked camera is replaced by "none". The last id sent is remembered, so calling this
    // again with nothing changed does not reopen the device.
    const juce::String wanted = engine->isCameraBlocked() ? juce::String ("none") : state.camera;
    if (wanted == selectedCameraId)
        return;
    selectedCameraId = wanted;
    engine->openCameraDevice (wanted);
}

void LiveContext::updateEngineRunning()
{
    // The page, the virtual camera or the output window is enough to keep the engine running; it
    // stops only when all three are off.
    const bool wanted = pageVisible || state.virtualCamera || state.captureWindow;
    if (wanted && ! engineRunning)
    {
        // With startEngine off the engine never starts and engineRunning stays false, while the
        // settings are still handled.
        if (! options.startEngine)
            return;
        // The device is chosen before the start, and both outputs are set right after it from the
        // saved state.
        applyCameraDevice();
        engine->start();
        engine->setVirtualCameraEnabled (state.virtualCamera);
        engine->setOutputWindowShown (state.captureWindow);
        engineRunning = true;
    }
    else if (! wanted && engineRunning)
    {
        engine->stop();
        engineRunning = false;
    }
}

void LiveContext::applyCameraSettings()
{
    engine->setExposureLock (state.cameraLocked);
    engine->setAvSync (state.avAutomatic, state.avManualMs);
    applyCameraDevice();
    updateEngineRunning();
    // updateEngineRunning() sets the outputs only when it starts the engine. Without these two
    // calls, switching an output while it is already running would have no effect.
    engine->setVirtualCameraEnabled (state.virtualCamera);
    engine->setOutputWindowShown (state.captureWindow);
    saveLiveState();
    sendChangeMessage();
}

void LiveContext::setSceneLandscape (int landscape)
{
    auto& scene = activeSceneRef();
    if (scene.landscape == landscape)
        return;
    // Changed before the assets are checked, because which files are needed can depend on the
    // orientation.
    scene.landscape = landscape;
    ensureActiveSceneAssets();
    sceneEdited();
    if (state.captureWindow)
    {
        engine->setVirtualCameraEnabled (state.virtualCamera);
        engine->setOutputWindowShown (true);
    }
}

void LiveContext::openCameraPrivacySettings()
{
    engine->openCameraPrivacySettings ([this, guard = alive] (bool) {
        if (! guard->isAlive())
            return;
        // Tried again even when the chosen camera is the one that was refused.
        selectedCameraId.clear();
        applyCameraDevice();
        sendChangeMessage();
    });
}

void LiveContext::installVirtualCamera()
{
    engine->installVirtualCamera();
}

void LiveContext::virtualCameraProbed (int reportedState)
{
    virtualCameraState = reportedState;
    // For these two reported states the driver is installed only if the user has the virtual
    // camera turned on. The state is stored first, so listeners read the new value.
    if ((reportedState == 3 || reportedState == 12) && state.virtualCamera)
        installVirtualCamera();
    sendChangeMessage();
}

mrcam::LivestreamSupport LiveContext::capabilityNotes()
{
    // One snapshot supplies both values, so the graphics card and the shader state belong
    // together.
    const auto status = engine->getStatus();
    return mrcam::describeLivestreamSupport (status.gpu, status.stageShaders);
}

//==============================================================================
void LiveContext::showToast (int kind, const juce::String& title, const juce::String& message)
{
    StudioToast::show (kind, title, message, 3600, toastAnchor);
}
} // namespace mrlive
