#include "dsp/PeakLimiter.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 480;
} // namespace

// The stereo limiter working on a signal that keeps it limiting.
static void BM_PeakLimiterStereo (benchmark::State& state)
{
    PeakLimiter lim;
    lim.prepare (48000);
    auto l = benchsupport::uniformNoise (blockSize, 4, 0.5f), r = benchsupport::uniformNoise (blockSize, 5, 0.5f);
    for (auto& v : l)
        v *= 4.0f;
    const auto srcL = l, srcR = r;
    for (auto _ : state)
    {
        // Fresh input each block (the copy costs little next to the limiter).
        std::copy (srcL.begin(), srcL.end(), l.begin());
        std::copy (srcR.begin(), srcR.end(), r.begin());
        lim.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
    }
    benchsupport::setNsPerSample (state, blockSize);
}
BENCHMARK (BM_PeakLimiterStereo);
