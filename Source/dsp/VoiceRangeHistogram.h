#pragma once

#include "presets/VoiceProfiles.h"

#include <array>

// Seconds spent on each sung pitch, in quarter semitones from MIDI 24 (C1) up to 96 (C7).
class VoiceRangeHistogram
{
public:
    static constexpr int numBins = 288;
    static constexpr float lowestNote = 24.0f;
    static constexpr float highestNote = 96.0f;

    void clear() noexcept;

    // Nothing for weight <= 0 or a pitch outside 24 <= pitch < 96.
    void add (float pitch, float weight) noexcept;

    // The note below which the given fraction (0..1) of the time lies, at the centre of its bin;
    // 0 for an empty histogram.
    float noteAtFraction (float fraction) const noexcept;

    float getTotal() const noexcept { return total; }
    float getBin (int index) const noexcept { return bins[(size_t) index]; }

private:
    std::array<float, numBins> bins {};
    float total = 0.0f;
};

// Cost of singing a song range (MIDI low..high) moved by t semitones, for the singer's range.
// The song may also move by whole octaves: 0, -12, +12 (and -24, +24 with looseOctaves, where
// octaves are almost free). overshoot, when given, receives the best placement's overshoot.
float transpositionCost (const SingerProfile& singer, float songLow, float songHigh, int t, bool looseOctaves,
                         float* overshoot = nullptr) noexcept;

// The singer whose id is the main id, or null.
const SingerProfile* findMainSinger (const VoiceProfiles& profiles) noexcept;
