// Paint cost of the sound pads panel at 640 x 430 with 16 pads, all playing (what the 33 ms timer
// repaints while sounds play) against all silent, in one run; each as a fraction of the period.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "sfx/ui/SoundEffectsPanel.h"
#include "ui/StudioModal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
// Paints one sound pads panel into an off-screen image and times each paint with its own clock
// beside the benchmark's. SixteenPads builds the processor, modal and panel inside a temporary
// home folder, and the benchmark keeps it in a static, so both arguments paint the same panel.
// Before a run, setPlaying writes the engine's slot progress directly, which makes the pads look
// busy or idle without playing a sound.
struct SixteenPads
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsPanel> panel;
    juce::Image image { juce::Image::ARGB, 640, 430, true, juce::SoftwareImageType() };
    juce::File home;

    SixteenPads()
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/mirel-bench-pads-XXXXXX";
        home = juce::File (::mkdtemp (pattern));
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        // Like the home variables above, this is set before the processor is built, so its
        // constructor already meets the replaced values.
        PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        auto& quick = *processor->quickActions;
        quick.globalHotkeys = false;
        quick.pads.clear();
        quick.samples.clear();
        const char* ids[] = { "vo-tay", "cuoi-2", "cuoi-ha-he", "wow", "ban-sung", "tat", "win-pk-1", "qua-keu" };
        // Eight ids fill sixteen pads: i = 8 wraps round to "vo-tay" again.
        for (int i = 0; i < 16; ++i)
            quick.addLibraryPad (ids[i % 8]);
        modal = std::make_unique<StudioModal> (lookAndFeel);
        panel = std::make_unique<SoundEffectsPanel> (*processor, lookAndFeel, *modal);
        panel->setSize (640, 430);
    }

    ~SixteenPads()
    {
        // The panel was built from references to the processor and the modal, so it goes first.
        // The folder is deleted once the processor that ran with it as home is gone.
        panel.reset();
        modal.reset();
        processor.reset();
        home.deleteRecursively();
    }

    void setPlaying (bool playing)
    {
        // Playing slots get staggered progress, from 0 for slot 0 to 0.45 for slot 15; -1 marks a
        // silent one.
        for (int slot = 0; slot < 16; ++slot)
            processor->sfxEngine.slotProgress[(size_t) slot].store (playing ? 0.03f * (float) slot : -1.0f);
    }
};

void BM_SoundEffectsPanelPaint (benchmark::State& state)
{
    static SixteenPads fixture;
    fixture.setPlaying (state.range (0) != 0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        // The clock starts before the Graphics object is made, so setting up the context counts
        // towards the paint. With a mean of 3.3 ms, periodFraction comes to 0.1.
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (fixture.image);
        fixture.panel->paint (g);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    // The share of the repaint period one paint takes.
    state.counters["periodFraction"] = seconds / (double) state.iterations() / 0.033;
}
} // namespace

// 0: all silent, 1: all 16 playing.
BENCHMARK (BM_SoundEffectsPanelPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
