/*
 * Paints the card, measures and draws wrapped text through the kit helpers, and formats
 * percentages, all as stateless free functions.
 */
#include "ui/PopupCardDrawing.h"

#include "ui/KitText.h"

#include <cmath>

void paintPopupCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> area)
{
    g.setColour (palette.popupBg.withAlpha (1.0f));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (palette.popupBorder);
    // The half-pixel inset keeps the 1 px stroke inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), 12.0f, 1.0f);
}

int measureTextHeight (const juce::Font& font, const juce::String& text, int width)
{
    return mrlive::kit::textHeight (text, font, juce::jmax (width, 10));
}

void drawWrappedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                      juce::Colour colour, juce::Justification justification)
{
    mrlive::kit::drawText (g, text, font, colour, area, justification.getFlags());
}

juce::String formatPercent (double value)
{
    // NaN and infinities become 0; the clamp keeps the cast to int64 in range.
    const double rounded = std::isfinite (value) ? std::nearbyint (juce::jlimit (-1.0e15, 1.0e15, value)) : 0.0;
    return juce::String ((juce::int64) rounded) + " %";
}
