/*
 * Gives built-in, online and user presets one common numbering and one form of identifier, and
 * uses both to list, name and apply them. Built-in rows count from 1, while user and online
 * presets start at their own base indices. Which preset is current is not stored as an index but
 * worked out from the processor's state: a user preset name comes first, then an online key, then
 * the built-in parameter. Applying a preset therefore has to keep those references in step with
 * the values it sets.
 */
#include "presets/StudioPresets.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "presets/PresetNames.h"
#include "presets/PresetReference.h"
#include "I18n.h"

#include <cmath>

namespace studiopresets
{
namespace
{
// Indexed by row minus firstFolkRow without a further check, so there must be a name for each
// built-in row from firstFolkRow to the last.
const char* const folkListNames[] = {
    "D\xc3\xa2n ca tr\xe1\xbb\xaf t\xc3\xacnh",
    "Quan h\xe1\xbb\x8d & Ch\xc3\xa8o",
    "Ca Hu\xe1\xba\xbf",
    "V\xc3\xad gi\xe1\xba\xb7m & H\xc3\xb2 Qu\xe1\xba\xa3ng",
    "C\xe1\xba\xa3i l\xc6\xb0\xc6\xa1ng & V\xe1\xbb\x8dng c\xe1\xbb\x95",
    "D\xc3\xa2n ca Nam B\xe1\xbb\x99 (L\xc3\xbd, H\xc3\xb2)",
};

juce::String stateText (const LarimonAudioProcessor& p, const char* name)
{
    return p.parameters.state.getProperty (name).toString();
}

int currentBuiltinRow (const LarimonAudioProcessor& p)
{
    const auto* raw = p.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET);
    const float v = raw != nullptr ? raw->load() : 0.0f;
    // The parameter holds the row as a float: 2.0 gives row 2. A value that is not finite gives
    // row 0, and the limit keeps the result a valid index into the preset table.
    return std::isfinite (v) ? juce::jlimit (0, numBuiltinStudioPresets - 1, (int) std::lround (v)) : 0;
}

// Built from the untranslated table name, so a favourite keeps its identifier when the language
// changes.
juce::String builtinIdentifier (int row)
{
    return "mirel:" + juce::String::fromUTF8 (builtinStudioPresets[(size_t) row].name);
}
} // namespace

// The pointers refer into the given catalogue, which must outlive the list. Positions count
// visible presets only: with the second of three hidden, the third stands at position 1 and gets
// index firstOnlineIndex + 1.
std::vector<const serverpresets::OnlinePreset*> visibleOnlinePresets (const serverpresets::Catalog& catalog)
{
    std::vector<const serverpresets::OnlinePreset*> list;
    for (const auto& p : catalog.online)
        if (! p.hidden)
            list.push_back (&p);
    return list;
}

// The prefix keeps the sources apart, so a user preset named like a built-in one still has its own
// identifier. Index 0 and positions past the end of a list give an empty string.
juce::String identifierOfIndex (int index, const UserPresetList& users, const serverpresets::Catalog& catalog)
{
    if (index >= 1 && index <= numBuiltinStudioPresets)
        return builtinIdentifier (index - 1);
    if (index >= firstUserIndex && index - firstUserIndex < (int) users.size())
        return "user:" + users[(size_t) (index - firstUserIndex)].name;
    const auto online = visibleOnlinePresets (catalog);
    if (index >= firstOnlineIndex && index - firstOnlineIndex < (int) online.size())
        return "online:" + online[(size_t) (index - firstOnlineIndex)]->key;
    return {};
}

juce::String builtinListName (int row)
{
    row = juce::jlimit (0, numBuiltinStudioPresets - 1, row);
    // Folk names are used as written and do not pass through the translation.
    if (row >= firstFolkRow)
        return juce::String::fromUTF8 (folkListNames[row - firstFolkRow]);
    return TRANS (builtinStudioPresets[(size_t) row].name);
}

