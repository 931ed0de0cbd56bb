// The live studio context's message-thread work during a drag: one reported edit of a stage scene
// with 15 picture layers and two effects (the engine's copy of the scene included), and one tick of
// its 250 ms timer; beside a plain copy of the same scene record. On the program's backend on
// llvmpipe, a private home and data folder, and a private X server. Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='LiveContext|SceneSettingsCopy'

#include "LiveBenchRig.h"
#include "camera/AmbientPresets.h"

#include <benchmark/benchmark.h>

namespace
{
mrcam::SceneSettings stageScene()
{
    mrcam::SceneSettings scene;
    scene.name = "Stage";
    scene.mode = 1;
    scene.landscape = 1;
    for (int i = 0; i < 15; ++i)
    {
        mrcam::SceneLayer layer;
        layer.asset = "st.sticker-" + juce::String (i);
        layer.x = 0.05f + 0.06f * (float) i;
        scene.layers.push_back (layer);
    }
    scene.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::snow, 7));
    scene.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::hearts, 9));
    return scene;
}

// A context with the engine not started, as the page has it before it is shown.
struct Live : mirelbench::LiveBenchRig
{
    Live() : LiveBenchRig ("/tmp/mirel-live-bench-XXXXXX", false)
    {
        const auto id = context->activeSceneRef().id;
        context->activeSceneRef() = stageScene();
        context->activeSceneRef().id = id;
        context->sceneEdited();
    }
};

void BM_LiveContextSceneEdited (benchmark::State& state)
{
    Live live;
    auto& scene = live.context->activeSceneRef();
    int step = 0;
    for (auto _ : state)
    {
        // A drag of the first layer.
        scene.layers.front().x = 0.2f + 0.001f * (float) (step++ % 100);
        live.context->sceneEdited();
    }
    // The save it holds back is not part of the drag.
    live.context->unsaved = false;
}
BENCHMARK (BM_LiveContextSceneEdited)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_LiveContextTimerTick (benchmark::State& state)
{
    Live live;
    live.context->unsaved = false;
    for (auto _ : state)
        live.context->timerCallback();
}
BENCHMARK (BM_LiveContextTimerTick)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_SceneSettingsCopy (benchmark::State& state)
{
    const auto scene = stageScene();
    for (auto _ : state)
    {
        auto copy = scene;
        benchmark::DoNotOptimize (copy);
    }
}
BENCHMARK (BM_SceneSettingsCopy)->Unit (benchmark::kMicrosecond)->UseRealTime();
} // namespace
