// The take mixdown: writeTakeMix of a 10-minute two-line take to a null sink against sox mixing
// the same two files (a volume on each) to nothing, in the same run (page cache warm). And one
// 256-sample block of TakeMixer::process on the fast path and on the full path (64 regions, 128
// silences, colour on), reported as a fraction of the block's duration at 48 kHz.

#include "takes/TakeMixer.h"

#include "BenchSupport.h"
#include "BenchTake.h"
#include "platform/Process.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

// The shared bench take with its level profile.
struct MixBenchTake
{
    MixBenchTake() : files (resolveTakeFiles (benchsupport::benchTake().folder))
    {
        juce::String error;
        loadTakeAudio (audio, files, error, {}, {});
    }
    TakeFiles files;
    TakeAudio audio;
};

MixBenchTake& mixBenchTake()
{
    static MixBenchTake take;
    return take;
}

void BM_WriteTakeMixToNullSink (benchmark::State& state)
{
    auto& take = mixBenchTake();
    TakeEdit edit;
    edit.lineGainDb = { -2.0f, -4.0f };
    const auto plan = buildTakeMixPlan (edit, take.audio, 0.0f);
    for (auto _ : state)
    {
        juce::String error;
        long long frames = 0;
        if (! writeTakeMix (take.files, plan, take.audio, [&frames] (const float*, const float*, int n) { frames += n; return true; },
                            {}, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (frames);
    }
}

void BM_SoxMixOfTheTwoFiles (benchmark::State& state)
{
    auto& take = mixBenchTake();
    const juce::StringArray args { "-V1", "-m", "-v", "0.79", take.files.vocal.getFullPathName(), "-v", "0.63",
                                   take.files.backing.getFullPathName(), "-n" };
    for (auto _ : state)
        if (! mirel::platform::runProgramAndWait ("sox", args, 600000).exited)
            state.SkipWithError ("sox did not run");
}

// One 256-sample block at a moving position; "fraction" is its time over the block's 5.33 ms.
void processBlocks (benchmark::State& state, const TakeMixPlan& plan)
{
    constexpr int block = 256;
    const auto a = benchsupport::uniformNoise (block, 3, 0.3f);
    const auto b = benchsupport::uniformNoise (block, 4, 0.3f);
    std::vector<float> l (block), r (block);
    const TakeMixer::Line lines[2] { { a.data(), a.data() }, { b.data(), b.data() } };
    TakeMixer mixer;
    mixer.prepare (rate);
    juce::int64 position = 0;
    for (auto _ : state)
    {
        mixer.process (lines, 2, l.data(), r.data(), block, position, plan);
        benchmark::DoNotOptimize (l.data());
        position = (position + block) % plan.endSample;
    }
    state.counters["fraction"] = benchmark::Counter ((double) state.iterations() * block / rate,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

TakeMixPlan busyPlan (bool full)
{
    TakeAudio audio;
    audio.sampleRate = rate;
    audio.lineCount = 2;
    audio.lengthSamples = (juce::int64) (3600 * rate);
    TakeEdit edit;
    edit.fadeIn = edit.fadeOut = 2.0;
    for (int i = 0; i < 128; ++i)
        edit.silences.push_back ({ i * 28.0 + 3.0, i * 28.0 + 4.5 });
    if (full)
    {
        for (int i = 0; i < 64; ++i)
            edit.regions.push_back ({ i * 56.0 + 10.0, i * 56.0 + 30.0, 3.0f, -4.0f, 0.0f, 0.0f });
        auto* o = new juce::DynamicObject();
        o->setProperty ("preset", "live");
        o->setProperty ("amount", 80);
        edit.master = juce::var (o);
    }
    return buildTakeMixPlan (edit, audio, 0.0f);
}

void BM_TakeMixerBlockFast (benchmark::State& state) { processBlocks (state, busyPlan (false)); }
void BM_TakeMixerBlockFull (benchmark::State& state) { processBlocks (state, busyPlan (true)); }
} // namespace

BENCHMARK (BM_WriteTakeMixToNullSink)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SoxMixOfTheTwoFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_TakeMixerBlockFast)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TakeMixerBlockFull)->Unit (benchmark::kMicrosecond);
