/*
 * Pins how a scene is read from JSON and written back: the exact default text, which roots are
 * refused, how odd values are clamped or replaced, and which unknown keys survive. Most tests send
 * a short JSON text through sceneFromJson and check the fields, then often write the scene again
 * and check the result. The object a scene was read from stays in its kept member, and writing
 * starts from it, which is why key order and foreign keys can be checked after a round trip.
 * Expected numbers lie just past a limit or between two choices, so they document the limits of
 * the reader.
 */
#include "SceneChecks.h"
#include "support/BuildPaths.h"
#include "support/JsonKeys.h"

#include "services/JsonWriter.h"
#include "ui/live/model/SceneFile.h"

#include <gtest/gtest.h>

namespace
{
using mrcam::SceneSettings;

// JUCE returns an empty string for a file it cannot load, so a missing fixture shows up as a
// failed content check and not as an error here.
juce::String fixtureText (const char* name)
{
    return juce::File (juce::String (MIREL_SOURCE_DIR) + "/tests/ui/live/model/fixtures").getChildFile (name).loadFileAsString();
}

// Comparing the one-line text of a value checks its key order and number format along with its
// contents.
juce::String oneLine (const juce::var& v) { return writeJson (v, JsonLayout::oneLine); }

// The scene read from the text, written again.
juce::var rewritten (const juce::String& text) { return mrlive::writeSceneJson (mireltest::sceneFromJson (text)); }
} // namespace

// Each fixture is checked in both directions: a default scene must write exactly this text, and
// the text must read back as the default fields and then write the same text again. A changed
// default or a new key therefore needs the fixtures and the key lists below updated together.
TEST (SceneFile, DefaultScenesWriteTheCheckedInFilesAndReadBackAsTheDefaults)
{
    struct Case
    {
        const char* fixture;
        int mode;
        // The top-level keys in the order they are written. The stage block appears only in the
        // stage scene, directly after mode.
        const char* keys;
    };
    for (const auto& c : { Case { "default-scene.json", 0, "version mode id name output background camera foreground audio hotkey" },
                           Case { "default-stage-scene.json", 1,
                                  "version mode stage id name output background camera foreground audio hotkey" } })
    {
        SCOPED_TRACE (c.fixture);
        SceneSettings scene;
        scene.mode = c.mode;
        const auto expected = fixtureText (c.fixture);
        // The fixtures must keep their CRLF line ends. If a checkout turned them into plain line
        // feeds, this stops the test before the text comparison fails for a less obvious reason.
        ASSERT_TRUE (expected.contains ("\r\n"));
        EXPECT_EQ (mrlive::sceneJsonText (scene), expected);
        EXPECT_EQ (mireltest::jsonKeys (mrlive::writeSceneJson (scene)).joinIntoString (" "), c.keys);

        auto read = mireltest::sceneFromJson (expected);
        mireltest::expectSameFields (read, scene);
        // The scene that was read now keeps its JSON object while the default one has none, so the
        // next line checks that writing over a kept object gives the same text as writing from
        // nothing.
        EXPECT_TRUE (isJsonObject (read.kept));
        EXPECT_EQ (mrlive::sceneJsonText (read), expected);
    }
    // The default similarity 0.12f is about 0.11999999731779099 as a double, and the file holds it
    // to 15 digits. The float is not shortened to 0.12.
    EXPECT_TRUE (fixtureText ("default-scene.json").contains ("\"similarity\": 0.119999997317791"));
    // The scene holds the plain id "led"; the "stage." prefix exists only in the file.
    EXPECT_TRUE (fixtureText ("default-stage-scene.json").contains ("\"assetId\": \"stage.led\""));
}

