// One tick of the live preview at its largest portrait size (220 x 391 px: the engine's picture read
// back at 2 x 391 and drawn), beside the engine's full 1080 x 1920 preview read, in the same run on
// the program's backend on llvmpipe, with a private home and data folder and a private X server.
// Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='LivePreview|EnginePreviewFull'

#include "LiveBenchRig.h"
#include "ui/live/LivePreview.h"

#include "../tests/support/MessagePump.h"

#include <benchmark/benchmark.h>

namespace
{
// A running engine composing a portrait scene, its first frame drawn.
struct RunningLive : mirelbench::LiveBenchRig
{
    RunningLive() : LiveBenchRig ("/tmp/mirel-preview-bench-XXXXXX", true)
    {
        context->activeSceneRef().landscape = 0;
        context->sceneEdited();
        context->pageVisible = true;
        context->updateEngineRunning();
        mireltest::pumpUntil ([this] { return context->engine->getPreviewImage (64).isValid(); }, 10000);
    }
};

void BM_LivePreviewTick (benchmark::State& state)
{
    RunningLive live;
    mrlive::LivePreview preview (*live.context, 220);
    preview.setSize (220, preview.getPreferredHeight (220));
    juce::Image target (juce::Image::ARGB, 220, preview.getHeight(), true, juce::SoftwareImageType());
    if (! live.context->engine->getPreviewImage (64).isValid())
    {
        state.SkipWithError ("the engine drew no frame");
        return;
    }
    for (auto _ : state)
    {
        juce::Graphics g (target);
        preview.paint (g);
    }
}
BENCHMARK (BM_LivePreviewTick)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EnginePreviewFull (benchmark::State& state)
{
    RunningLive live;
    for (auto _ : state)
    {
        auto image = live.context->engine->getPreviewImage (1920);
        if (! image.isValid())
        {
            state.SkipWithError ("the engine drew no frame");
            return;
        }
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_EnginePreviewFull)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
// The preview tick's read alone.
void BM_LivePreviewRead (benchmark::State& state)
{
    RunningLive live;
    for (auto _ : state)
    {
        auto image = live.context->engine->getPreviewImage (782);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_LivePreviewRead)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
