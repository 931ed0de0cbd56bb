#pragma once

#include "PresetParameterLists.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A take's voice chain: the JSON object of settings its dry voice is rendered again with, plus the
// take-only "X_" and "HARSH_REDUCE" entries and the bookkeeping "_source" and "_edited". Every
// function returns a new object; the base is never changed. Message thread.

// An integer, 64-bit integer, double or boolean property (true reads 1); the fallback otherwise or
// when the chain is not an object.
float chainNumber (const juce::var& chain, const juce::String& key, float fallback);

// "_source" when the chain is an object and it is not empty, else "recorded".
juce::String chainSource (const juce::var& chain);

bool isChainEdited (const juce::var& chain);

// The base's properties in their order (none when it is not an object), then the values in order,
// "_source" set and "_edited" removed.
juce::var deriveChain (const juce::var& base, const std::vector<ParameterValue>& values, const juce::String& source);

// One entry changed, the base's source kept and "_edited" set.
juce::var withChainChange (const juce::var& base, const juce::String& key, float value);

// The value made legal for the parameter: in its range, on one of its steps. Unknown IDs keep the
// value; a value that is not finite reads as the parameter's default.
float snapToParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

// The 51 IDs "Use current settings" copies, in the chain's order.
const juce::StringArray& currentSettingsParameterIds();

// The current plain values of the listed IDs the tree has, in the list's order.
std::vector<ParameterValue> captureCurrentSettings (const juce::AudioProcessorValueTreeState& tree);

// "Off", "3rd Up", "5th Up", "3rd Down", "Octave Down", "Octave Up" (translated), for 0..5 (clamped).
juce::String harmonyIntervalName (int interval);
