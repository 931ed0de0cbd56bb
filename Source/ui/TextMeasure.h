#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

// Measurements of text shared by the layout, the hit test and the drawing of custom-painted pages.
namespace textmeasure
{
// Lines the text takes when wrapped by word at the width: 0 for an empty text, 1 for a width of
// 0 or less, otherwise at least 1.
int lineCount (const juce::String& text, const juce::Font& font, int width);

// Width of the text on one line, rounded up.
int width (const juce::String& text, const juce::Font& font);

// The text cut at the last plain space (not a no-break one) where what comes before fits the width:
// that first line and the rest, both trimmed; the whole text and nothing when it fits, and a first
// line cut at the first space when no break fits.
std::pair<juce::String, juce::String> breakLine (const juce::String& text, const juce::Font& font, float width);

// " · ", the separator between inline links and between parts of a line.
juce::String separator();
} // namespace textmeasure
