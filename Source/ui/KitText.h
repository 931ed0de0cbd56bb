#pragma once

#include <juce_graphics/juce_graphics.h>

// Wrapped-text functions of the widget kit. Text is measured with JUCE's TextLayout. An arrow
// " → " is laid out as a stand-in glyph and drawn as a path, since the embedded faces lack it.
namespace mrlive::kit
{
// The text in one run of the font and colour, wrapped by word at max (maxWidth, 1); the
// justification's horizontal part plus top.
juce::TextLayout makeTextLayout (const juce::String& text, const juce::Font& font, float maxWidth, int justification,
                                 juce::Colour colour);

// Appends the text in one run of the font and colour, its arrows as stand-ins that
// drawTextLayout draws; for layouts of several runs.
void appendText (juce::AttributedString& s, const juce::String& text, const juce::Font& font, juce::Colour colour);

// Height of the wrapped text in whole pixels (rounded up); 0 for an empty text.
int textHeight (const juce::String& text, const juce::Font& font, int width);

// Draws the wrapped text in the area: vertically centred, at the bottom or at the top as the
// flags say. Nothing for an empty text or an area without width; taller text is not clipped.
void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, int justification);

// Draws a layout made by makeTextLayout (with the same flags) into the area, arrows included.
void drawTextLayout (juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, int justification);

// Text in the current font and colour with each "~" drawn as a wave, since the embedded faces
// draw it as a flat dash at small sizes. A negative scale draws one line cut with an ellipsis
// (as Graphics::drawText); otherwise as Graphics::drawFittedText with these lines and scale.
void drawTextWithTildes (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maxLines = 1, float minimumHorizontalScale = -1.0f);

// Runs between "**" markers bold, the markers dropped; left-justified, wrapped by word.
juce::AttributedString parseBoldMarkup (const juce::String& text, juce::Colour colour, float fontHeight);
} // namespace mrlive::kit
