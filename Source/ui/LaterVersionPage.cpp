/*
 * Paints a placeholder page: a vertical gradient, a rounded card inset by 24 px, and a title above
 * a message. Palette and translations are read on each paint, so a repaint is enough to show a
 * change of theme or language.
 */
#include "ui/LaterVersionPage.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"

LaterVersionPage::LaterVersionPage (ModernLookAndFeel& l, juce::String t, juce::String m)
    : lookAndFeel (l), title (std::move (t)), message (std::move (m))
{
}

void LaterVersionPage::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel.palette;
    auto area = getLocalBounds();
    // The minimum of 1 keeps the gradient's two end points apart when the page has no height.
    g.setGradientFill (juce::ColourGradient (p.windowBgTop, 0.0f, 0.0f, p.windowBgBottom, 0.0f,
                                             (float) juce::jmax (1, getHeight()), false));
    g.fillRect (area);

    auto card = area.reduced (24);
    g.setColour (p.cardBgBottom);
    g.fillRoundedRectangle (card.toFloat(), 12.0f);
    g.setColour (p.cardBorder);
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 12.0f, 1.0f);

    auto inner = card.reduced (20);
    g.setColour (p.textPrimary);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText (TRANS (title), inner.removeFromTop (32), juce::Justification::centredLeft, 1, 1.0f);
    inner.removeFromTop (8);
    g.setColour (p.textSecondary);
    g.setFont (juce::Font (13.5f, juce::Font::bold));
    g.drawFittedText (TRANS (message), inner.removeFromTop (60), juce::Justification::topLeft, 3, 1.0f);
}
