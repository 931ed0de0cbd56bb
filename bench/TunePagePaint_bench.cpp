// One full paint of the 860 x 642 Tune page (it repaints every 33 ms) with three full traces of
// 1024 frames and the note grid, into a software image.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "ui/pages/TunePage.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void BM_TunePagePaint (benchmark::State& state)
{
    // Declared first and so destroyed last, after the processor, the page and the look and feel.
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    {
        // The inner block ends the page and the processor before the look and feel they were made
        // under is removed.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        LarimonAudioProcessor processor;
        auto& h = processor.pitchHistory;
        for (int j = 0; j < LarimonAudioProcessor::PitchHistory::size; ++j)
        {
            // The note rises a semitone every 64 frames, from 57 to 64, then starts again.
            const float note = 57.0f + (float) ((j / 64) % 8);
            const float voice = note + 0.3f * std::sin ((float) j * 0.5f);
            h.detected[j].store (voice);
            // Keeps a fifth of the deviation: a voice 0.3 above the note is drawn 0.06 above it.
            h.corrected[j].store (note + (voice - note) * 0.2f);
            h.target[j].store (note);
        }
        TunePage page (processor, lf);
        // Ticked ahead of the timed loop, which measures painting alone.
        for (int i = 0; i < 60; ++i)
            page.tick();
        juce::Image image (juce::Image::ARGB, 860, 642, true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (430, 160));
        }
    }
    removeInstalledLookAndFeel (&lf);
}
} // namespace

BENCHMARK (BM_TunePagePaint)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
