// The edited-vocal chain render of a 3-minute 48 kHz take (sung phrases) with reverb, echo and
// harshness 50, serially and with the default thread count, in the same run; and the harshness
// reducer on the whole take beside the clean-up's noise reduction (the same frame size). Targets:
// at 4 worker threads at least 2.5 times faster than serial; serial at least 20 times real time
// per core ("realtime" counters: audio time over processing time); the harshness reducer at most
// 1.5 times the noise reduction's time. The second argument switches the live pitch correction
// on: the chunks then meet the serial render after the first pause of their lead-in ("chunksKept"
// 1 when the chunked result was kept).
#include "takes/analysis/HarshnessReducer.h"
#include "takes/analysis/NoiseAndReverb.h"
#include "takes/analysis/VoiceRender.h"

#include "../tests/support/SungVoice.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 180.0;

const std::vector<float>& take()
{
    static const auto x = [] {
        std::vector<double> hz;
        for (int k = 0; k < 45; ++k)
            hz.push_back (k % 3 == 0 ? 220.0 : (k % 3 == 1 ? 247.0 : 294.0));
        auto v = mireltest::sungPhrase (rate, hz, 40.0, 3.0, 1.0);
        v.resize ((size_t) (seconds * rate), 0.0f);
        return v;
    }();
    return x;
}

template <typename Work>
void timed (benchmark::State& state, Work&& work)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

void BM_VoiceRenderChain (benchmark::State& state)
{
    const auto& voice = take();
    OfflineChainSettings settings;
    settings.params.reverbMix = 40.0f;
    settings.params.echoMix = 30.0f;
    settings.harshReduce = 50.0f;
    settings.params.tuneOn = state.range (1) != 0;
    const int threads = (int) state.range (0) > 0 ? (int) state.range (0) : voicerender::chainRenderThreads();
    std::vector<float> left (voice.size()), right (voice.size()), serialLeft;
    if (threads > 1)
    {
        serialLeft.resize (voice.size());
        std::vector<float> serialRight (voice.size());
        voicerender::renderVoiceThroughChain (voice.data(), (int) voice.size(), rate, {}, {}, settings, serialLeft.data(),
                                              serialRight.data(), {}, {}, 1);
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        voicerender::renderVoiceThroughChain (voice.data(), (int) voice.size(), rate, {}, {}, settings, left.data(),
                                              right.data(), {}, {}, threads);
        const double t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (t);
        total += t;
    }
    state.counters["threads"] = threads;
    state.counters["chunksKept"] = threads > 1 && left != serialLeft ? 1 : 0;
    state.counters["realtime"] = seconds * (double) state.iterations() / total;
}

void BM_HarshnessReducer (benchmark::State& state)
{
    auto x = take();
    timed (state, [&x] { harshness::reduceHarshness (x.data(), x.data(), (int) x.size(), rate, 0.5f); });
}

void BM_CleanupNoiseSameFrames (benchmark::State& state)
{
    auto x = take();
    timed (state, [&x] { reduceNoise (x.data(), (int) x.size(), rate, 1.0f, nullptr); });
}
} // namespace

BENCHMARK (BM_VoiceRenderChain)->Args ({ 1, 0 })->Args ({ 4, 0 })->Args ({ 0, 0 })->Args ({ 1, 1 })->Args ({ 4, 1 })->Args ({ 0, 1 })->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_HarshnessReducer)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CleanupNoiseSameFrames)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
