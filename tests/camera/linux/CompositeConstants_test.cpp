/*
 * Checks the numbers handed to the compositing shaders, without a GPU. Scene settings and
 * per-frame inputs go through makeParams for the camera, background, key and person values, and
 * through makeStickers for the list of layers and name tags. The tests change one scene and one
 * set of inputs step by step, so a later expectation can rest on a value set further up.
 */
#include "camera/linux/CompositeConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrcam::lx;

namespace
{
// From 128 upwards neighbouring floats lie more than 1e-5 apart, so pixel values such as 960 have
// to match exactly; the tolerance only helps small values such as ratios and sines.
void expectFloat4 (const mrcam::Float4& v, float x, float y, float z, float w, const char* name)
{
    EXPECT_NEAR (v.x, x, 1.0e-5f) << name;
    EXPECT_NEAR (v.y, y, 1.0e-5f) << name;
    EXPECT_NEAR (v.z, z, 1.0e-5f) << name;
    EXPECT_NEAR (v.w, w, 1.0e-5f) << name;
}

// Camera and output share one aspect here, so the cover is the identity until a test changes a
// size.
CompositeInputs landscapeInputs()
{
    CompositeInputs in;
    in.width = 1920;
    in.height = 1080;
    in.cameraSize = { 1920, 1080 };
    return in;
}
} // namespace

