/*
 * These tests hand scenes to the engine through applyScene() and then read what reached the rig's
 * players and compositor: open and close counts, layer images, and the scene as it was last drawn.
 * Time moves only when a test calls runTo() or at(), so the frames due by a given moment can be
 * counted. State behind the engine's public calls is reached through impl(), and the stage is read
 * under stageLock(). EngineScenes looks at assets, the GPU crash guard, the card and the sound
 * tap. EngineStage starts from a stage scene and looks at the director, tempo taps, guests and
 * zoom.
 */
#include "EngineTestRig.h"
#include "TempFolder.h"
#include "camera/AssetResolver.h"
#include "platform/CheckedFileOutputStream.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

using mireltest::EngineTestRig;

namespace
{
// One frame interval in milliseconds, about 33.3. The pad test at the end of the file runs the
// clock by one interval plus 1 ms to get the next frame.
constexpr double tick = 1000.0 / 30.0;
}

namespace
{
// Tells the card from other layer pictures by size alone. This works because picture() makes
// images 8 pixels high, so no test picture can pass for the card.
bool isCard (const juce::Image& image) { return image.isValid() && image.getWidth() == 864 && image.getHeight() == 230; }
} // namespace

// Fixture for scenes built from real files. The width of a picture serves as its identity: tests
// read it back from the compositor to see which file ended up in which slot.
class EngineScenes : public EngineTestRig
{
protected:
    // A PNG of one colour and the "file:" asset id naming it.
    juce::String picture (const juce::String& name, int width, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image (juce::Image::ARGB, width, 8, true);
        image.clear (image.getBounds(), colour);
        const auto file = folder.folder.getChildFile (name + ".png");
        mirel::platform::CheckedFileOutputStream out (file);
        juce::PNGImageFormat format;
        // close() is part of the check because buffered bytes may fail to reach the disk only
        // then. EXPECT is used since the ASSERT macros return nothing and cannot stand in a
        // function that returns a value.
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (image, out) && out.close());
        return "file:" + file.getFullPathName();
    }

    // Layer i gets a picture 10 + i pixels wide, so slot 1 reads back as 11 and slot 14 as 24.
    // File names depend only on i, so a second call produces the same asset ids as the first.
    mrcam::SceneSettings sceneWithLayers (int count, int landscape = 0)
    {
        mrcam::SceneSettings scene;
        scene.landscape = landscape;
        for (int i = 0; i < count; ++i)
        {
            mrcam::SceneLayer layer;
            layer.asset = picture ("layer" + juce::String (i), 10 + i);
            scene.layers.push_back (layer);
        }
        return scene;
    }

    // Switches the card the way the engine sees it: the flag changes under sceneLock, then the
    // scene is pushed again. The inner block ends the lock first, so the push does not begin with
    // sceneLock already held by this thread.
    void setCard (bool on)
    {
        {
            std::lock_guard lock (impl().sceneLock);
            impl().cardOn = on;
        }
        impl().pushSceneToCompositor();
    }

    mireltest::ScopedTempFolder folder { "engine-scenes" };
};

