#pragma once

#include "presets/ServerPresets.h"
#include "presets/UserPresets.h"
#include "presets/PresetPickerEntry.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

class LarimonAudioProcessor;

// The one vocabulary of studio presets: identifiers ("mirel:", "user:", "online:"), index words
// (1..17 built-in row + 1, 1001 + user preset, 2001 + visible online preset, 0 none) and the
// markers of the current preset in the processor state.
namespace studiopresets
{
inline constexpr int firstUserIndex = 1001, firstOnlineIndex = 2001;
inline constexpr int firstFolkRow = 11; // rows 11..16: folk and traditional

// The online presets of a catalogue without the hidden ones, in catalogue order.
std::vector<const serverpresets::OnlinePreset*> visibleOnlinePresets (const serverpresets::Catalog& catalog);

// The identifier of an index word; empty for one outside the current lists.
juce::String identifierOfIndex (int index, const UserPresetList& users, const serverpresets::Catalog& catalog);

// Rows 0..10: the English name translated; rows 11..16: their fixed Vietnamese list name.
juce::String builtinListName (int row);
// The catalogue's description in the language, else the translated built-in one.
juce::String builtinDescription (const serverpresets::Catalog& catalog, int row, bool english);

// "Tune off" / "Tune 60 %", then the reverb and echo mixes when above 0, joined by " · ".
juce::String userPresetDetail (const UserPreset& preset);

juce::String readUserPresetName (const LarimonAudioProcessor& processor);
juce::String readOnlinePresetKey (const LarimonAudioProcessor& processor);
juce::String readOnlinePresetName (const LarimonAudioProcessor& processor);

struct CurrentPreset
{
    int index = 0;           // index word; 0 when the named user or online preset is not listed
    juce::String name;       // as shown
    juce::String identifier; // favourite identifier
    int builtinRow = -1;     // the built-in row when that is the current one
};

// By precedence: the user preset named by "userPreset", the online preset of "onlinePreset",
// else built-in row STUDIO_PRESET.
CurrentPreset currentPreset (const LarimonAudioProcessor& processor, const UserPresetList& users,
                             const serverpresets::Catalog& catalog, bool english);

// Applies the preset of an index word with its markers and baseline; false (nothing changed)
// for an index outside the lists. The caller leaves Talk mode first.
bool applyPresetByIndex (LarimonAudioProcessor& processor, int index, const UserPresetList& users);

// The main window's entries: built-in rows (hidden ones only while current), visible online
// presets, user presets; stars from the favourites (any case).
std::vector<PresetPickerEntry> buildStudioPresetEntries (const LarimonAudioProcessor& processor,
                                                           const UserPresetList& users,
                                                           const juce::StringArray& favourites,
                                                           const serverpresets::Catalog& catalog, bool english);
} // namespace studiopresets
