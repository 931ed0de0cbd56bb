#pragma once

#include <cstdint>

// A key as key detection holds it.
struct KeyEstimate
{
    bool valid = false;
    int tonic = 0;            // pitch class 0..11
    int scale = 0;            // SCALE index: 0 Major, 1 Minor, 6 Harmonic Minor
    float inScale = 0.0f;     // share of the chroma on the seven notes of the key signature
    float minInScale = 1.0f;  // the inScale this estimate requires
    float correlation = 0.0f; // correlation with the chosen mode's profile
    float confidence = 0.0f;  // 0..1
    float evidence = 0.0f;    // 0..1
};

// Scale indexes, as the SCALE parameter's choices.
namespace ScaleIndex
{
inline constexpr int major = 0;
inline constexpr int minor = 1;
inline constexpr int chromatic = 2;
inline constexpr int majorPentatonic = 3;
inline constexpr int minorPentatonic = 4;
inline constexpr int custom = 5;
inline constexpr int harmonicMinor = 6;
} // namespace ScaleIndex

// The SCALE parameter's choice names, by scale index.
inline constexpr int numScales = 7;
inline constexpr const char* scaleNames[numScales] = { "Major",          "Minor",  "Chromatic",     "Major Pentatonic",
                                                       "Minor Pentatonic", "Custom", "Harmonic Minor" };

inline constexpr int allPitchClassesMask = 0x0FFF;

// Pitch class of a whole MIDI note; negative notes fold into 0..11.
constexpr int pitchClassOf (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}

// Bits 0..11 = allowed pitch classes of the key and scale. "Custom" returns the custom mask
// as it is (0x0FFF when empty); chromatic and unknown scales allow all twelve.
uint16_t scalePitchClassMask (int key, int scale, int customMask) noexcept;

// The allowed MIDI note nearest to the pitch; a tie goes to the lower note.
int snapToScale (float pitch, int mask) noexcept;

// Distance in cents (>= 0) from the pitch to its target note; a negative mask measures
// to the nearest semitone.
float centsFromScale (float pitch, int mask) noexcept;

// Tonic of the major key that shares the key's notes (A minor -> C).
int relativeMajorPitchClass (const KeyEstimate& key) noexcept;

// True when both keys use the same seven notes (harmonic minor counts as natural minor).
bool sameKeySignature (const KeyEstimate& a, const KeyEstimate& b) noexcept;
