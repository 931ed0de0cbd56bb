#include "dsp/MultiBandEq.h"
#include "dsp/MusicEqProfiles.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 480;
} // namespace

// The six voice bands, mono, with a slow frequency glide so the bands are redesigned.
static void BM_VoiceEq6Mono (benchmark::State& state)
{
    MultiBandEq eq (6);
    eq.prepare (48000);
    auto x = benchsupport::uniformNoise (blockSize, 1, 0.5f);
    int block = 0;
    for (auto _ : state)
    {
        eq.bands[3].frequency = (block++ & 64) ? 1500.0f : 1200.0f;
        eq.process (x.data(), nullptr, blockSize);
        benchmark::DoNotOptimize (x.data());
    }
    benchsupport::setNsPerSample (state, blockSize);
}
BENCHMARK (BM_VoiceEq6Mono);

// The eight Music EQ bands on stereo, set to a speaker profile.
static void BM_MusicEq8Stereo (benchmark::State& state)
{
    MultiBandEq eq (8);
    eq.prepare (48000);
    eq.bands = findMusicEqProfile ("trolley_budget")->bands;
    eq.reset();
    auto l = benchsupport::uniformNoise (blockSize, 2, 0.5f), r = benchsupport::uniformNoise (blockSize, 3, 0.5f);
    for (auto _ : state)
    {
        eq.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    benchsupport::setNsPerSample (state, blockSize);
}
BENCHMARK (BM_MusicEq8Stereo);
