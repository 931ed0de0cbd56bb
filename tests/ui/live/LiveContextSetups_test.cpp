// The live studio context's camera setups over a data folder of its own.

#include "ui/live/LiveContext.h"

#include "camera/linux/CameraDevices.h"
#include "services/JsonFields.h"
#include "support/EngineTestRig.h"
#include "support/MessagePump.h"
#include "support/JsonKeys.h"
#include "support/ParsedJson.h"
#include "support/TestCameras.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/model/CameraSetup.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Seconds and nanoseconds are joined into one number, so two writes within the same second still
// differ: 5 s and 7 ns give 5000000007. The cast comes before the multiplication to keep it in 64
// bits. A file that stat cannot reach gives 0.
std::int64_t modifiedNs (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
}

// Writes a real, decodable JPEG and makes its folder first. The function returns void because
// ASSERT_TRUE needs that; a failure ends only this helper, and the calling test goes on with the
// failure recorded.
void writePicture (const juce::File& file, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), juce::Colours::teal);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, bytes));
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
}

// Only the first corner moves with x, so triangle (0.1f) and triangle (0.3f) are different shapes
// with the same number of points.
mrcam::MaskShape triangle (float x)
{
    mrcam::MaskShape shape;
    shape.points = { { x, 0.1f }, { 0.9f, 0.5f }, { 0.2f, 0.9f } };
    return shape;
}

// Adds setup files to the rig's data folder. A context reads the setups when it is made, so files
// are written before make() or makeOn(); a file put there later needs reloadSetups().
class LiveContextSetups : public mireltest::LiveContextRig
{
protected:
    juce::File setupFile (const juce::String& id) const
    {
        return data.getChildFile ("Setups").getChildFile (id).getChildFile ("setup.json");
    }

    // Takes raw text so that a test can leave keys out, add unknown ones or give an id that
    // differs from the folder.
    void putSetupFile (const juce::String& folder, const juce::String& text)
    {
        const auto file = setupFile (folder);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    // A setup on disk with a drawn triangle and the chroma key on.
    mrlive::CameraSetup writeSetup (const juce::String& name, const juce::String& deviceUid = {})
    {
        mrlive::CameraSetup setup;
        setup.name = name;
        setup.deviceUid = deviceUid;
        setup.maskShapes = { triangle (0.1f) };
        setup.maskFeather = 12.0f;
        setup.chromaEnabled = true;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE (mrlive::saveCameraSetupFile (setup, data).wasOk());
        return setup;
    }

    // The setup must already hold the id it was saved under. Its cut-out and link are copied into
    // the scene before the save, so scene and setup start out equal and a later difference comes
    // from the test.
    mrcam::SceneSettings writeLinkedScene (const juce::String& name, const mrlive::CameraSetup& setup)
    {
        mrcam::SceneSettings scene;
        scene.name = name;
        mrlive::applySetupToScene (setup, scene);
        EXPECT_TRUE (mrlive::saveSceneFile (scene, data).wasOk());
        return scene;
    }

    // A file that cannot be parsed records a failure with its path and gives a void var, whose
    // properties then read as empty.
    juce::var fileObject (const juce::File& file) const
    {
        juce::var parsed;
        EXPECT_TRUE (parseJsonFile (file, parsed).wasOk()) << file.getFullPathName();
        return parsed;
    }

    // Gives the position in the loaded list, which need not be the order in which the scenes were
    // written. Some callers cast the result to size_t, so they must pass the id of a loaded scene.
    int indexOf (const mrlive::LiveContext& live, const juce::String& sceneId) const
    {
        for (size_t i = 0; i < live.scenes.size(); ++i)
            if (live.scenes[i].id == sceneId)
                return (int) i;
        return -1;
    }

    // The scene must be on disk before the call. An id that was not loaded becomes position -1,
    // and the check after the switch reports it.
    mrlive::LiveContext& makeOn (const juce::String& activeSceneId)
    {
        auto& live = make();
        live.switchScene (indexOf (live, activeSceneId));
        EXPECT_EQ (live.activeSceneRef().id, activeSceneId);
        // Anything shown while loading and switching is dropped, so later toast checks see only
        // what the test itself caused.
        mireltest::clearToast();
        return live;
    }
};
} // namespace

