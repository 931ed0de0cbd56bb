#pragma once

#include "AsyncLifetime.h"
#include "camera/CameraEngine.h"
#include "camera/LivestreamSupport.h"
#include "ui/live/LiveScreen.h"
#include "ui/live/StageLogEntry.h"
#include "ui/live/model/CameraSetup.h"
#include "ui/live/model/LiveState.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class GlobalHotkeys;
class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam
{
class AudioLatencySource;
class CameraLibrary;
} // namespace mrcam

namespace mrlive
{
// The live studio's model: the scene list and the active scene, the camera engine that draws it,
// the camera library, live.json and the camera setups. The Livestream page makes one; every view
// reads its members and calls its operations, and refreshes on its change messages. Message
// thread only.
class LiveContext : public juce::ChangeBroadcaster, public juce::ChangeListener, public juce::Timer
{
public:
    struct Options
    {
        // False: updateEngineRunning never starts the engine (tests and the gallery).
        bool startEngine = true;
        // Empty: the program's backend.
        mrcam::CameraEngine::BackendFactory makeBackend;
    };

    LiveContext (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    LiveContext (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, Options options);
    ~LiveContext() override;

    // live.json
    void loadLiveState();
    void saveLiveState();

    // The engine and its outputs.
    void applyCameraSettings();
    void applyCameraDevice();
    void updateEngineRunning();
    void setSceneLandscape (int landscape);
    void openCameraPrivacySettings();
    void installVirtualCamera();
    // The start-up probe's answer (a mrcam::VirtualCameraState value).
    void virtualCameraProbed (int reportedState);
    mrcam::LivestreamSupport capabilityNotes();

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Scenes.
    void sceneEdited();
    void saveActiveScene();
    void saveSceneAsNew();
    void switchScene (int position);
    void renameScene (int position, const juce::String& newName);
    void deleteScene (int position);
    bool setSceneBackground (const juce::String& assetId);
    // placement 1 behind the camera, 0 or more in front, below 0 as the catalogue says.
    bool addPictureLayer (const juce::String& assetId, int placement);
    bool isBackdropAsset (const juce::String& assetId) const;
    void addToMyVideos (const juce::String& path);
    void ensureActiveSceneAssets();
    void downloadBasicScenePack();
    juce::File activeSceneFolder() const;

    // The scene library: a catalogue check the user asked for; an asset's small picture (null until
    // it is made, or when there is none) and its name for the user.
    void requestLibraryRefresh();
    juce::Image thumbnailFor (const juce::String& assetId);
    juce::String assetDisplayName (const juce::String& assetId) const;

    // Camera setups (positions into setups).
    void reloadSetups();
    void syncSetupFromActiveScene();
    int activeSceneSetupIndex() const;
    void useCameraSetup (int position);
    void createCameraSetup (const juce::String& name);
    juce::String nextCameraSetupName() const;
    void renameCameraSetup (int position, const juce::String& text);
    void deleteCameraSetup (int position);
    void detachSceneFromSetup();
    // The active scene's reference picture (need not exist); none when a name could lead elsewhere.
    juce::File referenceImageFile() const;
    juce::Image setupThumbnail (int position);

    // The live shortcuts and the stage events.
    void updateEffectsHotkey();
    void updateStageHotkeys();
    void onEffectsHotkey();
    // size 0 or less small, 1 medium, more large; nothing outside a stage scene.
    void sendStageGift (int size, const juce::String& viewer);
    void resetStage();

    // The camera data folder this context reads and writes.
    juce::File dataFolder() const { return folder; }
    mrcam::SceneSettings& activeSceneRef() { return scenes[(size_t) activeIndex]; }

    static std::unique_ptr<mrcam::CameraEngine> makeCameraEngine (mrcam::AudioLatencySource* audio,
                                                                  mrcam::CameraEngine::BackendFactory makeBackend);
    static void destroyCameraEngine (std::unique_ptr<mrcam::CameraEngine>& engine);

    // Members in construction order.
    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    LiveState state;
    std::function<void (Screen)> onShowScreen;
    juce::Component* toastAnchor = nullptr;
    std::unique_ptr<mrcam::CameraLibrary> library;
    std::unique_ptr<mrcam::CameraEngine> engine;
    std::vector<mrcam::SceneSettings> scenes;
    std::vector<CameraSetup> setups;
    std::map<juce::String, juce::Image> setupThumbnails;
    int activeIndex = 0;
    bool unsaved = false;
    bool pageVisible = false;
    juce::String pendingBackground;
    juce::int64 lastEditMs = 0; // the monotonic millisecond counter at the last edit
    std::map<juce::String, juce::Image> thumbnails;
    std::set<juce::String> pendingThumbnails;
    std::unique_ptr<mirel::platform::JobQueue> thumbnailQueue;
    juce::String selectedCameraId;
    bool engineRunning = false;
    int virtualCameraState = 0;
    int lastBenchmarkCount = 0;
    juce::int64 lastCatalogVersion = -2;
    int lastLibraryState = 0;
    bool refreshRequested = false;
    bool initialFetch = false;
    bool basicPackRunning = false;
    juce::StringArray knownLibraryIds;
    std::shared_ptr<AsyncLifetime> alive = AsyncLifetime::create(); // late answers check it
    std::unique_ptr<GlobalHotkeys> stageHotkeys;
    bool stageHotkeysOn = false;
    std::array<bool, 3> stageHotkeyFailed { false, false, false }; // Q, W, E
    std::unique_ptr<GlobalHotkeys> effectsHotkey;
    bool effectsHotkeyOn = false;
    bool effectsHotkeyFailed = false;
    std::vector<StageLogEntry> stageLog; // newest first, at most six

private:
    // After the active index changed: live.json, downloads, the engine, shortcuts and outputs.
    void showNewActiveScene();
    void showToast (int kind, const juce::String& title, const juce::String& message);

    const Options options;
    const juce::File folder;
    bool brokenStateFile = false; // live.json could not be read: kept aside before the next write

    JUCE_DECLARE_NON_COPYABLE (LiveContext)
};

// The camera library's link to an item's variant, asked of the web service; on failure the empty
// text and the reason for the user in error. Runs on the library's download threads.
juce::String resolveLibraryDownloadUrl (const juce::String& itemId, const juce::String& variant, juce::String& error);

// Makes the thumbnail of a "file:" asset (at most 216 pixels high, null when none can be made) and
// hands it to the context on the message thread while alive holds. Runs on the thumbnail queue.
void loadThumbnailJob (LiveContext& context, std::shared_ptr<AsyncLifetime> alive, juce::String assetId);
} // namespace mrlive
