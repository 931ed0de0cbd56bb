#include "ui/KitText.h"

#include <cmath>

namespace mrlive::kit
{
namespace
{
const juce::juce_wchar arrowChar = 0x2192;
// Laid out in place of an arrow: a glyph the embedded faces have, of about the arrow's width.
const juce::juce_wchar arrowStandIn = 0x2014;
// Colour of the stand-in's run: invisible, and recognised when drawing.
const juce::Colour arrowRunColour (0x00a11e57u);

constexpr int horizontalFlags = juce::Justification::left | juce::Justification::right
                              | juce::Justification::horizontallyCentred | juce::Justification::horizontallyJustified;

void appendWithArrows (juce::AttributedString& s, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    int start = 0;
    for (int i = text.indexOfChar (arrowChar); i >= 0; i = text.indexOfChar (start, arrowChar))
    {
        if (i > start)
            s.append (text.substring (start, i), font, colour);
        s.append (juce::String::charToString (arrowStandIn), font, arrowRunColour);
        start = i + 1;
    }
    if (start < text.length())
        s.append (text.substring (start), font, colour);
}

void drawArrow (juce::Graphics& g, juce::Rectangle<float> glyph, float baseline, const juce::Font& font, juce::Colour colour)
{
    const float h = font.getHeight();
    const float y = baseline - font.getAscent() * 0.36f;
    const float x0 = glyph.getX() + glyph.getWidth() * 0.12f;
    const float x1 = glyph.getRight() - glyph.getWidth() * 0.12f;
    const float head = juce::jmin (h * 0.24f, (x1 - x0) * 0.5f);

    juce::Path p;
    p.startNewSubPath (x0, y);
    p.lineTo (x1, y);
    p.startNewSubPath (x1 - head, y - head);
    p.lineTo (x1, y);
    p.lineTo (x1 - head, y + head);
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (juce::jmax (1.0f, h * 0.085f), juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded));
}
} // namespace

void appendText (juce::AttributedString& s, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    appendWithArrows (s, text, font, colour);
}

juce::TextLayout makeTextLayout (const juce::String& text, const juce::Font& font, float maxWidth, int justification,
                                 juce::Colour colour)
{
    juce::AttributedString s;
    appendWithArrows (s, text, font, colour);
    s.setLineSpacing (0.0f);
    // Vertical flags are dropped because the layout height is practically unlimited; drawText
    // works out the vertical position itself.
    s.setJustification (juce::Justification ((justification & horizontalFlags) | juce::Justification::top));
    s.setWordWrap (juce::AttributedString::byWord);
    s.setReadingDirection (juce::AttributedString::natural);

    juce::TextLayout layout;
    layout.createLayout (s, juce::jmax (maxWidth, 1.0f), 10000000.0f);
    return layout;
}

int textHeight (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty())
        return 0;
    const auto layout = makeTextLayout (text, font, (float) width, juce::Justification::topLeft, juce::Colours::black);
    return (int) std::ceil (layout.getHeight());
}

