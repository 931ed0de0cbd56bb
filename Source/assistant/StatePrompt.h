#pragma once

#include "assistant/AppState.h"
#include "assistant/AssistantTools.h"

namespace assistant
{
// The app state as the model reads it: a JSON object with "app", "preset", "sound", "levels" and,
// when they apply, "music", "singer", "song", then "studioPresets" and "presetNamesShown".
juce::var buildAppState (const AppState& state, const ToolContext& context);

// The standing instructions, the recipes and the app state as one line of JSON: a turn's system text.
juce::String statePrompt (const AppState& state, const ToolContext& context);

// A number of the state: two decimals at most, a whole number without a point.
juce::String stateNumber (double value);
} // namespace assistant
