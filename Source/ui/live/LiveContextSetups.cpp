/*
 * Creates, applies, renames and deletes camera setups and keeps the scenes linked to one in step
 * with it. A scene links to a setup by the id in camera.setup; an empty id means the cut-out is
 * the scene's own. The setups list mirrors the folder on disk: creating, renaming and deleting
 * change the files first and then call reloadSetups, so a position or reference into the list must
 * not be kept across that call.
 */
#include "ui/live/LiveContext.h"

#include "platform/Files.h"
#include "ui/StudioToast.h"
#include "ui/live/model/CameraSetup.h"
#include "ui/live/model/SceneStore.h"

#include <algorithm>

namespace mrlive
{
namespace
{
// Copies the picture to reference.jpg in the folder (replacing one there); true when it is there.
bool copyReferencePicture (const juce::File& picture, const juce::File& folder)
{
    const auto target = folder.getChildFile ("reference.jpg");
    // Copying a file onto itself is skipped and counts as success, since the picture is already in
    // place.
    if (picture == target)
        return true;
    return mirel::platform::copyFileContents (picture, target);
}
} // namespace

void LiveContext::reloadSetups()
{
    setups = loadCameraSetups (folder);
}

int LiveContext::activeSceneSetupIndex() const
{
    // Checked first so that an empty scene list or an index out of range gives -1 instead of a
    // read past the end.
    if (activeIndex < 0 || activeIndex >= (int) scenes.size())
        return -1;
    const auto& id = scenes[(size_t) activeIndex].camera.setup;
    if (id.isEmpty())
        return -1;
    for (size_t i = 0; i < setups.size(); ++i)
        if (setups[i].id == id)
            return (int) i;
    return -1;
}

void LiveContext::syncSetupFromActiveScene()
{
    auto& scene = activeSceneRef();
    if (scene.camera.setup.isEmpty())
        return;
    const int index = activeSceneSetupIndex();
    // The id names a setup that is not in the list. Only the link is dropped; the cut-out the
    // scene holds stays as it is.
    if (index < 0)
    {
        scene.camera.setup.clear(); // the caller writes the scene
        return;
    }
    auto& setup = setups[(size_t) index];
    // No difference means no writes, neither of the setup nor of the other scenes that share it.
    if (setupMatchesScene (setup, scene))
        return;
    takeCutOutFromScene (setup, scene);
    (void) saveCameraSetupFile (setup, folder);
    // Only the active scene is shown: the others are written, not handed to the engine.
    for (size_t i = 0; i < scenes.size(); ++i)
        if ((int) i != activeIndex && scenes[i].camera.setup == setup.id)
        {
            applySetupToScene (setup, scenes[i]);
            (void) saveSceneFile (scenes[i], folder);
        }
}

void LiveContext::useCameraSetup (int position)
{
    if (position < 0 || position >= (int) setups.size())
        return;
    if (unsaved)
        saveActiveScene();
    // Taken by value, so setup.name is still good for the toast even if the calls in between
    // change the list.
    const auto setup = setups[(size_t) position];
    applySetupToScene (setup, activeSceneRef());
    if (! state.maskDone)
    {
        // This flag also marks the third step of the first-time guide as done, see
        // LiveOnboarding::stepDone.
        state.maskDone = true;
        saveLiveState();
    }
    // A camera that is not connected keeps the current one; the mask still applies.
    if (setup.deviceUid.isNotEmpty() && setup.deviceUid != state.camera)
        for (const auto& camera : engine->listCameras())
            if (camera.id == setup.deviceUid)
            {
                state.camera = camera.id;
                applyCameraSettings();
                break;
            }
    sceneEdited();
    saveActiveScene();
    showToast (StudioToast::notice, TRANS ("Camera setup in use"), setup.name);
}

void LiveContext::createCameraSetup (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;
    // The old setup takes over the scene's cut-out before the scene is linked to the new one.
    syncSetupFromActiveScene();
    // Looked up before the link changes, because referenceImageFile follows the scene's current
    // setup.
    const auto picture = referenceImageFile();

    auto setup = cameraSetupFromScene (activeSceneRef(), trimmed);
    // A blocked camera or "none" is stored as an empty id, which useCameraSetup reads as "keep the
    // current camera".
    setup.deviceUid = engine->isCameraBlocked() || state.camera == "none" ? juce::String() : state.camera;
    // Written before the scene is linked: if this fails, the scene keeps its old link.
    if (const auto written = saveCameraSetupFile (setup, folder); written.failed())
    {
        showToast (StudioToast::headsUp, TRANS ("Could not save the camera setup"), written.getErrorMessage());
        return;
    }
    if (picture != juce::File() && picture.existsAsFile() && copyReferencePicture (picture, setupsFolder (setup, folder)))
    {
        // The picture is named only once the copy is there, hence the second save. If the copy
        // fails, the setup stands without one.
        setup.reference = "reference.jpg";
        (void) saveCameraSetupFile (setup, folder);
    }

    activeSceneRef().camera.setup = setup.id;
    // Until the list is reloaded, syncSetupFromActiveScene would not find the new id and would
    // clear the link.
    reloadSetups();
    saveActiveScene();
    sendChangeMessage();
    showToast (StudioToast::notice, TRANS ("Camera setup saved"), setup.name);
}

juce::String LiveContext::nextCameraSetupName() const
{
    // Counting starts one above the number of setups and skips names in use: with two setups, one
    // of them named "Camera setup 3", the result is "Camera setup 4".
    for (int n = (int) setups.size() + 1;; ++n)
    {
        const auto candidate = TRANS ("Camera setup") + " " + juce::String (n);
        if (std::none_of (setups.begin(), setups.end(), [&] (const CameraSetup& s) { return s.name == candidate; }))
            return candidate;
    }
}

void LiveContext::renameCameraSetup (int position, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (position < 0 || position >= (int) setups.size() || trimmed.isEmpty())
        return;
    auto& setup = setups[(size_t) position];
    // Scenes link by id, so a new name leaves them untouched.
    setup.name = trimmed;
    (void) saveCameraSetupFile (setup, folder);
    reloadSetups();
    sendChangeMessage();
}

void LiveContext::deleteCameraSetup (int position)
{
    if (position < 0 || position >= (int) setups.size())
        return;
    const auto id = setups[(size_t) position].id;
    // The id becomes part of a path that is deleted with all its contents, so it has to pass the
    // check first.
    if (isSafeStoreId (id))
        (void) folder.getChildFile ("Setups").getChildFile (id).deleteRecursively();
    setupThumbnails.erase (id);
    // Its scenes keep the cut-out as their own.
    if (id.isNotEmpty())
        for (auto& scene : scenes)
            if (scene.camera.setup == id)
            {
                scene.camera.setup.clear();
                (void) saveSceneFile (scene, folder);
            }
    reloadSetups();
    sendChangeMessage();
}

void LiveContext::detachSceneFromSetup()
{
    auto& scene = activeSceneRef();
    if (scene.camera.setup.isEmpty())
        return;
    // Asked before the link is cleared; afterwards referenceImageFile would look in the scene's
    // own folder instead of the setup's.
    const auto picture = referenceImageFile();
    scene.camera.setup.clear();
    if (picture != juce::File() && picture.existsAsFile() && isSafeStoreId (scene.id))
    {
        const auto sceneFolder = activeSceneFolder();
        if (sceneFolder.createDirectory().wasOk() && copyReferencePicture (picture, sceneFolder))
            scene.camera.reference = "reference.jpg";
    }
    sceneEdited();
    saveActiveScene();
}

juce::File LiveContext::referenceImageFile() const
{
    // While the scene is linked, the setup's picture wins over any reference the scene has itself.
    if (const int index = activeSceneSetupIndex(); index >= 0)
        return isSafeStoreId (setups[(size_t) index].id) ? setupsFolder (setups[(size_t) index], folder).getChildFile ("reference.jpg")
                                                          : juce::File();
    // Both names come from scene.json: neither may lead out of the scene's folder.
    const auto& reference = scenes[(size_t) activeIndex].camera.reference;
    const auto name = reference.isEmpty() ? juce::String ("reference.jpg") : reference;
    const auto sceneFolder = activeSceneFolder();
    if (sceneFolder == juce::File() || ! isSafeStoreId (name))
        return {};
    return sceneFolder.getChildFile (name);
}

juce::Image LiveContext::setupThumbnail (int position)
{
    if (position < 0 || position >= (int) setups.size())
        return {};
    const auto& setup = setups[(size_t) position];
    // Keyed by id, not by position, since positions can shift when the list is reloaded.
    if (const auto cached = setupThumbnails.find (setup.id); cached != setupThumbnails.end())
        return cached->second;
    auto image = loadSetupThumbnail (setup, folder);
    // The result is kept as it comes, even an invalid image, so the file is not read again while
    // the entry exists.
    setupThumbnails[setup.id] = image;
    return image;
}
} // namespace mrlive