TEST_F (LiveContextSetups, FoldersNameTheirSetupsAndARenameRewritesOnlyItsOwnFile)
{
    putSetupFile ("abc", R"({"version": 1, "name": "Desk", "extra": [1, 2], "camera": {"mask": {"feather": 3}, "future": 1}})");
    // The id in the text is that of the other folder. The folder name has to win, or two setups
    // would share one id.
    putSetupFile ("b", R"({"version": 1, "id": "abc", "name": "Corner"})");
    auto& live = make();
    mireltest::clearToast();
    ASSERT_EQ (live.setups.size(), 2u);
    // Sorted by setup name, not by folder: "Corner" comes before "Desk", although "abc" comes
    // before "b".
    EXPECT_EQ (live.setups[0].id, "b");
    EXPECT_EQ (live.setups[1].id, "abc");

    // Kept as raw text, so even a rewrite with equal values but other formatting would show.
    // Renaming by the id in b's text would have landed in this file.
    const auto abcBefore = setupFile ("abc").loadFileAsString();
    live.renameCameraSetup (0, "  Window  ");
    EXPECT_EQ (setupFile ("abc").loadFileAsString(), abcBefore);
    // The rename also replaces the wrong id in the text with the folder's name, and the spaces
    // around the new name are trimmed.
    EXPECT_EQ (fileObject (setupFile ("b"))["id"].toString(), "b");
    EXPECT_EQ (fileObject (setupFile ("b"))["name"].toString(), "Window");
    // Sorted again: "Desk" before "Window".
    EXPECT_EQ (live.setups[0].id, "abc");

    live.renameCameraSetup (0, "Desk 2");
    const auto abc = fileObject (setupFile ("abc"));
    // Existing top-level keys keep their place, the unknown "extra" included, and the keys the
    // file lacked are appended.
    EXPECT_EQ (mireltest::jsonKeys (abc).joinIntoString (" "), "version name extra camera id deviceUid reference");
    EXPECT_EQ (abc["extra"].size(), 2);
    // Unknown keys survive at the top level only: "camera" is written anew from the setup's
    // values, so "future" is gone while the feather of 3 is carried over.
    EXPECT_EQ (mireltest::jsonKeys (abc["camera"]).joinIntoString (" "), "mask chroma");
    EXPECT_EQ ((double) abc["camera"]["mask"]["feather"], 3.0);

    // Nothing for an empty name or a position out of range.
    for (const auto& [position, text] : { std::pair { 0, juce::String ("   ") }, std::pair { 2, juce::String ("X") },
                                          std::pair { -1, juce::String ("X") } })
    {
        // With two setups, position 2 is the first one past the end.
        live.renameCameraSetup (position, text);
        EXPECT_EQ (live.setups[0].name, "Desk 2");
        EXPECT_EQ (live.setups[1].name, "Window");
    }
    // The toast text is title and message joined by " | ", so this means both are empty: neither
    // the two real renames nor the refused ones showed anything.
    EXPECT_EQ (mireltest::toastText(), " | ");
}

