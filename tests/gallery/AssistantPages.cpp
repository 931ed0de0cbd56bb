// Gallery pages of the assistant's chat panel and its cards.

#include "Gallery.h"

#include "assistant/ui/AssistantPanel.h"
#include "assistant/ui/PatchCard.h"
#include "ui/Theme.h"

namespace
{
using assistant::ui::AssistantPanel;
using assistant::ui::CardContent;
using assistant::ui::PatchCard;
using Kind = AssistantPanel::ItemKind;

// The literals below hold Vietnamese letters as UTF-8, so that side must go through fromUTF8.
juce::String pick (const gallery::Context& ctx, const char* en, const char* vi)
{
    return ctx.english ? juce::String (en) : juce::String::fromUTF8 (vi);
}

// A function and not a constant, so TRANS looks the texts up in the language in use when the page
// is built.
juce::StringArray quickPrompts()
{
    return { TRANS ("My voice sounds a bit harsh"), TRANS ("Less reverb"), TRANS ("My voice sounds thin") };
}

// The base card of several pages: three rows and every button on. Callers change the copy they
// get, and some address rows by index, so keep the row order.
CardContent soundCard (const gallery::Context& ctx, bool live)
{
    CardContent c;
    c.kind = CardContent::Kind::sound;
    c.title = pick (ctx, "**Softer highs**, a little less room", "**Dịu tiếng cao**, bớt vang một chút");
    c.chip = live ? TRANS ("Live, smooth change") : TRANS ("Sound");
    c.chipWarning = live;
    c.rows = { { TRANS ("De-Esser"), "20 %", "45 %" },
               { TRANS ("EQ band %n% (level)").replace ("%n%", "5"), "0.0 dB", juce::String::fromUTF8 ("\xe2\x88\x92") + "2.5 dB" },
               { TRANS ("Long reverb"), "35 %", "22 %" } };
    c.canApply = c.canListen = c.canUndo = c.canSave = true;
    return c;
}

// A column of cards on the panel's background, at the chat list's card width.
class CardColumn : public juce::Component
{
public:
    explicit CardColumn (ModernLookAndFeel& l) : lf (l) {}

    // Returns the card so the caller can set its state. The reference survives later calls, since
    // the vector holds pointers and only those move when it grows. Nothing is laid out here, so
    // add the cards before the column gets its size.
    PatchCard& add (CardContent content)
    {
        cards.push_back (std::make_unique<PatchCard> (lf, std::move (content)));
        addAndMakeVisible (*cards.back());
        return *cards.back();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.sectionBg); }

    void resized() override
    {
        // In a 360 px column each card is 336 px wide. Its height follows from that width, so it
        // is asked for first, and the next card starts 8 px below the last one's bottom edge.
        int y = 12;
        for (auto& c : cards)
        {
            c->setBounds (12, y, getWidth() - 24, c->getHeightForWidth (getWidth() - 24));
            y = c->getBottom() + 8;
        }
    }

private:
    // Only a reference: the look and feel must outlive the column and its cards.
    ModernLookAndFeel& lf;
    std::vector<std::unique_ptr<PatchCard>> cards;
};

// Two panels one above the other.
class PanelPair : public juce::Component
{
public:
    explicit PanelPair (ModernLookAndFeel& l) : top (l), bottom (l)
    {
        addAndMakeVisible (top);
        addAndMakeVisible (bottom);
    }
    void resized() override
    {
        auto r = getLocalBounds();
        // Halves the full height before the cut: 440 px gives 220 each, and an odd pixel goes to
        // the bottom panel.
        top.setBounds (r.removeFromTop (r.getHeight() / 2));
        bottom.setBounds (r);
    }
    // Public, so the page can give each panel its own connection and prompts.
    AssistantPanel top, bottom;
};
} // namespace

