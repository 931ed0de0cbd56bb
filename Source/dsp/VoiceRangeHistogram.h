#pragma once

#include <array>
#include <cstddef>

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