TEST (SceneFile, RefusedRootsLeaveTheSceneAsItWas)
{
    struct Case
    {
        const char* json;
        const char* message;
    };
    // The root's kind is checked first, then its version. In the last case the version 4.9 is cut
    // to 4 for the message, and the name beside it must not reach the scene.
    for (const auto& c : { Case { "[1]", "scene is not a JSON object" }, Case { "\"x\"", "scene is not a JSON object" },
                           Case { "7", "scene is not a JSON object" },
                           Case { R"({"version": 3})", "scene version 3 is newer than this Mirel Studio" },
                           Case { R"({"version": 4.9, "name": "n"})", "scene version 4 is newer than this Mirel Studio" } })
    {
        SceneSettings scene;
        // Both values differ from the defaults, so a reader that reset the scene or filled part of
        // it before refusing would be noticed.
        scene.name = "kept";
        scene.fps = 50;
        const auto r = mrlive::readSceneJson (mireltest::parsedJson (c.json), scene);
        EXPECT_EQ (r.getErrorMessage(), c.message) << c.json;
        EXPECT_EQ (scene.name, "kept");
        EXPECT_EQ (scene.fps, 50);
        EXPECT_TRUE (scene.kept.isVoid());
    }
    EXPECT_EQ (mireltest::sceneFromJson (R"({"version": "3", "name": "n"})").name, "n");
    EXPECT_EQ (mireltest::sceneFromJson (R"({"version": 2.9, "mode": "stage"})").mode, 1);
}

// Wrong kinds and out-of-range values never refuse a scene here; each field falls back or is
// clamped by itself.
TEST (SceneFile, ReadsNumbersFlagsAndTextsLeniently)
{
    struct Case
    {
        const char* json;
        int fps, hotkey;
        bool mirror;
        const char* name;
    };
    // The frame rate is held to 15 to 60, so 100 gives 60 and 10 gives 15, while the text "25"
    // gives the default 30. The hotkey is held to 0 to 9 and cut, not rounded: 12 gives 9 and 3.9
    // gives 3. For mirror, true and the integer 1 count as set, but 1.0 and "yes" do not.
    for (const auto& c : {
             Case { R"({"output": {"fps": 100}, "hotkey": 12, "camera": {"transform": {"mirror": 1}}})", 60, 9, true, "" },
             Case { R"({"output": {"fps": 10}, "hotkey": -3, "camera": {"transform": {"mirror": 1.0}}})", 15, 0, false, "" },
             Case { R"({"output": {"fps": "25"}, "hotkey": 3.9, "camera": {"transform": {"mirror": "yes"}}, "name": 5})", 30, 3, false, "" },
             Case { R"({"output": {"fps": 1e300}, "hotkey": "4", "camera": {"transform": {"mirror": true}}, "name": "n"})", 60, 0, true, "n" },
         })
    {
        const auto s = mireltest::sceneFromJson (c.json);
        EXPECT_EQ (s.fps, c.fps) << c.json;
        EXPECT_EQ (s.hotkey, c.hotkey) << c.json;
        EXPECT_EQ (s.camera.mirror, c.mirror) << c.json;
        EXPECT_EQ (s.name, c.name) << c.json;
    }
    // List elements are read more loosely than single fields: in offset the text "0.25" and the
    // flag true become 0.25 and 1, whereas dim given as the text "0.5" ends as 0.
    const auto s = mireltest::sceneFromJson (R"({"output": {"width": 1920, "height": 1080},
        "background": {"speed": 9, "zoom": 0.5, "offset": ["0.25", true], "blur": -1, "dim": "0.5"},
        "camera": {"transform": {"scale": 0.01, "x": -7}, "mask": {"feather": 500, "expand": -500},
                   "color": {"auto": 0, "exposure": 2}}})");
    // The orientation comes from the output size: 1920 by 1080 is wider than high, so landscape is
    // 1.
    EXPECT_EQ (s.landscape, 1);
    EXPECT_EQ (s.backgroundSpeed, 4.0f);
    EXPECT_EQ (s.backgroundZoom, 1.0f);
    EXPECT_EQ (s.backgroundOffsetX, 0.25f);
    EXPECT_EQ (s.backgroundOffsetY, 1.0f);
    EXPECT_EQ (s.backgroundBlur, 0.0f);
    EXPECT_EQ (s.backgroundDim, 0.0f);
    EXPECT_EQ (s.camera.scale, 0.1f);
    // The position is not clamped as the scale is: x stays at -7, while a scale of 0.01 is raised
    // to 0.1.
    EXPECT_EQ (s.camera.x, -7.0f);
    EXPECT_EQ (s.camera.maskFeather, 200.0f);
    EXPECT_EQ (s.camera.maskExpand, -100.0f);
    // The default is true, so this shows that the integer 0 was really read as a flag.
    EXPECT_FALSE (s.camera.colourAuto);
    EXPECT_EQ (s.camera.exposure, 1.0f);
}

