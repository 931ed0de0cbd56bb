// The voice chain's parameters for one slice: looked up by ID in the parameter tree (what saved
// records still use) and read through the table of cached pointers (what the audio block uses).
#include "ParameterLayout.h"
#include "../tests/support/ParameterHost.h"

#include <benchmark/benchmark.h>

static void BM_VoiceParamsByIdLookup (benchmark::State& state)
{
    mireltest::ParameterHost host;
    const auto getter = makeParameterTreeGetter (host.tree);
    for (auto _ : state)
        benchmark::DoNotOptimize (readVoiceChainParams (getter));
}
BENCHMARK (BM_VoiceParamsByIdLookup);

static void BM_VoiceParamsFromPointerTable (benchmark::State& state)
{
    mireltest::ParameterHost host;
    const auto pointers = findVoiceParamPointers (host.tree);
    for (auto _ : state)
    {
        VoiceParamValues values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = pointers[i]->load (std::memory_order_relaxed);
        benchmark::DoNotOptimize (readVoiceChainParams (values));
    }
}
BENCHMARK (BM_VoiceParamsFromPointerTable);
