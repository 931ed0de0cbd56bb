/*
 * Builds the card and Talk menus and carries out the chosen entry. An open function takes a
 * snapshot of the current settings as a menu, passes it to showMenu, and later receives an id that
 * goes to the matching chosen function. The ids are the only link between the two sides, so a row
 * added, moved or renumbered in a make function needs the same change in its chosen function.
 * Parameter choices go through setPlainValue; shortcuts and the Talk music setting are stored in
 * quickActions, which is then told to save and notify.
 */
#include "quick/ui/QuickControlsPanel.h"

#include "GlobalHotkeys.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/ui/QuickControlsPanelCards.h"
#include "I18n.h"

namespace
{
// Translates the label but takes the detail as it comes, so callers translate details themselves.
MenuChoice choice (int id, const char* label, juce::String detail, bool ticked = false, bool enabled = true)
{
    return MenuChoice::make (id, TRANS (label), detail, ticked, enabled);
}

// Ids 1 and 2 mean set and remove in both the card menus and the Talk menu, so no other section
// may use them. A key code of 0 stands for no shortcut: the detail then reads None and Remove is
// disabled.
MenuSection shortcutSection (const juce::KeyPress& key)
{
    const bool hasKey = key.getKeyCode() != 0;
    return { TRANS ("Shortcut"),
             { choice (1, NEEDS_TRANS ("Set shortcut..."), hasKey ? hotkeyDisplayText (key) : TRANS ("None")),
               choice (2, NEEDS_TRANS ("Remove shortcut"), {}, false, hasKey) } };
}

struct Item
{
    const char* label;
    const char* detail;
};

// Rows get consecutive ids from firstId, so the chosen function recovers the row as id - firstId.
// A tickedIndex outside the list, such as -1, ticks nothing.
MenuSection listSection (const char* title, int firstId, std::initializer_list<Item> items, int tickedIndex)
{
    MenuSection section { TRANS (title), {} };
    int i = 0;
    for (const auto& item : items)
    {
        section.choices.push_back (choice (firstId + i, item.label, TRANS (item.detail), i == tickedIndex));
        ++i;
    }
    return section;
}
} // namespace

int QuickControlsPanel::nearestStep (float value, float a, float b, float c)
{
    // Strict comparisons settle ties downwards when the steps ascend. With 50, 75, 100 a value of
    // 62.5 is 12.5 from both lower steps and stays at 0; 90 first picks 75 at distance 15, then
    // 100 at distance 10, giving 2.
    int step = std::abs (value - b) < std::abs (value - a) ? 1 : 0;
    const float chosen = step == 1 ? b : a;
    if (std::abs (value - c) < std::abs (value - chosen))
        step = 2;
    return step;
}

