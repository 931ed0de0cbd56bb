#pragma once

// The main window painted into a software image, the reference of the window paint benchmarks;
// and the loop that times a paint beside it, one of each per iteration, for their ratio.

#include "I18n.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/main/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace benchsupport
{
struct MainWindowPaint
{
    // Sets the language and the theme (the key) for the whole program, as the window is made.
    MainWindowPaint (int width, const char* themeKey, bool english = true)
    {
        i18n::setLanguage (english);
        theme::setCurrent (themeIdForKey (themeKey));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor, LarimonAudioProcessorEditor::Context { true, false });
        editor->setSize (width, editor->getHeight());
        processor->meters.micMeter.store (0.6f);
        processor->meters.outputMeterLeft.store (0.8f);
        processor->meters.outputMeterRight.store (0.7f);
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    }
    ~MainWindowPaint()
    {
        editor.reset();
        processor.reset();
    }

    void paint()
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    juce::Image image;
};

// Times `ours` as the benchmark's iterations and, outside them, the main window's paint after each
// one; reports the main window's mean ("mainWindow_us") and ours over it ("ratio").
inline void timeBesideMainWindow (benchmark::State& state, MainWindowPaint& reference, const std::function<void()>& ours)
{
    using clock = std::chrono::steady_clock;
    double oursUs = 0.0, referenceUs = 0.0;
    for (auto _ : state)
    {
        const auto a = clock::now();
        ours();
        const auto b = clock::now();
        state.PauseTiming();
        reference.paint();
        referenceUs += std::chrono::duration<double, std::micro> (clock::now() - b).count();
        oursUs += std::chrono::duration<double, std::micro> (b - a).count();
        state.ResumeTiming();
    }
    const double n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["mainWindow_us"] = referenceUs / n;
    state.counters["ratio"] = referenceUs > 0.0 ? oursUs / referenceUs : 0.0;
}
} // namespace benchsupport