TEST (SceneFile, ReadsShapesKeysAndLayersByTheirRules)
{
    // Of the four shapes the first has only two points and the last is no object, so both are
    // dropped. The second loses [1, 2, 3], which is not a pair, and keeps three points.
    const auto s = mireltest::sceneFromJson (R"({"camera": {"mask": {"shapes": [
            {"op": "add", "points": [[0, 0], [1, 0]]},
            {"op": "Subtract", "points": [[0, 0], [1, 2, 3], [1, 0], ["0.5", 1]], "extra": 1},
            {"op": "subtract", "points": [[0, 0], [1, 0], [1, 1]]}, 5],
            "person": {"mode": "aiDrawn", "quality": "Fast"}},
          "chroma": {"key": [0, 300, -5]}},
        "foreground": [{"x": 0.1}, {"assetId": "", "x": 0.2}, {"assetId": "sticker", "scale": 5, "sway": 3}, "layer"]})");
    ASSERT_EQ (s.camera.maskShapes.size(), 2u);
    // The operation is matched by exact case, so "Subtract" does not subtract while "subtract" in
    // the next shape does.
    EXPECT_FALSE (s.camera.maskShapes[0].subtract);
    EXPECT_EQ (s.camera.maskShapes[0].points, (std::vector<juce::Point<float>> { { 0, 0 }, { 1, 0 }, { 0.5f, 1 } }));
    EXPECT_TRUE (s.camera.maskShapes[1].subtract);
    EXPECT_EQ (s.camera.personMode, 2);
    EXPECT_EQ (s.camera.personQuality, 0);
    EXPECT_EQ ((int) s.camera.chromaR, 0);
    // Key colours are clamped per channel to 0 to 255: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ ((int) s.camera.chromaG, 255);
    EXPECT_EQ ((int) s.camera.chromaB, 0);
    // A layer needs a non-empty assetId, so one of the four entries remains. Its scale 5 is held
    // to 2 and its sway 3 to 1, and the absent y takes the layer default 0.9.
    ASSERT_EQ (s.layers.size(), 1u);
    EXPECT_EQ (s.layers[0].asset, "sticker");
    EXPECT_EQ (s.layers[0].scale, 2.0f);
    EXPECT_EQ (s.layers[0].sway, 1.0f);
    EXPECT_EQ (s.layers[0].y, 0.9f);

    // A key with the wrong number of channels is ignored as a whole. The result is the default 0,
    // 177, 64 and not a mix with the 1 and 2 from the file.
    const auto twoKey = mireltest::sceneFromJson (R"({"camera": {"chroma": {"key": [1, 2]}}})");
    EXPECT_EQ ((int) twoKey.camera.chromaR, 0);
    EXPECT_EQ ((int) twoKey.camera.chromaG, 177);
    EXPECT_EQ ((int) twoKey.camera.chromaB, 64);
}