// Applying a scene must be cheap when its assets have not changed. The test compares counters
// before and after a repeat, after an edit to an unrelated field, and after a change of asset.
TEST_F (EngineScenes, TheSameSceneTwiceOpensNoPlayerAndLoadsNoPicture)
{
    auto scene = sceneWithLayers (2);
    scene.backgroundAsset = picture ("background", 40);
    scene.backgroundSpeed = 1.5f;
    engine->applyScene (scene);
    // The reference is kept through the later applyScene() calls, so its counters add up over the
    // whole test.
    auto& background = *rig->players[0];
    EXPECT_EQ (background.opens, 1);
    EXPECT_EQ (background.path(), mrcam::fileFromAssetId (scene.backgroundAsset).getFullPathName());
    // The count is taken as a baseline after the first scene. The later checks then hold however
    // many calls the first load needed.
    const auto images = rig->compositor.layerImageCalls();
    EXPECT_EQ (rig->compositor.layerImages()[1].getWidth(), 11);

    scene.backgroundBlur = 0.5f; // an edit elsewhere in the scene
    engine->applyScene (scene);
    engine->applyScene (scene);
    EXPECT_EQ (background.opens, 1);
    EXPECT_EQ (background.closes, 0);
    EXPECT_EQ (rig->compositor.layerImageCalls(), images);
    // Speed is sent again with each applyScene(), three times here, although the player was opened
    // only once.
    EXPECT_EQ (background.speeds, 3);
    EXPECT_FLOAT_EQ (background.speed, 1.5f);
    EXPECT_FLOAT_EQ (rig->compositor.lastScene().backgroundBlur, 0.5f);

    // Another picture for one layer reloads that layer only; no background closes the player.
    scene.layers[0].asset = picture ("other", 30);
    scene.backgroundAsset.clear();
    engine->applyScene (scene);
    // Exactly one more call: layer 1 kept its asset id, so its picture is not sent again.
    EXPECT_EQ (rig->compositor.layerImageCalls(), images + 1);
    EXPECT_EQ (rig->compositor.layerImages()[0].getWidth(), 30);
    EXPECT_EQ (background.closes, 1);
}

TEST_F (EngineScenes, LibraryIdsGoThroughTheResolverAndFileIdsNever)
{
    const auto sticker = picture ("sticker", 16);
    std::vector<juce::String> asked;
    // The resolver records each id it is asked for and answers an unknown one with an empty File,
    // which the engine has to take as "no picture for this layer".
    engine->setAssetResolver ([&] (const juce::String& id) {
        asked.push_back (id);
        return id == "sticker" ? mrcam::fileFromAssetId (sticker) : juce::File();
    });
    auto scene = sceneWithLayers (1);
    scene.layers.push_back ({});
    scene.layers.back().asset = "sticker";
    scene.layers.push_back ({});
    scene.layers.back().asset = "not-downloaded";
    engine->applyScene (scene);
    // Layer 0 has a "file:" id and does not appear here. The two library ids are asked for once
    // each, in layer order.
    EXPECT_EQ (asked, (std::vector<juce::String> { "sticker", "not-downloaded" }));
    EXPECT_EQ (rig->compositor.layerImages()[1].getWidth(), 16);
    // count() looks for the key without creating it, whereas operator[] on a map would add an
    // empty image and hide the difference between "never set" and "set to nothing".
    EXPECT_EQ (rig->compositor.layerImages().count (2), 0u);

    // Only "file:" followed by an absolute path names a file. A relative path or an id without the
    // prefix gives an empty File.
    EXPECT_EQ (mrcam::fileFromAssetId ("file:relative/path.png"), juce::File());
    EXPECT_EQ (mrcam::fileFromAssetId ("library-item"), juce::File());
    EXPECT_EQ (mrcam::fileFromAssetId ("file:/tmp/a.png"), juce::File ("/tmp/a.png"));
}

