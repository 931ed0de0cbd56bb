// The take voice panel's preset box: its label, the picker's items, and applying a preset.

#include "takes/editor/ui/TakeVoicePanel.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetNames.h"
#include "presets/StudioPresets.h"
#include "presets/UserPresets.h"
#include "services/JsonFields.h"
#include "takes/editor/TakeChain.h"
#include "ui/TextMeasure.h"

namespace voicepanelpresets
{
using studiopresets::firstOnlineIndex;
using studiopresets::firstUserIndex;

// Read anew at each call, so labels built after a language switch follow the new setting.
bool englishInterface() { return i18n::ensureLoaded().english.load(); }

// A chain stores this key as its source, and favourites are looked up by it. A change to the
// prefix or to a name in the table would cut existing chains and stars off from their preset.
juce::String builtinSourceKey (int row) { return "mirel:" + juce::String::fromUTF8 (builtinStudioPresets[(size_t) row].name); }

// "Tune %1 %" or "Tune off", then "Reverb n %" above 0.5.
juce::String userPresetLine (const UserPreset& preset)
{
    juce::StringArray parts;
    const auto* tune = preset.values.getVarPointer ("AUTOTUNE_AMOUNT");
    // A preset without AUTOTUNE_AMOUNT counts as 0. The text goes by the rounded number: 35.6
    // reads "Tune 36 %", while 0.4 rounds to 0 and reads "Tune off".
    const int amount = tune != nullptr ? juce::roundToInt (jsonNumber (*tune, 0.0)) : 0;
    parts.add (amount > 0 ? TRANS ("Tune %1 %").replace ("%1", juce::String (amount)) : TRANS ("Tune off"));
    // The 0.5 limit keeps "Reverb 0 %" from appearing: 0.6 is shown as 1 %, 0.4 is left out.
    if (const auto* reverb = preset.values.getVarPointer ("REVERB_MIX"))
        if (jsonNumber (*reverb, 0.0) > 0.5)
            parts.add (TRANS ("Reverb") + " " + juce::String (juce::roundToInt (jsonNumber (*reverb, 0.0))) + " %");
    return parts.joinIntoString (textmeasure::separator());
}
} // namespace voicepanelpresets

using namespace voicepanelpresets;

// Compares the chain's source with the keys applyPreset stores: built-in rows first, then online,
// then user presets. Numbers start at 1, so 0 is free to mean no match, as for "recorded", "live"
// or a preset that has since been deleted or renamed. User presets are matched by name, so the
// first of two equal names wins.
int TakeVoicePanel::selectedPresetNumber() const
{
    const auto source = chainSource (chain);
    for (int row = 0; row < numBuiltinStudioPresets; ++row)
        if (source == builtinSourceKey (row))
            return row + 1;
    const auto snapshot = processor.studioPresets->getSnapshot();
    for (size_t i = 0; i < snapshot->online.size(); ++i)
        if (source == "online:" + snapshot->online[i].key)
            return firstOnlineIndex + (int) i;
    const auto users = loadUserPresets (userPresetsFile());
    for (size_t i = 0; i < users.size(); ++i)
        if (source == "user:" + users[i].name)
            return firstUserIndex + (int) i;
    return 0;
}

// Built-in and online presets show their present list name. Other sources show what follows the
// first colon, so "user:My: mix" gives "My: mix", and an online preset no longer in the list shows
// its key. A source without a colon gives an empty name.
juce::String TakeVoicePanel::chainSourceLabel() const
{
    const auto source = chainSource (chain);
    juce::String label;
    if (source == "recorded")
        label = TRANS ("As recorded");
    else if (source == "live")
        label = TRANS ("Current settings");
    else
    {
        const int n = selectedPresetNumber();
        // This snapshot is taken apart from the one in selectedPresetNumber, so the index is
        // checked against its size again before use.
        const auto snapshot = processor.studioPresets->getSnapshot();
        if (n >= 1 && n <= numBuiltinStudioPresets)
            label = studiopresets::builtinListName (n - 1);
        else if (n >= firstOnlineIndex && n - firstOnlineIndex < (int) snapshot->online.size())
        {
            const auto& preset = snapshot->online[(size_t) (n - firstOnlineIndex)];
            label = englishInterface() ? preset.nameEn : preset.nameVi;
        }
        else
            label = source.containsChar (':') ? source.fromFirstOccurrenceOf (":", false, false) : juce::String();
    }
    if (isChainEdited (chain))
        label << textmeasure::separator() << TRANS ("edited");
    return label;
}

