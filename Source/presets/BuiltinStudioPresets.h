#pragma once

#include <array>

// One studio preset's values: the built-in rows and the records of the online catalogue.
// Optional overrides hold -1 when not set; an override counts as set when it is 0 or more.
struct BuiltinStudioPreset
{
    const char* name = "";        // English name; empty for online presets
    const char* description = ""; // English description; empty for online presets
    float tuneAmount = 0.0f;      // AUTOTUNE_AMOUNT
    int tuneMode = 0;             // AUTOTUNE_MODE choice index
    float lowCutHz = 70.0f;       // EQ1_FREQ
    float eq2Gain = 0.0f, eq3Gain = 0.0f, eq4Gain = 0.0f, eq5Gain = 0.0f, eq6Gain = 0.0f;
    float deEss = 0.0f;           // DEESS_AMOUNT
    float comp = 0.0f;            // COMP_AMOUNT
    int compMode = 0;             // COMP_MODE choice index
    float reverbMix = 0.0f;       // REVERB_MIX
    int reverbMode = 0;           // REVERB_MODE choice index
    float retuneSpeed = -1.0f, humanize = -1.0f, flexTune = -1.0f, vibrato = -1.0f;
    float shortReverb = -1.0f, echo = -1.0f;
};

inline constexpr int numBuiltinStudioPresets = 17;

// The built-in studio presets; the row number is the preset's built-in index and the
// STUDIO_PRESET choice index.
extern const std::array<BuiltinStudioPreset, numBuiltinStudioPresets> builtinStudioPresets;