// A known effect takes its preset's values first and then those the file gives. An unknown one is
// carried along so that saving does not lose it.
TEST (SceneFile, EffectsStartFromTheirPresetAndKeepUnknownKinds)
{
    const auto s = mireltest::sceneFromJson (R"({"ambient": [
        {"type": "aurora", "x": 1, "density": 0.9},
        {"type": "snow"},
        {"type": "rain", "seed": -5, "depth": "over", "colour": [10, 20, 30, 40], "react": "beat", "wind": -3},
        {"type": "hearts", "seed": 5e9, "depth": "sideways", "colour": "auto", "react": "loud"},
        [1], "rain"]})");
    // The array and the bare text are no objects and are dropped. The unknown "aurora" still
    // counts and holds its place in the order.
    ASSERT_EQ (s.ambient.size(), 4u);
    EXPECT_EQ (s.ambient[0].type, mrcam::AmbientType::none);
    EXPECT_EQ (s.ambient[0].typeId, "aurora");

    const auto snow = mrcam::ambientSettingsForId ("snow");
    EXPECT_EQ (s.ambient[1].type, mrcam::AmbientType::snow);
    EXPECT_EQ (s.ambient[1].density, snow.density);
    EXPECT_EQ (s.ambient[1].speed, snow.speed);
    EXPECT_EQ (s.ambient[1].wind, snow.wind);
    EXPECT_EQ (s.ambient[1].depth, snow.depth);
    // An effect without a seed in the file gets the fixed seed 1234.
    EXPECT_EQ (s.ambient[1].seed, 1234u);

    // A negative seed is clamped to 0 and does not wrap to a large unsigned number.
    EXPECT_EQ (s.ambient[2].seed, 0u);
    EXPECT_EQ (s.ambient[2].depth, mrcam::AmbientDepth::over);
    EXPECT_FALSE (s.ambient[2].autoColour);
    // Only the first three numbers of a colour count, so the fourth, 40, does not change the
    // expected colour.
    EXPECT_EQ (s.ambient[2].colour, juce::Colour (10, 20, 30));
    EXPECT_EQ (s.ambient[2].react, mrcam::AmbientReact::beat);
    EXPECT_EQ (s.ambient[2].wind, -1.0f);

    const auto hearts = mrcam::ambientSettingsForId ("hearts");
    // 5e9 is beyond 32 bits and ends at the largest unsigned value, 4294967295. The unknown words
    // "sideways" and "loud" leave the preset's depth and reaction in place.
    EXPECT_EQ (s.ambient[3].seed, 4294967295u);
    EXPECT_EQ (s.ambient[3].depth, hearts.depth);
    EXPECT_EQ (s.ambient[3].react, hearts.react);
    EXPECT_TRUE (s.ambient[3].autoColour);

    const auto written = mrlive::writeSceneJson (s)["ambient"];
    // The unknown effect comes back exactly as it was, with no default fields added to it.
    EXPECT_EQ (oneLine (written[0]), R"({"type": "aurora", "x": 1, "density": 0.9})");
    EXPECT_EQ (written[1]["type"].toString(), "snow");
    // The seed is read as a 64-bit number because 4294967295 does not fit a signed 32-bit int.
    EXPECT_EQ ((juce::int64) written[3]["seed"], (juce::int64) 4294967295);
    EXPECT_EQ (oneLine (written[2]["colour"]), "[10, 20, 30]");
    EXPECT_EQ (written[2]["depth"].toString(), "over");
    EXPECT_EQ (written[3]["react"].toString(), "none");
}

