// One tick of the Mask screen's canvas: the camera picture read back at 1280 pixels through the
// engine (a steered 1280 x 720 test camera on a private PipeWire, the program's backend on
// llvmpipe), then the Split view with two areas painted at 900 x 600; beside the floor, the same
// camera picture alone drawn stretched into the same frame, in the same run. Private home, data
// folder and X server. Run on one core:
// taskset -c 2 build/bench/mirel_camera_bench --benchmark_filter='MaskCanvas'

#include "LiveBenchRig.h"
#include "support/MessagePump.h"
#include "support/TestCameras.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskView.h"

#include <benchmark/benchmark.h>

namespace
{
struct MaskBench : mirelbench::LiveBenchRig
{
    MaskBench() : LiveBenchRig ("/tmp/mirel-mask-bench-XXXXXX", true)
    {
        if (! mireltest::TestCameras::isInstalled() || ! cameras.start (error))
        {
            error = "no test cameras: " + error;
            return;
        }
        mireltest::TestCameras::Steered camera;
        camera.nodeName = "bench-mask-cam";
        camera.description = "Bench-Mask-Cam";
        camera.colour = "406080";
        camera.square = "c0a080";
        if (! cameras.add (camera, error) || ! cameras.waitUntilOffered ({ camera.nodeName }))
        {
            error = "the camera did not start: " + error;
            return;
        }
        auto& scene = context->activeSceneRef();
        scene.landscape = 1;
        mrcam::MaskShape keep, cut;
        keep.points = { { 0.05f, 1.0f }, { 0.05f, 0.42f }, { 0.35f, 0.30f }, { 0.65f, 0.30f }, { 0.95f, 0.42f }, { 0.95f, 1.0f } };
        cut.subtract = true;
        cut.points = { { 0.6f, 0.8f }, { 0.7f, 0.8f }, { 0.7f, 1.0f }, { 0.6f, 1.0f } };
        scene.camera.maskShapes = { keep, cut };
        context->state.camera = "pipewire:" + camera.nodeName;
        context->sceneEdited();
        context->pageVisible = true;
        context->updateEngineRunning();
        if (! mireltest::pumpUntil ([this] { return context->engine->getCameraImage (64).isValid(); }, 20000))
            error = "the engine read no camera picture";
    }

    ~MaskBench() { context.reset(); }

    mireltest::TestCameras cameras;
    juce::String error;
};

// The rig, or null after reporting why it cannot run.
std::unique_ptr<MaskBench> readyBench (benchmark::State& state)
{
    auto bench = std::make_unique<MaskBench>();
    if (bench->error.isEmpty())
        return bench;
    state.SkipWithError (bench->error.toRawUTF8());
    return nullptr;
}

// The Mask screen in the Split view, its canvas 900 x 600.
struct SplitScreen
{
    explicit SplitScreen (mrlive::LiveContext& context) : view (context)
    {
        view.setSize (1280, 720);
        view.setViewMode (3);
        canvas.setSize (900, 600);
    }

    mrlive::MaskView view;
    mrlive::MaskView::Canvas& canvas = *view.ui->canvas;
    juce::Image target { juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType() };
};

void BM_MaskCanvasTick (benchmark::State& state)
{
    const auto bench = readyBench (state);
    if (bench == nullptr)
        return;
    SplitScreen screen (*bench->context);
    auto& canvas = screen.canvas;
    for (auto _ : state)
    {
        canvas.cameraImage = {};
        canvas.cameraImage = canvas.cameraPicture (1280);
        if (canvas.cameraImage.isValid())
            canvas.cameraAspect = (float) canvas.cameraImage.getWidth() / (float) canvas.cameraImage.getHeight();
        juce::Graphics g (screen.target);
        canvas.paint (g);
    }
}
BENCHMARK (BM_MaskCanvasTick)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_MaskCanvasFloor (benchmark::State& state)
{
    const auto bench = readyBench (state);
    if (bench == nullptr)
        return;
    const auto picture = bench->context->engine->getCameraImage (1280);
    const juce::Rectangle<float> frame (0.0f, (600.0f - 900.0f * 9.0f / 16.0f) / 2.0f, 900.0f, 900.0f * 9.0f / 16.0f);
    juce::Image target (juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.drawImage (picture, frame, juce::RectanglePlacement::stretchToFit);
    }
}
BENCHMARK (BM_MaskCanvasFloor)->Unit (benchmark::kMillisecond)->UseRealTime();

// The tick's two halves alone: the read-back, and the Split view's paint of a picture read once.
void BM_MaskCanvasRead (benchmark::State& state)
{
    const auto bench = readyBench (state);
    if (bench == nullptr)
        return;
    for (auto _ : state)
    {
        auto picture = bench->context->engine->getCameraImage (1280);
        benchmark::DoNotOptimize (picture);
    }
}
BENCHMARK (BM_MaskCanvasRead)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_MaskCanvasSplitPaint (benchmark::State& state)
{
    const auto bench = readyBench (state);
    if (bench == nullptr)
        return;
    SplitScreen screen (*bench->context);
    screen.canvas.cameraImage = screen.canvas.cameraPicture (1280);
    for (auto _ : state)
    {
        juce::Graphics g (screen.target);
        screen.canvas.paint (g);
    }
}
BENCHMARK (BM_MaskCanvasSplitPaint)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
