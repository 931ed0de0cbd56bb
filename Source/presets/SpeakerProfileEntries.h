#pragma once

#include "presets/PresetFavorites.h"
#include "presets/PresetPickerEntry.h"

#include <vector>

// The 21 Music EQ speaker profiles as picker entries: index 100 + row, group = row group + 1,
// favourite id "musiceq:" + key.
std::vector<PresetPickerEntry> buildSpeakerProfileEntries (const juce::File& favourites = presetFavoritesFile());

// 100 + the row of the profile with exactly this key, 0 when there is none.
int currentSpeakerProfileIndex (const juce::String& key);

// The picker's titles of the profile groups 0..3.
juce::String speakerProfileGroupTitle (int group);
