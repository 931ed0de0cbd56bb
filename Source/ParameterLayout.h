#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter IDs of the processor. The constants are spelled exactly as the IDs.
namespace ParamIDs
{
inline constexpr const char* BYPASS = "BYPASS";
inline constexpr const char* MIC_VOLUME = "MIC_VOLUME";
inline constexpr const char* MUSIC_VOLUME = "MUSIC_VOLUME";
inline constexpr const char* GAIN = "GAIN";
inline constexpr const char* MONITOR_LEVEL = "MONITOR_LEVEL";
inline constexpr const char* SPEAKER_MODE = "SPEAKER_MODE";
inline constexpr const char* AFS_SENS = "AFS_SENS";
inline constexpr const char* AUTOTUNE_AMOUNT = "AUTOTUNE_AMOUNT";
inline constexpr const char* AUTOTUNE_MODE = "AUTOTUNE_MODE";
inline constexpr const char* RETUNE_SPEED = "RETUNE_SPEED";
inline constexpr const char* HUMANIZE = "HUMANIZE";
inline constexpr const char* FLEX_TUNE = "FLEX_TUNE";
inline constexpr const char* VIBRATO = "VIBRATO";
inline constexpr const char* SCALE = "SCALE";
inline constexpr const char* KEY = "KEY";
inline constexpr const char* TUNING_OFFSET = "TUNING_OFFSET";
inline constexpr const char* EQ_PRESET = "EQ_PRESET";

inline constexpr const char* MUSIC_EQ_ON = "MUSIC_EQ_ON";
inline constexpr const char* MUSIC_SPACE_ON = "MUSIC_SPACE_ON";
inline constexpr const char* MUSIC_SPK_ON = "MUSIC_SPK_ON";
inline constexpr const char* MUSIC_SPK_BASS = "MUSIC_SPK_BASS";
inline constexpr const char* MUSIC_SPK_WIDTH = "MUSIC_SPK_WIDTH";
inline constexpr const char* MUSIC_VOX_ON = "MUSIC_VOX_ON";
inline constexpr const char* MUSIC_VOX_AMOUNT = "MUSIC_VOX_AMOUNT";
inline constexpr const char* MUSIC_LEVEL_ON = "MUSIC_LEVEL_ON";
inline constexpr const char* MUSIC_LEVEL_TARGET = "MUSIC_LEVEL_TARGET";
inline constexpr const char* MUSIC_SPACE_DB = "MUSIC_SPACE_DB";

inline constexpr const char* COMP_AMOUNT = "COMP_AMOUNT";
inline constexpr const char* COMP_MODE = "COMP_MODE";
inline constexpr const char* INPUT_TRIM_DB = "INPUT_TRIM_DB";
inline constexpr const char* GATE_THRESH_DB = "GATE_THRESH_DB";
inline constexpr const char* GATE_RANGE_DB = "GATE_RANGE_DB";
inline constexpr const char* COMP_THRESH_DB = "COMP_THRESH_DB";
inline constexpr const char* COMP_RATIO = "COMP_RATIO";
inline constexpr const char* COMP_MAKEUP_DB = "COMP_MAKEUP_DB";
inline constexpr const char* DEESS_AMOUNT = "DEESS_AMOUNT";
inline constexpr const char* REVERB_MIX = "REVERB_MIX";
inline constexpr const char* REVERB_MODE = "REVERB_MODE";
inline constexpr const char* TUNE_ON = "TUNE_ON";
inline constexpr const char* REVERB_ON = "REVERB_ON";
inline constexpr const char* ECHO_ON = "ECHO_ON";
inline constexpr const char* HARMONY_ON = "HARMONY_ON";
inline constexpr const char* HARMONY_VOICE = "HARMONY_VOICE";
inline constexpr const char* HARMONY_MIX = "HARMONY_MIX";
inline constexpr const char* SFX_VOLUME = "SFX_VOLUME";
inline constexpr const char* MUSIC_TRANSPOSE = "MUSIC_TRANSPOSE";
inline constexpr const char* STUDIO_PRESET = "STUDIO_PRESET";
inline constexpr const char* THEME = "THEME";
inline constexpr const char* AI_KEY = "AI_KEY";
inline constexpr const char* REVERB_SHORT_MIX = "REVERB_SHORT_MIX";
inline constexpr const char* ECHO_MIX = "ECHO_MIX";
inline constexpr const char* VOICE_FX_MODE = "VOICE_FX_MODE";

// Suffixes of the per-band EQ parameters (see voiceEqParamId / musicEqParamId).
inline constexpr const char* BAND_ON = "ON";
inline constexpr const char* BAND_TYPE = "TYPE";
inline constexpr const char* BAND_FREQ = "FREQ";
inline constexpr const char* BAND_GAIN = "GAIN";
inline constexpr const char* BAND_Q = "Q";
} // namespace ParamIDs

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

// The processor's full parameter layout, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
