// The live studio context's scene operations over a data folder of its own.

#include "ui/live/LiveContext.h"

#include "camera/CameraLibrary.h"
#include "camera/CameraLibraryRig.h"
#include "support/EngineTestRig.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

namespace
{
// Works on real scene files: a test changes the context and then compares three places, the scenes
// in memory, the files on disk and live.json.
class LiveContextScenes : public mireltest::LiveContextRig
{
protected:
    // Scenes "A", "B", ... on disk without number keys (listed by name), and a context over them.
    mrlive::LiveContext& makeWithScenes (int count, int active = 0)
    {
        // The old context goes first, so that it cannot write into the folder while it is emptied
        // and filled again. This lets a test call the helper several times.
        destroy();
        data.getChildFile ("Scenes").deleteRecursively();
        for (int i = 0; i < count; ++i)
            writeScene (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        auto& live = make();
        // Also shows that the context added no scene of its own to those on disk.
        EXPECT_EQ ((int) live.scenes.size(), count);
        live.switchScene (active);
        // Switching to a position other than the current one raises a toast, which would otherwise
        // be taken for the result of the test.
        mireltest::clearToast();
        return live;
    }

    // In list order, so a test can check which scenes are left and how they are sorted at once.
    juce::StringArray names (const mrlive::LiveContext& live) const
    {
        juce::StringArray result;
        for (const auto& scene : live.scenes)
            result.add (scene.name);
        return result;
    }

    // A catalogue with the items (ids and groups) in the context's library; downloads go to a
    // closed port.
    void loadCatalog (mrlive::LiveContext& live, std::initializer_list<std::pair<const char*, const char*>> items)
    {
        mireltest::CatalogText catalog;
        // Nothing answers there, so a download can be seen to start but brings no file.
        catalog.baseUrl = "http://127.0.0.1:9/files";
        for (const auto& [id, group] : items)
        {
            const auto variant = mireltest::CatalogText::variantOf (juce::String (id) + ".jpg", "picture");
            catalog.item (id, "\"landscape\": " + variant + ", \"portrait\": " + variant + ", \"image\": " + variant,
                          juce::String (", \"group\": \"") + group + "\"");
        }
        // A fatal assertion returns from this helper alone. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE (live.library->parseCatalog (catalog.parsed()));
    }
};
} // namespace

TEST_F (LiveContextScenes, SwitchingToNoOtherSceneDoesNothing)
{
    auto& live = makeWithScenes (3, 1);
    // The current position, one below the range and one past its end.
    for (int position : { 1, -1, 3 })
    {
        SCOPED_TRACE (position);
        // Removed before each call, so that finding the file again would give away a write.
        dataFile ("live.json").deleteFile();
        live.switchScene (position);
        EXPECT_EQ (live.activeIndex, 1);
        EXPECT_FALSE (dataFile ("live.json").exists());
        EXPECT_EQ (mireltest::toastText(), " | ");
    }

    // Set by hand with no download behind it, to see the switch clear it.
    live.pendingBackground = "bg.waiting";
    live.switchScene (2);
    EXPECT_EQ (live.activeIndex, 2);
    // The active scene is stored by id, not by position, so it survives a change of order.
    EXPECT_EQ (liveJson()["activeScene"].toString(), live.scenes[2].id);
    EXPECT_EQ (mireltest::toastText(), "Scene 3 | C");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::notice);
    EXPECT_TRUE (live.pendingBackground.isEmpty());

    // An unsaved edit is written before the switch.
    live.activeSceneRef().backgroundBlur = 0.5f;
    live.sceneEdited();
    live.switchScene (0);
    // Index 2 is the scene that was left. Its edit has to reach the disk without waiting for the
    // delayed save.
    EXPECT_FLOAT_EQ (sceneOnDisk (live.scenes[2].id).backgroundBlur, 0.5f);
    EXPECT_FALSE (live.unsaved);
}