TEST (CompositeConstants, ParamsOfScenes)
{
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    auto in = landscapeInputs();

    // The camera of the output's aspect and of 4:3; no camera counts as 16:9; a portrait output.
    struct Cover
    {
        juce::Point<int> camera, output;
        mrcam::Float4 expected;
    };
    // The cover holds the visible share of the picture in x and y, then the offset that centres
    // it. For 640 x 480 on 1920 x 1080 the share in y is (4/3) / (16/9) = 0.75 and the offset (1 -
    // 0.75) / 2 = 0.125. The portrait output keeps (9/16) / (16/9) = 0.31640625 of the width.
    for (const auto& c : { Cover { { 1920, 1080 }, { 1920, 1080 }, { 1, 1, 0, 0 } },
                           Cover { { 1280, 720 }, { 960, 540 }, { 1, 1, 0, 0 } },
                           Cover { { 640, 480 }, { 1920, 1080 }, { 1, 0.75f, 0, 0.125f } },
                           Cover { { 0, 0 }, { 1920, 1080 }, { 1, 1, 0, 0 } },
                           Cover { { 1920, 1080 }, { 1080, 1920 }, { 0.31640625f, 1, 0.341796875f, 0 } } })
    {
        in.cameraSize = c.camera;
        in.width = c.output.x;
        in.height = c.output.y;
        const auto p = makeParams (scene, in, 0);
        expectFloat4 (p.pCover, c.expected.x, c.expected.y, c.expected.z, c.expected.w, "cover");
        // A missing camera gets the 16:9 cover, so this flag is what tells it from a real 16:9
        // picture.
        EXPECT_EQ (p.pKey2.z, c.camera.x > 0 ? 1.0f : 0.0f);
    }

    in = landscapeInputs();
    // Below the smallest scale: 0.01 comes out as 0.05 in pCam.
    scene.camera.scale = 0.01f;
    scene.camera.rotate = 90.0f;
    scene.camera.mirror = true;
    scene.backgroundDim = 1.0f;
    scene.backgroundZoom = 0.5f;
    scene.backgroundBlur = 0.5f;
    in.seconds = 3.5;
    in.backgroundSize = { 640, 480 };
    in.blurCopyMade = true;
    in.gains = { 1.1f, 0.9f, 1.0f };
    auto p = makeParams (scene, in, 3);
    expectFloat4 (p.pOut, 1920, 1080, 3, 3.5f, "pOut");
    expectFloat4 (p.pCam, 0, 0, 0.05f, 1, "pCam");
    // The rotation is passed as cosine and sine of the negated angle: 90 degrees gives about 0 and
    // -1.
    expectFloat4 (p.pCamRot, std::cos (-3.1415927f / 2), -1, 0, 0, "pCamRot");
    expectFloat4 (p.pBg, 1, 0.75f, 0, 0.125f, "pBg");
    expectFloat4 (p.pBg2, 0, 0, 1, 3, "pBg2");
    expectFloat4 (p.pFlags, 1, 1, 0, 0.7f, "pFlags");
    expectFloat4 (p.pGains, 1.1f, 0.9f, 1.0f, 0, "pGains");
    in.blurCopyMade = false;
    // Unlike a missing camera, a missing background gets an all-zero cover, and its flag in
    // pFlags.x goes to 0.
    in.backgroundSize = {};
    p = makeParams (scene, in, 0);
    expectFloat4 (p.pBg, 0, 0, 0, 0, "no background");
    EXPECT_EQ (p.pBg2.w, 0.0f);
    EXPECT_EQ (p.pFlags.x, 0.0f);

    // Key colours: (Cb, Cr) and the channel.
    struct Key
    {
        juce::uint8 r, g, b;
        int channel;
    };
    // The channel is the strongest of r, g and b. In a tie the first one wins: grey gives 0, and
    // (0, 90, 90) gives 1.
    for (const auto& k : { Key { 0, 177, 64, 1 }, Key { 200, 10, 10, 0 }, Key { 10, 20, 200, 2 },
                           Key { 90, 90, 90, 0 }, Key { 0, 90, 90, 1 } })
    {
        scene.camera.chromaEnabled = true;
        scene.camera.chromaR = k.r, scene.camera.chromaG = k.g, scene.camera.chromaB = k.b;
        p = makeParams (scene, in, 0);
        // BT.709 luma and colour differences, worked out here apart from the tested code. For (0,
        // 177, 64) y is about 0.515, which gives Cb -0.142 and Cr -0.327.
        const float r = k.r / 255.0f, g = k.g / 255.0f, b = k.b / 255.0f, y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        expectFloat4 (p.pKey, (b - y) / 1.8556f, (r - y) / 1.5748f, 0.12f, 0.08f, "pKey");
        EXPECT_EQ (p.pKey2.y, (float) k.channel) << (int) k.r << " " << (int) k.g << " " << (int) k.b;
        EXPECT_EQ (p.pFlags.z, 1.0f);
    }
    EXPECT_NEAR (p.pKey2.x, 0.6f, 1e-6f);

    // Person value: 0 without a ready mask; 2 for a cut-out with drawn areas that has a shape.
    mrcam::MaskShape shape;
    struct Person
    {
        int mode;
        bool shapes, ready;
        float value;
    };
    for (const auto& c : { Person { 1, false, false, 0 }, Person { 1, true, true, 1 }, Person { 2, false, true, 1 },
                           Person { 2, true, true, 2 }, Person { 2, true, false, 0 } })
    {
        scene.camera.personMode = c.mode;
        // The scene is reused from row to row, so a shape of the row before has to go first.
        scene.camera.maskShapes.clear();
        if (c.shapes)
            scene.camera.maskShapes.push_back (shape);
        in.personReady = c.ready;
        EXPECT_EQ (makeParams (scene, in, 0).pPerson.x, c.value) << c.mode << c.shapes << c.ready;
    }
}

