#pragma once

#include "KeyNames.h"

#include <juce_core/juce_core.h>

#include <array>

// The effect row's discrete choices: item lists, the mode menus' descriptions, the EQ preset
// values (the key and scale names are in KeyNames.h). No window code: other windows use them as well.
namespace effectchoices
{
// Item lists, item ids from 1 in this order. Scale names stay English except "Custom".
juce::StringArray scaleItems();
juce::StringArray tuneModeItems();
juce::StringArray eqPresetItems();
juce::StringArray compModeItems();
juce::StringArray reverbTypeItems();

// One-line descriptions of the mode menus by item index (item id - 1); empty outside the list.
juce::String tuneModeDescription (int index);
juce::String eqPresetDescription (int index);
juce::String compModeDescription (int index);
juce::String reverbTypeDescription (int index);

// The four numbers applyEqPreset takes for an EQ preset item id (2 to 4); false for "Custom"
// and anything else.
bool eqPresetValues (int itemId, std::array<float, 4>& values);
} // namespace effectchoices
