// Layout cost of a kit column: 60 mixed rows (notes, toggle rows and cards of slider rows) at
// 400 px. Every layout measures the wrapped texts again: a column asks each row for its height
// (to know whether it scrolls), the stack asks again to place it, and cards ask their own rows.

#include "ModernLookAndFeel.h"
#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"

#include <benchmark/benchmark.h>

namespace
{
void fillColumn (mrlive::kit::Column& column, ModernLookAndFeel& lf)
{
    using namespace mrlive::kit;
    auto& stack = column.getStack();
    for (int i = 0; i < 20; ++i)
    {
        auto* note = stack.add (std::make_unique<Note> (
            lf, "**Tip " + juce::String (i) + ":** sing a few lines first so the level settles before you go live, "
                "and keep the microphone a hand's width from your mouth."));
        note->setTint (i % 2 == 0);

        stack.add (std::make_unique<ToggleRow> (lf, "Lower the music while I talk " + juce::String (i),
                                                i % 3 == 0 ? juce::String() : "Sends your voice to the headphones. **Turn it off** when you use speakers."));

        auto* card = stack.add (std::make_unique<Card> (lf, 94, "Picture settings for scene " + juce::String (i)));
        card->getStack().add (std::make_unique<SliderRow> (lf, "Blur", 0.0, 40.0, 1.0, 0, 110));
        card->getStack().add (std::make_unique<SliderRow> (lf, "Opacity", 0.0, 1.0, 0.01, 2, 110));
        card->getStack().add (std::make_unique<Note> (lf, "Changes are kept for the next time you open the studio."));
    }
}

void BM_KitColumnResized (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    {
        mrlive::kit::Column column (lf, "Scenes", 94);
        fillColumn (column, lf);
        column.setBounds (0, 0, 400, 700);
        for (auto _ : state)
        {
            column.resized();
            benchmark::ClobberMemory();
        }
        state.counters["rows"] = column.getStack().getNumRows();
    }
    removeInstalledLookAndFeel (&lf);
}
} // namespace

BENCHMARK (BM_KitColumnResized)->Unit (benchmark::kMillisecond);
