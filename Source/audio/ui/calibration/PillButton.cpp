/*
 * Draws a pill-shaped button in one of three looks, chosen by style on each paint, with colours
 * read from a palette the button only points to. The palette must outlive the button or be
 * replaced before the next paint.
 */
#include "PillButton.h"

#include "ui/Theme.h"

PillButton::PillButton (const juce::String& text, int buttonStyle, const ThemePalette* p)
    : juce::Button (text), style (buttonStyle), palette (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Without a palette nothing is drawn, not even the text.
    if (palette == nullptr)
        return;
    const auto& pal = *palette;
    // The half-pixel inset keeps the 1 px outline, which is centred on the edge, inside the
    // bounds.
    auto body = getLocalBounds().toFloat().reduced (0.5f);
    const float radius = body.getHeight() * 0.5f;
    juce::Colour textColour = pal.textPrimary;

    if (style == primary)
    {
        // Moved before the gradient is made, so that its end points travel with the body.
        if (down)
            body = body.translated (0.0f, 1.0f);
        const float a = highlighted ? 0.92f : 1.0f;
        g.setGradientFill (juce::ColourGradient (pal.accentBlue.withMultipliedAlpha (a), body.getTopLeft(),
                                                 pal.accentCyan.withMultipliedAlpha (a), body.getBottomRight(), false));
        g.fillRoundedRectangle (body, radius);
        if (highlighted && ! down)
        {
            g.setColour (pal.accentCyan.withMultipliedAlpha (0.25f));
            g.drawRoundedRectangle (body.expanded (2.0f), radius + 2.0f, 2.0f);
        }
        textColour = pal.onAccent;
    }
    else if (style == secondary)
    {
        g.setColour (highlighted ? pal.cardBgBottom : pal.comboBg);
        g.fillRoundedRectangle (body, radius);
        g.setColour (highlighted ? pal.accentBlue.withMultipliedAlpha (0.6f) : pal.comboBorder);
        g.drawRoundedRectangle (body, radius, 1.0f);
    }
    else
    {
        // Any style other than primary and secondary lands here; the toggle state picks the filled
        // look and wins over the hover colour.
        const bool on = getToggleState();
        g.setColour (on ? pal.accentBlue : highlighted ? pal.cardBgTop : pal.comboBg);
        g.fillRoundedRectangle (body, radius);
        g.setColour (on ? pal.accentBlue : pal.comboBorder);
        g.drawRoundedRectangle (body, radius, 1.0f);
        textColour = on ? pal.onAccent : pal.textSecondary;
    }

    g.setColour (textColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // The text drops by a pixel when pressed in every style, though only the primary body moves
    // with it.
    g.drawText (getButtonText(), getLocalBounds().translated (0, down ? 1 : 0), juce::Justification::centred, true);
}
