/*
 * Pins the values of a scene that was never read from a file, and the state a scene is left in
 * after its contents are moved out. Readers fall back to these defaults, so changing one also
 * changes what files with missing keys mean and what the default fixtures contain.
 */
#include "SceneChecks.h"

#include "ui/live/model/SceneSettings.h"

#include <gtest/gtest.h>

TEST (SceneSettings, DefaultsAreAnUnsavedPortraitStandardScene)
{
    const mrcam::SceneSettings s;
    EXPECT_EQ (s.version, 1);
    EXPECT_EQ (s.mode, 0);
    EXPECT_EQ (s.landscape, 0);
    EXPECT_EQ (s.fps, 30);
    EXPECT_EQ (s.hotkey, 0);
    // One check covers the id and the three lists, so a failure does not tell which of them was
    // not empty.
    EXPECT_TRUE (s.id.isEmpty() && s.layers.empty() && s.ambient.empty() && s.camera.maskShapes.empty());
    EXPECT_EQ ((int) s.camera.chromaR, 0);
    EXPECT_EQ ((int) s.camera.chromaG, 177);
    EXPECT_EQ ((int) s.camera.chromaB, 64);
    EXPECT_TRUE (s.camera.colourAuto);
    EXPECT_EQ (s.camera.maskFeather, 8.0f);
    EXPECT_EQ (s.camera.chromaSimilarity, 0.12f);
    EXPECT_FALSE (s.spectrum.enabled);
    EXPECT_EQ (s.spectrum.depth, 2);
    EXPECT_EQ (s.spectrum.bands, 48);
    EXPECT_EQ (s.stage.assetId, "led");
    EXPECT_TRUE (s.kept.isVoid() && s.studioPreset.isVoid() && s.pkSet.isVoid());
    const mrcam::SceneLayer layer;
    EXPECT_EQ (layer.x, 0.5f);
    EXPECT_EQ (layer.y, 0.9f);
    EXPECT_EQ (layer.scale, 0.3f);
    EXPECT_TRUE (layer.visible);
    EXPECT_FALSE (layer.behind);
}

// C++ promises only a valid state after many moves, so emptiness is something the scene type has
// to provide itself. Both the constructor and the assignment are checked.
TEST (SceneSettings, MovingLeavesEmptyTextsListsAndVoidValues)
{
    const auto read = mireltest::sceneFromJson (R"({"id": "i", "name": "n", "foreground": [{"assetId": "a"}],
        "audio": {"studioPreset": {"p": 1}, "pkSet": [1]}, "camera": {"deviceUid": "d"}})");
    const auto expectEmptied = [] (const mrcam::SceneSettings& s) {
        EXPECT_TRUE (s.id.isEmpty());
        EXPECT_TRUE (s.name.isEmpty());
        EXPECT_TRUE (s.layers.empty());
        EXPECT_TRUE (s.camera.deviceUid.isEmpty());
        EXPECT_TRUE (s.kept.isVoid());
        EXPECT_TRUE (s.studioPreset.isVoid());
        EXPECT_TRUE (s.pkSet.isVoid());
    };
    // Moving from a copy keeps read intact for the comparison. The copy shares its studioPreset
    // object with read, and the comparison needs that because JUCE compares objects by identity.
    auto source = read;
    const mrcam::SceneSettings constructed (std::move (source));
    expectEmptied (source);
    mireltest::expectSameFields (constructed, read);

    // Assignment too, though the target held a scene of its own before.
    auto other = read;
    // The target has its own id and name so that a move that merely swapped the two scenes would
    // leave "t" and "target" in the source and fail.
    mrcam::SceneSettings target = mireltest::sceneFromJson (R"({"id": "t", "name": "target"})");
    target = std::move (other);
    expectEmptied (other);
    mireltest::expectSameFields (target, read);
    EXPECT_EQ (target.kept.getDynamicObject(), read.kept.getDynamicObject());
}
