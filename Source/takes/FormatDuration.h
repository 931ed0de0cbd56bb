#pragma once

#include <juce_core/juce_core.h>

// "mm:ss", or "hh:mm:ss" from an hour on or when forceHours is set. Negative and non-finite
// times read as 0.
juce::String formatDuration (double seconds, bool forceHours = false);
