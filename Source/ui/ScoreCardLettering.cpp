/*
 * Measures, wraps and draws the score card's text. The wrapping relies on scoreTextWidth() for
 * each decision, and the fonts come from one shared pair of typefaces.
 */
#include "ui/ScoreCardLettering.h"

#include "ModernLookAndFeel.h"

#include <cmath>

namespace
{
const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
} // namespace

float scoreTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The -1 takes in all glyphs to the end, and true counts white space, so spaces add to the
    // width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::String gradeLetter (int tier)
{
    static const char* const letters[] = { "C", "B", "A", "S", "SS", "SSS" };
    // Tiers out of range use the nearest end: -1 gives "C" and 9 gives "SSS".
    return letters[juce::jlimit (0, 5, tier)];
}

const ScoreCardTypefaces& scoreCardTypefaces()
{
    // The look-and-feel's faces: made once under a one-time flag from the embedded fonts.
    static const ScoreCardTypefaces faces { ModernLookAndFeel::regularTypeface(), ModernLookAndFeel::boldTypeface() };
    return faces;
}

juce::Font scoreCardFont (float height, bool bold)
{
    const auto& faces = scoreCardTypefaces();
    const auto face = bold ? faces.bold : faces.regular;
    // Without a typeface, the default font in the same height and weight stands in.
    if (face == nullptr)
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (face).withHeight (height);
}

// Fills each line with words until the next would pass maxWidth. Runs of white space count as one
// break, and empty text gives no lines.
juce::StringArray wrapScoreText (const juce::String& text, const juce::Font& font, float maxWidth, int maxLines)
{
    juce::StringArray words;
    words.addTokens (text, " \t\r\n", {});
    words.removeEmptyStrings (true);

    juce::StringArray lines;
    juce::String line;
    for (const auto& word : words)
    {
        const auto candidate = line.isEmpty() ? word : line + " " + word;
        // A word too wide by itself still gets its own line, uncut, because an empty line accepts
        // anything.
        if (line.isNotEmpty() && scoreTextWidth (candidate, font) > maxWidth)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }
    if (line.isNotEmpty())
        lines.add (line);

    // Only when lines are dropped does the last kept one get an ellipsis, losing characters until
    // both fit. A limit of zero or less returns nothing.
    if (lines.size() > juce::jmax (0, maxLines))
    {
        lines.removeRange (juce::jmax (0, maxLines), lines.size());
        if (! lines.isEmpty())
        {
            auto last = lines[lines.size() - 1];
            while (last.isNotEmpty() && scoreTextWidth (last + ellipsis, font) > maxWidth)
                last = last.dropLastCharacters (1);
            lines.set (lines.size() - 1, last + ellipsis);
        }
    }
    return lines;
}

void drawGradientText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float baselineY,
                       juce::Colour top, juce::Colour bottom)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baselineY);
    juce::Path path;
    glyphs.createPath (path);
    const auto box = path.getBounds();
    // Text without outlines, such as spaces, has no height to spread the gradient over.
    if (box.isEmpty())
        return;
    g.setGradientFill (juce::ColourGradient (top, box.getX(), box.getY(), bottom, box.getX(), box.getBottom(), false));
    g.fillPath (path);
}

void drawScoreText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour, float x,
                    float baselineY, bool rightAligned)
{
    g.setColour (colour);
    g.setFont (font);
    // When right-aligned, x is the right edge, so the width is subtracted before rounding to whole
    // pixels.
    const float start = rightAligned ? x - font.getStringWidthFloat (text) : x;
    g.drawSingleLineText (text, (int) std::round (start), (int) std::round (baselineY));
}