MIREL_GALLERY_PAGE ("assistant/panel-conversation", 360, 720)
{
    auto panel = std::make_unique<AssistantPanel> (ctx.lookAndFeel);
    panel->setConnection ("Gemini 2.5 Flash", true);
    panel->setQuickPrompts (quickPrompts());
    panel->addMessage (Kind::note, TRANS ("The assistant only reads Mirel's settings. Sound changes are always shown first for you to approve."));
    panel->addAssistantMessage (TRANS ("Hello. Describe the voice you want or what you do not like yet, and I will suggest how to set Mirel."));
    panel->addMessage (Kind::user, pick (ctx, "My voice sounds harsh on high notes", "Lên nốt cao giọng tôi bị chói"));
    panel->addAssistantMessage (pick (ctx, "I would soften the **sharp S sounds** and take a little brightness off around 5 kHz.",
                                      "Tôi sẽ làm dịu **các âm S gắt** và giảm bớt độ sáng quanh 5 kHz."));
    panel->addMessage (Kind::user, pick (ctx, "ok", "ok"));
    panel->addMessage (Kind::error, pick (ctx, "Can't reach Gemini. Check the internet connection.",
                                          "Không kết nối được Gemini. Hãy kiểm tra mạng internet."));
    // Comes last, so the busy state shows below a finished conversation that ends in an error.
    panel->setBusy (true);
    return panel;
}

MIREL_GALLERY_PAGE ("assistant/panel-headers", 360, 440)
{
    auto pair = std::make_unique<PanelPair> (ctx.lookAndFeel);
    // The two extremes of the header: no connection and no name on top, and below a name far too
    // long for 360 px.
    pair->top.setConnection ({}, false);
    pair->bottom.setConnection ("OpenAI-compatible server at 192.168.1.20:8080, llama-3.1-8b-instruct", true);
    for (auto* p : { &pair->top, &pair->bottom })
        p->setQuickPrompts (quickPrompts());
    return pair;
}

MIREL_GALLERY_PAGE ("assistant/cards-sound", 360, 516)
{
    auto column = std::make_unique<CardColumn> (ctx.lookAndFeel);
    column->add (soundCard (ctx, false));
    // The same content as the card above, so the two differ only by the applied state.
    column->add (soundCard (ctx, false)).setApplied (true);

    auto clamped = soundCard (ctx, true);
    // Index 2 is the long reverb row of soundCard. The fourth value marks the row as kept smaller,
    // which is what the note below explains.
    clamped.rows[2] = { TRANS ("Long reverb"), "35 %", "60 %", true };
    clamped.notes.add (TRANS ("Values in amber were kept smaller than asked, so the change stays safe."));
    column->add (std::move (clamped));
    return column;
}

MIREL_GALLERY_PAGE ("assistant/cards-other", 360, 400)
{
    auto column = std::make_unique<CardColumn> (ctx.lookAndFeel);

    auto explain = soundCard (ctx, false);
    // With no button left the card can only be read, which matches the suggestion-only note.
    explain.canApply = explain.canListen = explain.canUndo = explain.canSave = false;
    explain.notes.add (TRANS ("Suggestion only: change the mode in Settings > AI Assistant to apply it from here."));
    column->add (std::move (explain));

    CardContent look;
    look.kind = CardContent::Kind::appearance;
    look.title = TRANS ("Appearance");
    // Themes are found by key, and their names are translated only for display, so the rows follow
    // the page's language.
    const auto& before = theme::presetById (themeIdForKey ("obsidian"));
    const auto& after = theme::presetById (themeIdForKey ("sakura"));
    look.rows = { { TRANS ("Colour theme"), TRANS (before.name), TRANS (after.name) },
                  { TRANS ("Text size"), TRANS ("Normal text"), TRANS ("Large text") } };
    // The card starts as applied because undoing needs a change that is already in place;
    // setUndone then moves it on to the undone state.
    look.canUndo = look.startsApplied = true;
    auto& undone = column->add (std::move (look));
    undone.setUndone (true);

    // No rows here: this card is made of a title, a note and one action button.
    CardContent setup;
    setup.kind = CardContent::Kind::setup;
    setup.title = TRANS ("Connect an AI provider first");
    setup.notes.add (TRANS ("Choose a provider (Gemini has a free tier), paste your API key and pick a model. The key stays on this computer."));
    setup.actionLabel = TRANS ("Open Settings > AI Assistant");
    column->add (std::move (setup));
    return column;
}
