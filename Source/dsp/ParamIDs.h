/*
 * Gives each parameter ID a compile-time name, so that a misspelt one fails to compile instead of
 * failing a lookup at run time. The constants are pointers to text: compare them by content, as
 * juce::String does, because == on two const char* compares addresses. Being inline variables,
 * they can be included in many sources without duplicate definitions. The last group holds name
 * parts for the EQ bands, not whole IDs.
 */
#pragma once

// Parameter IDs of the processor. The constants are spelled exactly as the IDs.
namespace ParamIDs
{
// The text is the parameter's identity: values stored under an old string no longer match once it
// changes, while a renamed constant only has to be followed in the code.
inline constexpr const char* BYPASS = "BYPASS";
inline constexpr const char* MIC_VOLUME = "MIC_VOLUME";
inline constexpr const char* MUSIC_VOLUME = "MUSIC_VOLUME";
// Has the same text as BAND_GAIN below. This one is a complete ID and that one only the end of
// one, and the compiler can't tell if they are swapped.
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

// The switch that MusicEqStage::enabled follows; the stage answers a change with its fade, not
// with a hard cut.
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
// Name and text differ in this group: BAND_ is not part of the string, so "TYPE" names a parameter
// only once it is joined to the part that identifies the band.
inline constexpr const char* BAND_TYPE = "TYPE";
inline constexpr const char* BAND_FREQ = "FREQ";
inline constexpr const char* BAND_GAIN = "GAIN";
inline constexpr const char* BAND_Q = "Q";
} // namespace ParamIDs
