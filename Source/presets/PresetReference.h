#pragma once

#include <juce_core/juce_core.h>

class LarimonAudioProcessor;

// Which preset the processor's current settings came from, kept in its state.
// A user preset's name ("userPreset"); a non-empty one clears the online preset.
void setUserPresetReference (LarimonAudioProcessor& processor, const juce::String& name);

// An online preset's key and name ("onlinePreset", "onlinePresetName").
void setOnlinePresetReference (LarimonAudioProcessor& processor, const juce::String& key, const juce::String& name);
