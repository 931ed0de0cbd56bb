#pragma once

#include <juce_graphics/juce_graphics.h>

// Lettering of the score card picture: grade letters, the embedded faces as fonts, word wrapping
// with an ellipsis, text in a vertical gradient, and text placed at a baseline point.

// "C", "B", "A", "S", "SS", "SSS" for tiers 0..5; lower tiers give "C", higher ones "SSS".
juce::String gradeLetter (int tier);

struct ScoreCardTypefaces
{
    juce::Typeface::Ptr regular, bold;
};
// The two embedded faces, made once per process (any thread); the same objects on every call.
const ScoreCardTypefaces& scoreCardTypefaces();

// The embedded bold or regular face at the height in pixels.
juce::Font scoreCardFont (float height, bool bold);

// The width of the text laid out on one line in the font, as the wrapping measures it.
float scoreTextWidth (const juce::String& text, const juce::Font& font);

// Greedy word wrap to maxWidth (a word wider than that stays whole on its own line); beyond
// maxLines the last kept line is shortened to end in "…". Blank text and maxLines 0 give none.
juce::StringArray wrapScoreText (const juce::String& text, const juce::Font& font, float maxWidth, int maxLines);

// Fills the text, on one line from (x, baselineY), with top at the ink's top edge fading to bottom
// at its bottom edge.
void drawGradientText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baselineY,
                       juce::Colour top, juce::Colour bottom);

// Draws the text on one line starting at x (ending there when rightAligned), at whole pixels.
void drawScoreText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
                    float baselineY, bool rightAligned);