TEST_F (LiveContextScenes, DeletingKeepsAValidActiveSceneAndNumbersTheRestAgain)
{
    struct Case
    {
        const char* name;
        int count, active, removed;
        const char* activeAfter;
        int indexAfter;
    };
    // Deleting the active scene selects the one that moves into its place, or the new last one:
    // without D, index 3 becomes 2. Deleting an earlier scene moves the index down with the active
    // scene, so with A to K and F removed, K goes from 10 to 9.
    const Case cases[] = {
        { "the active last", 4, 3, 3, "C", 2 },
        { "the active middle", 4, 1, 1, "C", 1 },
        { "one before the active", 4, 2, 0, "C", 1 },
        { "one after the active", 4, 1, 3, "B", 1 },
        { "the active first", 3, 0, 0, "B", 0 },
        { "eleven scenes", 11, 10, 5, "K", 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& live = makeWithScenes (c.count, c.active);
        // Copied before the deletion, because afterwards the position belongs to another scene or
        // to none.
        const auto removedId = live.scenes[(size_t) c.removed].id;
        // An edit and a pending background are left open, so that the deletion has to settle both.
        live.activeSceneRef().backgroundDim = 0.25f;
        live.sceneEdited();
        live.pendingBackground = "bg.waiting";
        live.deleteScene (c.removed);

        ASSERT_EQ ((int) live.scenes.size(), c.count - 1);
        EXPECT_EQ (live.activeSceneRef().name, c.activeAfter);
        EXPECT_EQ (live.activeIndex, c.indexAfter);
        EXPECT_FALSE (sceneFile (removedId).getParentDirectory().exists());
        EXPECT_FALSE (live.unsaved);
        EXPECT_TRUE (live.pendingBackground.isEmpty());
        EXPECT_EQ (liveJson()["activeScene"].toString(), live.activeSceneRef().id);
        for (size_t i = 0; i < live.scenes.size(); ++i)
        {
            // Positions 0 to 8 get the keys 1 to 9 and later ones get 0 for no key. Of the ten
            // scenes left in the last case, the one at index 9 has none.
            const int key = i < 9 ? (int) i + 1 : 0;
            EXPECT_EQ (live.scenes[i].hotkey, key) << i;
            // The scenes were written without keys, so each file has to be written again to hold
            // its number.
            EXPECT_EQ (sceneOnDisk (live.scenes[i].id).hotkey, key) << i;
        }
        // The engine shows the new active scene.
        auto& impl = mrcam::CameraEngineTestAccess::of (*live.engine);
        EXPECT_EQ (impl.appliedScene.id, live.activeSceneRef().id);
        EXPECT_EQ (mireltest::toastText(), " | ");
    }

    auto& one = makeWithScenes (1);
    // The last scene is refused, which keeps activeSceneRef() valid at all times.
    one.deleteScene (0);
    EXPECT_EQ (one.scenes.size(), 1u);
    EXPECT_TRUE (sceneFile (one.scenes[0].id).existsAsFile());
    one.deleteScene (-1);
    one.deleteScene (1);
    EXPECT_EQ (one.scenes.size(), 1u);
}

// A scene's id is also the name of its folder, so deleting builds a path from it. Ids that point
// upwards, start with a dot or contain a separator or colon must not lead to a folder.
TEST_F (LiveContextScenes, AnIdThatCouldNameAnotherPlaceDeletesNoFolder)
{
    for (const char* id : { "..", ".hidden", "a/b", "c:d" })
    {
        SCOPED_TRACE (id);
        auto& live = makeWithScenes (3);
        // A neighbour that a deletion reaching the parent folder would take with it.
        const auto kept = dataFile ("Scenes").getChildFile ("keep-me");
        ASSERT_TRUE (kept.createDirectory().wasOk());
        const auto others = dataFile ("Scenes").findChildFiles (juce::File::findDirectories, false).size();
        // Changed in memory alone. The folder of scene B keeps its real name on disk, so the
        // number of folders must stay the same even though the scene leaves the list.
        live.scenes[1].id = id;
        live.deleteScene (1);
        EXPECT_EQ (live.scenes.size(), 2u);
        EXPECT_EQ (names (live).joinIntoString (","), "A,C");
        EXPECT_TRUE (kept.isDirectory());
        EXPECT_EQ (dataFile ("Scenes").findChildFiles (juce::File::findDirectories, false).size(), others);

        // The active scene gets the same id, to show that looking up its folder follows the same
        // rule and gives an empty File.
        live.scenes[0].id = id;
        EXPECT_EQ (live.activeSceneFolder(), juce::File()) << "no folder for it either";
    }
}

TEST_F (LiveContextScenes, SavingAsNewNamesTheCopyByTheCountAndKeepsItsSetup)
{
    auto& live = makeWithScenes (3);
    // Takes the name that the copy will get. The name comes from the count, 3 + 1 = 4, and is not
    // checked against the others, so two scenes may share it.
    live.scenes[1].name = "Scene 4";
    live.activeSceneRef().camera.setup = "setup-1";
    mrlive::CameraSetup linked; // a link to a setup in the list stays
    linked.id = "setup-1";
    live.setups.push_back (linked);
    live.activeSceneRef().backgroundAsset = "bg.lake";
    live.saveSceneAsNew();
    ASSERT_EQ (live.scenes.size(), 4u);
    EXPECT_EQ (live.activeIndex, 3);
    // A reference into the scene list, valid until the list changes, so it must not be used after
    // the next save as new.
    const auto& copy = live.activeSceneRef();
    EXPECT_EQ (copy.name, "Scene 4");
    EXPECT_EQ (copy.hotkey, 4);
    EXPECT_NE (copy.id, live.scenes[0].id);
    // The middle dot is given as UTF-8 bytes through CharPointer_UTF8, because a juce::String
    // built from a plain literal expects ASCII.
    EXPECT_EQ (mireltest::toastText(), juce::String (juce::CharPointer_UTF8 ("Saved as a new scene | Scene 4 \xc2\xb7 key 4")));
    const auto onDisk = sceneOnDisk (copy.id);
    EXPECT_EQ (onDisk.camera.setup, "setup-1");
    EXPECT_EQ (onDisk.backgroundAsset, "bg.lake");
    EXPECT_EQ (liveJson()["activeScene"].toString(), copy.id);

    // The tenth scene has no key.
    auto& many = makeWithScenes (9);
    // 9 + 1 = 10 is past the last key, so the toast leaves out the key part and the scene holds 0.
    many.saveSceneAsNew();
    EXPECT_EQ (mireltest::toastText(), "Saved as a new scene | Scene 10");
    EXPECT_EQ (many.activeSceneRef().hotkey, 0);

    i18n::applyTranslation (false);
    // The word in the name follows the language in use when the copy is made. It is stored as
    // plain text in the scene.
    many.saveSceneAsNew();
    EXPECT_EQ (many.activeSceneRef().name, juce::String (juce::CharPointer_UTF8 ("C\xe1\xba\xa3nh 11")));
}

TEST_F (LiveContextScenes, RenamingTrimsAndIgnoresBlanks)
{
    auto& live = makeWithScenes (3, 0);
    // The whole text is kept, so that the refused renames can be shown to leave the file as it
    // was.
    const auto before = sceneFile (live.scenes[0].id).loadFileAsString();
    live.renameScene (0, "   ");
    live.renameScene (5, "Stage");
    EXPECT_EQ (live.scenes[0].name, "A");
    EXPECT_EQ (sceneFile (live.scenes[0].id).loadFileAsString(), before);

    live.renameScene (0, "  Stage  ");
    EXPECT_EQ (live.scenes[0].name, "Stage");
    EXPECT_EQ (sceneOnDisk (live.scenes[0].id).name, "Stage");
    // Tabs and line breaks are trimmed too. Renaming a scene that is not active writes its file at
    // once and does not switch to it.
    live.renameScene (2, "\tOther\n");
    EXPECT_EQ (sceneOnDisk (live.scenes[2].id).name, "Other");
    EXPECT_EQ (live.activeIndex, 0);
    EXPECT_EQ (mireltest::toastText(), " | ");
}

TEST_F (LiveContextScenes, PictureLayersUpToFifteenPlacedInFrontOrBehind)
{
    auto& live = makeWithScenes (1);
    loadCatalog (live, { { "sky.clouds", "backdrop-sky" }, { "st.star", "stickers" } });
    struct Case
    {
        const char* asset;
        int placement;
        float y, scale;
        bool behind;
    };
    // Placement 1 puts the layer behind, higher up and larger. 0 and 2 put it in front. With -1
    // the item's group decides: "backdrop-sky" goes behind, while another group or an id missing
    // from the catalogue goes in front.
    const Case cases[] = {
        { "st.star", 0, 0.97f, 0.3f, false },  { "st.star", 1, 0.78f, 0.9f, true },
        { "sky.clouds", -1, 0.78f, 0.9f, true }, { "st.star", -1, 0.97f, 0.3f, false },
        { "unknown", -1, 0.97f, 0.3f, false }, { "sky.clouds", 2, 0.97f, 0.3f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.asset) + " " + juce::String (c.placement));
        // Reset in each round, so the check at the end shows that this very layer marked the scene
        // as edited.
        live.unsaved = false;
        ASSERT_TRUE (live.addPictureLayer (c.asset, c.placement));
        const auto& layer = live.activeSceneRef().layers.back();
        EXPECT_EQ (layer.asset, c.asset);
        EXPECT_FLOAT_EQ (layer.x, 0.5f);
        EXPECT_FLOAT_EQ (layer.y, c.y);
        EXPECT_FLOAT_EQ (layer.scale, c.scale);
        EXPECT_EQ (layer.behind, c.behind);
        EXPECT_TRUE (layer.visible);
        EXPECT_TRUE (live.unsaved);
    }
    EXPECT_TRUE (live.library->isDownloading ("st.star", false)) << "a missing picture is fetched";

    // Fills up from whatever the cases above left, so the next two calls are the last one allowed
    // and the first one refused.
    while (live.activeSceneRef().layers.size() < 14)
        ASSERT_TRUE (live.addPictureLayer ("file:/tmp/x.png", 0));
    EXPECT_TRUE (live.addPictureLayer ("file:/tmp/x.png", 0)) << "the 15th";
    EXPECT_EQ (mireltest::toastText(), " | ");
    EXPECT_FALSE (live.addPictureLayer ("file:/tmp/x.png", 0)) << "the 16th";
    // The refused call must leave the list unchanged.
    EXPECT_EQ (live.activeSceneRef().layers.size(), 15u);
    EXPECT_EQ (mireltest::toastText(), "Up to 15 picture layers | Remove one before adding another.");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
}

