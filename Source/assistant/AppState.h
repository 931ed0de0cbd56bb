#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
// The snapshot of the application the assistant reads before it answers.
struct AppState
{
    juce::String version, language { "vi" }, theme, textSize;
    bool live = false;
    juce::String studioPreset;
    bool userPresetShown = false, changedSincePreset = false;
    int rangeLow = -1, rangeHigh = -1; // whole MIDI notes; -1 when unknown
    juce::String key;
    bool keyAuto = false;
    juce::String musicProfile;
    bool profileEdited = false;
};
} // namespace assistant