// Optional blocks are written only when the file had them or the scene's state calls for them, so
// a plain scene does not gain blocks by being saved.
TEST (SceneFile, ConditionalBlocksFollowTheFileAndTheRecord)
{
    // An empty effects list in the file stays an empty list, which differs from having no list at
    // all, as the next line shows.
    EXPECT_EQ (oneLine (rewritten (R"({"ambient": []})")["ambient"]), "[]");
    EXPECT_FALSE (rewritten ("{}").getDynamicObject()->hasProperty ("ambient"));
    EXPECT_FALSE (rewritten ("{}").getDynamicObject()->hasProperty ("spectrum"));
    EXPECT_FALSE (rewritten ("{}").getDynamicObject()->hasProperty ("stage"));

    // A file's spectrum block is written back, stale sizes removed, unknown keys kept.
    auto s = mireltest::sceneFromJson (R"({"spectrum": {"enabled": true, "rect": [0.9, 0.5, 0.3, 0.1],
        "lineSize": [0.5, 0.1], "ringWidth": 0.4, "bands": 30, "colour": {"from": [255, 0, 0]}, "own": 1}})");
    // A rectangle that reaches past the right edge is moved and not shrunk: x goes from 0.9 to
    // 0.7, so that 0.7 + 0.3 ends at 1.
    EXPECT_EQ (s.spectrum.rect, juce::Rectangle<float> (0.7f, 0.5f, 0.3f, 0.1f));
    EXPECT_TRUE (s.spectrum.hasRect);
    // A band count between the choices goes up: 30 becomes 48 although 24 is nearer, and further
    // down 10 becomes 24.
    EXPECT_EQ (s.spectrum.bands, 48);
    // A colour with "from" but no "to" is not a usable gradient, so the spectrum falls back to
    // automatic colour.
    EXPECT_TRUE (s.spectrum.autoColour);
    EXPECT_FALSE (s.spectrum.gradient);
    EXPECT_EQ (s.spectrum.lineSize, (std::array<float, 2> { 0.5f, 0.1f }));
    EXPECT_EQ (s.spectrum.ringWidth, 0.4f);
    s.spectrum.enabled = false;
    s.spectrum.hasRect = false;
    s.spectrum.lineSize = {};
    s.spectrum.ringWidth = 0;
    auto spectrum = mrlive::writeSceneJson (s)["spectrum"];
    // The keys rect, lineSize and ringWidth are gone because their values were cleared. Those left
    // keep the file's order, with "own" among them, and the keys the file lacked follow at the
    // end.
    EXPECT_EQ (mireltest::jsonKeys (spectrum).joinIntoString (" "), "enabled bands colour own style mirror depth opacity glow");
    EXPECT_EQ (spectrum["colour"].toString(), "auto");

    const auto gradient = mireltest::sceneFromJson (R"({"spectrum": {"bands": 10, "colour": {"from": [255, 0, 0], "to": [0, 0, 255]}}})");
    EXPECT_EQ (gradient.spectrum.bands, 24);
    EXPECT_TRUE (gradient.spectrum.gradient);
    EXPECT_EQ (gradient.spectrum.colourTo, juce::Colour (0, 0, 255));
    EXPECT_EQ (oneLine (mrlive::writeSceneJson (gradient)["spectrum"]["colour"]), R"({"from": [255, 0, 0], "to": [0, 0, 255]})");

    // A standard scene whose file had a stage block writes it back from its stage part.
    auto standard = mireltest::sceneFromJson (R"({"mode": "standard", "stage": {"assetId": "stage.tea",
        "led": {"corners": [[0, 0], [1, 0], [1, 1]]}, "effects": {"laser": 0.9}}})");
    EXPECT_EQ (standard.mode, 0);
    EXPECT_EQ (standard.stage.assetId, "tea");
    // Three corners do not make a quadrilateral, so the list is dropped whole and stays empty.
    EXPECT_TRUE (standard.stage.corners.empty());
    EXPECT_EQ (standard.stage.laser, 0.9f);
    // 0.5 has an exact binary form, so its text is simply "0.5"; a value such as 0.9f would show
    // its float error once written as a double.
    standard.stage.laser = 0.5f;
    const auto stage = mrlive::writeSceneJson (standard)["stage"];
    EXPECT_EQ (stage["effects"]["laser"].toString(), "0.5");
    EXPECT_EQ (stage["assetId"].toString(), "stage.tea");
    EXPECT_EQ ((int) mrlive::writeSceneJson (standard)["version"], 1);
    // Without the "stage." prefix the asset id is not accepted, and the default "led" stays.
    EXPECT_EQ (mireltest::sceneFromJson (R"({"stage": {"assetId": "tea"}})").stage.assetId, "led");

    // Switched to the stage and back before any save: no stage block.
    SceneSettings fresh;
    fresh.mode = 1;
    fresh.mode = 0;
    EXPECT_FALSE (mrlive::writeSceneJson (fresh).getDynamicObject()->hasProperty ("stage"));
}

