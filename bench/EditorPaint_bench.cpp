// Paint cost of the main window into a software image: the whole window at 920 and 1440 px in
// the dark and a light theme (Vietnamese), the overlay with the AI key light, and one meter's
// rectangle and the load figure (what the periodic refresh repaints) against the whole window.

#include "MainWindowPaint.h"

#include <benchmark/benchmark.h>

namespace
{
using Window = benchsupport::MainWindowPaint;

void BM_EditorPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w ((int) state.range (0), state.range (1) == 0 ? "obsidian" : "studio_light");
    for (auto _ : state)
        w.paint();
}
BENCHMARK (BM_EditorPaint)->Args ({ 920, 0 })->Args ({ 920, 1 })->Args ({ 1440, 0 })->Args ({ 1440, 1 })
    ->Unit (benchmark::kMicrosecond);

void BM_EditorOverlayWithAiLight (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w (920, "obsidian");
    w.editor->setAiKey (true);
    for (auto _ : state)
    {
        juce::Graphics g (w.image);
        w.editor->paintOverChildren (g);
    }
}
BENCHMARK (BM_EditorOverlayWithAiLight)->Unit (benchmark::kMicrosecond);

void BM_EditorPaintOneMeter (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w (920, "obsidian");
    const auto meter = w.editor->getLayout().levelMeters[0];
    for (auto _ : state)
    {
        juce::Graphics g (w.image);
        g.reduceClipRegion (meter);
        w.editor->paint (g);
    }
}
BENCHMARK (BM_EditorPaintOneMeter)->Unit (benchmark::kMicrosecond);

// The load figure at the right end of the status line, which the idle window repaints most.
void BM_EditorPaintLoadFigure (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w (920, "obsidian");
    const auto status = w.editor->getLayout().statusBar;
    const juce::Rectangle<int> figure (w.editor->getWidth() - 76, status.getY(), 64, status.getHeight());
    for (auto _ : state)
    {
        juce::Graphics g (w.image);
        g.reduceClipRegion (figure);
        w.editor->paint (g);
    }
}
BENCHMARK (BM_EditorPaintLoadFigure)->Unit (benchmark::kMicrosecond);

// The whole window with its children, as an expose of the window paints it: the knobs from their
// cached faces (1) and, as the reference, drawn again each time (0).
void BM_EditorPaintWithChildren (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w (920, "obsidian");
    if (state.range (0) == 0)
        for (int j = 0; j < 9; ++j)
            if (auto* knob = w.editor->knobSlider (j))
                knob->setBufferedToImage (false);
    for (auto _ : state)
    {
        juce::Graphics g (w.image);
        w.editor->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_EditorPaintWithChildren)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
