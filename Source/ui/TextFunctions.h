#pragma once

#include <juce_graphics/juce_graphics.h>

// Number of lines of the text wrapped at the width (kit layout, top-left): 0 for an empty
// text, else at least 1.
int countTextLines (const juce::String& text, const juce::Font& font, float width);

// A value counted in halves as signed text: 3 gives "+1.5", -1 "-0.5", 4 "+2", 0 "0".
juce::String halfStepText (int halves);

// The names without those that start with "Mirel Music Tap" (the program's own capture device).
juce::StringArray withoutMusicTapDevice (const juce::StringArray& names);

// Single-line width of the text in the font, rounded up.
int ceilTextWidth (const juce::Font& font, const juce::String& text);
