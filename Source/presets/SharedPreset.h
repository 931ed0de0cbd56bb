#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// A preset as it travels between users. Values are plain parameter values in their own units.
struct SharedPreset
{
    juce::String name;   // at most 32 characters, cleaned
    juce::String author; // at most 32 characters, cleaned; may be empty
    juce::String desc;   // at most 200 characters, line feeds kept
    juce::String app;    // version text of the program that made it, at most 16 characters
    juce::NamedValueSet sound;  // IDs of sharedSoundParameterIds only
    juce::NamedValueSet device; // IDs of sharedDeviceParameterIds only; shown, never applied
    // True: sound parameters missing from `sound` stand at their defaults. False (legacy community
    // presets): they are not part of the preset.
    bool completeSound = true;
};

// One parameter that applying a preset would change.
struct PresetChange
{
    juce::String id;
    double current = 0.0;
    double target = 0.0;
};

// The 51 sound parameters a shared preset may carry, in the order of writing.
const juce::StringArray& sharedSoundParameterIds();
// The 12 parameters that depend on the sharer's microphone and room.
const juce::StringArray& sharedDeviceParameterIds();

// A JSON number or boolean turned into a legal plain value of the parameter: finite, clamped,
// snapped, whole for bool, choice and int parameters. Nothing for anything else or an unknown ID.
std::optional<double> sanitiseParameterValue (const juce::AudioProcessorValueTreeState& tree,
                                              const juce::String& id, const juce::var& value);

// The listed, valid properties of a JSON object, in the object's order.
juce::NamedValueSet readValueSet (const juce::var& json, const juce::StringArray& ids,
                                  const juce::AudioProcessorValueTreeState& tree);

double parameterDefaultValue (const juce::RangedAudioParameter& parameter);

// True when a and b differ by more than 0.0001 of the range's length (0.0001 for ranges under 1).
bool valuesDiffer (const juce::RangedAudioParameter& parameter, double a, double b);

// The value times 1000, rounded half away from zero, divided by 1000.
double roundTo3Decimals (double value);

// The preset JSON document. With skipDefaults and a tree, values at their parameter's default are left out.
juce::var presetToJson (const SharedPreset& preset, bool skipDefaults, const juce::AudioProcessorValueTreeState* tree);
juce::var valueSetToJson (const juce::NamedValueSet& values, const juce::StringArray& ids, bool skipDefaults,
                          const juce::AudioProcessorValueTreeState* tree);

bool presetFromJson (const juce::var& json, const juce::AudioProcessorValueTreeState& tree, SharedPreset& preset,
                     juce::String& error);

// A legacy community code or community preset JSON text, read through parsePresetCode.
bool presetFromCommunityCode (const juce::String& text, const juce::AudioProcessorValueTreeState& tree,
                              SharedPreset& preset, juce::String& error);

SharedPreset captureSharedPreset (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  const juce::String& author, const juce::String& description);

// The settings saved with a take in its "recording.json".
bool readTakePreset (const juce::File& takeFolder, SharedPreset& preset, juce::String& error);

std::vector<PresetChange> diffSharedPreset (const SharedPreset& preset, const juce::AudioProcessorValueTreeState& tree);

// Sets the changed sound parameters with host notification; returns their previous values (the undo set).
juce::NamedValueSet applySharedPreset (const SharedPreset& preset, juce::AudioProcessorValueTreeState& tree);
