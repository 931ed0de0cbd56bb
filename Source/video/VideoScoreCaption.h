#pragma once

#include <juce_core/juce_core.h>

// The latest karaoke score of the song a take folder is named after, as "Hạng A · 88 điểm"; empty
// when the library file is missing or names no such song or score. The library is only read.
juce::String scoreCaptionForTake (const juce::File& takeFolder, const juce::File& libraryFile);
