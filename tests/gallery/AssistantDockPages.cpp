// Gallery pages of the assistant panel docked in the program's main window, filled by its
// controller: a whole exchange with cards in each state, the setup card, and failures.

#include "EditorPage.h"
#include "Gallery.h"

#include "assistant/AssistantSettings.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantPanel.h"
#include "presets/BuiltinStudioPresets.h"

namespace
{
using assistant::AssistantController;
using assistant::ToolResult;
using assistant::TurnOutcome;
using Kind = assistant::ui::AssistantPanel::ItemKind;

// The Vietnamese text is UTF-8 bytes and must go through fromUTF8; the plain String constructor is
// meant for ASCII.
juce::String pick (const gallery::Context& ctx, const char* en, const char* vi)
{
    return ctx.english ? juce::String (en) : juce::String::fromUTF8 (vi);
}

// A server on this computer as the chosen provider (nothing is sent), or the defaults without a key.
void storeSettings (bool connected)
{
    assistant::Settings s;
    if (connected)
    {
        // The same ID has to appear as the chosen provider, in the custom list and as the key of
        // the model, or the choice would point at nothing.
        auto provider = assistant::makeCustomProvider ("Local server", "http://127.0.0.1:9/v1", "llama-3.1-8b-instruct");
        s.provider = provider.id;
        s.customProviders = { provider };
        s.models[provider.id] = "llama-3.1-8b-instruct";
    }
    // Saved in both cases, so a page without a provider does not inherit the one stored by a page
    // drawn before it.
    assistant::saveSettings (s);
}

// Builds the outcome of a turn by hand, as if the model had proposed a patch and it had passed
// validation at level 2. Callers add clamped or rejected entries to the returned object
// afterwards.
TurnOutcome patchOutcome (const juce::String& text, const juce::String& title,
                          std::vector<ToolResult::Change> changes, int decision)
{
    TurnOutcome o;
    o.text = text;
    o.hasPatch = true;
    o.patch.kind = ToolResult::proposePatch;
    o.patch.ok = true;
    o.patch.level = 2;
    o.patch.title = title;
    o.patch.accepted = std::move (changes);
    o.patchDecision = decision;
    return o;
}

// The main window widened by its docked panel; fill runs once the panel shows.
gallery::Page docked (bool connected, std::function<void (AssistantController&, const gallery::Context&)> fill,
                      const gallery::Context& ctx)
{
    // Stored before the editor is created, so nothing in the window can read the settings of the
    // previous page.
    storeSettings (connected);
    auto page = std::make_unique<gallery::EditorPage> (true);
    // The page moves into result, but the object itself stays where it is, so this pointer holds
    // for as long as result keeps the page.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    // A copy, because afterShown runs later, when the caller's reference may be gone.
    const auto context = ctx;
    result.afterShown = [raw, fill, context] {
        // Reports a huge area around the origin (-20000 to 20000 both ways), so the panel's room
        // does not depend on the real display. It must be set before the panel is shown, which is
        // when the room matters.
        raw->editor->pagesState().userAreaOverride = [] (juce::Rectangle<int>) {
            return juce::Rectangle<int> (-20000, -20000, 40000, 40000);
        };
        raw->editor->showAssistantPanel (true);
        if (auto* c = raw->editor->getAssistantController())
            fill (*c, context);
    };
    return result;
}
} // namespace

namespace
{
// The values from before the turn, which the cards set against the new ones: REVERB_MIX 35 here
// and 22 in the patch. A parameter that a page changes must have its old value here or be added by
// the page.
assistant::AppState snapshotBefore()
{
    assistant::AppState before;
    before.studio = builtinStudioPresets[0].name;
    before.params = { { "EQ5_GAIN", 0.0 }, { "DEESS_AMOUNT", 20.0 }, { "REVERB_MIX", 35.0 }, { "EQ2_GAIN", 0.0 } };
    return before;
}
} // namespace

// The reply and its card applied, with a kept-smaller value and a refused one.
MIREL_GALLERY_PAGE ("assistant/docked-exchange", 1280, 520)
{
    return docked (true, [] (AssistantController& c, const gallery::Context& ctx) {
        c.getPanel().addMessage (Kind::user, TRANS ("My voice sounds a bit harsh"));
        auto first = patchOutcome (pick (ctx, "I would soften the **sharp S sounds** and take a little brightness off around 5 kHz.",
                                         "T\xc3\xb4i s\xe1\xba\xbd l\xc3\xa0m d\xe1\xbb\x8bu **c\xc3\xa1\x63 \xc3\xa2m S g\xe1\xba\xaft** v\xc3\xa0 gi\xe1\xba\xa3m b\xe1\xbb\x9bt \xc4\x91\xe1\xbb\x99 s\xc3\xa1ng quanh 5 kHz."),
                                   pick (ctx, "Softer highs", "D\xe1\xbb\x8bu ti\xe1\xba\xbfng cao"),
                                   { { "EQ5_GAIN", -3.0 }, { "DEESS_AMOUNT", 45.0 } }, 1);
        // The model asked for 55 and got 45, the value that the accepted list above carries for
        // the same ID. The two must agree.
        first.patch.clamped = { { "DEESS_AMOUNT", "55", 45.0, "step" } };
        first.patch.rejected = { { "GAIN", "unknown_param" } };
        c.onTurnOutcome (first, snapshotBefore());
        c.applyCard (0);
    }, ctx);
}