// With the marker present, a scene of mode 1 reaches the compositor as mode 0, yet its venue and
// crowd players are opened. Clearing the guard brings the stage back without another applyScene().
TEST_F (EngineScenes, AStageSceneUnderTheGpuCrashGuardIsDrawnPlainButKeepsItsVideosOpen)
{
    const auto marker = folder.folder.getChildFile ("gpu-running.marker");
    // The marker has to exist before the engine is given its path, since this test relies on
    // finding it there to put the guard on.
    ASSERT_TRUE (marker.replaceWithText ("Mirel Camera GPU drawing\n"));
    engine->setGpuCrashGuardMarker (marker);

    mrcam::SceneSettings scene;
    scene.mode = 1;
    scene.stage.venue = picture ("venue", 20);
    const auto crowd = folder.folder.getChildFile ("crowd.mp4");
    // Plain text is enough here because the rig's player decodes nothing: its picture is assigned
    // through its frame member further down.
    ASSERT_TRUE (crowd.replaceWithText ("video"));
    scene.stage.crowd = "file:" + crowd.getFullPathName();
    engine->applyScene (scene);

    EXPECT_EQ (rig->compositor.lastScene().mode, 0);
    EXPECT_FALSE (impl().stageEnabled);
    EXPECT_EQ (rig->players[0]->path(), mrcam::fileFromAssetId (scene.stage.venue).getFullPathName());
    EXPECT_EQ (rig->players[1]->path(), crowd.getFullPathName());

    rig->players[1]->frame = mireltest::makeTestFrame();
    engine->setCameraDevice ("none");
    engine->start();
    runTo (200);
    EXPECT_EQ (rig->compositor.stageFrames(), 0);
    EXPECT_EQ (rig->compositor.crowdFramesSet, 0);

    engine->clearGpuCrashGuard();
    // The scene that was asked for is kept behind the plain one, so clearing the guard can restore
    // mode 1 by itself.
    EXPECT_EQ (rig->compositor.lastScene().mode, 1);
    EXPECT_TRUE (impl().stageEnabled);
    runTo (400);
    // From 200 to 400 ms there is room for about six frames of 33.3 ms. Asking for five leaves one
    // to spare at the edges.
    EXPECT_GE (rig->compositor.stageFrames(), 5);
    EXPECT_EQ (rig->players[1]->opens, 1);
    // Each frame's crowd picture is let go once the frame is drawn.
    EXPECT_EQ (rig->compositor.crowdFramesSet, rig->compositor.stageFrames());
    EXPECT_EQ (rig->compositor.crowdFramesCleared, rig->compositor.crowdFramesSet);
    {
        std::lock_guard lock (engine->stageLock());
        // 1.5 is the limit when no camera frame has arrived. The pad test below pushes a 720 frame
        // and gets 1.2 instead.
        EXPECT_FLOAT_EQ (engine->stage().director.zoomLimit, 1.5f);
    }
}

// The card is appended after the scene's own layers, with a total of at most 15. Three layers
// become 3 + 1 = 4; twenty are cut to 14 so that the card can be the fifteenth.
TEST_F (EngineScenes, TheCardIsTheLastLayerOfAtMostFifteenAndSitsBelowTheMiddle)
{
    struct Case
    {
        int layers, landscape;
        size_t count;
        // The offset of 115 is half the card's height of 230, divided by 1080 for the case with
        // landscape 1 and by 1920 for landscape 0. That gives y = 0.6065 and 0.5599.
        float y, scale;
    } cases[] = { { 3, 1, 4, 0.5f + 115.0f / 1080.0f, 0.45f }, { 20, 0, 15, 0.5f + 115.0f / 1920.0f, 0.8f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layers);
        remake();
        engine->applyScene (sceneWithLayers (c.layers, c.landscape));
        setCard (true);
        const auto drawn = rig->compositor.lastScene();
        // This one must be an ASSERT: back() and front() below are undefined on an empty vector.
        ASSERT_EQ (drawn.layers.size(), c.count);
        const auto& card = drawn.layers.back();
        EXPECT_TRUE (card.asset.isEmpty());
        EXPECT_FLOAT_EQ (card.x, 0.5f);
        EXPECT_FLOAT_EQ (card.y, c.y);
        EXPECT_FLOAT_EQ (card.scale, c.scale);
        EXPECT_TRUE (card.visible);
        EXPECT_FALSE (card.behind);
        EXPECT_EQ (card.rotate, 0.0f);
        EXPECT_EQ (card.sway, 0.0f);
        EXPECT_TRUE (isCard (rig->compositor.layerImages()[(int) c.count - 1]));
        // The scene's first layer stays in front when the list is cut. Building a one-layer scene
        // again yields the same id for layer 0, so the two can be compared.
        EXPECT_EQ (drawn.layers.front().asset, sceneWithLayers (1).layers.front().asset);
    }
    EXPECT_NEAR (0.5f + 115.0f / 1080.0f, 0.6065f, 1e-4f);
    EXPECT_NEAR (0.5f + 115.0f / 1920.0f, 0.5599f, 1e-4f);
}

