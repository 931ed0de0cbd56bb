#include "VoiceChainBench.h"
#include "dsp/VoiceReverb.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// ns per sample, and the share of one core that real-time processing at 48 kHz takes
// (processing time over the audio time it produced, in %).
void report (benchmark::State& state, int samplesPerIteration, std::chrono::steady_clock::duration elapsed)
{
    const double samples = (double) state.iterations() * samplesPerIteration;
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_48k"] = std::chrono::duration<double> (elapsed).count() / (samples / rate) * 100.0;
    state.SetItemsProcessed ((int64_t) samples);
}
} // namespace

// The whole voice chain with every stage on, stereo out, at the given block size.
static void BM_VoiceChainAllStages (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    VoiceChain chain;
    const auto p = benchsupport::everyStageOn();
    chain.prepare (rate, p.eqBands);
    const auto x = benchsupport::voiceSignal ((int) rate, rate);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    const int blocks = (int) x.size() / blockSize;
    int b = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        VoiceChainMeters meters;
        chain.process (x.data() + (size_t) (b * blockSize), left.data(), right.data(), blockSize, p, meters);
        b = (b + 1) % blocks;
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    report (state, blockSize, std::chrono::steady_clock::now() - start);
}
BENCHMARK (BM_VoiceChainAllStages)->Arg (128)->Arg (512);

// One reverb on its own, stereo.
static void BM_VoiceReverbHall (benchmark::State& state)
{
    VoiceReverb reverb;
    reverb.setMode (1);
    reverb.send = 0.5f;
    reverb.prepare (rate);
    const auto x = benchsupport::voiceSignal (128, rate);
    std::vector<float> left (128), right (128);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        std::copy (x.begin(), x.end(), left.begin());
        std::copy (x.begin(), x.end(), right.begin());
        reverb.process (left.data(), right.data(), 128);
        benchmark::DoNotOptimize (left.data());
    }
    report (state, 128, std::chrono::steady_clock::now() - start);
}
BENCHMARK (BM_VoiceReverbHall);
