/*
 * Adds up weights per quarter-semitone bin and walks the running sum to find the note at a given
 * fraction of the total.
 */
#include "dsp/VoiceRangeHistogram.h"

#include <algorithm>
#include <cmath>

void VoiceRangeHistogram::clear() noexcept
{
    bins.fill (0.0f);
    total = 0.0f;
}

void VoiceRangeHistogram::add (float pitch, float weight) noexcept
{
    // The negated comparisons also reject NaN.
    if (! (weight > 0.0f) || ! (pitch >= lowestNote && pitch < highestNote))
        return;
    // Pitch 60.3 gives 36.3 * 4 = 145.2, so bin 145, which reads back as its centre, 60.375.
    const int bin = std::clamp ((int) ((pitch - lowestNote) * 4.0f), 0, numBins - 1);
    bins[(size_t) bin] += weight;
    total += weight;
}

float VoiceRangeHistogram::noteAtFraction (float fraction) const noexcept
{
    if (! (total > 0.0f))
        return 0.0f;
    const float target = total * std::clamp (fraction, 0.0f, 1.0f);
    float sum = 0.0f;
    for (int i = 0; i < numBins; ++i)
    {
        sum += bins[(size_t) i];
        // Without the second test a fraction of 0 would stop at the lowest bin even when it is
        // empty.
        if (sum >= target && bins[(size_t) i] > 0.0f)
            return lowestNote + ((float) i + 0.5f) * 0.25f;
    }
    // Reached only if rounding leaves the sum of the bins just under the target.
    return highestNote;
}
