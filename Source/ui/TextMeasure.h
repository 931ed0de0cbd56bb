#pragma once

#include <juce_graphics/juce_graphics.h>

// Measurements of text shared by the layout, the hit test and the drawing of custom-painted pages.
namespace textmeasure
{
// Lines the text takes when wrapped by word at the width: 0 for an empty text, 1 for a width of
// 0 or less, otherwise at least 1.
int lineCount (const juce::String& text, const juce::Font& font, int width);

// Width of the text on one line, rounded up.
int width (const juce::String& text, const juce::Font& font);

// " · ", the separator between inline links and between parts of a line.
juce::String separator();
} // namespace textmeasure
