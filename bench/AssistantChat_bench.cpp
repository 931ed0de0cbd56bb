// Adding a message to a long chat: the list keeps each item's measured height per width, so the
// new bubble is the only text measured. The yardstick is measuring that one bubble's text alone.

#include "ModernLookAndFeel.h"
#include "assistant/ui/AssistantPanel.h"
#include "assistant/ui/PatchCard.h"
#include "ui/KitText.h"

#include <benchmark/benchmark.h>

namespace
{
using assistant::ui::AssistantPanel;
using Kind = AssistantPanel::ItemKind;

const juce::String reply = "I would soften the **sharp S sounds** a little and take some brightness off around five "
                           "kilohertz, so the high notes stay clear without sounding harsh in the headphones.";

// Builds a repeating ten-item mix by index: 0 is a note, 9 a card, and the eight between are
// bubbles, even ones from the user and odd ones from the assistant. With 300 items that makes 30
// notes, 30 cards and 240 bubbles.
void fill (AssistantPanel& panel, int items)
{
    for (int i = 0; i < items; ++i)
    {
        switch (i % 10)
        {
            case 0: panel.addMessage (Kind::note, "Note " + juce::String (i) + ": the assistant only reads the settings."); break;
            case 9:
            {
                assistant::ui::CardContent c;
                c.title = "Card " + juce::String (i);
                c.chip = "Sound";
                c.rows = { { "De-Esser", "20 %", "45 %" }, { "Long reverb", "35 %", "22 %" } };
                c.canApply = c.canListen = c.canUndo = c.canSave = true;
                panel.addCard (c);
                break;
            }
            default:
                // The index in front gives each bubble its own text, so no two of them are equal
                // strings.
                panel.addMessage (i % 2 == 0 ? Kind::user : Kind::assistant, juce::String (i) + " " + reply);
                break;
        }
    }
}

// Member order matters: init is declared first, so JUCE runs before the look and feel is built and
// until after it is destroyed. The destructor uninstalls lf while it still exists.
struct Gui
{
    Gui() { installDefaultLookAndFeel (&lf); }
    ~Gui() { removeInstalledLookAndFeel (&lf); }
    juce::ScopedJuceInitialiser_GUI init;
    ModernLookAndFeel lf;
};

void BM_AddThe301stMessage (benchmark::State& state)
{
    Gui gui;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new panel for each iteration keeps the timed message the 301st; reusing one would make
        // the list longer every time. Filling and destroying it happen with the timer paused.
        auto panel = std::make_unique<AssistantPanel> (gui.lf);
        panel->setSize (360, 720);
        fill (*panel, 300);
        state.ResumeTiming();

        panel->addAssistantMessage ("301 " + reply);

        state.PauseTiming();
        benchmark::DoNotOptimize (panel->getChatList().getHeight());
        panel.reset();
        state.ResumeTiming();
    }
}

// The counter in front changes the string on each pass, so the same text is never measured twice.
// The wrap width comes to 360 - 8 - 24 - 24 = 304 px.
void BM_MeasureOneBubble (benchmark::State& state)
{
    Gui gui;
    const juce::Font font (13.5f);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (mrlive::kit::textHeight (juce::String (++i) + " " + reply, font, 360 - 8 - 24 - 24));
}

void BM_RelayoutAll300 (benchmark::State& state)
{
    Gui gui;
    auto panel = std::make_unique<AssistantPanel> (gui.lf);
    panel->setSize (360, 720);
    fill (*panel, 300);
    int width = 360;
    for (auto _ : state)
    {
        // A new width measures every item again.
        width = width == 360 ? 361 : 360;
        // JUCE reports a resize only when the size differs, so the width alternates, starting with
        // 361; setting 360 again would time next to nothing.
        panel->setSize (width, 720);
    }
}
} // namespace

BENCHMARK (BM_AddThe301stMessage)->Unit (benchmark::kMicrosecond)->Iterations (60);
BENCHMARK (BM_MeasureOneBubble)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RelayoutAll300)->Unit (benchmark::kMicrosecond)->Iterations (20);