// Saving the active scene A passes a changed cut-out on to its setup and to B and C, which share
// it. D has no link and serves as the control.
TEST_F (LiveContextSetups, SavingALinkedSceneSyncsTheSetupAndItsOtherScenesOnlyWhenTheCutOutChanged)
{
    const auto setup = writeSetup ("Desk");
    const auto a = writeLinkedScene ("A", setup);
    const auto b = writeLinkedScene ("B", setup);
    const auto c = writeLinkedScene ("C", setup);
    const auto loose = writeScene ("D");
    auto& live = makeOn (a.id);
    ASSERT_EQ (live.activeSceneSetupIndex(), 0);

    // The order matters below: 0 to 2 are the setup, B and C, which a sync rewrites, and 3 is the
    // unlinked D. A is left out, since its own save writes it in any case.
    const auto stamps = [&] {
        return std::vector<std::int64_t> { modifiedNs (setupFile (setup.id)), modifiedNs (sceneFile (b.id)), modifiedNs (sceneFile (c.id)),
                                           modifiedNs (sceneFile (loose.id)) };
    };
    const auto before = stamps();
    // Lets the file system's clock move on, so that a rewrite cannot end up with the stamp it had
    // before.
    juce::Thread::sleep (20);
    // An edit outside the cut-out.
    live.activeSceneRef().camera.x = 0.4f;
    live.sceneEdited();
    live.saveActiveScene();
    EXPECT_EQ (stamps(), before);
    // Shows that the save did happen, so the unchanged stamps above mean that no sync was needed.
    EXPECT_EQ (sceneOnDisk (a.id).camera.x, 0.4f);

    // One change to the shape list and one to a plain value: the triangle from the setup plus this
    // one makes the 2 shapes expected below.
    live.activeSceneRef().camera.maskShapes.push_back (triangle (0.3f));
    live.activeSceneRef().camera.chromaSpill = 0.25f;
    live.sceneEdited();
    live.saveActiveScene();
    const auto after = stamps();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE (after[i], before[i]) << i;
    EXPECT_EQ (after[3], before[3]);

    mrlive::CameraSetup onDisk;
    ASSERT_TRUE (mrlive::readSetupJson (fileObject (setupFile (setup.id)), onDisk).wasOk());
    EXPECT_EQ (onDisk.maskShapes.size(), 2u);
    EXPECT_EQ (onDisk.chromaSpill, 0.25f);
    // The copies in memory must follow the files, here and for the scenes below; a stale one could
    // bring the old cut-out back with a later save.
    EXPECT_EQ (live.setups[0].maskShapes.size(), 2u);
    for (const auto& id : { b.id, c.id })
    {
        const auto other = sceneOnDisk (id);
        EXPECT_EQ (other.camera.maskShapes.size(), 2u) << id;
        EXPECT_EQ (other.camera.chromaSpill, 0.25f) << id;
        EXPECT_EQ (other.camera.setup, setup.id) << id;
        EXPECT_EQ (live.scenes[(size_t) indexOf (live, id)].camera.chromaSpill, 0.25f) << id;
    }
    // Rewriting B and C must not put either of them on air: the engine still holds A.
    EXPECT_EQ (mrcam::CameraEngineTestAccess::of (*live.engine).appliedScene.id, a.id);

    // A link to a setup that is gone is cleared by the next save.
    live.activeSceneRef().camera.setup = "gone";
    live.saveActiveScene();
    EXPECT_EQ (live.activeSceneRef().camera.setup, "");
    EXPECT_EQ (sceneOnDisk (a.id).camera.setup, "");
}

// The setup names a camera that is not there, so the cut-out is taken over while the camera choice
// stays as it was.
TEST_F (LiveContextSetups, UsingASetupGivesItsCutOutAndItsCameraOnlyWhenConnected)
{
    const auto away = writeSetup ("Away", "pipewire:not-here");
    const auto scene = writeScene ("A");
    auto& live = makeOn (scene.id);
    live.state.camera = "none";
    // Starts as false, so that the true expected below can only come from using the setup.
    live.state.maskDone = false;

    // One setup is loaded, so 5 and -1 are both out of range: no link and no toast.
    live.useCameraSetup (5);
    live.useCameraSetup (-1);
    EXPECT_EQ (live.activeSceneRef().camera.setup, "");
    EXPECT_EQ (mireltest::toastText(), " | ");

    live.useCameraSetup (0);
    EXPECT_EQ (live.activeSceneRef().camera.setup, away.id);
    EXPECT_EQ (live.activeSceneRef().camera.maskShapes.size(), 1u);
    EXPECT_TRUE (live.activeSceneRef().camera.chromaEnabled);
    EXPECT_EQ (live.state.camera, "none");
    EXPECT_TRUE (live.state.maskDone);
    EXPECT_TRUE (liveJson()["maskDone"]);
    // Using a setup saves the scene at once, so nothing is left for the user to save.
    EXPECT_FALSE (live.unsaved);
    EXPECT_EQ (sceneOnDisk (scene.id).camera.setup, away.id);
    // 12 is the feather from writeSetup. The engine has it without a further call from the test.
    EXPECT_EQ (mrcam::CameraEngineTestAccess::of (*live.engine).appliedScene.camera.maskFeather, 12.0f);
    EXPECT_EQ (mireltest::toastText(), "Camera setup in use | Away");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::notice);
}

