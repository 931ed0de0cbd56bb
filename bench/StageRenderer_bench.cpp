// The stage scene composed on Mesa's llvmpipe with two rasteriser threads: the "led" venue in
// landscape with 24 seats, lasers 0.3, smoke 0.4 and a 1080p NV12 camera at render scale 0.5
// (960 x 540), at quality levels 0 and 2, with the stage pass's time as a counter (ms per frame).
// Run: LP_NUM_THREADS=2 taskset -c 0,1 build/bench/mirel_camera_bench "--benchmark_filter=Composed stage"

#include "SoftwareGlBench.h"
#include "camera/GpuDevice.h"
#include "camera/StageState.h"
#include "camera/linux/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using mirelbench::softwareDevice;

// Renders a synthetic camera picture into the stage scene on the software device, one simulated
// thirtieth of a second per iteration. The scene settings go to the renderer once, while the stage
// model is simulated every time and its frame handed over before the render. The same camera
// picture serves the whole run. An empty render ends the run with the renderer's own error text.
std::shared_ptr<mrcam::Frame> camera()
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::nv12, 1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
        {
            // A diagonal luma ramp from 60 to 179: x = 100, y = 50 gives 150 % 120 = 30, so 90.
            frame->writablePlane (0)[(size_t) y * (size_t) frame->stride (0) + (size_t) x] = (std::uint8_t) (60 + (x + y) % 120);
            if (((x | y) & 1) == 0)
            {
                // Chroma has one two-byte pair per 2 x 2 block, so an even x is already the byte
                // offset: x = 6, y = 4 writes bytes 6 and 7 of row 2.
                auto* uv = frame->writablePlane (1) + (size_t) (y / 2) * (size_t) frame->stride (1) + (size_t) x;
                uv[0] = 110, uv[1] = 150;
            }
        }
    frame->markFilled();
    return frame;
}

void composedStage (benchmark::State& state)
{
    const auto device = softwareDevice (state);
    if (device == nullptr)
        return;
    // Declared after the device whose pointer it takes, so it is destroyed first.
    mrcam::lx::Renderer renderer (device.get());
    if (! renderer.isReady() || ! renderer.hasStageShaders())
    {
        state.SkipWithError ("no stage shader");
        return;
    }
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.mode = 1;
    scene.stage.laser = 0.3f;
    scene.stage.smoke = 0.4f;
    scene.stage.occupancy = 1.0f;
    renderer.setScene (scene);
    renderer.setRenderScale (0.5f);

    mrcam::StageState stage;
    // The model gets the same stage settings and orientation as the renderer; the audience is
    // likewise configured for landscape at full occupancy.
    stage.settings = scene.stage;
    stage.landscape = 1;
    stage.qualityLevel = (int) state.range (0);
    stage.audience.configure (1, 1.0f);
    mrcam::StageFrame frame;

    const auto cameraFrame = camera();
    const mrcam::FrameRef cameraRef (cameraFrame, 1920, 1080);
    double passes = 0.0, seconds = 10.0;
    for (auto _ : state)
    {
        // Time advances before it is used, so the first frame is at about 10.033 s, and
        // renderFrame below gets the same value.
        stage.simulate (seconds += 1.0 / 30.0, 0.5f, 0.3f, frame);
        // Tops the seats up to 24 by copying from the front. With 10 seats, the eleventh copies
        // the first and the twenty-first copies that copy.
        for (size_t i = 0; frame.seats.size() < 24; ++i)
            frame.seats.push_back (frame.seats[i]);
        renderer.setStageFrame (frame);
        cameraFrame->markFilled();
        const auto out = renderer.renderFrame (cameraRef, {}, seconds);
        if (out.isEmpty())
        {
            state.SkipWithError (renderer.errorText().toRawUTF8());
            return;
        }
        passes += renderer.lastStepTimes().passes;
    }
    // The mean over all iterations, kept apart from the benchmark's own time, which also covers
    // the simulation and the rest of the render.
    state.counters["stage_pass_ms"] = passes / (double) state.iterations();
}
// Real time is used because llvmpipe rasterises on its own threads, whose work the calling
// thread's CPU time would miss.
BENCHMARK (composedStage)->Name ("Composed stage scene/led, 24 seats/scale 0.5/quality 0")->Arg (0)
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (composedStage)->Name ("Composed stage scene/led, 24 seats/scale 0.5/quality 2")->Arg (2)
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
} // namespace
