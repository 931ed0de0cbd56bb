// The Settings page's "Audio recording" and "Compact mode" sections: the floating record button's
// and the edge bar's settings, stored on the processor's state tree.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "quick/EdgeBarSettings.h"
#include "quick/ui/EdgeBar.h"
#include "takes/ui/FloatingRecorder.h"

#include <algorithm>

namespace
{
using Row = SettingsPanel::Row;
using Kind = SettingsPanel::RowKind;

// The title, subtitle and choices arrive as untranslated keys marked with NEEDS_TRANS and are
// looked up here, so rebuilding the rows after a language change gives new text. A null subtitle
// leaves the description empty. selected is stored as given, so a caller with a value that may be
// out of range must clamp it first.
Row choiceRow (int id, int icon, const char* title, const char* subtitle, std::initializer_list<const char*> choices,
               int selected)
{
    Row r;
    r.id = id;
    r.kind = Kind::segmented;
    r.icon = icon;
    r.title = TRANS (title);
    if (subtitle != nullptr)
        r.description = TRANS (subtitle);
    for (auto* c : choices)
        r.options.add (TRANS (c));
    r.selectedIndex = selected;
    return r;
}

// value is a fraction, not a percentage. The slider bounds of 0.2 and 1.0 are the ones
// compactSettingsSlider clamps to, so change both places together. The label is rounded to whole
// percent: 0.85 becomes "85%".
Row opacityRow (int id, const char* title, const char* subtitle, double value)
{
    Row r;
    r.id = id;
    r.kind = Kind::slider;
    r.icon = 112;
    r.title = TRANS (title);
    r.description = TRANS (subtitle);
    r.value = (float) value;
    r.minimum = 0.2f;
    r.maximum = 1.0f;
    r.step = 0.05f;
    r.valueText = juce::String (juce::roundToInt (value * 100.0)) + "%";
    return r;
}

// The position in this list is the stored size: compactSettingsChoice writes the index, 0 for
// Small up to 3 for Extra large, so reordering the names would change what saved settings mean.
// The list is a named object at namespace scope, which keeps its backing array alive for later
// calls.
const std::initializer_list<const char*> sizeChoices = { NEEDS_TRANS ("Small"), NEEDS_TRANS ("Medium"),
                                                         NEEDS_TRANS ("Large"), NEEDS_TRANS ("Extra large") };
// Off comes first so that a bool maps to the index as 0 or 1, and the reactions read it back with
// index == 1.
const std::initializer_list<const char*> offOn = { NEEDS_TRANS ("Off"), NEEDS_TRANS ("On") };

} // namespace

// The row ids tie these rows to their reactions: 60, 61 and 62 are answered by
// compactSettingsChoice, 63 by compactSettingsSlider. The place in the list sets the order on the
// page, so rows can move freely but their ids cannot.
std::vector<SettingsPanel::Row> LarimonAudioProcessorEditor::recordButtonSettingsRows() const
{
    auto& p = processor;
    return {
        choiceRow (60, 34, NEEDS_TRANS ("Floating record button"),
                   NEEDS_TRANS ("A small button above every window: start and stop a take without going back to Mirel. Drag it anywhere"),
                   { NEEDS_TRANS ("Show while recording"), NEEDS_TRANS ("Always show"), NEEDS_TRANS ("Off") },
                   readFloatingRecorderMode (p)),
        choiceRow (61, 144, NEEDS_TRANS ("Floating button size"),
                   NEEDS_TRANS ("Small for a laptop screen, larger for a big screen or a TV you look at from further away"),
                   sizeChoices, readFloatingRecorderSize (p)),
        opacityRow (63, NEEDS_TRANS ("Floating button opacity"),
                    NEEDS_TRANS ("How see-through the button is while it waits. It is fully visible under the mouse and while recording"),
                    readFloatingRecorderOpacity (p)),
        choiceRow (62, 89, NEEDS_TRANS ("Snap to the screen edge"),
                   NEEDS_TRANS ("On: the button moves to the nearer side when you let it go. Off: it stays where you drop it"),
                   offOn, readFloatingRecorderSnap (p) ? 1 : 0),
    };
}

