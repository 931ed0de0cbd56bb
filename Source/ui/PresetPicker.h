#pragma once

#include <juce_core/juce_core.h>

// The searchable, grouped preset list. Its callers fill Entry records.
class PresetPicker
{
public:
    // One list entry.
    struct Entry
    {
        int index = 0;     // the caller's index word, handed back when chosen
        int group = 1;     // 1 to 4; 0 is the Favourites group
        juce::String name; // first line
        juce::String detail;
        juce::String id;   // favourite identifier
        bool favourite = false;
    };
};
