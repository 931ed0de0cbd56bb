#pragma once

#include "assistant/ChatRecords.h"
#include "assistant/ParamDescription.h"

#include <map>
#include <utility>
#include <vector>

namespace assistant
{
// What the assistant may touch: one controller fills it once; every turn works on its own copy.
struct ToolContext
{
    std::map<juce::String, ParamDescription> params; // every described ID the parameter tree has
    juce::StringArray soundIds;      // the voice parameters a studio preset sets
    juce::StringArray studioPresets; // built-in preset names, in catalogue order
    juce::StringArray themeKeys;     // theme preset keys, in table order
    juce::StringArray musicProfiles; // music EQ speaker profile keys; may be empty
};

// Fixed lists, built on first use and never changed.
const juce::StringArray& extraSoundParameters();
const juce::StringArray& levelParameters();     // loudness controls
const juce::StringArray& musicParameters();     // the music tools, then MEQ1..8 bands
const juce::StringArray& untouchableParameters();
const juce::StringArray& assistantPages();
const juce::StringArray& textSizes();
const juce::StringArray& languages();

// 2 a sound change, 3 a loudness control, 99 not to be changed by the assistant.
int levelOf (const ToolContext& catalogue, const juce::String& id);

// The value as the model reads it: choice name, "on" / "off", or the number to two decimals.
juce::String valueText (const ParamDescription& description, double value);

// The requested value limited to the largest step one change may make from current; when it
// limits, note becomes "step", "live_step" or "volume_step", otherwise note is left alone.
double stepLimitFor (const juce::String& id, double current, double requested, bool live, juce::String& note);

// {"type": "string", "description": ..., "enum": [...]} with "enum" only for a non-empty list.
juce::var stringSchema (const juce::String& description, const juce::StringArray& enumValues = {});
// {"type": "object", "properties": {...}, "required": [...]} with properties in the given order.
juce::var objectSchema (const std::vector<std::pair<juce::String, juce::var>>& properties,
                        const juce::StringArray& required);

// The tools offered to the model in every request; load_music_profile only with music profiles.
std::vector<ToolDefinition> toolDefinitions (const ToolContext& catalogue);
} // namespace assistant
