#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace assistant
{
// Text to text, keys compared ignoring case.
struct CaselessLess
{
    bool operator() (const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase (b) < 0; }
};
using LabelMap = std::map<juce::String, juce::String, CaselessLess>;

// The snapshot of the application the assistant reads before it answers.
struct AppState
{
    juce::String version, language { "vi" }, theme, textSize;
    bool live = false;
    juce::String studio; // the built-in studio preset STUDIO_PRESET selects
    bool userPresetShown = false, changedSincePreset = false;
    std::map<juce::String, double> params; // ID to raw value
    int rangeLow = -1, rangeHigh = -1; // whole MIDI notes; -1 when unknown
    juce::String key;
    bool keyAuto = false;
    LabelMap presetNameLabels; // preset name to its shown label, only where they differ
    juce::String musicProfile;
    bool musicProfileEdited = false;
    LabelMap musicProfileLabels; // speaker profile key to its label
};

// "C-1" for 0, "C4" for 60; empty outside 0..127.
juce::String noteName (int note);
} // namespace assistant
