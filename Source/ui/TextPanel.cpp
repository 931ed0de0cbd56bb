/*
 * resized() builds the layout that paint() draws, so painting does not wrap the text again.
 */
#include "ui/TextPanel.h"

#include <cmath>

TextPanel::TextPanel (juce::AttributedString t) : text (std::move (t))
{
    setSize (400, 1);
}

void TextPanel::resized()
{
    layout.createLayout (text, (float) getWidth(), 10000000.0f);
    const int h = (int) std::ceil (layout.getHeight()) + 4;
    // This re-enters resized(), which finds the same height at the unchanged width and stops
    // there.
    if (h != getHeight())
        setSize (getWidth(), h);
}

void TextPanel::paint (juce::Graphics& g)
{
    layout.draw (g, getLocalBounds().toFloat());
}
