/*
 * Edits, saves, switches and deletes scenes while keeping the list, the files on disk and the
 * engine in step. An edit passes through sceneEdited, which updates the engine at once but only
 * marks the scene unsaved; saveActiveScene does the writing. Switching and deleting both end in
 * showNewActiveScene, which brings downloads, shortcuts and outputs in line. The scene list must
 * never be empty and activeIndex must stay inside it, because activeSceneRef does not check.
 */
#include "ui/live/LiveContext.h"

#include "camera/CameraLibrary.h"
#include "ui/StudioToast.h"
#include "ui/live/model/SceneStore.h"

namespace mrlive
{
namespace
{
constexpr int maxLayers = 15;

bool isFileAsset (const juce::String& id) { return id.startsWith ("file:"); }

// Positions 0 to 8 get keys 1 to 9; from position 9 on, 0 means no key.
int hotkeyFor (size_t position) { return position < 9 ? (int) position + 1 : 0; }
} // namespace

void LiveContext::sceneEdited()
{
    engine->applyScene (activeSceneRef());
    updateStageHotkeys();
    unsaved = true;
    lastEditMs = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    sendChangeMessage();
}

void LiveContext::saveActiveScene()
{
    syncSetupFromActiveScene();
    auto& scene = activeSceneRef();
    scene.hotkey = hotkeyFor ((size_t) activeIndex);
    const auto written = saveSceneFile (scene, folder);
    if (written.failed())
        showToast (StudioToast::headsUp, TRANS ("Could not save the scene"), written.getErrorMessage());
    // Read after saveSceneFile, because a scene from saveSceneAsNew goes into that call with an
    // empty id.
    state.activeScene = scene.id;
    saveLiveState();
    unsaved = false;
}

void LiveContext::saveSceneAsNew()
{
    // Pending edits are saved to the original first, so both it and the copy contain them.
    if (unsaved)
        saveActiveScene();
    auto copy = activeSceneRef();
    // The id names the scene's folder, so a copy that kept it would share the original's folder.
    copy.id.clear();
    copy.kept = juce::var();
    copy.name = TRANS ("Scene") + " " + juce::String ((int) scenes.size() + 1);
    // Adding to the list can move its elements, so references to a scene taken earlier must not be
    // used after this.
    scenes.push_back (std::move (copy));
    activeIndex = (int) scenes.size() - 1;
    saveActiveScene();
    sendChangeMessage();

    auto message = activeSceneRef().name;
    if (activeIndex < 9)
        message << " · " << TRANS ("key") << " " << juce::String (activeIndex + 1);
    showToast (StudioToast::notice, TRANS ("Saved as a new scene"), message);
}

void LiveContext::showNewActiveScene()
{
    state.activeScene = activeSceneRef().id;
    saveLiveState();
    // A background still downloading was chosen for the scene just left. changeListenerCallback
    // puts it into whichever scene is active, so it would land in the wrong one.
    pendingBackground.clear();
    ensureActiveSceneAssets();
    engine->applyScene (activeSceneRef());
    updateStageHotkeys();
    if (state.captureWindow)
    {
        // Shown again for the new scene's orientation.
        engine->setVirtualCameraEnabled (state.virtualCamera);
        engine->setOutputWindowShown (true);
    }
    sendChangeMessage();
}

void LiveContext::switchScene (int position)
{
    if (position < 0 || position >= (int) scenes.size() || position == activeIndex)
        return;
    // Must come before the index moves, since saveActiveScene writes the scene that activeIndex
    // points to.
    if (unsaved)
        saveActiveScene();
    activeIndex = position;
    showNewActiveScene();
    showToast (StudioToast::notice, TRANS ("Scene") + " " + juce::String (position + 1), activeSceneRef().name);
}

void LiveContext::renameScene (int position, const juce::String& newName)
{
    const auto name = newName.trim();
    if (position < 0 || position >= (int) scenes.size() || name.isEmpty())
        return;
    scenes[(size_t) position].name = name;
    // The active scene takes the full save, so its pending edits are written and the unsaved mark
    // is cleared as well.
    if (position == activeIndex)
        saveActiveScene();
    else
        (void) saveSceneFile (scenes[(size_t) position], folder);
    sendChangeMessage();
}

void LiveContext::deleteScene (int position)
{
    // The last scene cannot be deleted, which keeps activeSceneRef valid.
    if (position < 0 || position >= (int) scenes.size() || scenes.size() <= 1)
        return;
    const auto id = scenes[(size_t) position].id;
    // The id becomes part of a path that is deleted with all its contents. If it does not pass the
    // check, the scene leaves the list and the disk is not touched.
    if (isSafeStoreId (id))
        (void) folder.getChildFile ("Scenes").getChildFile (id).deleteRecursively();
    scenes.erase (scenes.begin() + position);
    // With scene 3 active, deleting 1 moves the index to 2, still the same scene. Deleting the
    // active scene keeps the index, which now means the next scene, or steps back by one if it was
    // the last.
    if (position < activeIndex || activeIndex >= (int) scenes.size())
        activeIndex = std::max (0, activeIndex - 1);
    unsaved = false;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // Scenes behind the gap move up, so their keys change: the one at position 9 moves to 8
        // and gains key 9. The save also covers edits still pending in the active scene.
        scenes[i].hotkey = hotkeyFor (i);
        (void) saveSceneFile (scenes[i], folder);
    }
    // As a switch does: the new active scene's gift shortcuts and output window size too.
    showNewActiveScene();
}