// An item's number is its position in the full list, not in the list shown. Leaving out a hidden
// preset therefore shifts no other number, and applyPreset can turn a number straight back into an
// index.
std::vector<PresetPicker::Entry> TakeVoicePanel::buildPresetItems() const
{
    const auto favourites = loadFavorites (presetFavoritesFile());
    const bool english = englishInterface();
    const auto snapshot = processor.studioPresets->getSnapshot();
    const int selected = selectedPresetNumber();

    std::vector<PresetPicker::Entry> items;
    const auto add = [&] (int number, int group, juce::String name, juce::String detail, juce::String key) {
        // Worked out before the next statement, which moves key away.
        const bool star = indexOfIgnoringCase (favourites, key) >= 0;
        items.push_back ({ number, group, std::move (name), std::move (detail), std::move (key), star });
    };
    for (int row = 0; row < numBuiltinStudioPresets; ++row)
    {
        // Rows beyond the end of the snapshot's list count as visible. A hidden row stays in while
        // it is the chain's preset, so the picker can still show the current choice.
        const bool hidden = row < (int) snapshot->builtins.size() && snapshot->builtins[(size_t) row].hidden;
        if (hidden && selected != row + 1)
            continue;
        add (row + 1, row < studiopresets::firstFolkRow ? 1 : 2, studiopresets::builtinListName (row),
             studiopresets::builtinDescription (*snapshot, row, english), builtinSourceKey (row));
    }
    for (size_t i = 0; i < snapshot->online.size(); ++i)
    {
        // Unlike a built-in row, a hidden online preset is left out even while it is selected.
        const auto& preset = snapshot->online[i];
        if (! preset.hidden)
            add (firstOnlineIndex + (int) i, 3, english ? preset.nameEn : preset.nameVi,
                 english ? preset.descriptionEn : preset.descriptionVi, "online:" + preset.key);
    }
    const auto users = loadUserPresets (userPresetsFile());
    for (size_t i = 0; i < users.size(); ++i)
        add (firstUserIndex + (int) i, 4, users[i].name, userPresetLine (users[i]), "user:" + users[i].name);
    return items;
}

void TakeVoicePanel::showPresetPicker()
{
    if (! hasDryVoice)
        return;
    // A second call while the picker is open closes it, so the box works as a toggle. A picker
    // without a parent component counts as closed and is replaced.
    if (picker != nullptr && picker->isVisible() && picker->getParentComponent() != nullptr)
    {
        picker->dismiss();
        return;
    }
    // Destroys the old picker before the new one is built; the assignment alone would build first
    // and destroy afterwards.
    picker.reset();
    picker = std::make_unique<PresetPicker> (host);
    PresetPicker::Labels labels;
    labels.showSaveFooter = false;
    labels.editableUserGroup = false;
    labels.showNewBadge = true;
    picker->setLabels (labels);

    // The callbacks hold a SafePointer, which turns null when the panel is deleted, so a late
    // callback does nothing.
    juce::Component::SafePointer<TakeVoicePanel> self (this);
    picker->onChoose = [self] (int number) {
        if (auto* panel = self.getComponent())
        {
            panel->applyPreset (number);
            if (panel->picker != nullptr)
                panel->picker->dismiss();
        }
    };
    picker->onToggleFavourite = [self] (const juce::String& key) {
        if (auto* panel = self.getComponent())
            panel->togglePresetFavourite (key);
    };
    picker->setItems (buildPresetItems(), selectedPresetNumber());

    // The picker is placed in the top-level component, so the box's area is converted from this
    // panel's coordinates to that component's.
    auto* top = getTopLevelComponent();
    picker->showAt (*top, top->getLocalArea (this, presetBox), false);
}

void TakeVoicePanel::togglePresetFavourite (const juce::String& key)
{
    // The file has to change first, because buildPresetItems reads the stars back from it.
    toggleFavorite (key, presetFavoritesFile());
    if (picker != nullptr)
        picker->setItems (buildPresetItems(), selectedPresetNumber());
}

// Turns a number from buildPresetItems into parameter values and a source key, then derives the
// new chain from base(). User numbers run from firstUserIndex up to just below firstOnlineIndex. A
// number that fits no preset returns before onBeforeChange, so nothing is changed.
void TakeVoicePanel::applyPreset (int number)
{
    if (! hasDryVoice)
        return;
    const auto snapshot = processor.studioPresets->getSnapshot();
    ParameterList values;
    juce::String source;
    if (number >= 1 && number <= numBuiltinStudioPresets)
    {
        values = studioPresetParameters (processor.getStudioPreset (number - 1));
        source = builtinSourceKey (number - 1);
    }
    else if (number >= firstOnlineIndex && number - firstOnlineIndex < (int) snapshot->online.size())
    {
        const auto& preset = snapshot->online[(size_t) (number - firstOnlineIndex)];
        values = studioPresetParameters (preset.values);
        source = "online:" + preset.key;
    }
    else if (number >= firstUserIndex && number < firstOnlineIndex)
    {
        const auto users = loadUserPresets (userPresetsFile());
        const int i = number - firstUserIndex;
        // The user presets are loaded again here, so the list may be shorter than when the picker
        // was filled.
        if (i >= (int) users.size())
            return;
        const auto& preset = users[(size_t) i];
        // Goes by the known ids, not by what the preset holds: foreign entries are ignored, and an
        // id the preset lacks gets no entry in values.
        for (const auto& id : studioPresetParameterIds())
            if (const auto* value = preset.values.getVarPointer (juce::Identifier (id)))
                values.push_back ({ id, (float) jsonNumber (*value, 0.0) });
        source = "user:" + preset.name;
    }
    else
        return;

    for (auto& entry : values)
        entry.value = snapToParameter (entry.id, entry.value);
    // Runs only once the preset is found, and while chain still holds the old state.
    if (onBeforeChange)
        onBeforeChange();
    changeChain (deriveChain (base(), values, source), true);
}
