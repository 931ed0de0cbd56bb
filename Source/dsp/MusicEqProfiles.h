#pragma once

#include "dsp/MultiBandEq.h"

#include <juce_core/juce_core.h>
#include <array>

// One built-in Music EQ speaker profile. Names and descriptions are English; translate them
// when shown.
struct MusicEqProfile
{
    const char* id;          // key stored in the state property "musicEqProfile"
    const char* name;
    const char* description;
    int group;               // 0 headphones and computer speakers, 1 home speakers, 2 venues, 3 music styles
    int tier;                // 0 none, 1 "Budget", 2 "Mid-range", 3 "Premium"
    std::array<EqBand, 8> bands;
};

inline constexpr int numMusicEqProfiles = 21;

extern const std::array<MusicEqProfile, numMusicEqProfiles> musicEqProfiles;

// The profile with exactly this id (case-sensitive), or null.
const MusicEqProfile* findMusicEqProfile (const juce::String& id);

// Default Music EQ band of an index (clamped to 0..7): the bands of "flat".
EqBand defaultMusicEqBand (int index);

// True when the current band no longer matches the profile's band: a different on or type,
// or, for a band that is on, a frequency, gain or Q beyond the tolerances.
bool musicEqBandDiffers (const EqBand& profile, const EqBand& current);

// Translated tier label ("Budget", "Mid-range", "Premium"); empty for tier 0 or unknown.
juce::String musicEqTierLabel (int tier);
