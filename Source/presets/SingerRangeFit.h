#pragma once

#include "presets/VoiceProfiles.h"

// Cost of singing a song range (MIDI low..high) moved by t semitones, for the singer's range.
// The song may also move by whole octaves: 0, -12, +12 (and -24, +24 with looseOctaves, where
// octaves are almost free). overshoot, when given, receives the best placement's overshoot.
float transpositionCost (const SingerProfile& singer, float songLow, float songHigh, int t, bool looseOctaves,
                         float* overshoot = nullptr) noexcept;

// The singer whose id is the main id, or null.
const SingerProfile* findMainSinger (const VoiceProfiles& profiles) noexcept;