TEST_F (LiveContextSetups, UsingASetupOfAConnectedCameraSwitchesToIt)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    mireltest::TestCameras::Steered camera;
    camera.nodeName = "setup-cam";
    camera.description = "Setup-Cam";
    ASSERT_TRUE (cameras.add (camera, error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "setup-cam" })) << cameras.log();

    const auto away = writeSetup ("Away", "pipewire:not-here");
    // The device id is "pipewire:" followed by the node name, not the description.
    const auto desk = writeSetup ("Desk", "pipewire:setup-cam");
    const auto scene = writeScene ("A");
    auto& live = makeOn (scene.id);
    live.state.camera = "none";
    // The new engine may not list the camera at once, and useCameraSetup switches only to a
    // connected one, so the test waits for it here.
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        for (const auto& c : live.engine->listCameras())
            if (c.id == desk.deviceUid)
                return true;
        return false;
    }, 10000)) << cameras.log();

    // Another camera is connected: the current one stays.
    live.useCameraSetup (0);
    EXPECT_EQ (live.activeSceneRef().camera.setup, away.id);
    EXPECT_EQ (live.state.camera, "none");

    live.useCameraSetup (1);
    // The choice has to agree in four places: the state, the selected id, the engine's device and
    // live.json.
    EXPECT_EQ (live.state.camera, "pipewire:setup-cam");
    EXPECT_EQ (live.selectedCameraId, "pipewire:setup-cam");
    EXPECT_EQ (live.engine->cameraDevice(), "pipewire:setup-cam");
    EXPECT_EQ (liveJson()["camera"].toString(), "pipewire:setup-cam");
    EXPECT_EQ (live.activeSceneRef().camera.setup, desk.id);
}

TEST_F (LiveContextSetups, NewSetupNamesCountOnFromTheNumberOfSetups)
{
    putSetupFile ("two", R"({"name": "Camera setup 2"})");
    putSetupFile ("three", R"({"name": "Camera setup 3"})");
    putSetupFile ("lower", R"({"name": "camera setup 4"})");
    auto& live = make();
    // Three setups: 4 is tried first, and a name that differs in case is no match.
    EXPECT_EQ (live.nextCameraSetupName(), "Camera setup 4");
    // Two setups remain, so counting starts at 3. "Camera setup 3" is taken, which leads to 4
    // again, this time by stepping on.
    setupFile ("lower").getParentDirectory().deleteRecursively();
    live.reloadSetups();
    EXPECT_EQ (live.nextCameraSetupName(), "Camera setup 4");
    // Three setups again, so 4 is tried first; now it is an exact match and the name moves on to
    // 5.
    putSetupFile ("four", R"({"name": "Camera setup 4"})");
    live.reloadSetups();
    EXPECT_EQ (live.nextCameraSetupName(), "Camera setup 5");
}