// Entries are filled in layer order without gaps, and pictureOf tells which picture belongs to
// each entry.
TEST (CompositeConstants, StickersOfLayersAndNameTags)
{
    mrcam::SceneSettings scene;
    auto in = landscapeInputs();
    // One layer more than the 15 entries that may be filled.
    for (int i = 0; i < 16; ++i)
        scene.layers.push_back ({});
    scene.layers[1].visible = false;
    scene.layers[2].behind = true;
    PictureSizes pictures (16, { 200, 100 });
    pictures[3] = {}; // no uploaded view
    int count = 0;
    std::vector<int> pictureOf;
    auto st = makeStickers (scene, in, pictures, false, {}, {}, count, &pictureOf);
    EXPECT_EQ (count, 14); // 16 layers, one hidden, one without a picture
    EXPECT_EQ (pictureOf.front(), 0);
    // Hidden layer 1 takes no entry, so layer 2 moves up into entry 1.
    EXPECT_EQ (pictureOf[1], 2);
    // Layer 0 at (0.5, 0.9), scale 0.3: 576 wide, 288 high, bottom edge at 0.9.
    expectFloat4 (st.st[0].a, 960, 972 - 144, 288, 144, "layer a");
    expectFloat4 (st.st[0].b, 1, 0, 1, 0, "layer b");
    // Entry 1 is layer 2, the one marked as behind.
    EXPECT_EQ (st.st[1].b.w, 1.0f);
    expectFloat4 (st.st[15].a, 0, 0, 0, 0, "16th slot");

    scene.layers[1].visible = true;
    pictures[3] = { 200, 100 };
    makeStickers (scene, in, pictures, false, {}, {}, count);
    // All 16 layers could be drawn now, yet the count stops at 15.
    EXPECT_EQ (count, 15);

    // Sway 1 swings by up to 4 degrees with period 2 pi / 1.2 s, shifted by the index.
    mrcam::SceneSettings swaying;
    swaying.layers.resize (2);
    swaying.layers[1].sway = 1.0f;
    const PictureSizes two (2, { 100, 100 });
    float lowest = 10.0f, highest = -10.0f;
    for (int step = 0; step < 400; ++step)
    {
        // The 400 steps cover one whole period, so both extremes are met to well within 0.01
        // degrees.
        in.seconds = step * (2.0 * 3.14159265 / 1.2) / 400.0;
        const auto s = makeStickers (swaying, in, two, false, {}, {}, count);
        const float degrees = std::atan2 (s.st[1].b.y, s.st[1].b.x) * 180.0f / 3.1415927f;
        lowest = std::min (lowest, degrees), highest = std::max (highest, degrees);
        EXPECT_NEAR (degrees, -std::sin (1.0f + 1.2f * (float) in.seconds) * 4.0f, 1e-3f);
        EXPECT_EQ (s.st[0].b.y, 0.0f);
    }
    EXPECT_NEAR (lowest, -4.0f, 0.01f);
    EXPECT_NEAR (highest, 4.0f, 0.01f);

    // In a stage frame the layers behind are left out and name tags follow in the same 15 entries.
    mrcam::SceneSettings stage;
    stage.layers.resize (14);
    stage.layers[0].behind = true;
    const PictureSizes layers (14, { 100, 100 });
    // Slot 1 has no picture and the spot of slot 2 ends in 0, so neither gets an entry.
    const PictureSizes tags { { 340, 34 }, {}, { 340, 34 }, { 340, 34 } };
    const std::vector<mrcam::StageNameTagSpot> spots { { 0, 0.5f, 0.5f, 0.5f }, { 1, 0.1f, 0.1f, 1.0f },
                                                       { 2, 0.2f, 0.2f, 0.0f }, { 3, 0.3f, 0.3f, 1.0f },
                                                       { 0, 0.4f, 0.4f, 1.0f } };
    in.seconds = 0.0;
    st = makeStickers (stage, in, layers, true, spots, tags, count, &pictureOf);
    EXPECT_EQ (count, 15);
    EXPECT_EQ (pictureOf[12], 13); // 13 layers, then the tags of slots 0 and 3; the last tag finds no entry
    // A tag is stored as -1 - slot, which keeps slot 0 apart from layer 0.
    EXPECT_EQ (pictureOf[13], -1);
    EXPECT_EQ (pictureOf[14], -4);
    // A tag is 0.034 of the output height, here 36.72 pixels. Its spot marks the bottom edge, so
    // the centre lies half a tag higher, and the width follows from 340 : 34.
    const float h = 0.034f * 1080.0f;
    expectFloat4 (st.st[13].a, 960, 540 - h / 2, 340 * h / 34 / 2, h / 2, "name tag a");
    expectFloat4 (st.st[13].b, 1, 0, 0.5f, 0, "name tag b");
}
