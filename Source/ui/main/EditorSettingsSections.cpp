// The Settings page: opening it, its sections and the rows of "Audio", "Appearance", "Community"
// and "Session", built afresh from the current state each time the panel asks.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantSettingsPage.h"
#include "takes/ui/FloatingRecorder.h"

namespace
{
using Row = SettingsPanel::Row;
using Kind = SettingsPanel::RowKind;

// Expects text that is already translated, unlike makeBadgeRow, which takes a key and translates
// it itself.
Row makeRow (int id, Kind kind, int icon, const juce::String& title, const juce::String& subtitle = {})
{
    Row r;
    r.id = id;
    r.kind = kind;
    r.icon = icon;
    r.title = title;
    r.description = subtitle;
    return r;
}

// A translated label whose bracketed end is the subtitle: "Title [what it does]".
Row makeBadgeRow (int id, int icon, const char* label)
{
    // Title and subtitle share one translation key, so the label is translated whole and split
    // afterwards. A translator has to keep the square brackets.
    Row r = makeRow (id, Kind::action, icon, TRANS (label));
    juce::String title, detail;
    // Both halves must hold text. If a translation lost its brackets or one half is empty, the row
    // keeps the whole label as its title and has no description.
    if (splitBracketBadge (r.title, title, detail) && title.isNotEmpty() && detail.isNotEmpty())
    {
        r.title = title;
        r.description = detail;
    }
    return r;
}

juce::StringArray translated (std::initializer_list<const char*> texts)
{
    juce::StringArray out;
    for (auto* t : texts)
        out.add (TRANS (t));
    return out;
}

// The order is the stored text size, 0 to 2. NEEDS_TRANS only marks the words here; they are
// translated when the row is built, so they follow the current language.
const char* const textSizeChoices[] = { NEEDS_TRANS ("Normal text"), NEEDS_TRANS ("Large text"),
                                        NEEDS_TRANS ("Extra large text") };
} // namespace

//==============================================================================
void LarimonAudioProcessorEditor::openSettingsPage()
{
    // A section asked for by setting settingsSectionShown first (the assistant does) wins once.
    openSettings (std::exchange (settingsSectionShown, -1));
}

// A negative section keeps the remembered one, which is how the page reopens in place after a
// language or text size change. The panel receives a function that builds the sections, not
// finished rows, so it can ask again when something has changed.
void LarimonAudioProcessorEditor::openSettings (int section)
{
    if (section >= 0)
        SettingsPanel::rememberedSection = section;
    // The panel's callbacks hold this weak pointer instead of the window itself, because the panel
    // may still call them while the window is going away.
    const WeakEditor weak (this);
    auto panel = std::make_unique<SettingsPanel> (
        *lookAndFeel, [weak] { return buildSettingsSections (weak); }, SettingsPanel::rememberedSection);
    panel->onRowClick = [weak] (int id, juce::Rectangle<int> area) { settingsRowClicked (weak, id, area); };
    panel->onChoice = [weak] (int id, int index) { settingsChoiceMade (weak, id, index); };
    panel->onValue = [weak] (int id, float value) { settingsSliderMoved (weak, id, value); };
    // Must be set before the panel is moved into the modal, since the local pointer is null from
    // then on. The modal owns the panel, and settingsPage.panel merely watches it and turns null
    // when it is deleted.
    settingsPage.panel = panel.get();
    studioModal->prepare (TRANS ("Settings"), TRANS ("Audio, appearance, language and session"), 1, 960);
    studioModal->open (std::move (panel));
}

// The panel can exist without being on screen, so callers that need a visible page get null in
// that case too.
SettingsPanel* LarimonAudioProcessorEditor::getShownSettingsPanel() const
{
    auto* panel = settingsPage.panel.getComponent();
    return panel != nullptr && panel->isShowing() ? panel : nullptr;
}

// Opens a page inside Settings, for instance from another part of the window. A page that is
// already showing is reused and switched to the section; otherwise Settings is opened there first.
void LarimonAudioProcessorEditor::showSettingsSection (int section, const juce::String& title,
                                                       std::unique_ptr<juce::Component> page)
{
    if (getShownSettingsPanel() == nullptr)
        openSettings (section);
    // Asks for the panel itself, not the shown one, because a panel opened a moment ago need not
    // be showing yet. The section is chosen first, and the sub page is then placed over it.
    // Without a panel, the page is simply deleted on return.
    if (auto* panel = settingsPage.panel.getComponent())
    {
        panel->showSection (section);
        panel->showSubPage (title, std::move (page));
    }
}

