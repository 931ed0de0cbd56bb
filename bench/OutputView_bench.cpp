// The Go live screen's message-thread work: a refresh from the context (the camera list of two
// PipeWire test cameras included) and a refresh of the figures, beside a bare copy of the engine's
// status, in the same run on the program's backend on llvmpipe, with a private home and data
// folder, a private X server and a private PipeWire. Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='OutputView|EngineStatusCopy'

#include "LiveBenchRig.h"
#include "ui/live/OutputView.h"

#include "../tests/support/MessagePump.h"
#include "../tests/support/TestCameras.h"

#include <benchmark/benchmark.h>

namespace
{
// Two test cameras on a private PipeWire, started before the context so that its device monitor
// uses that server; the screen over the context.
struct GoLive
{
    GoLive()
    {
        juce::String error;
        if (! mireltest::TestCameras::isInstalled() || ! cameras.start (error)
            || ! cameras.add (mireltest::TestCameras::nv12 ("bench-cam-a", "Bench Cam A", 640, 480), error)
            || ! cameras.add (mireltest::TestCameras::nv12 ("bench-cam-b", "Bench Cam B", 640, 480), error)
            || ! cameras.waitUntilOffered ({ "bench-cam-a", "bench-cam-b" }))
            return;
        rig = std::make_unique<mirelbench::LiveBenchRig> ("/tmp/mirel-golive-bench-XXXXXX", false);
        if (! mireltest::pumpUntil ([this] { return rig->context->engine->listCameras().size() == 2; }, 10000))
            return;
        view = std::make_unique<mrlive::OutputView> (*rig->context);
        view->setBounds (0, 0, 1240, 776);
    }

    ~GoLive()
    {
        view.reset();
        rig.reset();
    }

    mireltest::TestCameras cameras;
    std::unique_ptr<mirelbench::LiveBenchRig> rig;
    std::unique_ptr<mrlive::OutputView> view;
};

void BM_OutputViewRefreshFromContext (benchmark::State& state)
{
    GoLive live;
    if (live.view == nullptr)
    {
        state.SkipWithError ("no test cameras");
        return;
    }
    for (auto _ : state)
        live.view->refreshFromContext();
}
BENCHMARK (BM_OutputViewRefreshFromContext)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_OutputViewRefreshFigures (benchmark::State& state)
{
    GoLive live;
    if (live.view == nullptr)
    {
        state.SkipWithError ("no test cameras");
        return;
    }
    for (auto _ : state)
        live.view->refreshFigures();
}
BENCHMARK (BM_OutputViewRefreshFigures)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EngineStatusCopy (benchmark::State& state)
{
    GoLive live;
    if (live.view == nullptr)
    {
        state.SkipWithError ("no test cameras");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (live.rig->context->engine->getStatus());
}
BENCHMARK (BM_EngineStatusCopy)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
