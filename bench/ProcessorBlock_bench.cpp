// The processor's whole audio block at 48 kHz in 128-sample blocks: with every stage on, at the
// settings of a first start with a voice and music, and at rest (first-start settings, a silent
// microphone, no music).
#include "ProcessorBlockBench.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace
{
using benchsupport::ProcessorFixture;
constexpr double rate = ProcessorFixture::rate;
constexpr int blockSize = ProcessorFixture::blockSize;

// CPU time of the calling thread: what the block costs, without the time others take the core.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Times `blocks` blocks of what `fill` writes (the voice into the buffer, the music into its
// input when it returns true), after a warm-up.
template <typename Fill>
void timeBlocks (benchmark::State& state, LarimonAudioProcessor& p, juce::AudioBuffer<float>& buffer, Fill&& fill)
{
    juce::MidiBuffer midi;
    // Warm up: the music starts playing, the analyses have run once.
    for (int k = 0; k < 400; ++k)
    {
        fill();
        p.processBlock (buffer, midi);
    }

    double worst = 0.0, total = 0.0, totalCpu = 0.0;
    std::vector<double> blocks; // thread CPU time of each block
    blocks.reserve ((size_t) state.max_iterations);
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = juce::Time::getHighResolutionTicks();
        const double cpuStart = threadCpuSeconds();
        p.processBlock (buffer, midi);
        const double cpu = threadCpuSeconds() - cpuStart;
        const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        worst = juce::jmax (worst, seconds);
        blocks.push_back (cpu);
        totalCpu += cpu;
        total += seconds;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const double deadline = blockSize / rate;
    state.counters["core_share_pct"] = total / ((double) state.iterations() * deadline) * 100.0;
    state.counters["worst_block_ms"] = worst * 1000.0;
    state.counters["deadline_ms"] = deadline * 1000.0;
    state.counters["worst_of_deadline_pct"] = worst / deadline * 100.0;
    state.counters["cpu_of_deadline_pct"] = totalCpu / ((double) state.iterations() * deadline) * 100.0;
    std::sort (blocks.begin(), blocks.end());
    if (! blocks.empty())
        state.counters["cpu_p999_of_deadline_pct"] = blocks[std::min (blocks.size() - 1, blocks.size() * 999 / 1000)] / deadline * 100.0;
}

void BM_ProcessorBlock_AllStages (benchmark::State& state)
{
    ProcessorFixture fixture (benchsupport::allStagesSettings());
    auto& p = *fixture.processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    benchsupport::AllStagesSignal signal;
    timeBlocks (state, p, buffer, [&] { signal.fill (p, buffer); });
}

// What a first start costs while someone sings over music: the signal of every stage, the
// stages a first start has on.
void BM_ProcessorBlock_FirstStart (benchmark::State& state)
{
    ProcessorFixture fixture ({});
    auto& p = *fixture.processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    benchsupport::AllStagesSignal signal;
    timeBlocks (state, p, buffer, [&] { signal.fill (p, buffer); });
}

// What the program does while nobody sings and nothing plays.
void BM_ProcessorBlock_AtRest (benchmark::State& state)
{
    ProcessorFixture fixture ({});
    juce::AudioBuffer<float> buffer (2, blockSize);
    timeBlocks (state, *fixture.processor, buffer, [&] { buffer.clear(); });
}
} // namespace

BENCHMARK (BM_ProcessorBlock_AllStages)->Iterations (20000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessorBlock_FirstStart)->Iterations (20000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessorBlock_AtRest)->Iterations (20000)->Unit (benchmark::kMicrosecond);
