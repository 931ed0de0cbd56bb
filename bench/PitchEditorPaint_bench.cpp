// Paint cost of the take editor's pitch view into a software image: a 5-minute take of 1,200
// notes (300 edited, 40 moved in time) with beats and a backing thumbnail, on a 1600 px roll
// zoomed to 20 s and to the whole take; and one rebuild of its notes, curves and warp. Each paint
// is timed beside the main window's at 1440 px (dark, in the view's language), one of each per
// iteration ("ratio": ours over it). The second argument: what changed before each paint (0
// nothing, as the 33 ms frames of a playing take; 1 the view moved, so the roll is drawn again).

#include "I18n.h"
#include "MainWindowPaint.h"
#include "PitchViewRig.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double takeSeconds = 300.0;

struct PitchView
{
    PitchView()
    {
        i18n::setLanguage (false);
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
        rig.takeLength = takeSeconds;
        std::vector<mireltest::RollNote> notes;
        const auto tune = mireltest::aMinorTune (16);
        for (int i = 0; i < 1200; ++i)
            notes.push_back ({ 0.3 + i * 0.25, 0.3 + i * 0.25 + 0.18, tune[(size_t) i % tune.size()].midi, -6.0f - (float) (i % 17), 25.0f });
        for (int i = 0; i < 1200; i += 4)
            rig.edit.setNoteEdit ({ (int) std::lround (notes[(size_t) i].start * 1000.0), 35.0f, 60.0f, 20.0f });
        for (int i = 2; i < 1200; i += 30)
            rig.edit.setNoteTime ({ (int) std::lround (notes[(size_t) i].start * 1000.0), 20.0f, 1.1f });
        rig.beats = mireltest::evenBeats (0.5, takeSeconds);
        rig.hasBeats = true;
        rig.backing = &backing.thumbnail;
        rig.view->setSize (1646, 600);
        rig.view->setAnalysis (mireltest::rollAnalysis (notes, takeSeconds), mireltest::aMinor(), "A Minor", false);
        image = juce::Image (juce::Image::ARGB, rig.view->getWidth(), rig.view->getHeight(), true, juce::SoftwareImageType());
    }

    ModernLookAndFeel lf;
    mireltest::BackingStrip backing { takeSeconds };
    mireltest::PitchViewRig rig { lf };
    juce::Image image;
};

void BM_PitchEditorPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchsupport::MainWindowPaint reference (1440, "obsidian", false);
    PitchView v;
    v.rig.viewStart = 120.0;
    v.rig.visibleSeconds = state.range (0) == 0 ? 20.0 : takeSeconds;
    v.rig.playPosition = 125.0;
    if (state.range (0) == 0)
        v.rig.view->selection = { 120300, 120550 };
    if (state.range (0) != 0)
        v.rig.viewStart = 0.0;
    const bool moving = state.range (1) != 0;
    const double start = v.rig.viewStart;
    int frame = 0;
    benchsupport::timeBesideMainWindow (state, reference, [&] {
        if (moving)
            v.rig.viewStart = start + 0.0001 * (++frame % 1000);
        juce::Graphics g (v.image);
        v.rig.view->paint (g);
    });
}
// First argument 0: 20 s shown, 1: the whole take.
BENCHMARK (BM_PitchEditorPaint)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })
    ->Unit (benchmark::kMicrosecond);

void BM_PitchEditorRebuildNotes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PitchView v;
    for (auto _ : state)
        v.rig.view->rebuildNotes();
}
BENCHMARK (BM_PitchEditorRebuildNotes)->Unit (benchmark::kMicrosecond);
} // namespace