TEST_F (LiveContextScenes, ABackgroundStillDownloadingWaitsAsPending)
{
    auto& live = makeWithScenes (2);
    loadCatalog (live, { { "bg.lake", "nature" } });
    const auto before = live.activeSceneRef().backgroundAsset;
    // The call reports success although the scene is not changed yet. The id is only waiting.
    EXPECT_TRUE (live.setSceneBackground ("bg.lake"));
    EXPECT_EQ (live.activeSceneRef().backgroundAsset, before);
    EXPECT_EQ (live.pendingBackground, "bg.lake");
    // The orientation to fetch follows the scene's own format.
    EXPECT_TRUE (live.library->isDownloading ("bg.lake", live.activeSceneRef().landscape != 0));
    // The choice is recorded at once, in memory and in live.json. The scene itself stays clean
    // until the file arrives.
    EXPECT_TRUE (live.state.sceneChosen);
    EXPECT_TRUE (liveJson()["sceneChosen"]);
    EXPECT_FALSE (live.unsaved);

    // A file of the user's own is taken at once and clears the pending one.
    const auto picture = temp.folder.getChildFile ("mine.png");
    // Not a real picture: the file is taken because it exists, and its content does not matter
    // here.
    ASSERT_TRUE (picture.replaceWithText ("x"));
    live.setSceneBackground ("file:" + picture.getFullPathName());
    EXPECT_EQ (live.activeSceneRef().backgroundAsset, "file:" + picture.getFullPathName());
    EXPECT_TRUE (live.pendingBackground.isEmpty());
    EXPECT_TRUE (live.unsaved);

    live.setSceneBackground ("bg.lake");
    ASSERT_EQ (live.pendingBackground, "bg.lake");
    // Leaving the scene gives up the wait, so a late file cannot land in the scene that was
    // entered.
    live.switchScene (1);
    EXPECT_TRUE (live.pendingBackground.isEmpty());
}