TEST_F (LiveContextSetups, CreatingASetupStoresTheCutOutCameraAndReferenceAndLinksTheScene)
{
    auto scene = writeScene ("A");
    auto& live = makeOn (scene.id);
    live.activeSceneRef().camera.maskShapes = { triangle (0.2f) };
    live.activeSceneRef().camera.personMode = 2;
    // The scene's reference field is left unset: reference.jpg in the scene folder is the name
    // used when none is given.
    writePicture (live.activeSceneFolder().getChildFile ("reference.jpg"), 64, 48);
    live.state.camera = "v4l2:/dev/video7";

    live.createCameraSetup ("   ");
    EXPECT_TRUE (live.setups.empty());

    live.createCameraSetup ("  Desk ");
    ASSERT_EQ (live.setups.size(), 1u);
    const auto setup = live.setups[0];
    EXPECT_EQ (setup.name, "Desk");
    EXPECT_EQ (setup.id.length(), 36);
    EXPECT_EQ (setup.deviceUid, "v4l2:/dev/video7");
    EXPECT_EQ (setup.reference, "reference.jpg");
    EXPECT_EQ (setup.personMode, 2);
    EXPECT_EQ (setup.maskShapes.size(), 1u);
    const auto copied = setupFile (setup.id).getSiblingFile ("reference.jpg");
    // The picture is copied byte for byte, not encoded again.
    EXPECT_TRUE (copied.hasIdenticalContentTo (live.activeSceneFolder().getChildFile ("reference.jpg")));
    EXPECT_EQ (fileObject (setupFile (setup.id))["reference"].toString(), "reference.jpg");
    EXPECT_EQ (live.activeSceneRef().camera.setup, setup.id);
    EXPECT_EQ (sceneOnDisk (scene.id).camera.setup, setup.id);
    EXPECT_EQ (live.activeSceneSetupIndex(), 0);
    // Once linked, the scene takes its reference picture from the setup's folder, although its own
    // copy still exists.
    EXPECT_EQ (live.referenceImageFile(), copied);
    EXPECT_EQ (mireltest::toastText(), "Camera setup saved | Desk");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::notice);

    // No usable camera: no device.
    for (const bool blocked : { true, false })
    {
        // The flag is global, so it is reset right after the call, before an ASSERT could leave
        // the test and pass it on to others.
        mrcam::lx::cameraAccessDenied = blocked;
        live.state.camera = blocked ? "v4l2:/dev/video7" : "none";
        live.createCameraSetup (blocked ? "Blocked" : "None");
        mrcam::lx::cameraAccessDenied = false;
        // The new setup is found through the scene's link because the list is sorted: "Blocked"
        // lands at 0, before "Desk", and "None" at 2, after it.
        const auto index = live.activeSceneSetupIndex();
        ASSERT_GE (index, 0);
        EXPECT_EQ (live.setups[(size_t) index].name, blocked ? "Blocked" : "None");
        EXPECT_EQ (fileObject (setupFile (live.setups[(size_t) index].id))["deviceUid"].toString(), "");
        // The reference picture came along from the setup the scene was linked to.
        EXPECT_EQ (live.setups[(size_t) index].reference, "reference.jpg");
    }
}

TEST_F (LiveContextSetups, ASetupThatCannotBeWrittenIsReportedAndNotLinked)
{
    auto scene = writeScene ("A");
    // A plain file takes the place of the Setups folder, so no setup folder can be created below
    // it.
    ASSERT_TRUE (data.getChildFile ("Setups").replaceWithText ("x"));
    auto& live = makeOn (scene.id);
    live.createCameraSetup ("Desk");
    EXPECT_TRUE (live.setups.empty());
    EXPECT_EQ (live.activeSceneRef().camera.setup, "");
    // Compared only up to the slash, since the new setup's folder name is not known to the test.
    EXPECT_TRUE (mireltest::toastText().startsWith ("Could not save the camera setup | cannot create "
                                                    + data.getChildFile ("Setups").getFullPathName() + "/"))
        << mireltest::toastText();
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
}

