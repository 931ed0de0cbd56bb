/*
 * Turns chat text with "**" marks into styled, wrapped text and measures it for layout. markupText
 * switches between plain and bold at each mark and layoutMarkup wraps the result to a width;
 * markupHeight and drawMarkup both go through that pair, so a measured height fits what is drawn
 * with the same font and width. markupNaturalWidth splits the text in a loop of its own, so a
 * change to how marks are read has to be made in both places.
 */
#include "assistant/ui/ChatMarkup.h"

#include "ui/KitText.h"

#include <cmath>

namespace assistant
{
juce::AttributedString markupText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                   juce::Justification justification)
{
    juce::AttributedString s;
    s.setLineSpacing (2.0f);
    s.setJustification (justification);
    s.setWordWrap (juce::AttributedString::byWord);

    const auto bold = font.boldened();
    bool inBold = false;
    int start = 0;
    auto appendPiece = [&] (int end)
    {
        // Empty pieces are skipped, as between the marks of "****" or before a mark that opens the
        // text.
        if (end > start)
            mrlive::kit::appendText (s, text.substring (start, end), inBold ? bold : font, colour);
    };
    // For "a **b** c" the marks are found at 2 and 5: "a " goes in plain, "b" bold, and the call
    // after the loop adds " c" plain.
    for (int mark = text.indexOf ("**"); mark >= 0; mark = text.indexOf (start, "**"))
    {
        appendPiece (mark);
        inBold = ! inBold;
        start = mark + 2;
    }
    appendPiece (text.length());
    return s;
}

juce::TextLayout layoutMarkup (const juce::AttributedString& text, float maxWidth)
{
    juce::TextLayout layout;
    // The huge height limit leaves the width as the only bound on the lines.
    layout.createLayout (text, juce::jmax (maxWidth, 10.0f), 10000000.0f);
    // JUCE sizes lines from ascent to descent; the leading below each line counts as well.
    for (auto& line : layout)
    {
        line.descent += line.leading;
        line.leading = 0.0f;
    }
    layout.recalculateSize();
    return layout;
}

int markupHeight (const juce::String& text, const juce::Font& font, float maxWidth)
{
    // The colour has no effect on the height, so any will do here.
    const auto layout = layoutMarkup (markupText (text, font, juce::Colours::black, juce::Justification::topLeft), maxWidth);
    return (int) std::ceil (layout.getHeight());
}

float markupNaturalWidth (const juce::String& text, const juce::Font& font)
{
    // Line by line, each stretch in its own font; arrows at the width of the kit's stand-in.
    const auto bold = font.boldened();
    const auto arrow = juce::String::charToString (0x2192), standIn = juce::String::charToString (0x2014);
    juce::StringArray lines;
    lines.addLines (text);
    float widest = 0.0f;
    bool inBold = false; // a stretch may run on over a line break
    for (const auto& line : lines)
    {
        float width = 0.0f;
        int start = 0;
        auto addPiece = [&] (int end)
        {
            // inBold is read when the piece ends, before the mark that closes it flips the flag.
            if (end > start)
                width += (inBold ? bold : font).getStringWidthFloat (line.substring (start, end).replace (arrow, standIn));
        };
        for (int mark = line.indexOf ("**"); mark >= 0; mark = line.indexOf (start, "**"))
        {
            addPiece (mark);
            inBold = ! inBold;
            start = mark + 2;
        }
        addPiece (line.length());
        widest = juce::jmax (widest, width);
    }
    return widest;
}

void drawMarkup (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                 juce::Colour colour, juce::Justification justification)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f)
        return;
    const auto layout = layoutMarkup (markupText (text, font, colour, justification), area.getWidth());
    mrlive::kit::drawTextLayout (g, layout, area.withHeight (juce::jmax (area.getHeight(), layout.getHeight())),
                                 justification.getFlags());
}

juce::String changeLine (const juce::String& before, const juce::String& after)
{
    if (before.isEmpty())
        return after;
    // The escaped bytes are U+2192 in UTF-8, the same arrow that markupNaturalWidth replaces when
    // it measures this text.
    return before + juce::String::fromUTF8 ("  \xe2\x86\x92  ") + after;
}
} // namespace assistant
