// One 33 ms paint of the Stage screen's preview with the LED corner editor on, at its size in a
// 1240 x 776 page (620 x 352 px: the engine's picture read back at 2 x its drawn height, the
// director and GPU badges, the dashed outline and four handles), beside the live preview's tick, in
// the same run on the program's backend on llvmpipe with a private home, data folder and X server.
// Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='StagePreview|LivePreviewTick'

#include "LiveBenchRig.h"
#include "ui/live/StageView.h"

#include "../tests/support/MessagePump.h"

#include <benchmark/benchmark.h>

namespace
{
// A running engine composing a landscape stage scene, its first frame drawn.
struct RunningStage : mirelbench::LiveBenchRig
{
    RunningStage() : LiveBenchRig ("/tmp/mirel-stage-bench-XXXXXX", true)
    {
        context->activeSceneRef().landscape = 1;
        context->activeSceneRef().mode = 1;
        context->sceneEdited();
        context->pageVisible = true;
        context->updateEngineRunning();
        mireltest::pumpUntil ([this] { return context->engine->getPreviewImage (64).isValid(); }, 10000);
    }
};

void BM_StagePreviewPaintEditingCorners (benchmark::State& state)
{
    RunningStage live;
    mrlive::StageView::Preview preview (*live.context);
    preview.setSize (620, 352);
    preview.editingCorners = true;
    preview.draggedCorner = 1;
    juce::Image target (juce::Image::ARGB, 620, 352, true, juce::SoftwareImageType());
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
BENCHMARK (BM_StagePreviewPaintEditingCorners)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

