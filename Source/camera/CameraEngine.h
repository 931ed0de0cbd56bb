#pragma once

#include "camera/EngineRecords.h"
#include "camera/EngineStatus.h"
#include "camera/StageFrame.h"
#include "camera/StageState.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace mrcam
{
class AudioLatencySource;
class EngineClock;
class SegmentationController;
class VideoBackend;
struct AmbientState;
struct SceneSettings;

// The clap check's progress and result.
struct ClapSyncState
{
    std::int32_t clapState = 0;           // 0 idle, 1 listening, 2 done, 3 failed
    std::int32_t clapPairs = 0;           // claps heard and seen together
    float clapCorrectionResultMs = 0.0f;  // the correction found
    float clapSpreadMs = 0.0f;            // how much the paired claps disagree
    juce::String clapMessage;             // why the check failed, empty otherwise
};

// The live studio's camera engine: opens the chosen camera, composes the scene about 30 times a
// second on a render thread of its own, and hands every frame to the virtual camera, the output
// window and the previews. Every operation is called on the message thread.
class CameraEngine
{
public:
    using BackendFactory = std::function<std::unique_ptr<VideoBackend>()>;

    // audio may be null. The backend is made at once and destroyed last; clock null: the real one.
    CameraEngine (AudioLatencySource* audio, BackendFactory makeBackend, std::shared_ptr<EngineClock> clock = {});
    ~CameraEngine();

    // Called on the message thread after a virtual-camera install or repair answer.
    std::function<void()> onStateChanged;

    void start();
    void stop();
    void applyScene (const SceneSettings& scene);
    EngineStatus getStatus();
    // The newest output frame within 2 x size by size pixels; an empty image when there is none.
    juce::Image getPreviewImage (int size);
    // The newest camera frame within size by size pixels.
    juce::Image getCameraImage (int size);
    // The backend's connected cameras (message thread).
    std::vector<CameraInfo> listCameras();

    void goToStageShot (int index);
    StageEventResult stageSeatEvent (int action, const juce::String& name);
    void tapTempo();
    // Starts a director move of a kind (0 Pan ... 4 Beat punch) and holds automatic moves.
    void startStageMove (int kind);
    struct StageDirectorStatus
    {
        juce::String shotTitle;
        juce::String moveName;
        float effectiveZoom = 1.0f;
    };
    StageDirectorStatus stageDirectorStatus();

    void setGpuCrashGuardMarker (const juce::File& marker);
    void clearGpuCrashGuard();
    // The tier stored for this graphics card, -1 when none: then the engine measures it.
    void setQualityTier (int tier);
    // The stage's adaptive quality back to full; the count of lowerings is kept.
    void resetStageQuality();
    // The ambient effects' adaptive quality back to full, its load check started over.
    void resumeAmbientEffects();
    // Listens for claps in front of the camera for the given seconds.
    void startClapSync (double seconds);
    ClapSyncState clapSyncState();
    void setAiCrashGuardMarker (const juce::File& marker);
    void retryPersonSegmentation();
    void setCameraDevice (const juce::String& id);
    // Sets the camera id and, while running, closes ("none") or opens it again even when the id
    // did not change; a device is not opened while the system blocks the camera.
    void openCameraDevice (const juce::String& id);
    juce::String cameraDevice();
    // The backend's answer: the system blocks the camera for this program.
    bool isCameraBlocked();
    // The system's camera privacy page; done is called later on the message thread.
    void openCameraPrivacySettings (std::function<void (bool granted)> done);
    bool isRunning();
    // The orientation of the scene last applied (message thread).
    bool shownLandscape();
    void setExposureLock (bool locked);
    void setAvSync (bool automatic, double manualMs);
    void setVirtualCameraEnabled (bool enabled);
    void setOutputWindowShown (bool shown);
    // Closes the sink first (waits up to 200 ms), then asks the backend to install.
    void installVirtualCamera();
    std::int32_t virtualCameraState();
    // Resolves library asset ids; "file:" ids always name their file.
    void setAssetResolver (std::function<juce::File (const juce::String&)> library);
    // The current person segmentation controller, null when off.
    std::shared_ptr<SegmentationController> currentSegmentation();

    // Guards the stage model; taken by the render thread for every stage frame.
    std::mutex& stageLock();
    // Only under stageLock.
    StageState& stage();
    // The ambient effects the render thread draws; writers of its fields take its mutex.
    AmbientState& ambient();

    class Impl;

private:
    std::unique_ptr<Impl> impl;
    friend struct CameraEngineTestAccess; // tests reach the members that later steps drive

    CameraEngine (const CameraEngine&) = delete;
    CameraEngine& operator= (const CameraEngine&) = delete;
};
} // namespace mrcam
