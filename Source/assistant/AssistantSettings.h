#pragma once

#include "assistant/ProviderInfo.h"

#include <map>
#include <vector>

namespace assistant
{
// How changes the assistant proposes are applied.
enum class ApplyMode : int
{
    suggest = 0,  // stored "suggest"
    confirm = 1,  // stored "confirm"
    automatic = 2 // stored "auto"
};

// The assistant's choices, kept as one-line JSON under the settings key "assistant". Keys are not part of them.
struct Settings
{
    juce::String provider { "gemini" };
    std::map<juce::String, juce::String> models; // provider id to the chosen model
    ApplyMode mode = ApplyMode::confirm;
    bool panelOpen = false;
    std::vector<ProviderInfo> customProviders;
};

// "suggest" and "auto" (exactly); anything else is confirm.
ApplyMode parseApplyMode (const juce::String& text);

juce::var settingsToJson (const Settings& settings);
// Defaults for whatever is missing or invalid; a provider no list holds becomes "gemini".
Settings settingsFromJson (const juce::var& json);

Settings loadSettings();
// Writes the settings file at once and mirrors the value into the program's open settings.
void saveSettings (const Settings& settings);

// The user's model for the provider, trimmed, or the provider's default model.
juce::String modelFor (const Settings& settings, const ProviderInfo& provider);
} // namespace assistant
