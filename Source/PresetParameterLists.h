#pragma once

#include "presets/BuiltinStudioPresets.h"
#include "ParameterLayout.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// One parameter value in the parameter's own units (not normalised).
struct ParameterValue
{
    juce::String id;
    float value = 0.0f;
};

// Applied in order; an ID may appear more than once and the later entry wins.
using ParameterList = std::vector<ParameterValue>;

// Gains in dB that an EQ_PRESET choice hands to voiceEqBandParameters.
struct EqPresetGains
{
    float band2, band3, band5, band6;
};

// The gains of an EQ_PRESET choice; nothing for "Custom" (0) or an unknown choice.
std::optional<EqPresetGains> eqPresetGains (int eqPreset);

// RETUNE_SPEED, HUMANIZE, FLEX_TUNE, VIBRATO of a Tune mode; empty for "Off", "Custom" and
// anything outside 0..2.
ParameterList tuneModeParameters (int autotuneMode);

// The 30 entries of the six voice EQ bands: default on, type, frequency and Q, and the gains
// 0, g2, g3, 0, g5, g6.
ParameterList voiceEqBandParameters (float g2, float g3, float g5, float g6);

// The full list of a studio preset.
ParameterList studioPresetParameters (const BuiltinStudioPreset& preset);

// The 44 parameter IDs a studio preset covers, in order: the tune knobs, EQ_PRESET, the five
// fields of each voice EQ band, then de-esser, compressor, reverb and echo.
const juce::StringArray& studioPresetParameterIds();

// Sets each entry whose parameter exists, in list order, through the parameter's range with
// host notification (no change gesture); entries without a parameter are skipped.
void applyParameterList (juce::AudioProcessorValueTreeState& tree, const ParameterList& list);
