#pragma once

#include "dsp/FeedbackSuppressor.h"

#include <juce_data_structures/juce_data_structures.h>

// The four saved feedback notches kept in the processor state as the child "FeedbackNotches"
// with one "Notch" child ("hz", "depthDb", "widthOct") per active record.
namespace feedbacknotches
{
// Replaces the "FeedbackNotches" child of state (appended at the end, no undo). Only active
// records with a frequency above 0 are written, with their values as given.
void write (juce::ValueTree& state, const FeedbackSuppressor::SavedNotches& notches);

// Reads the first four children of "FeedbackNotches"; missing values and values that are not
// finite numbers fall back to an empty notch's (0 Hz, 0 dB, 0.1 octave). Depths are clamped to -18..0 dB and a record is
// active only for 120..20000 Hz with a cut below 0 dB.
FeedbackSuppressor::SavedNotches read (const juce::ValueTree& state);
} // namespace feedbacknotches
