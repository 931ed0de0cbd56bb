#include "dsp/VoiceChain.h"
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

// A sung-like tone (harmonics of 220 Hz with vibrato) and a little noise, long enough to loop.
std::vector<float> voiceSignal (int n)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> d (-0.01f, 0.01f);
    std::vector<float> x ((size_t) n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        phase += 2.0 * 3.141592653589793 * 220.0 * (1.0 + 0.01 * std::sin (2.0 * 3.141592653589793 * 5.5 * i / rate)) / rate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (h * phase) / h;
        x[(size_t) i] = 0.2f * (float) s + d (rng);
    }
    return x;
}

VoiceChainParams everyStageOn()
{
    VoiceChainParams p;
    p.autotuneAmount = 80.0f;
    p.scaleMask = 0xAB5;
    p.harmonyOn = true;
    p.compAmount = 60.0f;
    p.voiceFxMode = 4;
    p.deEssAmount = 50.0f;
    p.echoMix = 20.0f;
    p.reverbShortMix = 15.0f;
    p.reverbMix = 35.0f;
    p.reverbMode = 1;
    for (int i = 0; i < 6; ++i)
        p.eqBands[(size_t) i] = MultiBandEq::defaultVoiceBand (i);
    return p;
}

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
    const auto p = everyStageOn();
    chain.prepare (rate, p.eqBands);
    const auto x = voiceSignal ((int) rate);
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
    const auto x = voiceSignal (128);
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