// One text fills the stage groups with values that are mostly just out of range, so each line
// below shows a limit or a fallback.
TEST (SceneFile, StagePartReadsEveryGroup)
{
    const auto s = mireltest::sceneFromJson (R"({"mode": "stage", "stage": {"assetId": "stage.fest", "venue": "v", "crowd": "file:/c.webm",
        "led": {"corners": [[-1, 0], [1, 0], [2, "1"], [0, 1]], "content": "composite", "brightness": 5},
        "audience": {"occupancy": 2, "spill": false},
        "effects": {"bpm": 10, "strobe": 1},
        "director": {"mode": "auto", "maxZoom": 3, "barsPerMove": 40.5,
                     "shots": [{"id": "a", "zoom": 1.2, "center": [2, -1], "roll": 20, "own": 1}, {"id": ""}, {"zoom": 1}]},
        "events": {"rules": [{"trigger": "gift.large", "action": "confetti"}, {"trigger": "gift.small", "action": "dance"},
                             {"trigger": "Gift.medium", "action": "vip"}], "whenFull": "cheer", "showNames": false}}})");
    EXPECT_EQ (s.mode, 1);
    EXPECT_EQ (s.stage.assetId, "fest");
    EXPECT_EQ (s.stage.crowd, "file:/c.webm");
    // Corners may lie a little outside the picture: each coordinate is held to -0.5 to 1.5, so -1
    // becomes -0.5 and 2 becomes 1.5. The text "1" is read as a number here.
    EXPECT_EQ (s.stage.corners, (std::vector<juce::Point<float>> { { -0.5f, 0 }, { 1, 0 }, { 1.5f, 1 }, { 0, 1 } }));
    EXPECT_EQ (s.stage.content, 1);
    EXPECT_EQ (s.stage.brightness, 2.0f);
    EXPECT_EQ (s.stage.occupancy, 1.0f);
    EXPECT_FALSE (s.stage.spill);
    // The tempo has a lower limit of 40, which 10 is raised to. Below, 40.5 bars per move end at
    // the upper limit 16.
    EXPECT_EQ (s.stage.bpm, 40.0f);
    EXPECT_TRUE (s.stage.strobe);
    EXPECT_EQ (s.stage.mode, 3);
    EXPECT_EQ (s.stage.maxZoom, 1.5f);
    EXPECT_EQ (s.stage.barsPerMove, 16);
    // A shot needs a non-empty id, so the second and third are dropped. The first has its centre
    // held to 0 to 1 and its roll 20 cut to 10.
    ASSERT_EQ (s.stage.shots.size(), 1u);
    EXPECT_EQ (s.stage.shots[0].centreX, 1.0f);
    EXPECT_EQ (s.stage.shots[0].centreY, 0.0f);
    EXPECT_EQ (s.stage.shots[0].roll, 10.0f);
    // The unknown action "dance" gives 0, and "Gift.medium" does not match by case, so that gift
    // keeps 1 whatever its action says.
    EXPECT_EQ (s.stage.giftSmall, 0);
    EXPECT_EQ (s.stage.giftMedium, 1);
    EXPECT_EQ (s.stage.giftLarge, 3);
    // The word "cheer" stands for 1 here but for 0 among the gift actions, so the two settings
    // cannot share one table of numbers.
    EXPECT_EQ (s.stage.whenFull, 1);
    EXPECT_FALSE (s.stage.showNames);

    const auto events = mrlive::writeSceneJson (s)["stage"]["events"];
    // The rules are rebuilt from the three gift fields, in the order small, medium, large whatever
    // the order in the file, and with the lower-case trigger names.
    EXPECT_EQ (oneLine (events["rules"]), R"([{"trigger": "gift.small", "action": "cheer"}, {"trigger": "gift.medium", "action": "seat"}, )"
                                          R"({"trigger": "gift.large", "action": "confetti"}])");
    EXPECT_EQ (events["source"].toString(), "manual");
}