bool LiveContext::setSceneBackground (const juce::String& assetId)
{
    if (! state.sceneChosen)
    {
        state.sceneChosen = true;
        saveLiveState();
    }
    auto& scene = activeSceneRef();
    // A file of the user's or a downloaded variant is set at once. Anything else waits in
    // pendingBackground until changeListenerCallback sees it arrive; a later choice replaces the
    // waiting one.
    if (isFileAsset (assetId) || library->isVariantDownloaded (assetId, scene.landscape != 0))
    {
        pendingBackground.clear();
        scene.backgroundAsset = assetId;
        sceneEdited();
    }
    else
    {
        pendingBackground = assetId;
        library->downloadItem (assetId, scene.landscape != 0);
        sendChangeMessage();
    }
    return true;
}

bool LiveContext::isBackdropAsset (const juce::String& assetId) const
{
    const auto* item = library->findItem (assetId);
    // An id missing from the catalogue is no backdrop, so addPictureLayer puts it in front when
    // asked to decide.
    return item != nullptr && item->group.startsWith ("backdrop");
}

bool LiveContext::addPictureLayer (const juce::String& assetId, int placement)
{
    auto& scene = activeSceneRef();
    if ((int) scene.layers.size() >= maxLayers)
    {
        showToast (StudioToast::headsUp, TRANS ("Up to 15 picture layers"), TRANS ("Remove one before adding another."));
        return false;
    }
    // Placement 1 is behind and 0 in front whatever the asset is; only a negative value asks the
    // catalogue.
    const bool behind = placement == 1 || (placement < 0 && isBackdropAsset (assetId));
    mrcam::SceneLayer layer;
    layer.asset = assetId;
    layer.x = 0.5f;
    layer.y = behind ? 0.78f : 0.97f;
    layer.scale = behind ? 0.9f : 0.3f;
    layer.rotate = 0.0f;
    layer.sway = 0.0f;
    layer.visible = true;
    layer.behind = behind;
    scene.layers.push_back (layer);
    // The layer joins the scene before its picture is there; changeListenerCallback applies the
    // scene again as the download proceeds.
    if (! isFileAsset (assetId) && ! library->isVariantDownloaded (assetId, scene.landscape != 0))
        library->downloadItem (assetId, scene.landscape != 0);
    sceneEdited();
    return true;
}

void LiveContext::addToMyVideos (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;
    // The comparison respects case. A path already listed is not added twice but still becomes the
    // background.
    if (! state.myMedia.contains (path, false))
        state.myMedia.add (path);
    saveLiveState();
    setSceneBackground ("file:" + path);
    showToast (StudioToast::notice, TRANS ("Added to My videos"), juce::File (path).getFileNameWithoutExtension());
}

void LiveContext::ensureActiveSceneAssets()
{
    const auto& scene = activeSceneRef();
    const bool landscape = scene.landscape != 0;
    // Can be called repeatedly: unknown ids, variants already present and downloads under way are
    // skipped.
    const auto fetch = [&] (const juce::String& id) {
        if (id.isEmpty() || isFileAsset (id) || library->findItem (id) == nullptr)
            return;
        if (! library->isVariantDownloaded (id, landscape) && ! library->isDownloading (id, landscape))
            library->downloadItem (id, landscape);
    };
    fetch (scene.backgroundAsset);
    for (const auto& layer : scene.layers)
        fetch (layer.asset);
}

void LiveContext::downloadBasicScenePack()
{
    const auto error = library->checkFolderWritable();
    if (error.isNotEmpty())
    {
        showToast (StudioToast::headsUp, TRANS ("Could not save the scene library"), error);
        return;
    }
    state.basicDeclined = false;
    saveLiveState();
    library->downloadBasicSet (activeSceneRef().landscape != 0);
    // Asked of the library rather than assumed: if no download is running after the call, the flag
    // stays false and no completion toast follows.
    basicPackRunning = library->isBasicSetDownloading();
}

juce::File LiveContext::activeSceneFolder() const
{
    const auto& id = scenes[(size_t) activeIndex].id;
    // An id read from a file that could name another place gives no folder.
    return isSafeStoreId (id) ? folder.getChildFile ("Scenes").getChildFile (id) : juce::File();
}
} // namespace mrlive
