#pragma once

#include <juce_graphics/juce_graphics.h>

// Chat texts with bold stretches between "**" marks: built, measured and drawn alike in the
// assistant panel and its cards.
namespace assistant
{
// The text in the font, its "**" stretches in the same font bold (an odd mark leaves the rest
// bold); line spacing 2, wrapped by word. Arrows become the kit's stand-ins.
juce::AttributedString markupText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                   juce::Justification justification);

// The string laid out at maxWidth (at least 10), sized to the lines actually laid out,
// each line's leading included.
juce::TextLayout layoutMarkup (const juce::AttributedString& text, float maxWidth);

// Height in whole pixels that the text needs at this width.
int markupHeight (const juce::String& text, const juce::Font& font, float maxWidth);

// Width of the widest line of the text with its marks removed, unwrapped, bold stretches bold.
float markupNaturalWidth (const juce::String& text, const juce::Font& font);

// Draws the text laid out at the area's width, from the area's top.
void drawMarkup (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                 juce::Colour colour, juce::Justification justification);

// The value text of a card row: before, "  →  ", after; or after alone.
juce::String changeLine (const juce::String& before, const juce::String& after);
} // namespace assistant
