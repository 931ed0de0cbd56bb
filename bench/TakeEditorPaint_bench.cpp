// One whole paint of the take editor into a software image at 1660 x 1100: two lines, 128
// silences, 50 phrases from other takes, zoomed, with a selection; beside the main window's paint
// at 1440 px in the same theme, one of each per iteration ("ratio": ours over it). Arguments: the
// theme (0 dark, 1 light) and what changed before each paint (0 nothing, as the 33 ms frames of
// a playing take; 1 the view moved, so the waveforms are drawn again).

#include "BenchTake.h"
#include "BenchTakeEditor.h"
#include "MainWindowPaint.h"

#include "I18n.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_TakeEditorPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const char* themeKey = state.range (0) == 0 ? "obsidian" : "studio_light";
    benchsupport::MainWindowPaint reference (1440, themeKey);
    i18n::setLanguage (true);
    theme::setCurrent (themeIdForKey (themeKey));
    benchsupport::BenchTake take;
    benchsupport::BenchTakeEditor open (take.folder);
    auto& editor = open.editor;
    if (! editor->isLoaded())
    {
        state.SkipWithError ("the take did not load");
        return;
    }
    editor->setSize (1660, 1100);
    const double L = editor->takeLength();
    auto& e = editor->edit();
    for (int i = 0; i < (int) TakeEdit::maxSilences; ++i)
        e.addSilence (L * i / 130.0, L * i / 130.0 + L / 400.0);
    for (int i = 0; i < 50; ++i)
    {
        TakeEdit::Comp c;
        c.file = "clips/" + juce::String (i) + ".wav";
        c.start = L * i / 52.0;
        c.end = c.start + L / 80.0;
        c.source = "Take " + juce::String (i);
        c.punch = i % 5 == 0;
        e.addComp (c);
    }
    e.fadeIn = 2.0;
    e.fadeOut = 3.0;
    editor->setView (L * 0.3, 60.0);
    editor->setSelection (L * 0.3 + 10.0, L * 0.3 + 20.0);
    editor->resized();
    juce::Image image (juce::Image::ARGB, 1660, 1100, true, juce::SoftwareImageType());
    const bool moving = state.range (1) != 0;
    int frame = 0;
    benchsupport::timeBesideMainWindow (state, reference, [&] {
        if (moving)
            editor->setView (L * 0.3 + 0.001 * (++frame % 1000), 60.0);
        juce::Graphics g (image);
        editor->paint (g);
    });
}
BENCHMARK (BM_TakeEditorPaint)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond);
} // namespace
