#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

// Drawing shared by the edge bar and its panels.

// The panel card: popupBg made opaque, corner 12, with a 1 px popupBorder outline.
void paintPopupCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> area);

// Height in whole pixels (rounded up) of the text wrapped at max (width, 10).
int measureTextHeight (const juce::Font& font, const juce::String& text, int width);

// The text wrapped at the area's width, placed in the area by the justification.
void drawWrappedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                      juce::Colour colour, juce::Justification justification);

// The value rounded to an integer (ties to even) and " %": 64.5 gives "64 %".
juce::String formatPercent (double value);
