/*
 * Stores the origin of the current settings as properties of the processor's parameter state,
 * without an undo manager. A non-empty user preset name wipes the online entries, so an online
 * reference set before it is lost.
 */
#include "presets/PresetReference.h"
#include "PluginProcessor.h"

void setUserPresetReference (LarimonAudioProcessor& processor, const juce::String& name)
{
    auto& state = processor.parameters.state;
    state.setProperty ("userPreset", name, nullptr);
    if (name.isNotEmpty())
    {
        state.setProperty ("onlinePreset", juce::String(), nullptr);
        state.setProperty ("onlinePresetName", juce::String(), nullptr);
    }
}

void setOnlinePresetReference (LarimonAudioProcessor& processor, const juce::String& key, const juce::String& name)
{
    auto& state = processor.parameters.state;
    state.setProperty ("onlinePreset", key, nullptr);
    state.setProperty ("onlinePresetName", name, nullptr);
}