TEST_F (LiveContextScenes, MyVideosHoldsAFileOnceAndUsesItEachTime)
{
    auto& live = makeWithScenes (1);
    const auto clip = temp.folder.getChildFile ("Holiday clip.mp4");
    ASSERT_TRUE (clip.replaceWithText ("x"));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // Put back to another background in each round, so the second round shows that a file
        // already in the list is still used.
        live.activeSceneRef().backgroundAsset = "bg.rice-field";
        mireltest::clearToast();
        live.addToMyVideos (clip.getFullPathName());
        // Adding the same path twice leaves one entry.
        EXPECT_EQ (live.state.myMedia, juce::StringArray (clip.getFullPathName()));
        EXPECT_EQ (live.activeSceneRef().backgroundAsset, "file:" + clip.getFullPathName());
        EXPECT_EQ (mireltest::toastText(), "Added to My videos | Holiday clip");
    }
    const auto media = liveJson()["myMedia"];
    ASSERT_EQ (media.size(), 1);
    EXPECT_EQ (media[0].toString(), clip.getFullPathName());

    mireltest::clearToast();
    // An empty path, a missing file and a folder are each ignored without a toast.
    for (const auto& path : { juce::String(), temp.folder.getChildFile ("gone.mp4").getFullPathName(), temp.folder.getFullPathName() })
        live.addToMyVideos (path);
    EXPECT_EQ (live.state.myMedia.size(), 1);
    EXPECT_EQ (mireltest::toastText(), " | ");
}

