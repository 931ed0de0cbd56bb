#pragma once

#include <juce_core/juce_core.h>

// One entry of the preset picker's list, as the preset stores fill it.
struct PresetPickerEntry
{
    int index = 0;     // the caller's index word, handed back when chosen
    int group = 1;     // 1 to 4; 0 is the Favourites group
    juce::String name; // first line
    juce::String detail;
    juce::String id;   // favourite identifier
    bool favourite = false;
};
