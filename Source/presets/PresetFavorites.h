#pragma once

#include <juce_core/juce_core.h>

// The starred preset identifiers ("mirel:", "user:", "online:", "musiceq:" ...), compared
// without regard to case.

// "preset_favorites.json" in the application data folder.
juce::File presetFavoritesFile();

juce::StringArray loadFavorites (const juce::File& file);
bool saveFavorites (const juce::StringArray& list, const juce::File& file);

// Removes the identifier (any case) or appends it; returns whether the file holds it afterwards,
// so a failed write returns the state as it was.
bool toggleFavorite (const juce::String& id, const juce::File& file);

// Keeps a user preset's star across a rename, at its position; false when it had none.
bool renameUserPresetFavorite (const juce::String& oldName, const juce::String& newName, const juce::File& file);
// Drops a deleted user preset's star; false when it had none.
bool removeUserPresetFavorite (const juce::String& name, const juce::File& file);
