#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// One of the singer's own presets: a cleaned name and parameter values (ID to real value).
struct UserPreset
{
    juce::String name;
    juce::NamedValueSet values;

    // Adds this preset to the file, or replaces the one with the same name (any case); the new
    // spelling of the name wins. False for an empty name or a failed write.
    bool saveTo (const juce::File& file) const;
};

using UserPresetList = std::vector<UserPreset>;

// "user_presets.json" in the application data folder.
juce::File userPresetsFile();

// The presets in file order; empty when the file is missing or broken.
UserPresetList loadUserPresets (const juce::File& file);
bool saveUserPresets (const UserPresetList& list, const juce::File& file);

// Index of the first preset with that name (any case), else -1.
int findUserPreset (const UserPresetList& list, const juce::String& name);

bool renameUserPreset (const juce::String& oldName, const juce::String& newName, const juce::File& file);
bool deleteUserPreset (const juce::String& name, const juce::File& file);