TEST_F (LiveContextScenes, AFailedSceneWriteWarnsAndTheRestGoesOn)
{
    auto& live = makeWithScenes (2, 1);
    // A folder where the scene's file belongs cannot be replaced by a file.
    const auto file = sceneFile (live.activeSceneRef().id);
    ASSERT_TRUE (file.deleteFile());
    // The folder takes the place of the scene's file while the rest of the data folder stays
    // writable, so this one write fails and the others can go on.
    ASSERT_TRUE (file.createDirectory().wasOk());
    // Removed so that finding it below proves it was written after the scene had failed.
    dataFile ("live.json").deleteFile();
    live.activeSceneRef().backgroundDim = 0.5f;
    live.sceneEdited();
    live.saveActiveScene();
    EXPECT_TRUE (mireltest::toastText().startsWith ("Could not save the scene | cannot replace ")) << mireltest::toastText();
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
    // The edit counts as handled even though the write failed. It stays in memory, and the toast
    // is the sign that it did not reach the disk.
    EXPECT_FALSE (live.unsaved);
    EXPECT_EQ (liveJson()["activeScene"].toString(), live.activeSceneRef().id);
}

TEST_F (LiveContextScenes, TheBasicPackNeedsAWritableLibraryFolder)
{
    auto& live = makeWithScenes (1);
    live.state.basicDeclined = true;
    // A plain file where the library folder belongs.
    live.library->folder().deleteRecursively();
    // A plain file makes it impossible to create the folder, whatever rights the user running the
    // test has.
    ASSERT_TRUE (live.library->folder().replaceWithText ("x"));
    live.downloadBasicScenePack();
    EXPECT_TRUE (mireltest::toastText().startsWith ("Could not save the scene library | ")) << mireltest::toastText();
    // The earlier refusal stays in force when the pack could not begin.
    EXPECT_TRUE (live.state.basicDeclined);

    ASSERT_TRUE (live.library->folder().deleteFile());
    live.downloadBasicScenePack();
    // Asking for the pack takes back the refusal, in memory and in live.json, even though there is
    // no catalogue to fetch from yet.
    EXPECT_FALSE (live.state.basicDeclined);
    EXPECT_FALSE (liveJson()["basicDeclined"]);
    EXPECT_FALSE (live.basicPackRunning) << "no catalogue, nothing to fetch";
}
