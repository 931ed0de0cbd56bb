#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The effect row's discrete choices: item lists, the mode menus' descriptions, the EQ preset
// values and the key and scale names. No window code: other windows use them as well.
namespace effectchoices
{
// "C" ... "B" (not translated).
const juce::StringArray& noteNames();

// Untranslated scale name of a SCALE choice index; any other number is "Custom".
juce::String scaleName (int scale);

// Note name of the root (taken modulo 12, also for negative roots), a space, the scale name.
juce::String keyName (int root, int scale);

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