ChoiceMenu QuickControlsPanel::makeCardMenu (int kind) const
{
    ChoiceMenu menu;
    menu.title = TRANS (quickcards::cardInfo (kind).title);
    // Choice parameters are read as floats, so they are rounded to get a row number.
    const auto index = [this] (const char* id) { return juce::roundToInt (parameterValue (id)); };
    // Each list has its own id block: 10 Harmony voice, 20 Harmony level, 40 Echo level, 50 Reverb
    // type, 60 Tune style, 70 Tune amount, 80 EQ. Keep them apart when adding a list, and add the
    // same range to cardMenuChosen.
    switch (kind)
    {
        case QuickActions::Music:
            menu.note = TRANS ("Quick switch options");
            menu.sections.push_back ({ TRANS ("EQ"), { choice (80, NEEDS_TRANS ("Music EQ"), TRANS ("8 bands, for your speakers and room")) } });
            break;
        case QuickActions::Mic:
            menu.note = TRANS ("Quick switch options");
            menu.sections.push_back ({ TRANS ("EQ"), { choice (80, NEEDS_TRANS ("Voice EQ"), TRANS ("6 bands, the colour of your voice")) } });
            break;
        case QuickActions::Tune:
        {
            menu.note = TRANS ("How your voice is pulled onto the notes of the Key / Scale");
            const int mode = index (ParamIDs::AUTOTUNE_MODE);
            // Rows run from gentle to hard, which is not the order of the parameter's values: mode
            // 1 ticks row 0 and mode 0 ticks row 1. The modes table in cardMenuChosen is the
            // inverse and must change together with this. An unknown mode ticks nothing.
            menu.sections.push_back (listSection (NEEDS_TRANS ("Tune style"), 60,
                                                  { { NEEDS_TRANS ("Natural"), NEEDS_TRANS ("Gentle and slow, keeps slides and ornaments - not heard as an effect") },
                                                    { NEEDS_TRANS ("Classic"), NEEDS_TRANS ("Clearly in tune, still a natural voice - most songs") },
                                                    { NEEDS_TRANS ("Hard Tune"), NEEDS_TRANS ("Snaps to each note at once - the robotic effect") } },
                                                  mode == 1 ? 0 : mode == 0 ? 1 : mode == 2 ? 2 : -1));
            // The amount can also be set freely with the wheel, so the tick marks the nearest
            // step, not an exact match. An amount of 80 ticks Medium.
            menu.sections.push_back (listSection (NEEDS_TRANS ("Correction amount"), 70,
                                                  { { NEEDS_TRANS ("Soft"), "50%" }, { NEEDS_TRANS ("Medium"), "75%" }, { NEEDS_TRANS ("Strong"), "100%" } },
                                                  nearestStep (parameterValue (ParamIDs::AUTOTUNE_AMOUNT), 50.0f, 75.0f, 100.0f)));
            break;
        }
        case QuickActions::Reverb:
            menu.note = TRANS ("The space your voice sits in");
            // Here the row number is the parameter value itself, so the rows must stay in the
            // order of the parameter's modes.
            menu.sections.push_back (listSection (NEEDS_TRANS ("Reverb Type"), 50,
                                                  { { NEEDS_TRANS ("Room"), NEEDS_TRANS ("Small and natural - talk, rap, fast songs") },
                                                    { NEEDS_TRANS ("Hall"), NEEDS_TRANS ("Long, warm tail - lower voices, most men") },
                                                    { NEEDS_TRANS ("Plate"), NEEDS_TRANS ("Bright and smooth - high voices, children, most women") },
                                                    { NEEDS_TRANS ("Lush Echo"), NEEDS_TRANS ("Long reverb with echo - bolero, slow ballads") } },
                                                  index (ParamIDs::REVERB_MODE)));
            break;
        case QuickActions::Harmony:
            menu.note = TRANS ("A second voice that follows your Key / Scale");
            // As with the reverb types, the row is stored directly as the voice: 3rd Down is row
            // 2, id 12, value 2.
            menu.sections.push_back (listSection (NEEDS_TRANS ("Harmony voice"), 10,
                                                  { { NEEDS_TRANS ("3rd Up"), NEEDS_TRANS ("The classic backing voice above the melody") },
                                                    { NEEDS_TRANS ("5th Up"), NEEDS_TRANS ("Open and powerful - great for choruses") },
                                                    { NEEDS_TRANS ("3rd Down"), NEEDS_TRANS ("A warm voice under the melody") },
                                                    { NEEDS_TRANS ("Octave Down"), NEEDS_TRANS ("Deep double one octave lower") },
                                                    { NEEDS_TRANS ("Octave Up"), NEEDS_TRANS ("Bright double one octave higher") } },
                                                  index (ParamIDs::HARMONY_VOICE)));
            menu.sections.push_back (listSection (NEEDS_TRANS ("Harmony level"), 20,
                                                  { { NEEDS_TRANS ("Soft"), "30%" }, { NEEDS_TRANS ("Medium"), "50%" }, { NEEDS_TRANS ("Strong"), "75%" } },
                                                  nearestStep (parameterValue (ParamIDs::HARMONY_MIX), 30.0f, 50.0f, 75.0f)));
            break;
        case QuickActions::Echo:
            menu.note = TRANS ("Repeats of your voice after each phrase");
            menu.sections.push_back (listSection (NEEDS_TRANS ("Echo level"), 40,
                                                  { { NEEDS_TRANS ("Soft"), "12%" }, { NEEDS_TRANS ("Medium"), "22%" }, { NEEDS_TRANS ("Strong"), "38%" } },
                                                  nearestStep (parameterValue (ParamIDs::ECHO_MIX), 12.0f, 22.0f, 38.0f)));
            break;
        default:
            break;
    }
    // Added after the switch, so every card ends with its shortcut entries. The clamp keeps the
    // array access in range for any kind.
    menu.sections.push_back (shortcutSection (quickActions.toggleKeys[(size_t) juce::jlimit (0, 5, kind)]));
    return menu;
}

ChoiceMenu QuickControlsPanel::makeTalkMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Talk");
    menu.note = TRANS ("Turns Tune, Reverb, Echo and Harmony off and the music down to talk to your viewers. Sing puts back what it changed");
    const int music = quickActions.talkMusic;
    // talkMenuChosen stores id - 10 as talkMusic, so these ids must keep following the numeric
    // values of the three modes.
    menu.sections.push_back ({ TRANS ("Music while talking"),
                               { choice (10, NEEDS_TRANS ("Turn down"), "15%", music == QuickActions::TurnDown),
                                 choice (11, NEEDS_TRANS ("Mute fully"), {}, music == QuickActions::Mute),
                                 choice (12, NEEDS_TRANS ("Leave as it is"), {}, music == QuickActions::Leave) } });
    menu.sections.push_back (shortcutSection (quickActions.talkKey));
    return menu;
}

// Takes the value in the parameter's own units, moves it to the nearest legal step and normalises
// it, because the host is notified in 0..1. On a plain 0 to 100 range, 75 is sent as 0.75. An
// unknown id is ignored.
void QuickControlsPanel::setPlainValue (const char* id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
}

