/*
 * Compares two scenes field by field and turns JSON text into a scene for the tests. The
 * comparison reports each differing field and goes on, but stops at a list whose sizes differ,
 * since the loops index both lists by the first one's length. The reading helper sends its text
 * through parsedJson and then mrlive::readSceneJson, the same reader the tests examine. Both
 * record failures in the running test instead of returning them, so a caller carries on after one.
 */
#pragma once

#include "ui/live/model/SceneFile.h"
#include "ParsedJson.h"

#include <gtest/gtest.h>

namespace mireltest
{
// Every field of two scenes but their kept JSON objects, compared one by one.
inline void expectSameFields (const mrcam::SceneSettings& a, const mrcam::SceneSettings& b)
{
// The stringised field names the failure, but inside the loops it prints the letter i and not the
// index, as in "layers[i].x". Values are compared with plain ==, so a float must come back exactly
// equal, with no tolerance. The macro is undefined after the last group so that it does not reach
// the including files.
#define MIREL_SAME(field) EXPECT_EQ (a.field, b.field) << #field
    MIREL_SAME (version); MIREL_SAME (id); MIREL_SAME (name); MIREL_SAME (mode); MIREL_SAME (landscape);
    MIREL_SAME (fps); MIREL_SAME (backgroundAsset); MIREL_SAME (backgroundSpeed); MIREL_SAME (backgroundZoom);
    MIREL_SAME (backgroundOffsetX); MIREL_SAME (backgroundOffsetY); MIREL_SAME (backgroundBlur);
    // JUCE compares values that hold objects by identity. A studioPreset holding an object
    // therefore matches only when both scenes share that one object, as copies do; two separate
    // parses of the same text would differ here.
    MIREL_SAME (backgroundDim); MIREL_SAME (hotkey); MIREL_SAME (studioPreset); MIREL_SAME (pkSet);

    MIREL_SAME (stage.assetId); MIREL_SAME (stage.venue); MIREL_SAME (stage.crowd); MIREL_SAME (stage.corners);
    MIREL_SAME (stage.content); MIREL_SAME (stage.glow); MIREL_SAME (stage.scanline); MIREL_SAME (stage.pixelGrid);
    MIREL_SAME (stage.brightness); MIREL_SAME (stage.floorReflection); MIREL_SAME (stage.occupancy);
    MIREL_SAME (stage.spill); MIREL_SAME (stage.reactToVoice); MIREL_SAME (stage.beatLights); MIREL_SAME (stage.laser);
    MIREL_SAME (stage.smoke); MIREL_SAME (stage.strobe); MIREL_SAME (stage.bpm); MIREL_SAME (stage.bpmFromMusic);
    MIREL_SAME (stage.mode); MIREL_SAME (stage.parallax); MIREL_SAME (stage.followEvents); MIREL_SAME (stage.maxZoom);
    MIREL_SAME (stage.barsPerMove); MIREL_SAME (stage.giftSmall); MIREL_SAME (stage.giftMedium);
    MIREL_SAME (stage.giftLarge); MIREL_SAME (stage.whenFull); MIREL_SAME (stage.showNames);
    // ASSERT_EQ returns from this function only. A different number of shots leaves the camera,
    // layers, effects and spectrum uncompared, while the calling test still continues.
    ASSERT_EQ (a.stage.shots.size(), b.stage.shots.size());
    for (size_t i = 0; i < a.stage.shots.size(); ++i)
    {
        MIREL_SAME (stage.shots[i].id); MIREL_SAME (stage.shots[i].zoom); MIREL_SAME (stage.shots[i].centreX);
        MIREL_SAME (stage.shots[i].centreY); MIREL_SAME (stage.shots[i].roll);
    }

    MIREL_SAME (camera.deviceUid); MIREL_SAME (camera.x); MIREL_SAME (camera.y); MIREL_SAME (camera.scale);
    MIREL_SAME (camera.rotate); MIREL_SAME (camera.mirror); MIREL_SAME (camera.maskFeather);
    MIREL_SAME (camera.maskExpand); MIREL_SAME (camera.maskInvert); MIREL_SAME (camera.personMode);
    MIREL_SAME (camera.personQuality); MIREL_SAME (camera.chromaEnabled); MIREL_SAME (camera.chromaR);
    MIREL_SAME (camera.chromaG); MIREL_SAME (camera.chromaB); MIREL_SAME (camera.chromaSimilarity);
    MIREL_SAME (camera.chromaSmoothness); MIREL_SAME (camera.chromaSpill); MIREL_SAME (camera.colourAuto);
    MIREL_SAME (camera.exposure); MIREL_SAME (camera.temperature); MIREL_SAME (camera.saturation);
    MIREL_SAME (camera.contrast); MIREL_SAME (camera.reference); MIREL_SAME (camera.setup);
    ASSERT_EQ (a.camera.maskShapes.size(), b.camera.maskShapes.size());
    for (size_t i = 0; i < a.camera.maskShapes.size(); ++i)
    {
        // The points are compared as whole lists, so their number and order count as well as their
        // coordinates.
        MIREL_SAME (camera.maskShapes[i].subtract); MIREL_SAME (camera.maskShapes[i].points);
    }

    ASSERT_EQ (a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i)
    {
        MIREL_SAME (layers[i].asset); MIREL_SAME (layers[i].x); MIREL_SAME (layers[i].y); MIREL_SAME (layers[i].scale);
        MIREL_SAME (layers[i].rotate); MIREL_SAME (layers[i].sway); MIREL_SAME (layers[i].visible);
        MIREL_SAME (layers[i].behind);
    }

    ASSERT_EQ (a.ambient.size(), b.ambient.size());
    for (size_t i = 0; i < a.ambient.size(); ++i)
    {
        // Effects of unknown kinds share the type none, so typeId is what tells two of them apart.
        // Their extra object is not compared.
        MIREL_SAME (ambient[i].type); MIREL_SAME (ambient[i].typeId); MIREL_SAME (ambient[i].enabled);
        MIREL_SAME (ambient[i].depth); MIREL_SAME (ambient[i].density); MIREL_SAME (ambient[i].speed);
        MIREL_SAME (ambient[i].size); MIREL_SAME (ambient[i].wind); MIREL_SAME (ambient[i].opacity);
        MIREL_SAME (ambient[i].autoColour); MIREL_SAME (ambient[i].colour); MIREL_SAME (ambient[i].react);
        MIREL_SAME (ambient[i].reactAmount); MIREL_SAME (ambient[i].cameraClear); MIREL_SAME (ambient[i].seed);
    }

    MIREL_SAME (spectrum.enabled); MIREL_SAME (spectrum.style); MIREL_SAME (spectrum.mirror);
    MIREL_SAME (spectrum.hasRect); MIREL_SAME (spectrum.rect); MIREL_SAME (spectrum.lineSize);
    MIREL_SAME (spectrum.ringWidth); MIREL_SAME (spectrum.depth); MIREL_SAME (spectrum.autoColour);
    MIREL_SAME (spectrum.gradient); MIREL_SAME (spectrum.colour); MIREL_SAME (spectrum.colourTo);
    MIREL_SAME (spectrum.opacity); MIREL_SAME (spectrum.glow); MIREL_SAME (spectrum.bands);
#undef MIREL_SAME
}

// The scene read from a JSON text of the test's; a refusal fails the test.
inline mrcam::SceneSettings sceneFromJson (const juce::String& text)
{
    mrcam::SceneSettings scene;
    const auto r = mrlive::readSceneJson (parsedJson (text), scene);
    // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value. After a refusal the scene is still returned, so later checks in the caller may fail
    // as a consequence; the first message, with the JSON text, shows the cause.
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage() << "\n" << text;
    return scene;
}
} // namespace mireltest
