#pragma once

#include <juce_core/juce_core.h>

// "mm:ss", or "hh:mm:ss" from an hour on or when forceHours is set. Negative and non-finite
// times read as 0.
juce::String formatDuration (double seconds, bool forceHours = false);

// Whole MB (2^20 bytes) below 1 GB, GB with one decimal (halves up) below 100 GB, whole GB from
// there; whole numbers round half to even. Negative sizes read as 0.
juce::String formatSize (juce::int64 bytes);

// A size in decimal units, as a file manager shows it: whole "bytes" ("1 byte") below 1000, then
// one decimal with " KB" (10^3 bytes), " MB" (10^6) or " GB" (10^9), the unit the rounded figure
// reaches (999 950 bytes read "1.0 MB"). Negative sizes read as 0.
juce::String formatDecimalSize (juce::int64 bytes);

// "99+ h" from 99 hours on (and for infinity or NaN), whole hours " h" from an hour, else whole
// minutes " min", at least 1; both round half to even.
juce::String formatTimeLeft (double seconds);
