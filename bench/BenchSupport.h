#pragma once

// Pieces shared by the DSP benchmarks; the test signals are the tests' own.

#include "../tests/support/Signals.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace benchsupport
{
using mireltest::Formant;
using mireltest::glottalFlow;
using mireltest::uniformNoise;

// Reports the time per sample (per frame for stereo), e.g. "31.6ns", and the samples processed.
inline void setNsPerSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) state.iterations() * samplesPerIteration);
}
} // namespace benchsupport