juce::String builtinDescription (const serverpresets::Catalog& catalog, int row, bool english)
{
    row = juce::jlimit (0, numBuiltinStudioPresets - 1, row);
    // The catalogue may cover fewer rows than the table, and a row may lack a text in the wanted
    // language; both cases fall back to the translated table description.
    if (row < (int) catalog.builtins.size())
    {
        const auto& slot = catalog.builtins[(size_t) row];
        const auto& given = english ? slot.descriptionEn : slot.descriptionVi;
        if (given.isNotEmpty())
            return given;
    }
    return TRANS (builtinStudioPresets[(size_t) row].description);
}

juce::String userPresetDetail (const UserPreset& preset)
{
    const auto rounded = [&preset] (const char* id) {
        // A value missing from the preset counts as 0. The limit is applied before rounding so
        // that the result fits an int.
        const double v = preset.values.getWithDefault (id, 0.0);
        return std::isfinite (v) ? (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, v)) : 0;
    };
    juce::StringArray parts;
    const int tune = rounded (ParamIDs::AUTOTUNE_AMOUNT);
    // Tune is always mentioned, reverb and echo only when they round to at least 1. Tune 35,
    // reverb 12.4 and echo 0.3 read "Tune 35 % · Reverb 12 %" in English.
    parts.add (tune < 1 ? TRANS ("Tune off") : TRANS ("Tune %1 %").replace ("%1", juce::String (tune)));
    if (const int reverb = rounded (ParamIDs::REVERB_MIX); reverb > 0)
        parts.add (TRANS ("Reverb") + " " + juce::String (reverb) + " %");
    if (const int echo = rounded (ParamIDs::ECHO_MIX); echo > 0)
        parts.add (TRANS ("Echo") + " " + juce::String (echo) + " %");
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}

juce::String readUserPresetName (const LarimonAudioProcessor& p) { return stateText (p, "userPreset"); }
juce::String readOnlinePresetKey (const LarimonAudioProcessor& p) { return stateText (p, "onlinePreset"); }
juce::String readOnlinePresetName (const LarimonAudioProcessor& p) { return stateText (p, "onlinePresetName"); }

// The stored references are asked in order of precedence, and the first that is not empty decides.
// The built-in parameter always has some value, so it can only be the last resort.
CurrentPreset currentPreset (const LarimonAudioProcessor& processor, const UserPresetList& users,
                             const serverpresets::Catalog& catalog, bool english)
{
    CurrentPreset current;
    if (const auto user = readUserPresetName (processor); user.isNotEmpty())
    {
        const int at = findUserPreset (users, user);
        // A user preset that is no longer in the list keeps its stored name for display, but gets
        // index 0, which matches no entry.
        current.index = at >= 0 ? firstUserIndex + at : 0;
        current.name = at >= 0 ? users[(size_t) at].name : user;
        current.identifier = "user:" + current.name;
        return current;
    }
    if (const auto key = readOnlinePresetKey (processor); key.isNotEmpty())
    {
        current.identifier = "online:" + key;
        const auto online = visibleOnlinePresets (catalog);
        for (size_t i = 0; i < online.size(); ++i)
            if (online[i]->key == key)
            {
                current.index = firstOnlineIndex + (int) i;
                current.name = english ? online[i]->nameEn : online[i]->nameVi;
                return current;
            }
        // The key is not among the visible online presets, so there is no index to give. The name
        // saved in the state is shown, or the key itself when none was saved.
        const auto stored = readOnlinePresetName (processor);
        current.name = stored.isNotEmpty() ? stored : key;
        return current;
    }
    current.builtinRow = currentBuiltinRow (processor);
    current.index = current.builtinRow + 1;
    current.name = builtinListName (current.builtinRow);
    current.identifier = builtinIdentifier (current.builtinRow);
    return current;
}

