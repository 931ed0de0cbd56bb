#pragma once

#include "dsp/ParamIDs.h"
#include "dsp/VoiceChainParams.h"

#include <juce_audio_processors/juce_audio_processors.h>


// "NOTE_0" ... "NOTE_11", one bool per pitch class.
juce::String noteParamId (int pitchClass);

// "EQ" + (bandIndex + 1) + "_" + suffix, bandIndex 0..5.
juce::String voiceEqParamId (int bandIndex, const juce::String& suffix);

// "MEQ" + (bandIndex + 1) + "_" + suffix, bandIndex 0..7.
juce::String musicEqParamId (int bandIndex, const juce::String& suffix);

inline constexpr int numVoiceEqBands = 6;
inline constexpr int numMusicEqBands = 8;
inline constexpr int numParameters = 134;

// Default settings of one equaliser band as the parameter layout gives them.
// type: 0 Low Cut, 1 Low Shelf, 2 Bell, 3 High Shelf, 4 High Cut.
struct EqBandDefault
{
    bool on;
    int type;
    float frequency;
    float gain;
    float q;
};

inline constexpr EqBandDefault voiceEqBandDefaults[numVoiceEqBands] = {
    { true, 0, 70.0f, 0.0f, 0.707f },
    { true, 1, 110.0f, -2.0f, 0.707f },
    { true, 2, 380.0f, -1.5f, 1.1f },
    { true, 2, 1200.0f, 0.0f, 1.0f },
    { true, 2, 2800.0f, 3.0f, 1.0f },
    { true, 3, 8500.0f, 4.0f, 0.707f },
};

inline constexpr EqBandDefault musicEqBandDefaults[numMusicEqBands] = {
    { false, 0, 30.0f, 0.0f, 0.707f },
    { true, 1, 90.0f, 0.0f, 0.707f },
    { true, 2, 250.0f, 0.0f, 1.0f },
    { true, 2, 800.0f, 0.0f, 1.0f },
    { true, 2, 2500.0f, 0.0f, 1.0f },
    { true, 2, 6000.0f, 0.0f, 1.0f },
    { true, 3, 10000.0f, 0.0f, 0.707f },
    { false, 4, 18000.0f, 0.0f, 0.707f },
};

// Shared choice lists.
juce::StringArray filterTypeChoices();   // "Low Cut" ... "High Cut"
juce::StringArray noteNameChoices();     // "C" ... "B"
juce::StringArray scaleChoices();        // "Major" ... "Harmonic Minor"
juce::StringArray tuneModeChoices();     // "Classic" ... "Custom"
juce::StringArray studioPresetChoices(); // names of the built-in studio presets, in table order

// Logarithmic range without step (EQ frequencies and Qs): v = s * (e / s)^p.
juce::NormalisableRange<float> makeLogRange (float start, float end);

// The processor's full parameter layout, in host order. roomDefaults: the program's and the
// plug-in's start values of "Short Reverb" (15) and "Echo Level" (20), reported to hosts as defaults.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool roomDefaults = false);

// The raw (denormalised) value of the parameter in the tree; the tree must outlive the getter.
ParamGetter makeParameterTreeGetter (const juce::AudioProcessorValueTreeState& tree);

// The tree's value of each of voiceParamIds(), looked up once; the tree must outlive them.
using VoiceParamPointers = std::array<std::atomic<float>*, VoiceParam::count>;
VoiceParamPointers findVoiceParamPointers (const juce::AudioProcessorValueTreeState& tree);