void drawTextLayout (juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, int justification)
{
    layout.draw (g, area);

    // layout.draw shifts the lines by its own justification but does not report by how much, so
    // the same shift is computed here. Flags other than those the layout was made with would put
    // the arrows away from their gaps.
    const auto origin = juce::Justification ((justification & horizontalFlags) | juce::Justification::top)
                            .appliedToRectangle (juce::Rectangle<float> (layout.getWidth(), layout.getHeight()), area)
                            .getPosition();
    for (auto& line : layout)
    {
        const auto lineOrigin = origin + line.lineOrigin;
        for (int r = 0; r < line.runs.size(); ++r)
        {
            const auto* run = line.runs.getUnchecked (r);
            if (run->colour != arrowRunColour)
                continue;

            // The arrow takes the colour of the text around it.
            juce::Colour colour = juce::Colours::black;
            // Searches outwards for the nearest run that is not an arrow, the left one first at
            // equal distance; a line of arrows alone keeps black.
            for (int d = 1; d < line.runs.size(); ++d)
            {
                if (r - d >= 0 && line.runs.getUnchecked (r - d)->colour != arrowRunColour)
                {
                    colour = line.runs.getUnchecked (r - d)->colour;
                    break;
                }
                if (r + d < line.runs.size() && line.runs.getUnchecked (r + d)->colour != arrowRunColour)
                {
                    colour = line.runs.getUnchecked (r + d)->colour;
                    break;
                }
            }

            for (auto& glyph : run->glyphs)
                drawArrow (g, { lineOrigin.x + glyph.anchor.x, lineOrigin.y - run->font.getAscent(), glyph.width, run->font.getHeight() },
                           lineOrigin.y + glyph.anchor.y, run->font, colour);
        }
    }
}

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<float> area, int justification)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f)
        return;

    const auto layout = makeTextLayout (text, font, area.getWidth(), justification, colour);
    const float height = layout.getHeight();
    float top = area.getY();
    // In an area from y 10 that is 40 high, centred text of height 16 starts at 10 + 20 - 8 = 22.
    // Centred text taller than its area sticks out equally above and below.
    if ((justification & juce::Justification::verticallyCentred) != 0)
        top = area.getY() + area.getHeight() / 2.0f - height / 2.0f;
    else if ((justification & juce::Justification::bottom) != 0)
        top = area.getY() + area.getHeight() - height;

    drawTextLayout (g, layout, { area.getX(), top, area.getWidth(), height }, justification);
}

void drawTextWithTildes (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || area.isEmpty())
        return;
    const auto font = g.getCurrentFont();
    juce::GlyphArrangement glyphs;
    if (minimumHorizontalScale >= 0.0f)
        glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), justification, juce::jmax (1, maxLines), minimumHorizontalScale);
    else
    {
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, (float) area.getWidth(), true);
        if (glyphs.getNumGlyphs() > 0)
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                                  (float) area.getHeight(), justification);
    }

    juce::Path waves;
    float stroke = 1.0f;
    // Runs backwards because removing a glyph shifts the indices after it. The remaining glyphs
    // keep their positions, so the wave fits the gap left by its tilde.
    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
    {
        const auto& glyph = glyphs.getGlyph (i);
        if (glyph.getCharacter() != '~')
            continue;
        const float h = font.getHeight();
        const float amplitude = h * 0.09f;
        const float mid = glyph.getBaselineY() - font.getAscent() * 0.34f;
        const float x0 = glyph.getLeft() + glyph.getBounds().getWidth() * 0.1f;
        const float w = glyph.getBounds().getWidth() * 0.8f;
        stroke = juce::jmax (1.0f, h * 0.09f);
        // Thirteen points trace one full sine period, rising first because y grows downwards.
        for (int k = 0; k <= 12; ++k)
        {
            const float t = (float) k / 12.0f;
            const juce::Point<float> pt (x0 + w * t, mid - amplitude * std::sin (juce::MathConstants<float>::twoPi * t));
            if (k == 0)
                waves.startNewSubPath (pt);
            else
                waves.lineTo (pt);
        }
        glyphs.removeRangeOfGlyphs (i, 1);
    }
    glyphs.draw (g);
    if (! waves.isEmpty())
        g.strokePath (waves, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::AttributedString parseBoldMarkup (const juce::String& text, juce::Colour colour, float fontHeight)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);

    bool bold = false;
    int start = 0;
    auto appendPart = [&] (int end)
    {
        if (end > start)
            s.append (text.substring (start, end), juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain), colour);
    };

    // For "a **b** c" this appends "a " plain, "b" bold and " c" plain. A marker without a partner
    // leaves the rest bold, while "****" adds nothing and restores the weight.
    for (int marker = text.indexOf ("**"); marker >= 0; marker = text.indexOf (start, "**"))
    {
        appendPart (marker);
        bold = ! bold;
        start = marker + 2;
    }
    appendPart (text.length());
    return s;
}
} // namespace mrlive::kit
