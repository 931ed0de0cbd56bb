#include "dsp/PeakLimiter.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 480;

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (rng);
    return v;
}
} // namespace

// The stereo limiter working on a signal that keeps it limiting.
static void BM_PeakLimiterStereo (benchmark::State& state)
{
    PeakLimiter lim;
    lim.prepare (48000);
    auto l = noise (blockSize, 4), r = noise (blockSize, 5);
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
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}
BENCHMARK (BM_PeakLimiterStereo);