void QuickControlsPanel::cardMenuChosen (int kind, int id)
{
    // Past this check kind is a valid index into toggleKeys, and an id of 0 or less, meaning no
    // choice, has no effect.
    if (kind < QuickActions::Music || kind > QuickActions::Echo || id <= 0)
        return;
    // Music and Mic share id 80; the kind decides which EQ is asked for. Nothing on the panel
    // changes, so it returns without a repaint.
    if (id == 80)
    {
        if (onOpenEq)
            onOpenEq (kind == QuickActions::Music);
        return;
    }
    // Called after the new setting is written, so the effect comes on with the chosen style or
    // amount already in place. The change message tells the listeners of quickActions, this panel
    // among them.
    auto switchOn = [this] (const char* param) {
        setPlainValue (param, 1.0f);
        quickActions.sendChangeMessage();
    };
    if (id == 1)
    {
        // The capture dialog calls this later with the pressed key, and the result of
        // setToggleShortcut goes back to it.
        openShortcutCapture (quickcards::cardInfo (kind).title,
                             [this, kind] (const juce::KeyPress& k) { return quickActions.setToggleShortcut (kind, k); });
    }
    else if (id == 2)
    {
        // The key is emptied first, so both registering and saving work from the state without it.
        quickActions.toggleKeys[(size_t) kind] = {};
        quickActions.registerHotkeys();
        quickActions.saveAndNotify();
    }
    else if (kind == QuickActions::Harmony && id >= 10 && id <= 14)
    {
        setPlainValue (ParamIDs::HARMONY_VOICE, (float) (id - 10));
        switchOn (ParamIDs::HARMONY_ON);
    }
    else if (kind == QuickActions::Harmony && id >= 20 && id <= 22)
    {
        const float levels[] = { 30.0f, 50.0f, 75.0f };
        setPlainValue (ParamIDs::HARMONY_MIX, levels[id - 20]);
    }
    else if (kind == QuickActions::Echo && id >= 40 && id <= 42)
    {
        const float levels[] = { 12.0f, 22.0f, 38.0f };
        setPlainValue (ParamIDs::ECHO_MIX, levels[id - 40]);
        switchOn (ParamIDs::ECHO_ON);
    }
    else if (kind == QuickActions::Reverb && id >= 50 && id <= 53)
    {
        setPlainValue (ParamIDs::REVERB_MODE, (float) (id - 50));
        switchOn (ParamIDs::REVERB_ON);
    }
    else if (kind == QuickActions::Tune && id >= 60 && id <= 62)
    {
        // Turns the menu row back into the parameter value: Classic is id 61, row 1, mode 0.
        const int modes[] = { 1, 0, 2 };
        const int mode = modes[id - 60];
        setPlainValue (ParamIDs::AUTOTUNE_MODE, (float) mode);
        // Runs between setting the mode and switching Tune on, so the preset is applied before the
        // switch parameter is set.
        processor.applyTuneModePreset (mode);
        switchOn (ParamIDs::TUNE_ON);
    }
    else if (kind == QuickActions::Tune && id >= 70 && id <= 72)
    {
        const float amounts[] = { 50.0f, 75.0f, 100.0f };
        setPlainValue (ParamIDs::AUTOTUNE_AMOUNT, amounts[id - 70]);
        switchOn (ParamIDs::TUNE_ON);
    }
    repaint();
}

void QuickControlsPanel::talkMenuChosen (int id)
{
    if (id == 1)
    {
        // The title is passed as a translation key, since openShortcutCapture translates it.
        openShortcutCapture (NEEDS_TRANS ("Talk"), [this] (const juce::KeyPress& k) { return quickActions.setTalkShortcut (k); });
    }
    else if (id == 2)
    {
        quickActions.talkKey = {};
        quickActions.registerHotkeys();
        quickActions.saveAndNotify();
    }
    else if (id >= 10 && id <= 12)
    {
        // Stores the row as the mode, so id 11, Mute fully, becomes 1. No parameter is touched
        // here.
        quickActions.talkMusic = id - 10;
        quickActions.saveAndNotify();
    }
    repaint();
}

void QuickControlsPanel::openCardMenu (int kind)
{
    // The answer can arrive after the panel has been deleted; the SafePointer then reads as null
    // and the choice is dropped. An id of 0 means nothing was picked.
    juce::Component::SafePointer<QuickControlsPanel> self (this);
    showMenu (makeCardMenu (kind), [self, kind] (int id) {
        if (self != nullptr && id != 0)
            self->cardMenuChosen (kind, id);
    });
}

void QuickControlsPanel::openTalkMenu()
{
    juce::Component::SafePointer<QuickControlsPanel> self (this);
    // The ticks show the settings at the moment of opening, since the menu is built before it is
    // shown.
    showMenu (makeTalkMenu(), [self] (int id) {
        if (self != nullptr && id != 0)
            self->talkMenuChosen (id);
    });
}