// Takes a snapshot of the stored edge bar settings. Rows 80 to 85 and the button rows from 90 up
// are answered by compactSettingsChoice, row 86 by compactSettingsSlider, and row 88, which is an
// action, by settingsRowClicked.
std::vector<SettingsPanel::Row> LarimonAudioProcessorEditor::compactModeSettingsRows() const
{
    auto& p = processor;
    const auto placement = edgebar::readEdgeBarPlacement (p);
    const bool free = placement.edge == edgebar::Free;

    std::vector<Row> rows;
    Row now;
    now.id = 88;
    now.kind = Kind::action;
    now.icon = 152;
    now.title = TRANS ("Turn on compact mode now");
    now.description = TRANS ("The window hides and a small row of buttons stays above every app. The M logo on the bar brings the window back");
    rows.push_back (now);
    // The choice index is the edge value itself and is written back unchanged, so the five names
    // must keep the order of the edge values. The clamp keeps a stored number outside 0 to 4 from
    // selecting a choice that does not exist.
    rows.push_back (choiceRow (80, 92, NEEDS_TRANS ("Position"),
                               NEEDS_TRANS ("Left / right: a vertical bar. Top / bottom: a horizontal bar. Free: it stays where you drop it"),
                               { NEEDS_TRANS ("Left"), NEEDS_TRANS ("Right"), NEEDS_TRANS ("Top"), NEEDS_TRANS ("Bottom"),
                                 NEEDS_TRANS ("Free position") },
                               juce::jlimit (0, 4, placement.edge)));
    rows.push_back (choiceRow (81, 132, NEEDS_TRANS ("Point on the edge"),
                               NEEDS_TRANS ("Where on its edge the bar sits. Dragging the bar by its grip also picks the edge and the point"),
                               { NEEDS_TRANS ("Start"), NEEDS_TRANS ("Middle"), NEEDS_TRANS ("End") },
                               juce::jlimit (0, 2, placement.align)));
    // A point on the edge means something only while the bar sits on an edge, and the direction
    // row below only while it is free, so one of the two is always disabled. rows.back() has to
    // follow its own push_back directly.
    rows.back().enabled = ! free;
    // Vertical is index 0, so the flag is turned round here, and compactSettingsChoice turns it
    // back with index == 0.
    rows.push_back (choiceRow (82, 125, NEEDS_TRANS ("Direction when free"), NEEDS_TRANS ("A free bar can stand up or lie down"),
                               { NEEDS_TRANS ("Vertical"), NEEDS_TRANS ("Horizontal") }, placement.freeVertical ? 0 : 1));
    rows.back().enabled = free;
    rows.push_back (choiceRow (83, 144, NEEDS_TRANS ("Button size"),
                               NEEDS_TRANS ("On a small screen the bar takes a smaller size by itself so every button fits"),
                               sizeChoices, edgebar::readEdgeBarSize (p)));
    rows.push_back (choiceRow (84, 45, NEEDS_TRANS ("Names under the icons"),
                               NEEDS_TRANS ("Easier to recognise, the bar gets a little longer"), offOn,
                               edgebar::readEdgeBarLabels (p) ? 1 : 0));
    // The cast uses the enum's number as the choice index, so its values must follow the order on,
    // with Ctrl, off.
    rows.push_back (choiceRow (85, 121, NEEDS_TRANS ("Scroll to change levels"),
                               NEEDS_TRANS ("The wheel only works after the mouse rests on a button for a moment, so scrolling past the bar changes nothing"),
                               { NEEDS_TRANS ("On"), NEEDS_TRANS ("With Ctrl held"), NEEDS_TRANS ("Off") },
                               (int) edgebar::readEdgeBarWheel (p)));
    rows.push_back (opacityRow (86, NEEDS_TRANS ("Bar opacity while idle"),
                                NEEDS_TRANS ("How see-through the bar is while you don't use it. It is fully visible under the mouse and while recording"),
                                edgebar::readEdgeBarOpacity (p)));

    const auto shown = edgebar::readEdgeBarButtons (p);
    for (int kind = 0; kind < edgebar::numButtonKinds; ++kind)
    {
        // The kind is carried in the id: kind 3 becomes row 93, and compactSettingsChoice
        // subtracts 90 to get 3 again. Ids from 90 up to 90 + numButtonKinds - 1 are therefore
        // taken.
        Row r = choiceRow (90 + kind, edgebar::edgeBarIcon (kind), NEEDS_TRANS ("Button: %1"), nullptr,
                           { NEEDS_TRANS ("Hide"), NEEDS_TRANS ("Show") },
                           std::find (shown.begin(), shown.end(), kind) != shown.end() ? 1 : 0);
        // choiceRow has already translated the pattern with "%1" still in it, so a translation may
        // put the button's name where its grammar needs it. The name is translated separately.
        r.title = r.title.replace ("%1", TRANS (edgebar::edgeBarLabel (kind)));
        rows.push_back (r);
    }
    return rows;
}