//==============================================================================
std::vector<SettingsPanel::Tab> LarimonAudioProcessorEditor::buildSettingsSections (WeakEditor window)
{
    // Runs whenever the panel asks, so the window may be gone by now; the answer is then an empty
    // list.
    auto* w = window.getComponent();
    if (w == nullptr)
        return {};

    std::vector<SettingsPanel::Tab> tabs;
    // Several tabs are conditional, so positions are found anew on each build. This one stays -1
    // when there is no compact mode tab, and an index from an earlier build must not survive.
    w->settingsPage.compactModeSection = -1;
    const bool program = w->context.application;
    // Appends a tab and returns its index. In the program, Compact mode is 4 without the floating
    // recorder and 5 with it, because "Audio recording" then comes before it.
    const auto add = [&tabs] (const char* title, int icon, std::vector<Row> rows,
                              std::function<std::unique_ptr<juce::Component>()> content = {}) {
        tabs.push_back ({ TRANS (title), icon, std::move (rows), std::move (content) });
        return (int) tabs.size() - 1;
    };

    add (NEEDS_TRANS ("Audio"), 40, w->audioSettingsRows());
    add (NEEDS_TRANS ("Appearance"), 27, w->appearanceSettingsRows());
    add (NEEDS_TRANS ("Community"), 44,
         { makeBadgeRow (40, 44, NEEDS_TRANS ("Community Preset Library [Browse, rate and apply shared vocal chains]")),
           makeBadgeRow (41, 39, NEEDS_TRANS ("Quick Share Preset Code [Copy or paste a MR1:... preset code]")),
           makeBadgeRow (42, 156,
                         NEEDS_TRANS ("Report a problem to support [Sends your setup so Mirel support can find the cause]")) });
    // This tab has no rows. Its content is a function that makes the page on demand, so the window
    // is checked again at that time and not just when the list is built.
    if (program)
        add (NEEDS_TRANS ("AI Assistant"), 1, {}, [window]() -> std::unique_ptr<juce::Component> {
            auto* e = window.getComponent();
            if (e == nullptr)
                return {};
            auto page = std::make_unique<assistant::ui::AssistantSettingsPage> (*e->lookAndFeel);
            if (page->getHeight() == 0)
                page->setSize (600, 120); // the panel gives the width and keeps the page's own height
            // The page may call this long after it was made, so the window is looked up once more.
            // A window without an assistant controller has no connection to reload.
            page->onSettingsChanged = [window] {
                if (auto* owner = window.getComponent())
                    if (owner->assistantController != nullptr)
                        owner->assistantController->reloadConnection();
            };
            return page;
        });
    if (w->floatingRecorder != nullptr)
        add (NEEDS_TRANS ("Audio recording"), 34, w->recordButtonSettingsRows());
    if (program)
        w->settingsPage.compactModeSection = add (NEEDS_TRANS ("Compact mode"), 152, w->compactModeSettingsRows());
    // The session rows appear only where the context has deviceHolder set.
    if (w->context.deviceHolder)
    {
        std::vector<Row> rows { makeBadgeRow (20, 61, NEEDS_TRANS ("Save current state... [Export every setting to a file]")),
                                makeBadgeRow (21, 2, NEEDS_TRANS ("Load a saved state... [Restore settings from a file]")),
                                makeBadgeRow (22, 51, NEEDS_TRANS ("Reset to default state [Restore factory settings]")) };
        // Marks the reset row, which has to stay last in the list above for this to hit the right
        // one.
        rows.back().danger = true;
        add (NEEDS_TRANS ("Session"), 2, std::move (rows));
    }
    // About comes last, so its index depends on the tabs added before it and is kept for code that
    // wants to open it directly.
    w->settingsPage.aboutSection = add (NEEDS_TRANS ("About"), 57, {}, [window] { return makeAboutPage (window); });
    return tabs;
}

