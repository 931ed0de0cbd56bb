#include "CalibrationDrawing.h"

#include "ui/Theme.h"

#include <cmath>

namespace calibration
{
juce::String withMinusSign (const juce::String& text)
{
    return text.replace ("-", juce::String::charToString ((juce::juce_wchar) 0x2212));
}

juce::String formatDb (float value, int decimals, bool plusSign)
{
    juce::String number (value, juce::jmax (0, decimals));
    if (decimals <= 0)
        number = juce::String (juce::roundToInt (value));
    // A value that rounds to zero reads without a sign.
    if (number.getDoubleValue() == 0.0)
        number = number.trimCharactersAtStart ("-");
    else if (plusSign && value > 0.0f)
        number = "+" + number;
    return withMinusSign (number) + " dB";
}

juce::String formatHz (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    const float k = hz / 1000.0f;
    if (hz < 10000.0f)
        return juce::String (k, 1) + " kHz";
    return juce::String (juce::roundToInt (k)) + " kHz";
}

void drawProgressRing (juce::Graphics& g, const ThemePalette& palette, juce::Point<float> c, float r, float t,
                       float fraction, juce::Colour colour)
{
    g.setColour (palette.knobTrack);
    juce::Path circle;
    circle.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.strokePath (circle, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    fraction = juce::jlimit (0.0f, 1.0f, fraction);
    if (fraction <= 0.001f)
        return;
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.0f, fraction * juce::MathConstants<float>::twoPi, true);
    const juce::PathStrokeType round (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour.withMultipliedAlpha (0.22f));
    g.strokePath (arc, juce::PathStrokeType (t + 6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient (colour, c.x - r, c.y + r, palette.accentCyan, c.x + r, c.y - r, false));
    g.strokePath (arc, round);
}

void drawLabel (juce::Graphics& g, const juce::String& text, float size, bool bold, juce::Colour colour,
                juce::Rectangle<float> area, juce::Justification justification, int lines)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    g.setColour (colour);
    g.setFont (juce::Font (size, bold ? juce::Font::bold : juce::Font::plain));
    g.drawFittedText (text, area.getSmallestIntegerContainer(), justification, juce::jmax (1, lines), 1.0f);
}

float textWidth (const juce::String& text, float size, bool bold)
{
    return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain).getStringWidthFloat (text);
}
} // namespace calibration