TEST_F (LiveContextSetups, DeletingASetupUnlinksItsScenesWhichKeepTheCutOut)
{
    const auto setup = writeSetup ("Desk");
    const auto a = writeLinkedScene ("A", setup);
    const auto b = writeLinkedScene ("B", setup);
    auto& live = makeOn (a.id);
    // The setup folder holds more than its JSON file, so deleting has to remove the whole folder.
    writePicture (setupFile (setup.id).getSiblingFile ("reference.jpg"), 16, 16);
    // Put into the cache by hand, to show that deleting also drops the thumbnail kept under the
    // setup's id.
    live.setupThumbnails[setup.id] = juce::Image (juce::Image::ARGB, 4, 4, true);

    live.deleteCameraSetup (1);
    live.deleteCameraSetup (-1);
    EXPECT_EQ (live.setups.size(), 1u);

    live.deleteCameraSetup (0);
    EXPECT_TRUE (live.setups.empty());
    EXPECT_FALSE (setupFile (setup.id).getParentDirectory().exists());
    EXPECT_EQ (live.setupThumbnails.count (setup.id), 0u);
    for (const auto& id : { a.id, b.id })
    {
        const auto onDisk = sceneOnDisk (id);
        EXPECT_EQ (onDisk.camera.setup, "") << id;
        // Only the link goes. The shape and the chroma key came from the setup and stay in the
        // scenes, the one that is not active included.
        EXPECT_EQ (onDisk.camera.maskShapes.size(), 1u) << id;
        EXPECT_TRUE (onDisk.camera.chromaEnabled) << id;
        EXPECT_EQ (live.scenes[(size_t) indexOf (live, id)].camera.setup, "") << id;
    }
    EXPECT_EQ (live.activeSceneSetupIndex(), -1);
    EXPECT_EQ (mireltest::toastText(), " | ");

    // An id that could name another place deletes nothing.
    const auto outside = data.getChildFile ("keep/setup.json");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (outside.replaceWithText ("{}"));
    mrlive::CameraSetup odd;
    // Below Setups this id would lead to data/keep, where the file just written stands. It is
    // pushed straight into the list because loading takes ids from folder names.
    odd.id = "../keep";
    live.setups.push_back (odd);
    live.deleteCameraSetup (0);
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (LiveContextSetups, DetachingCopiesTheReferencePictureAndKeepsTheCutOut)
{
    const auto setup = writeSetup ("Desk");
    const auto a = writeLinkedScene ("A", setup);
    auto& live = makeOn (a.id);
    const auto picture = setupFile (setup.id).getSiblingFile ("reference.jpg");
    writePicture (picture, 32, 24);

    live.detachSceneFromSetup();
    const auto own = live.activeSceneFolder().getChildFile ("reference.jpg");
    // The scene gets its own copy and stores its name, so it no longer depends on the setup's
    // folder.
    EXPECT_TRUE (own.hasIdenticalContentTo (picture));
    EXPECT_EQ (live.activeSceneRef().camera.reference, "reference.jpg");
    EXPECT_EQ (live.activeSceneRef().camera.setup, "");
    EXPECT_EQ (live.activeSceneRef().camera.maskShapes.size(), 1u);
    const auto onDisk = sceneOnDisk (a.id);
    EXPECT_EQ (onDisk.camera.setup, "");
    EXPECT_EQ (onDisk.camera.reference, "reference.jpg");
    EXPECT_TRUE (onDisk.camera.chromaEnabled);
    EXPECT_EQ (live.referenceImageFile(), own);
    EXPECT_TRUE (setupFile (setup.id).existsAsFile());

    // Not linked: nothing happens.
    const auto stamp = modifiedNs (sceneFile (a.id));
    // Without the pause, a second write could carry the same stamp and go unnoticed.
    juce::Thread::sleep (20);
    live.detachSceneFromSetup();
    EXPECT_EQ (modifiedNs (sceneFile (a.id)), stamp);
}

TEST_F (LiveContextSetups, ReferencesThatCouldLeadOutOfTheSceneFolderGiveNoFile)
{
    const auto scene = writeScene ("A");
    auto& live = makeOn (scene.id);
    // An empty reference falls back to reference.jpg, and the path is given even though no such
    // file was written here.
    EXPECT_EQ (live.referenceImageFile(), live.activeSceneFolder().getChildFile ("reference.jpg"));
    live.activeSceneRef().camera.reference = "own.png";
    EXPECT_EQ (live.referenceImageFile(), live.activeSceneFolder().getChildFile ("own.png"));

    // A picture where "../pic.jpg" would lead: neither read nor copied.
    writePicture (data.getChildFile ("Scenes/pic.jpg"), 8, 8);
    const auto setup = writeSetup ("Desk");
    live.reloadSetups();
    // Parent folders with either slash, an absolute path, a hidden name and a drive prefix are all
    // refused.
    for (const auto* reference : { "..\\pic.jpg", "../pic.jpg", "/etc/passwd", ".hidden", "c:pic.jpg" })
    {
        live.activeSceneRef().camera.reference = reference;
        EXPECT_EQ (live.referenceImageFile(), juce::File()) << reference;
        // A refused reference does not stop the creation: the setup is made and linked, just
        // without a picture.
        live.createCameraSetup (juce::String ("From ") + reference);
        const auto index = live.activeSceneSetupIndex();
        ASSERT_GE (index, 0);
        EXPECT_EQ (live.setups[(size_t) index].reference, "") << reference;
        EXPECT_FALSE (setupFile (live.setups[(size_t) index].id).getSiblingFile ("reference.jpg").exists()) << reference;
        // Unlinks the scene for the next round. While linked, the reference would be looked up
        // through the setup and not in the scene's own field.
        live.detachSceneFromSetup();
    }

    // A scene id read from a file that could name another place gives no file either.
    live.activeSceneRef().camera.reference.clear();
    live.activeSceneRef().id = "..";
    EXPECT_EQ (live.referenceImageFile(), juce::File());
    mrlive::CameraSetup odd;
    odd.id = "..";
    live.setups.push_back (odd);
    // The same check for the other route: with a link set, the setup's id would form the path.
    live.activeSceneRef().camera.setup = "..";
    EXPECT_EQ (live.referenceImageFile(), juce::File());
}

TEST_F (LiveContextSetups, ThumbnailsAreCachedEvenWhenNull)
{
    putSetupFile ("none", R"({"name": "A"})");
    putSetupFile ("pic", R"({"name": "B", "reference": "reference.jpg"})");
    writePicture (setupFile ("pic").getSiblingFile ("reference.jpg"), 1024, 768);
    auto& live = make();
    ASSERT_EQ (live.setups.size(), 2u);

    EXPECT_TRUE (live.setupThumbnail (0).isNull());
    // Positions outside the list give a null image and leave no entry in the cache, as the count
    // at the end shows.
    EXPECT_TRUE (live.setupThumbnail (2).isNull());
    EXPECT_TRUE (live.setupThumbnail (-1).isNull());
    // The picture and its name appear later: the cached null stays until the entry is dropped.
    writePicture (setupFile ("none").getSiblingFile ("reference.jpg"), 64, 64);
    live.setups[0].reference = "reference.jpg";
    EXPECT_TRUE (live.setupThumbnail (0).isNull());
    live.setupThumbnails.erase ("none");
    // A 64 pixel picture is scaled up too: the thumbnail is 128 wide whatever the size of the
    // source here.
    EXPECT_EQ (live.setupThumbnail (0).getWidth(), 128);

    const auto thumb = live.setupThumbnail (1);
    EXPECT_EQ (thumb.getWidth(), 128);
    // The proportions are kept: 768 * 128 / 1024 = 96.
    EXPECT_EQ (thumb.getHeight(), 96);
    // One entry for "none" and one for "pic".
    EXPECT_EQ (live.setupThumbnails.size(), 2u);
}