// Expects an index from the numbering of buildStudioPresetEntries. An index that fits none of the
// three ranges changes nothing and returns false.
bool applyPresetByIndex (LarimonAudioProcessor& processor, int index, const UserPresetList& users)
{
    if (index >= 1 && index <= numBuiltinStudioPresets)
    {
        const int row = index - 1;
        // The host is told a value from 0 to 1, so the row is converted first. This sets only the
        // selection; the sound values follow in the next call.
        if (auto* choice = processor.parameters.getParameter (ParamIDs::STUDIO_PRESET))
            choice->setValueNotifyingHost (choice->convertTo0to1 ((float) row));
        processor.applyStudioPresetValues (processor.getStudioPreset (row));
        // Both references must be emptied, because currentPreset asks them before the built-in
        // parameter and would go on naming the earlier preset.
        setUserPresetReference (processor, {});
        setOnlinePresetReference (processor, {}, {});
        processor.setPresetReference();
        return true;
    }
    if (index >= firstUserIndex && index - firstUserIndex < (int) users.size())
    {
        const auto& preset = users[(size_t) (index - firstUserIndex)];
        // Sets only listed parameters that exist and that the preset contains; the others keep
        // their present values.
        for (const auto& id : studioPresetParameterIds())
            if (auto* p = processor.parameters.getParameter (id); p != nullptr && preset.values.contains (id))
                p->setValueNotifyingHost (p->convertTo0to1 ((float) (double) preset.values[id]));
        setUserPresetReference (processor, preset.name);
        processor.setPresetReference();
        return true;
    }
    if (index >= firstOnlineIndex)
    {
        // Held until the end of the block, because the list below points into this catalogue even
        // if a newer one is published meanwhile.
        const auto snapshot = processor.studioPresets->getSnapshot();
        const auto online = visibleOnlinePresets (*snapshot);
        if (index - firstOnlineIndex < (int) online.size())
            return processor.applyStudioPreset (online[(size_t) (index - firstOnlineIndex)]->key);
    }
    return false;
}

std::vector<PresetPickerEntry> buildStudioPresetEntries (const LarimonAudioProcessor& processor,
                                                           const UserPresetList& users,
                                                           const juce::StringArray& favourites,
                                                           const serverpresets::Catalog& catalog, bool english)
{
    std::vector<PresetPickerEntry> entries;
    // Works out the star from the identifier, ignoring case, so all three sources treat favourites
    // alike.
    const auto add = [&] (int index, int group, juce::String name, juce::String detail, juce::String id) {
        const bool star = indexOfIgnoringCase (favourites, id) >= 0;
        entries.push_back ({ index, group, std::move (name), std::move (detail), std::move (id), star });
    };

    const auto current = currentPreset (processor, users, catalog, english);
    for (int row = 0; row < numBuiltinStudioPresets; ++row)
    {
        const bool hidden = row < (int) catalog.builtins.size() && catalog.builtins[(size_t) row].hidden;
        // A hidden built-in preset stays listed while it is the current one, so the picker can
        // still show the selection.
        if (hidden && row != current.builtinRow)
            continue;
        add (row + 1, row < firstFolkRow ? 1 : 2, builtinListName (row), builtinDescription (catalog, row, english),
             builtinIdentifier (row));
    }
    const auto online = visibleOnlinePresets (catalog);
    // The index is the position among visible presets, the same count that identifierOfIndex and
    // applyPresetByIndex use to find the preset again.
    for (size_t i = 0; i < online.size(); ++i)
        add (firstOnlineIndex + (int) i, 3, english ? online[i]->nameEn : online[i]->nameVi,
             english ? online[i]->descriptionEn : online[i]->descriptionVi, "online:" + online[i]->key);
    for (size_t i = 0; i < users.size(); ++i)
        add (firstUserIndex + (int) i, 4, users[i].name, userPresetDetail (users[i]), "user:" + users[i].name);
    return entries;
}
} // namespace studiopresets