// The card borrows an image slot, and that slot must not keep the card's picture afterwards. Both
// ways of borrowing are covered: replacing the fifteenth layer, and using the first free slot
// after a short list.
TEST_F (EngineScenes, WhenTheCardGoesItsSlotShowsItsOwnPictureOrNone)
{
    // Fifteen layers: the last one gets its picture back.
    engine->applyScene (sceneWithLayers (15));
    setCard (true);
    EXPECT_TRUE (isCard (rig->compositor.layerImages()[14]));
    setCard (false);
    // Layer 14 was made 10 + 14 = 24 pixels wide, so this width proves that its own picture was
    // loaded again.
    EXPECT_EQ (rig->compositor.layerImages()[14].getWidth(), 24);
    EXPECT_EQ (rig->compositor.lastScene().layers.size(), 15u);

    // Three layers: the card's slot is emptied, so a fourth layer without a file yet shows nothing.
    remake();
    auto scene = sceneWithLayers (3);
    engine->applyScene (scene);
    setCard (true);
    EXPECT_TRUE (isCard (rig->compositor.layerImages()[3]));
    setCard (false);
    scene.layers.push_back ({});
    // With no file behind this id, nothing new is loaded into slot 3. An image left there by the
    // card would therefore show up as the new layer.
    scene.layers.back().asset = "library-item-still-downloading";
    engine->applyScene (scene);
    EXPECT_EQ (rig->compositor.lastScene().layers.size(), 4u);
    EXPECT_FALSE (rig->compositor.layerImages()[3].isValid());
    EXPECT_EQ (rig->compositor.layerImages()[2].getWidth(), 12);
}

