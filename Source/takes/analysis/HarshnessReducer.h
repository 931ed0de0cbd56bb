#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// Lowers narrow spectral peaks of a voice between 1.5 and 12 kHz that stand out from their
// surroundings by up to 12 dB, with a short-time Fourier transform of about 43 ms frames.
namespace harshness
{
// The FFT order at a rate: the smallest from 8 to 14 whose size is at least int(0.0427 rate).
int harshFftOrder (double sampleRate);

// Processes input[lo, hi) into output (which may be the input; a different output first gets a
// copy of the input). lo is raised to 0 and hi limited to n; samples outside the range keep the
// input. Strength 0..1 (clamped); at 0, or with an empty range, the output is the input.
void reduceHarshness (const float* input, float* output, int n, double sampleRate, float strength, juce::int64 lo = 0,
                      juce::int64 hi = std::numeric_limits<juce::int64>::max());
// As reduceHarshness, but writes output[lo, hi) only (input and output the same array only when one
// range runs): ranges of one voice may run on several threads at once, into one output.
void reduceHarshnessRange (const float* input, float* output, int n, double sampleRate, float strength, juce::int64 lo,
                           juce::int64 hi);
} // namespace harshness
