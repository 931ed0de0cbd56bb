#pragma once

#include <cstdint>

// The musical key pitches are judged and corrected in: the allowed pitch classes (bit 0 C .. bit 11
// B; none set: no key) and an offset in semitones added to every allowed whole MIDI number.
struct KeyScale
{
    std::uint16_t mask = 0x0fff;
    float offset = 0.0f;

    // The pitch (a MIDI number) counts as in the key; always with no key.
    bool classify (float midi) const;
    // The nearest allowed pitch; of two equally near the lower.
    float snapToKey (float midi) const;
};
