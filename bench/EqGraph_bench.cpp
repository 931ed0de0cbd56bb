// The detailed Music EQ graph's tick (two 4096-point spectra, the summed curve of 8 bands and
// the overlays) painted into a software image, the same for the voice graph with feedback
// notches, and one keystroke of the preset picker over 100 entries.

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/ui/PresetPicker.h"
#include "ui/pages/EqGraph.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
// The samples are stored straight into the analysis rings, so no audio has to run before the graph
// has a spectrum to draw. At 48 kHz the steps per sample are tones of about 535 Hz for the voice,
// and 84 Hz and 6875 Hz for the music.
void fillRings (LarimonAudioProcessor& p)
{
    for (int i = 0; i < 4096; ++i)
    {
        p.voiceAnalysisRing.samples[i].store (0.3f * std::sin (0.07f * (float) i));
        p.musicAnalysisRing.samples[i].store (0.5f * std::sin (0.011f * (float) i) + 0.1f * std::sin (0.9f * (float) i));
    }
    p.meters.micMeter.store (0.4f);
}

// 1.0 is the top of a parameter's normalised range, which means on for a switch. An id the
// processor does not have changes nothing.
void setOn (LarimonAudioProcessor& p, const char* id)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (1.0f);
}

void BM_EqGraphTick (benchmark::State& state)
{
    // Declared first and so destroyed last: JUCE's message manager has to outlive the components
    // below.
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    LarimonAudioProcessor processor;
    fillRings (processor);
    const bool music = state.range (0) == 1;
    setOn (processor, music ? ParamIDs::MUSIC_SPACE_ON : ParamIDs::SPEAKER_MODE);
    if (! music)
    {
        auto& fs = processor.feedbackSuppressor;
        fs.prepare (48000.0);
        FeedbackSuppressor::SavedNotches saved {};
        saved[0] = { 2500.0f, -9.0f, 0.1f, 1, 1 };
        saved[1] = { 630.0f, -14.0f, 0.2f, 1, 1 };
        // The notches are posted before a block runs, and one silent block then goes through the
        // suppressor before the graph reads it.
        fs.postSavedNotches (saved);
        std::vector<float> silence (1024, 0.0f);
        fs.process (silence.data(), 1024);
    }
    EqGraph graph (processor, lf, true, music ? EqGraph::musicMode : EqGraph::voiceMode);
    graph.setSize (860, 220);
    juce::Image image (juce::Image::ARGB, 860, 220, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        graph.readBands();
        graph.updateSpectra();
        juce::Graphics g (image);
        graph.paint (g);
    }
}
BENCHMARK (BM_EqGraphTick)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

void BM_PresetPickerKeystroke (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    juce::Component parent;
    parent.setSize (900, 900);
    PresetPicker picker (lf);
    std::vector<PresetPicker::Entry> entries;
    // Categories run from 1 to 4, and each seventh entry from the first has its last field true.
    for (int i = 0; i < 100; ++i)
        entries.push_back ({ i + 1, 1 + i % 4, juce::String (juce::CharPointer_UTF8 ("B\xe1\xba\xa3n ph\xe1\xbb\x91i ")) + juce::String (i),
                             "Warm hall, soft highs and a little echo", "mirel:" + juce::String (i), i % 7 == 0 });
    picker.setItems (entries, 3);
    picker.showAt (parent, { 40, 10, 100, 30 }, false);
    int n = 0;
    for (auto _ : state)
    {
        // The text alternates between two searches, so that no pass repeats the one before it.
        picker.getSearchField().setText ((n++ % 2) == 0 ? "ban" : "ban p", false);
        picker.rebuildRows();
    }
    picker.dismiss();
}
BENCHMARK (BM_PresetPickerKeystroke)->Unit (benchmark::kMillisecond);
} // namespace
