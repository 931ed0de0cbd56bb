// One full paint of the 720 x 612 calibration card per page (the overlay repaints every 16 ms
// while it shows), into a software image.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "audio/ui/calibration/CalibrationOverlay.h"

#include <benchmark/benchmark.h>

namespace
{
// The benchmark argument is the page number, so DenseRange (0, 8) gives nine separate results.
void BM_CalibrationOverlayPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    {
        // The inner block destroys the overlay and the processor before the look and feel is
        // uninstalled below.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        LarimonAudioProcessor processor;
        if (auto* p = processor.parameters.getParameter ("SPEAKER_MODE"))
            p->setValueNotifyingHost (1.0f);
        CalibrationOverlay overlay (processor, lf);
        double clockMs = 1.0e7;
        // The overlay reads this variable instead of real time, so each paint advances by exactly
        // 16 ms however long it takes. The first measured paint sees 10,001,016 ms, 1,016 ms after
        // the page was set.
        overlay.clock = [&clockMs] { return clockMs; };
        overlay.setSize (720, 612);
        const auto page = (CalibrationOverlay::Page) state.range (0);
        // The result, the sample count and the howl are set by hand, so no audio has to run before
        // a page is painted.
        overlay.result.ok = true;
        overlay.result.adviceText = "Turn the GAIN knob on your audio interface DOWN a little, then run setup again.";
        overlay.calibrator.totalSamples = 48000 * 3;
        overlay.feedbackTest.start();
        overlay.feedbackTest.handleHowl (1200.0f);
        overlay.setPage (page);
        clockMs += 1000.0;
        juce::Image image (juce::Image::ARGB, 720, 612, true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            clockMs += 16.0;
            juce::Graphics g (image);
            overlay.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (360, 300));
        }
    }
    removeInstalledLookAndFeel (&lf);
}
} // namespace

BENCHMARK (BM_CalibrationOverlayPaint)->DenseRange (0, 8)->Unit (benchmark::kMicrosecond);
