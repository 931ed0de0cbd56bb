// One tick of the take editor's 33 ms timer while its preview plays, on a 4-minute take
// (MIREL_BENCH_TAKE_MINUTES=4) with 0 or 1,200 note edits (the first argument), and the part of
// the window each tick repaints. The tick's work must not grow with the document: the render key,
// the colour key and the automatic save's comparison are made once per change of it. With the
// second argument 1 each iteration also paints what the tick repaints, into a software image of
// the window (a frame of the preview).

#include "BenchTake.h"
#include "BenchTakeEditor.h"

#include "I18n.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_TakeEditorTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    i18n::setLanguage (true);
    benchsupport::BenchTake take;
    benchsupport::BenchTakeEditor open (take.folder);
    auto& editor = open.editor;
    auto& processor = open.processor;
    if (! editor->isLoaded())
    {
        state.SkipWithError ("the take did not load");
        return;
    }
    editor->setSize (1280, 720);
    for (int id = 0; id < (int) state.range (0); ++id)
    {
        TakeEdit::NoteEdit n;
        n.id = id;
        n.pitchShiftCents = (float) (id % 7) * 10.0f;
        n.gainDb = -1.5f;
        editor->edit().setNoteEdit (n);
    }
    editor->editsChanged();
    editor->getDocument().saveNow();
    processor->takePlayer.play();
    // The first tick after an edit works out the keys; every later one reads them.
    editor->timerCallback();
    double area = 0.0;
    const bool painting = state.range (1) != 0;
    juce::Image image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        editor->timerCallback();
        area = 0.0;
        juce::RectangleList<int> repainted;
        for (const auto& r : editor->playheadStrips())
        {
            area += (double) r.getWidth() * r.getHeight();
            repainted.add (r);
        }
        if (painting)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (repainted);
            editor->paintEntireComponent (g, true);
        }
    }
    state.counters["repainted_share"] = area / (1280.0 * 720.0);
    processor->takePlayer.transport.stop();
}
BENCHMARK (BM_TakeEditorTick)->Args ({ 0, 0 })->Args ({ 1200, 0 })->Args ({ 1200, 1 })->Unit (benchmark::kMicrosecond);
} // namespace
