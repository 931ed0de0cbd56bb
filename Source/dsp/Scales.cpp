/*
 * Turns a key and scale into a twelve-bit mask of allowed pitch classes and measures pitches
 * against such a mask. scalePitchClassMask builds the mask, snapToScale searches it for the
 * nearest note, and centsFromScale reports the distance to that note. sameKeySignature compares
 * two keys through the masks they give. No state is kept between calls, so their order does not
 * matter.
 */
#include "dsp/Scales.h"

#include <cmath>

namespace
{
struct ScaleIntervals
{
    int count;
    int steps[8];
};

constexpr ScaleIntervals intervalsMajor { 7, { 0, 2, 4, 5, 7, 9, 11 } };
constexpr ScaleIntervals intervalsMinor { 7, { 0, 2, 3, 5, 7, 8, 10 } };
constexpr ScaleIntervals intervalsMajorPenta { 5, { 0, 2, 4, 7, 9 } };
constexpr ScaleIntervals intervalsMinorPenta { 5, { 0, 3, 5, 7, 10 } };
// Holds both the lowered and the raised seventh, so it has eight notes and contains the whole
// natural minor scale.
constexpr ScaleIntervals intervalsHarmonicMinor { 8, { 0, 2, 3, 5, 7, 8, 10, 11 } };

const ScaleIntervals* intervalsOf (int scale) noexcept
{
    switch (scale)
    {
        case ScaleIndex::major: return &intervalsMajor;
        case ScaleIndex::minor: return &intervalsMinor;
        case ScaleIndex::majorPentatonic: return &intervalsMajorPenta;
        case ScaleIndex::minorPentatonic: return &intervalsMinorPenta;
        case ScaleIndex::harmonicMinor: return &intervalsHarmonicMinor;
        default: return nullptr;
    }
}

bool isMinorFamily (int scale) noexcept
{
    return scale == ScaleIndex::minor || scale == ScaleIndex::harmonicMinor;
}
} // namespace

uint16_t scalePitchClassMask (int key, int scale, int customMask) noexcept
{
    if (scale == ScaleIndex::custom)
    {
        const int mask = customMask & allPitchClassesMask;
        return (uint16_t) (mask != 0 ? mask : allPitchClassesMask);
    }

    const auto* intervals = intervalsOf (scale);
    if (intervals == nullptr)
        return (uint16_t) allPitchClassesMask;

    const int k = pitchClassOf (key);
    int mask = 0;
    // For G major, key 7 turns the steps 0, 2, 4, 5, 7, 9, 11 into 7, 9, 11, 0, 2, 4, 6, which
    // gives the mask 0xAD5.
    for (int i = 0; i < intervals->count; ++i)
        mask |= 1 << ((intervals->steps[i] + k) % 12);
    return (uint16_t) mask;
}

int snapToScale (float pitch, int mask) noexcept
{
    if ((mask & allPitchClassesMask) == 0)
        mask = allPitchClassesMask;

    // keep the rounding inside int range (NaN and huge values would overflow the cast)
    if (! (std::abs (pitch) <= 1.0e6f))
        pitch = std::isnan (pitch) ? 0.0f : std::copysign (1.0e6f, pitch);

    const int centre = (int) std::round (pitch); // halves away from zero
    int best = centre;
    float bestDistance = 1e9f;
    // Twelve semitones either way hold every pitch class, so a non-empty mask always finds a note.
    // Going upward with a strict comparison settles ties: 61.0 in C major is one away from both 60
    // and 62, and 60 is kept.
    for (int n = centre - 12; n <= centre + 12; ++n)
    {
        if (((mask >> pitchClassOf (n)) & 1) == 0)
            continue;
        const float d = std::abs (pitch - (float) n);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

float centsFromScale (float pitch, int mask) noexcept
{
    // The sign is tested first because snapToScale would read the low bits of a negative mask as
    // pitch classes.
    const float target = mask < 0 ? std::round (pitch) : (float) snapToScale (pitch, mask);
    return 100.0f * std::abs (pitch - target);
}

int relativeMajorPitchClass (const KeyEstimate& key) noexcept
{
    return pitchClassOf (key.tonic + (isMinorFamily (key.scale) ? 3 : 0));
}

bool sameKeySignature (const KeyEstimate& a, const KeyEstimate& b) noexcept
{
    // Scales outside the minor family are compared as major. A minor and C major both give 0xAB5,
    // so they match.
    auto reduced = [] (const KeyEstimate& k) { return isMinorFamily (k.scale) ? ScaleIndex::minor : ScaleIndex::major; };
    return scalePitchClassMask (a.tonic, reduced (a), 0) == scalePitchClassMask (b.tonic, reduced (b), 0);
}
