// Scene files: saving and loading a full scene (15 layers, 2 effects, a spectrum and a stage part)
// against the bare round trip of the same text (parseJsonFile, writeJson + writeFileAtomically),
// and listing 200 such scenes. Targets: the scene round trip within 2x of the bare one; 200
// scenes listed in under 300 ms. Run: taskset -c 2-14 build/bench/mirel_camera_bench
// --benchmark_filter=Scene

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "ui/live/model/SceneFile.h"
#include "ui/live/model/SceneStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// A private folder for one benchmark. It is removed when the object goes out of scope, so the
// benchmarks don't see each other's files.
struct BenchFolder
{
    BenchFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/mirel-scene-bench-XXXXXX";
        folder = juce::File (juce::String (::mkdtemp (pattern)));
    }
    ~BenchFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

// The index goes into the id, the name and the hotkey, so scenes made in a row are distinct in the
// first two. The hotkey wraps at ten: scene 23 gets 3.
mrcam::SceneSettings fullScene (int index)
{
    mrcam::SceneSettings s;
    s.id = "scene-" + juce::String (index);
    s.name = "Scene " + juce::String (index);
    s.hotkey = index % 10;
    s.mode = 1;
    s.backgroundAsset = "file:/home/user/Videos/background.mp4";
    s.backgroundZoom = 1.3f;
    s.camera.deviceUid = "/dev/v4l/by-id/usb-camera-video-index0";
    s.camera.chromaEnabled = true;
    mrcam::MaskShape shape;
    shape.points = { { 0.1f, 0.1f }, { 0.9f, 0.1f }, { 0.9f, 0.9f }, { 0.1f, 0.9f } };
    s.camera.maskShapes.push_back (shape);
    for (int i = 0; i < 15; ++i)
    {
        mrcam::SceneLayer layer;
        layer.asset = "sticker.hearts-" + juce::String (i);
        layer.x = 0.05f * (float) i;
        // Layers 0, 3, 6, 9 and 12 go behind, the other ten in front, so both values of the flag
        // are written and read.
        layer.behind = i % 3 == 0;
        s.layers.push_back (layer);
    }
    s.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::snow, 1234));
    s.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::fireflies, 99));
    s.spectrum.enabled = true;
    s.spectrum.hasRect = true;
    s.stage.shots.push_back ({ "wide", 1.0f, 0.5f, 0.5f, 0.0f });
    s.stage.shots.push_back ({ "close", 1.4f, 0.5f, 0.3f, 2.0f });
    return s;
}

// The scene is both source and target: each pass saves what the pass before has loaded, starting
// from the built one. A value that failed to survive the trip would therefore change the later
// passes too.
void sceneRoundTrip (benchmark::State& state)
{
    BenchFolder temp;
    const auto file = temp.folder.getChildFile ("Scenes/s/scene.json");
    auto scene = fullScene (1);
    for (auto _ : state)
    {
        // The read runs only if the write succeeded, because the second operand is skipped after a
        // failure.
        if (mrlive::writeSceneFile (file, scene).failed() || mrlive::readSceneFile (file, scene).failed())
            state.SkipWithError ("scene round trip failed");
    }
    // Taken after the loop, so it is the size of the last file written and costs no measured time.
    state.counters["bytes"] = (double) file.getSize();
}

void bareRoundTrip (benchmark::State& state)
{
    BenchFolder temp;
    const auto file = temp.folder.getChildFile ("Scenes/s/scene.json");
    // The scene becomes a JSON value once, before the loop. Building that value and filling a
    // scene from it are what the bare trip leaves out, and so what the comparison with
    // sceneRoundTrip shows.
    auto value = mrlive::writeSceneJson (fullScene (1));
    for (auto _ : state)
    {
        // The text is parsed back into the same value, which the next pass writes again.
        if (! mirel::platform::writeFileAtomically (file, writeJson (value, JsonLayout::multiLine, 15, JsonLineEnd::crlf))
            || parseJsonFile (file, value).failed())
            state.SkipWithError ("bare round trip failed");
    }
}

void loadTwoHundredScenes (benchmark::State& state)
{
    BenchFolder temp;
    for (int i = 0; i < 200; ++i)
    {
        auto scene = fullScene (i);
        // Saving happens before the timed loop. A failure marks the run as skipped, and the loop
        // then doesn't execute.
        if (mrlive::saveSceneFile (scene, temp.folder).failed())
            state.SkipWithError ("cannot save the scenes");
    }
    for (auto _ : state)
    {
        // The count is checked on every pass, so a scene that could not be loaded ends the run
        // instead of making it look faster.
        if (mrlive::loadScenes (temp.folder).size() != 200)
            state.SkipWithError ("scenes missing");
    }
}
} // namespace

BENCHMARK (sceneRoundTrip)->Name ("Scene/SaveAndLoad")->Unit (benchmark::kMicrosecond);
BENCHMARK (bareRoundTrip)->Name ("Scene/BareJsonRoundTrip")->Unit (benchmark::kMicrosecond);
BENCHMARK (loadTwoHundredScenes)->Name ("Scene/LoadScenes200")->Unit (benchmark::kMillisecond);