// Call this after the new value has been stored, since the bar is told to reload. Without a bar
// there is nothing to update and the stored value stays in the state.
void LarimonAudioProcessorEditor::refreshEdgeBarSettings()
{
    if (edgeBar != nullptr)
        edgeBar->reloadAndPlace();
}

// Returns true when the row belongs to these sections, also if the choice changed nothing. Indices
// are clamped or mapped before they are stored, and the null undo manager keeps these changes out
// of undo. Settings are written first, then the live button or bar is brought in line.
bool LarimonAudioProcessorEditor::compactSettingsChoice (int rowId, int index)
{
    auto& state = processor.parameters.state;
    // A new size or snap rule can leave the floating button off its edge or partly off the screen.
    // It is moved according to the rule, and the corrected position is saved last. The rule is
    // read back from the state, so the property must be set before this runs.
    const auto applySnapRule = [this] {
        auto* f = floatingRecorder.get();
        if (f == nullptr)
            return;
        if (readFloatingRecorderSnap (processor))
            f->snapToEdge();
        else
            f->clampToScreen();
        f->savePosition();
    };
    // Reads the whole placement, changes one field and writes it back, so choosing another edge
    // keeps the stored alignment and free direction.
    const auto changePlacement = [this] (std::function<void (edgebar::Placement&)> change) {
        auto placement = edgebar::readEdgeBarPlacement (processor);
        change (placement);
        edgebar::writeEdgeBarPlacement (processor, placement);
        refreshEdgeBarSettings();
    };

    switch (rowId)
    {
        case 60: setFloatingRecorderMode (juce::jlimit (0, 2, index)); return true;
        case 61:
            state.setProperty ("floatingRecorderSize", juce::jlimit (0, 3, index), nullptr);
            if (auto* f = floatingRecorder.get())
            {
                f->hideTip();
                // The layout is updated before the snap rule is applied, so the position is worked
                // out from the button's new bounds.
                f->updateLayout();
                applySnapRule();
            }
            return true;
        case 62:
            state.setProperty ("floatingRecorderSnap", index == 1, nullptr);
            applySnapRule();
            return true;
        case 80: changePlacement ([index] (edgebar::Placement& pl) { pl.edge = juce::jlimit (0, 4, index); }); return true;
        case 81: changePlacement ([index] (edgebar::Placement& pl) { pl.align = juce::jlimit (0, 2, index); }); return true;
        case 82: changePlacement ([index] (edgebar::Placement& pl) { pl.freeVertical = index == 0; }); return true;
        case 83:
            state.setProperty ("edgeBarSize", juce::jlimit (0, 3, index), nullptr);
            refreshEdgeBarSettings();
            return true;
        case 84:
            state.setProperty ("edgeBarLabels", index == 1, nullptr);
            refreshEdgeBarSettings();
            return true;
        case 85:
            // The wheel setting is stored as a word, not a number: 0 or less gives "on", 1 gives
            // "modifier" and anything higher gives "off".
            state.setProperty ("edgeBarWheel", index <= 0 ? "on" : (index == 1 ? "modifier" : "off"), nullptr);
            refreshEdgeBarSettings();
            return true;
        default: break;
    }
    // What is left can only be a button row. Other ids return false and leave the state untouched.
    if (rowId < 90 || rowId >= 90 + edgebar::numButtonKinds)
        return false;
    const int kind = rowId - 90;
    auto shown = edgebar::readEdgeBarButtons (processor);
    // The kind is removed before it may be added, so choosing Show twice cannot list it twice. A
    // shown kind goes to the end: showing 2 in 0, 2, 5 gives 0, 5, 2.
    shown.erase (std::remove (shown.begin(), shown.end(), kind), shown.end());
    if (index == 1)
        shown.push_back (kind);
    edgebar::writeEdgeBarButtons (processor, shown);
    refreshEdgeBarSettings();
    return true;
}

bool LarimonAudioProcessorEditor::compactSettingsSlider (int rowId, float value)
{
    if (rowId != 63 && rowId != 86)
        return false;
    // A NaN would pass through jlimit, because its comparisons are all false, and end up in the
    // saved state. Non-finite values become 0.8 instead, and 0.05 becomes 0.2.
    const double v = std::isfinite (value) ? juce::jlimit (0.2, 1.0, (double) value) : 0.8;
    auto& state = processor.parameters.state;
    if (rowId == 86)
    {
        state.setProperty ("edgeBarOpacity", v, nullptr);
        return true;
    }
    state.setProperty ("floatingRecorderOpacity", v, nullptr); // the recorder's next tick follows it
    return true;
}