// The ids lead to the reactions: 70 goes to settingsChoiceMade, 71 to settingsSliderMoved and the
// others to settingsRowClicked. Current values are copied in as text, so they are as old as the
// last build.
std::vector<SettingsPanel::Row> LarimonAudioProcessorEditor::audioSettingsRows() const
{
    std::vector<Row> rows;
    rows.push_back (makeRow (1, Kind::action, 40, TRANS ("Audio Routing"),
                             TRANS ("Microphone, music, headphones and livestream in one place")));
    rows.push_back (makeRow (3, Kind::dropdown, 12, TRANS ("Microphone"),
                             TRANS ("Mute, soundcard input port and recording device")));
    rows.back().valueText = inputDisplayName;
    rows.push_back (makeRow (4, Kind::dropdown, 11, TRANS ("Music / Background"),
                             TRANS ("Where the background music is captured from")));
    rows.back().valueText = processor.getMusicCaptureDeviceName();
    rows.push_back (makeBadgeRow (2, 14, NEEDS_TRANS ("Auto Mic Setup [Calibrate gain, noise gate and compressor in 30 seconds]")));
    rows.push_back (makeRow (6, Kind::action, 59, TRANS ("Voice range"),
                             TRANS ("Measure a singer's range so Mirel can suggest the beat key that suits them")));
    rows.push_back (makeRow (5, Kind::action, 58, TRANS ("Audio health check"),
                             TRANS ("Loopback, virtual cables and routing status")));

    const bool speakers = isSpeakerModeOn();
    rows.push_back (makeRow (70, Kind::segmented, 41, TRANS ("Sing through speakers"),
                             TRANS ("Blocks feedback (the high ring) when you sing through speakers instead of headphones")));
    rows.back().options = translated ({ NEEDS_TRANS ("Off"), NEEDS_TRANS ("On") });
    rows.back().selectedIndex = speakers ? 1 : 0;
    // The three feedback rows below have a use only in speaker mode, so with it off the list ends
    // here.
    if (! speakers)
        return rows;

    rows.push_back (makeRow (71, Kind::slider, 36, TRANS ("Feedback sensitivity"),
                             TRANS ("Higher catches feedback sooner but may also catch a long held note; lower waits to be sure")));
    {
        // The reference points into the vector and is valid only until the next push_back, which
        // may move the rows. The braces end its life before that.
        auto& r = rows.back();
        // The raw value is in the parameter's own units, the same ones settingsSliderMoved
        // receives, and not the host's 0 to 1. If the parameter is not found, the slider shows 0.
        auto* value = processor.parameters.getRawParameterValue (ParamIDs::AFS_SENS);
        r.value = value != nullptr ? value->load() : 0.0f;
        r.minimum = 0.0f;
        r.maximum = 100.0f;
        r.step = 5.0f;
        r.valueText = juce::String (juce::roundToInt (r.value)) + "%";
    }
    rows.push_back (makeRow (72, Kind::action, 59, TRANS ("Feedback test"),
                             TRANS ("Finds the frequencies your speakers feed back on and blocks them in advance (about 20 seconds)")));

    // Works on a copy of the notch states. Saved notches are counted only among the active ones,
    // so the second number can never exceed the first: six active with four saved reads as 6
    // frequencies, 4 from the feedback test.
    FeedbackSuppressor::AllNotches notches {};
    processor.feedbackSuppressor.exportNotchStates (notches);
    int active = 0, fixed = 0;
    for (const auto& n : notches)
        if (n.active != 0)
        {
            ++active;
            fixed += n.saved != 0 ? 1 : 0;
        }
    const int caught = processor.feedbackSuppressor.getDetectionCount();
    // The numbers are put in after translation, so a translation may place the three markers in
    // another order as long as it keeps them.
    const auto subtitle = active == 0
                              ? TRANS ("None yet")
                              : TRANS ("%n% frequencies (%f% from the feedback test), feedback caught %c% times this "
                                       "session. Click to remove them")
                                    .replace ("%n%", juce::String (active))
                                    .replace ("%f%", juce::String (fixed))
                                    .replace ("%c%", juce::String (caught));
    rows.push_back (makeRow (73, Kind::action, 25, TRANS ("Blocked frequencies"), subtitle));
    // With nothing blocked there is nothing to remove, so the row cannot be clicked.
    rows.back().enabled = active > 0;
    return rows;
}

std::vector<SettingsPanel::Row> LarimonAudioProcessorEditor::appearanceSettingsRows() const
{
    std::vector<Row> rows;
    rows.push_back (makeRow (10, Kind::themeGrid, 84, TRANS ("Colour theme"),
                             TRANS ("Every preset is free. Switch quickly from the palette button in the title bar")));
    {
        auto& r = rows.back();
        // The cards, the selected index and settingsChoiceMade all rely on the order of this list,
        // so do not sort or filter it in just one place.
        const auto ids = theme::allPresetIds();
        for (int id : ids)
        {
            const auto& preset = theme::presetById (id);
            r.cards.push_back ({ TRANS (preset.name), preset.palette });
        }
        // indexOf gives -1 if the current theme is not in the list, which matches none of the
        // cards.
        r.selectedIndex = ids.indexOf (theme::ensureLoaded().current.load());
        r.heightUnits = 3;
    }
    rows.push_back (makeRow (30, Kind::segmented, 82, TRANS ("Language"), TRANS ("Language of the whole interface")));
    // The first name is written as UTF-8 bytes and needs CharPointer_UTF8, because a plain char
    // string is taken as ASCII. It is not translated, so it reads the same in both languages.
    rows.back().options = { juce::String (juce::CharPointer_UTF8 ("Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t")), TRANS ("English") };
    // English is index 1 here, and settingsChoiceMade treats a nonzero index as English.
    rows.back().selectedIndex = i18n::ensureLoaded().english.load() ? 1 : 0;

    if (context.application)
    {
        rows.push_back (makeRow (31, Kind::segmented, 144, TRANS ("Text size"),
                                 TRANS ("For the whole app. Pick Extra large if small text is hard to read")));
        auto& r = rows.back();
        for (auto* t : textSizeChoices)
            r.options.add (TRANS (t));
        const int chosen = juce::jlimit (0, 2, getTextSize());
        // The size in use can be smaller than the chosen one when the screen is too small. With 2
        // chosen and 1 in use, "Large text" is selected and the description names it as the size
        // in use.
        const int inUse = juce::jlimit (0, 2, effectiveTextSize());
        r.selectedIndex = inUse;   // the size the screen shows, also when a larger one is chosen
        // The name is taken from the options, so they must be filled in before this point. It is
        // already translated there.
        if (inUse != chosen)
            r.description = TRANS ("This screen has no room for a larger size: %size% is in use")
                                .replace ("%size%", r.options[inUse]);
    }
    return rows;
}
