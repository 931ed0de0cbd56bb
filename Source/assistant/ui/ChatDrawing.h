#pragma once

#include "ui/Theme.h"

namespace assistant::ui
{
// Fill of the chat's fields, chips and plain buttons: the toast colour where text reads on it;
// light palettes keep their toasts dark, so there the input colour.
inline juce::Colour fieldFill (const ThemePalette& p)
{
    return themeContrastRatio (p.toastBg, p.textPrimary) >= 4.5 ? p.toastBg : p.inputBg;
}

// A rounded shape filled, then outlined with a 1 px line inside its edge.
inline void fillOutlined (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (r, radius);
    g.setColour (outline);
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}
} // namespace assistant::ui