// Keys unknown to the reader stay in objects that are written over the kept JSON, while list
// elements are built anew from their records and lose them. Unknown kinds of effects, tested
// above, are the exception.
TEST (SceneFile, UnknownKeysSurviveInObjectsButNotInListElements)
{
    const auto written = rewritten (R"({"hotkey": 2, "own": {"a": [1, 2]}, "name": "n",
        "camera": {"cx": 1, "mask": {"mx": 2, "shapes": [{"points": [[0, 0], [1, 0], [1, 1]], "sx": 3}], "person": {"px": 4}}},
        "foreground": [{"assetId": "a", "lx": 5}],
        "stage": {"sx": 6, "led": {"lx": 7}, "director": {"shots": [{"id": "s", "hx": 8}]},
                  "events": {"rules": [{"trigger": "gift.small", "action": "seat", "rx": 9}]}},
        "audio": {"studioPreset": {"p": 1}, "ax": 10}})");
    const auto keys = mireltest::jsonKeys (written);
    // The keys of the file come first in their own order, followed by the required ones it lacked.
    // The stage block is present although the file gives no mode, because the file had one.
    EXPECT_EQ (keys.joinIntoString (" "), "hotkey own name camera foreground stage audio version mode id output background");
    EXPECT_EQ (oneLine (written["own"]), R"({"a": [1, 2]})");
    EXPECT_EQ ((int) written["camera"]["cx"], 1);
    EXPECT_EQ ((int) written["camera"]["mask"]["mx"], 2);
    EXPECT_EQ ((int) written["camera"]["mask"]["person"]["px"], 4);
    EXPECT_EQ ((int) written["stage"]["sx"], 6);
    EXPECT_EQ ((int) written["stage"]["led"]["lx"], 7);
    EXPECT_EQ ((int) written["audio"]["ax"], 10);
    EXPECT_EQ (oneLine (written["audio"]["studioPreset"]), R"({"p": 1})");
    // JUCE gives a void value both for a missing key and for null, so this shows only that no set
    // was made up.
    EXPECT_TRUE (written["audio"]["pkSet"].isVoid());
    EXPECT_FALSE (written["camera"]["mask"]["shapes"][0].hasProperty ("sx"));
    EXPECT_FALSE (written["foreground"][0].hasProperty ("lx"));
    EXPECT_FALSE (written["stage"]["director"]["shots"][0].hasProperty ("hx"));
    EXPECT_FALSE (written["stage"]["events"]["rules"][0].hasProperty ("rx"));
    EXPECT_EQ (written["stage"]["events"]["rules"][0]["action"].toString(), "seat");
}

// Copying a scene copies only a reference to its kept object. The writer must therefore work on a
// copy of its own; changing the object in place would alter every scene that shares it.
TEST (SceneFile, CopiesShareTheKeptObjectAndWritingChangesNeither)
{
    const auto source = mireltest::sceneFromJson (R"({"name": "a", "camera": {"cx": 1},
        "ambient": [{"type": "aurora", "x": 1}], "spectrum": {"own": 2}})");
    auto copy = source;
    ASSERT_NE (source.kept.getDynamicObject(), nullptr);
    EXPECT_EQ (copy.kept.getDynamicObject(), source.kept.getDynamicObject());
    EXPECT_EQ (copy.ambient[0].typeId, "aurora");
    EXPECT_EQ (copy.ambient[0].type, mrcam::AmbientType::none);

    // The texts are taken before any edit or write, so a change made through either scene would
    // show in the comparisons below.
    const auto keptText = oneLine (source.kept);
    const auto effectText = oneLine (source.ambient[0].extra);
    copy.name = "b";
    copy.camera.deviceUid = "cam";
    copy.spectrum.enabled = true;
    copy.ambient[0].typeId = "borealis";
    (void) mrlive::writeSceneJson (copy);
    (void) mrlive::writeSceneJson (source);
    EXPECT_EQ (oneLine (source.kept), keptText);
    EXPECT_EQ (oneLine (copy.kept), keptText);
    EXPECT_EQ (oneLine (source.ambient[0].extra), effectText);
    EXPECT_EQ (mrlive::writeSceneJson (source)["name"].toString(), "a");
    // The written kind comes from typeId and not from the type inside the extra object, which
    // still says "aurora".
    EXPECT_EQ (mrlive::writeSceneJson (copy)["ambient"][0]["type"].toString(), "borealis");
}