// Checks the drawn text by counting coloured pixels inside and outside the expected boxes, so
// small differences in glyph shapes do not matter.
TEST_F (EngineScenes, TheCardDrawsItsBlueTitleAndWhiteSubtitleInTheirBoxes)
{
    const auto& card = impl().reconnectCard;
    ASSERT_TRUE (isCard (card));
    EXPECT_EQ (card.getPixelAt (0, 0).getAlpha(), 0); // the rounded corner
    // This point lies below the subtitle box, which ends at row 184, so it samples the card's
    // background. 0xE6 is 230 of 255, about 90 percent opaque.
    const auto inside = card.getPixelAt (40, 200);
    EXPECT_EQ (inside.getAlpha(), 0xE6);

    // Counts the pixels in a box that satisfy a test. getRight() and getBottom() lie one past the
    // box, hence the strict comparisons.
    auto count = [&] (juce::Rectangle<int> box, auto matches) {
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                n += matches (card.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    // Blue needs red below 120 while white needs red above 200, so no pixel can count as both. The
    // wide ranges let pixels near the full colour count too.
    auto blue = [] (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 120 && c.getGreen() > 100 && c.getGreen() < 170; };
    auto white = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    const juce::Rectangle<int> titleBox (0, 36, 864, 70), subtitleBox (0, 124, 864, 60);
    EXPECT_GT (count (titleBox, blue), 800);
    EXPECT_EQ (count (titleBox, white), 0);
    EXPECT_GT (count (subtitleBox, white), 500);
    EXPECT_EQ (count (subtitleBox, blue), 0);
    EXPECT_EQ (count ({ 0, 0, 864, 30 }, white) + count ({ 0, 0, 864, 30 }, blue), 0);
    EXPECT_EQ (count ({ 0, 190, 864, 40 }, white) + count ({ 0, 190, 864, 40 }, blue), 0);

    // The folder is emptied first, so a card.png found there after a run comes from that run.
    const auto outFolder = juce::File (MIREL_BINARY_DIR).getChildFile ("tests/CameraEngineCard");
    outFolder.deleteRecursively();
    ASSERT_TRUE (outFolder.createDirectory());
    mirel::platform::CheckedFileOutputStream out (outFolder.getChildFile ("card.png"));
    juce::PNGImageFormat format;
    ASSERT_TRUE (out.openedOk() && format.writeImageToStream (card, out) && out.close());
}

TEST_F (EngineScenes, TheSoundIsTappedOnlyWhileTheSpectrumWantsIt)
{
    mrcam::SceneSettings scene;
    scene.spectrum.enabled = true;
    engine->applyScene (scene);
    engine->setCameraDevice ("none");
    engine->start();
    runTo (100);
    EXPECT_TRUE (audio.ring->active);
    engine->stop();
    EXPECT_FALSE (audio.ring->active);

    engine->applyScene (mrcam::SceneSettings());
    engine->start();
    // The spectrum of the first run fades out over 0.6 s, and the tap stays on until it has.
    runTo (900);
    // The first run ended near 100 ms, which leaves about 800 ms for the 0.6 s fade.
    EXPECT_FALSE (audio.ring->active);
    EXPECT_GT (rig->compositor.ambientFrames, 0);
}

//==============================================================================
class EngineStage : public EngineTestRig
{
protected:
    // The base SetUp() has to run first because engine is used right after it. The engine is not
    // started here, so tests that need frames call start() themselves.
    void SetUp() override
    {
        EngineTestRig::SetUp();
        mrcam::SceneSettings scene;
        scene.mode = 1;
        scene.stage.occupancy = 0.2f;
        scene.stage.mode = 3;
        engine->applyScene (scene);
    }
    // Takes seconds because the director and the tracker keep their times in seconds, while the
    // clock counts milliseconds.
    void at (double seconds) { clock->moveTo (seconds * 1000.0); }
};

// A shot button at 11 s replaces the move begun at 10 s and holds the automatic moves for 8 s,
// until 19.
TEST_F (EngineStage, AShotButtonJumpsAndHoldsTheAutomaticMoves)
{
    at (10);
    engine->startStageMove (mrcam::StageDirector::pushIn);
    at (11);
    engine->goToStageShot (-1);
    // Taken after the engine calls and held to the end, because director refers into the engine's
    // own stage.
    std::lock_guard lock (engine->stageLock());
    auto& director = engine->stage().director;
    EXPECT_DOUBLE_EQ (director.pauseUntil, 19.0);
    EXPECT_DOUBLE_EQ (director.pullOutAt, -1.0);
    // Updating at the very time of the jump shows that the framing is at its target at once, with
    // no easing.
    const auto framing = director.update (11.0);
    EXPECT_FLOAT_EQ (framing.zoom, 1.0f);
    EXPECT_FLOAT_EQ (framing.centreX, 0.5f);
    EXPECT_FLOAT_EQ (framing.centreY, 0.5f);
    EXPECT_FLOAT_EQ (framing.roll, 0.0f);
    ASSERT_FALSE (director.shots.empty());
}

TEST_F (EngineStage, AStartedMoveIsNamedWhileItRunsAndPausesTheAutomaticOnes)
{
    at (5);
    engine->startStageMove (mrcam::StageDirector::pushIn);
    EXPECT_EQ (engine->stageDirectorStatus().moveName, "Push in");
    {
        std::lock_guard lock (engine->stageLock());
        EXPECT_DOUBLE_EQ (engine->stage().director.pauseUntil, 13.0);
        // No render loop is running in this test, so the director is advanced by hand to get a
        // zoom that status can report.
        engine->stage().director.update (6.0);
    }
    const auto status = engine->stageDirectorStatus();
    EXPECT_EQ (status.moveName, "Push in");
    EXPECT_GT (status.effectiveZoom, 1.0f);
}

// Tempo is 60 divided by the gap in seconds: 0.5 s gives 120 and 0.75 s gives 80. The gaps of 3 s
// and 4.75 s begin a new series, whose first tap changes neither value. A gap of 0.1 s would mean
// 600, so the tempo stays at 80.
TEST_F (EngineStage, TapsSetTheTempoAndMarkTheBeat)
{
    auto tempo = [&] {
        // The pair holds copies made under the lock, so the caller can compare them after it is
        // released.
        std::lock_guard lock (engine->stageLock());
        return std::pair (engine->stage().tracker.manualBpm, engine->stage().tracker.beatReference);
    };
    struct Tap
    {
        double at;
        float bpm;
        double beat;
    } taps[] = {
        { 0.0, 96, 0.0 }, { 0.5, 120, 0.5 }, { 1.0, 120, 1.0 }, { 1.5, 120, 1.5 },
        { 4.5, 120, 1.5 },  // a new series: nothing yet
        { 5.25, 80, 5.25 },
        { 10.0, 80, 5.25 }, { 10.1, 80, 10.1 }, { 10.2, 80, 10.2 }, // too quick: only the beat moves
    };
    for (const auto& t : taps)
    {
        at (t.at);
        engine->tapTempo();
        const auto [bpm, beat] = tempo();
        EXPECT_FLOAT_EQ (bpm, t.bpm) << t.at;
        EXPECT_DOUBLE_EQ (beat, t.beat) << t.at;
    }
}

TEST_F (EngineStage, NamedGuestsTakeTheFourTagSlotsInTurn)
{
    std::vector<int> seats;
    for (const char* name : { "An", "Binh", "Chi", "Dung", "Giang" })
    {
        at (1.0 + (double) seats.size());
        const auto result = engine->stageSeatEvent (1, name);
        // The index is used below as a subscript, so the test stops if no seat was given.
        ASSERT_GE (result.seatIndex, 0) << name;
        seats.push_back (result.seatIndex);
    }
    std::lock_guard lock (engine->stageLock());
    const auto& audience = engine->stage().audience.seats;
    // Slots go round modulo four. The fifth guest takes slot 0 from the first, who ends at -1;
    // slot 0 is thus labelled twice and slot 3 once.
    const int expected[] = { -1, 1, 2, 3, 0 };
    for (size_t i = 0; i < seats.size(); ++i)
        EXPECT_EQ (audience[(size_t) seats[i]].nameTagSlot, expected[i]) << i;
    EXPECT_EQ (rig->compositor.seatLabelCalls (0), 2);
    EXPECT_EQ (rig->compositor.seatLabelCalls (3), 1);
}

// Both guests still get a seat; only the label is left out, as the zero calls on all four slots
// show.
TEST_F (EngineStage, AGuestWithoutANameOrWithNamesOffGetsNoTag)
{
    EXPECT_GE (engine->stageSeatEvent (1, {}).seatIndex, 0);
    mrcam::SceneSettings scene;
    scene.mode = 1;
    scene.stage.occupancy = 0.2f;
    scene.stage.showNames = false;
    engine->applyScene (scene);
    EXPECT_GE (engine->stageSeatEvent (1, "An").seatIndex, 0);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (rig->compositor.seatLabelCalls (slot), 0);
}

TEST_F (EngineStage, APadStartPunchesTheShotAndASmallCameraLimitsTheZoom)
{
    mrcam::SceneSettings still;
    still.mode = 1;
    still.stage.mode = 0;
    still.stage.beatLights = false;
    engine->applyScene (still);
    engine->setCameraDevice ("fake");
    engine->start();
    ASSERT_TRUE (clock->settle());
    runTo (105);
    pushFrame (720);
    runTo (300);
    {
        std::lock_guard lock (engine->stageLock());
        EXPECT_FLOAT_EQ (engine->stage().director.zoomLimit, 1.2f);
    }
    EXPECT_LT (rig->compositor.lastStagePunch, 0.05f);

    audio.pads = 1;
    // Runs to about 334.3 ms, enough for one more frame after the pad count changed.
    runTo (300 + tick + 1);
    EXPECT_GT (rig->compositor.lastStagePunch, 0.4f);
}
