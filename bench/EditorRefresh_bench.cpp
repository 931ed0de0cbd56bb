// One tick of the main window's 33 ms refresh with the level meters moving (needs a display:
// run under xvfb-run). Reports the median and 99th percentile of a tick.
#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

static void BM_EditorRefreshTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    {
        LarimonAudioProcessorEditor editor (*processor, {});
        std::vector<double> micros;
        micros.reserve (1 << 16);
        int n = 0;
        for (auto _ : state)
        {
            // Meters that move every tick, as while singing over music.
            const float level = 0.2f + 0.3f * (float) ((n++ * 7) % 13) / 13.0f;
            processor->meters.micMeter.store (level);
            processor->meters.musicMeterLeft.store (1.0f - level);
            const auto start = std::chrono::steady_clock::now();
            editor.runRefreshTick();
            micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        }
        std::sort (micros.begin(), micros.end());
        if (! micros.empty())
        {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min (micros.size() - 1, micros.size() * 99 / 100)];
        }
    }
    processor.reset();
}
BENCHMARK (BM_EditorRefreshTick)->Iterations (3000)->Unit (benchmark::kMicrosecond);
