// The live studio context's message-thread work during a drag: one reported edit of a stage scene
// with 15 picture layers and two effects (the engine's copy of the scene included), and one tick of
// its 250 ms timer; beside a plain copy of the same scene record. On the program's backend on
// llvmpipe, a private home and data folder, and a private X server. Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='LiveContext|SceneSettingsCopy'

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "PrivateHome.h"
#include "SoftwareGl.h"
#include "camera/AmbientPresets.h"
#include "ui/live/LiveContext.h"

#include "../tests/support/PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
mireltest::PrivateXServer& benchScreen()
{
    static mireltest::PrivateXServer server (false, false, 1280, 800);
    return server;
}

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
struct Live
{
    Live()
    {
        home = mireltest::makePrivateHome ("/tmp/mirel-live-bench-XXXXXX");
        // Mesa would still be writing its shader cache into the home when it goes.
        ::setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ::setenv ("MIREL_API_BASE_URL", "http://127.0.0.1:9", 1);
        ::setenv ("MIREL_CAMERA_DATA", home.getChildFile ("Camera").getFullPathName().toRawUTF8(), 1);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lookAndFeel, options);
        const auto id = context->activeSceneRef().id;
        context->activeSceneRef() = stageScene();
        context->activeSceneRef().id = id;
        context->sceneEdited();
    }

    ~Live()
    {
        context.reset();
        processor.reset();
        home.deleteRecursively();
    }

    bool screen = benchScreen().available();
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::SoftwareGl gl;
    juce::File home;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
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