// An undone card, and one waiting for Apply after the assistant was told it applied.
MIREL_GALLERY_PAGE ("assistant/docked-cards", 1280, 520)
{
    return docked (true, [] (AssistantController& c, const gallery::Context& ctx) {
        c.getPanel().addMessage (Kind::user, TRANS ("Less reverb"));
        // The reply text is empty, so this turn brings its card without words from the assistant.
        c.onTurnOutcome (patchOutcome ({}, pick (ctx, "A drier room", "Ph\xc3\xb2ng kh\xc3\xb4 h\xc6\xa1n"),
                                       { { "REVERB_MIX", 22.0 } }, 1), snapshotBefore());
        c.applyCard (0);
        // Undo comes after apply, since only an applied card has something to take back.
        c.undoCard (0);

        c.getPanel().addMessage (Kind::user, TRANS ("My voice sounds thin"));
        auto more = patchOutcome ({}, pick (ctx, "More body", "Gi\xe1\xbb\x8dng d\xc3\xa0y h\xc6\xa1n"),
                                  { { "EQ2_GAIN", 2.0 } }, 1);
        // Set on the returned object because patchOutcome has no argument for it. No applyCard
        // follows, so this card keeps waiting.
        more.decisionRaised = true;
        c.onTurnOutcome (more, snapshotBefore());
    }, ctx);
}

// With no provider stored, sending a message leads to the setup card instead of a request.
MIREL_GALLERY_PAGE ("assistant/docked-setup", 1280, 520)
{
    return docked (false, [] (AssistantController& c, const gallery::Context&) {
        c.sendMessage (TRANS ("My voice sounds a bit harsh"));
    }, ctx);
}

// Feeds four outcomes in a row, each drawn from its own fields: an unknown tool with the rounds
// used up, a preset together with a music profile, a refused key, and a server that can't be
// reached.
MIREL_GALLERY_PAGE ("assistant/docked-errors", 1280, 520)
{
    return docked (true, [] (AssistantController& c, const gallery::Context& ctx) {
        auto& panel = c.getPanel();
        assistant::AppState before;
        before.studio = builtinStudioPresets[0].name;

        panel.addMessage (Kind::user, pick (ctx, "Make me a coffee", "Pha cho t\xc3\xb4i ly c\xc3\xa0 ph\xc3\xaa"));
        TurnOutcome unknown;
        unknown.failed.resize (1);
        unknown.failed[0].kind = ToolResult::unknownTool;
        unknown.roundsExhausted = true;
        c.onTurnOutcome (unknown, before);

        TurnOutcome explain;
        explain.hasPreset = true;
        explain.preset.kind = ToolResult::loadStudioPreset;
        explain.preset.ok = true;
        explain.preset.name = builtinStudioPresets[1].name;
        explain.hasProfile = true;
        explain.profile.kind = ToolResult::loadMusicProfile;
        explain.profile.ok = true;
        explain.profile.name = "flat";
        c.onTurnOutcome (explain, before);

        panel.addMessage (Kind::user, TRANS ("Less reverb"));
        TurnOutcome refused;
        // A refused key has an HTTP status and the server's text; the unreachable case below has
        // status 0 and no text, as no answer came.
        refused.error = { assistant::ProviderErrorKind::keyRefused, 401, "bad key" };
        c.onTurnOutcome (refused, before);
        TurnOutcome down;
        down.error = { assistant::ProviderErrorKind::unreachable, 0, {} };
        c.onTurnOutcome (down, before);
    }, ctx);
}

namespace
{
// The main window 1100 px wide on a screen of the page's size, the panel opened and a card that
// changes Echo, the long reverb and the harmony applied (their controls glow).
gallery::Page onScreen (int screenWidth, const gallery::Context& ctx)
{
    storeSettings (true);
    auto page = std::make_unique<gallery::EditorPage> (true);
    auto* raw = page.get();
    // Only the width is forced; the editor keeps its own height.
    raw->editor->setSize (1100, raw->editor->getHeight());
    gallery::Page result (std::move (page));
    const auto context = ctx;
    result.afterShown = [raw, screenWidth, context] {
        // The page around the window stands for its frame: the screen is that much wider.
        raw->editor->pagesState().userAreaOverride = [raw, screenWidth] (juce::Rectangle<int> page) {
            // Example: on a 1280 px screen, with a page 40 px wider than the 1100 px editor, the
            // area becomes 1320 px wide. Without the extra 40 px the frame would eat into the room
            // beside the window.
            return page.withWidth (screenWidth + page.getWidth() - raw->editor->getWidth());
        };
        raw->editor->showAssistantPanel (true);
        auto* c = raw->editor->getAssistantController();
        if (c == nullptr)
            return;
        c->getPanel().addMessage (Kind::user, TRANS ("Less reverb"));
        auto before = snapshotBefore();
        // snapshotBefore has neither of these, and the patch below changes both, so their old
        // values are added for the card's rows.
        before.params["ECHO_MIX"] = 30.0;
        before.params["HARMONY_MIX"] = 40.0;
        c->onTurnOutcome (patchOutcome (pick (context, "A drier sound with a softer echo.",
                                              "Kh\xc3\xb4 h\xc6\xa1n, ti\xe1\xba\xbfng v\xe1\xbb\x8dng nh\xe1\xba\xb9 h\xc6\xa1n."),
                                        pick (context, "A drier room", "Ph\xc3\xb2ng kh\xc3\xb4 h\xc6\xa1n"),
                                        { { "REVERB_MIX", 22.0 }, { "ECHO_MIX", 18.0 }, { "HARMONY_MIX", 30.0 } }, 1),
                          before);
        c->applyCard (0);
    };
    return result;
}
} // namespace

// Leaves 180 px beside the 1100 px window, the tight case; the 1920 px page below leaves 820 px.
MIREL_GALLERY_PAGE ("assistant/screen-1280x800", 1280, 800)
{
    return onScreen (1280, ctx);
}

MIREL_GALLERY_PAGE ("assistant/screen-1920x1080", 1920, 1080)
{
    return onScreen (1920, ctx);
}

