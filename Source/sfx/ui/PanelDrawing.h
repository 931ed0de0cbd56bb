#pragma once

// Small drawing helpers shared by the sound pads panel's sources.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace sfxpanel
{
inline juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, a)); }

inline int ceilWidth (const juce::String& text, const juce::Font& font)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// Each of red, green and blue moved a sixth of the way to white; alpha kept.
inline juce::Colour lightened (juce::Colour c)
{
    const auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 5.0 / 6.0); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

// Three 2.2 px dots 4.5 px apart, the first with its top-left at (x, y).
inline void drawDots (juce::Graphics& g, float x, float y, juce::Colour colour)
{
    g.setColour (colour);
    for (int i = 0; i < 3; ++i)
        g.fillEllipse (x + 4.5f * (float) i, y, 2.2f, 2.2f);
}

} // namespace sfxpanel
