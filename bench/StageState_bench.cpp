// The stage model's frame on one core: every seat occupied, four bursts, a beat-mode director and a
// music level to track, for 10,000 frames at 30 a second; it runs inside the render thread's 33 ms
// frame. Run on one core: taskset -c N build/bench/mirel_camera_bench --benchmark_filter=Stage.

#include "camera/StageState.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
mrcam::StageState fullStage (int landscape)
{
    mrcam::StageState state;
    state.landscape = landscape;
    state.settings.strobe = true;
    state.director.configure (2, mrcam::defaultStageShots (landscape != 0), 1.5f, 1, true);
    state.audience.configure (landscape, 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        const auto r = state.seatEvent (i == 0 ? 2 : 1, "Guest " + juce::String (i), 0.5 * i);
        if (r.seatIndex >= 0)
            state.audience.seats[(size_t) r.seatIndex].nameTagSlot = i;
    }
    return state;
}

template <bool intoFrame>
void stageSimulate (benchmark::State& bench)
{
    auto state = fullStage ((int) bench.range (0));
    mrcam::StageFrame frame;
    int n = 0;
    for (auto _ : bench)
    {
        const double now = 2.0 + n / 30.0;
        if (n % 30 == 0)
            state.audience.addBurst (1 + (n / 30) % 2, now); // four bursts always
        const float music = 0.2f + 0.6f * (float) std::exp (-std::fmod (now, 0.5) * 12.0);
        if constexpr (intoFrame)
            state.simulate (now, music, 0.3f, frame);
        else
            frame = state.simulate (now, music, 0.3f);
        benchmark::DoNotOptimize (frame.seats.data());
        ++n;
    }
    bench.counters["seats"] = (double) frame.seats.size();
    bench.counters["bursts"] = (double) frame.bursts.size();
}
} // namespace

BENCHMARK (stageSimulate<false>)->Name ("StageSimulate")->Arg (1)->Arg (0)->Iterations (10000)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageSimulate<true>)->Name ("StageSimulateIntoFrame")->Arg (1)->Arg (0)->Iterations (10000)->Unit (benchmark::kMicrosecond);
