#pragma once

// Small drawing pieces the main window's painting files share.
#include "ui/Icons.h"
#include "ui/TextMeasure.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editorpaint
{
inline juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }

// True when the rectangle is worth drawing: not empty and inside the clip.
inline bool visible (juce::Graphics& g, juce::Rectangle<int> r) { return ! r.isEmpty() && g.clipRegionIntersects (r); }

inline void fill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float radius)
{
    g.setColour (c);
    g.fillRoundedRectangle (r, radius);
}

inline void outline (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float radius, float width = 1.0f)
{
    g.setColour (c);
    g.drawRoundedRectangle (r.reduced (0.5f), radius, width);
}

inline void box (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour f, juce::Colour o, float radius,
                 float width = 1.0f)
{
    fill (g, r.toFloat(), f, radius);
    outline (g, r.toFloat(), o, radius, width);
}

inline void icon (juce::Graphics& g, int number, juce::Rectangle<float> r, juce::Colour c, float t)
{
    StudioIcons::drawIcon (g, number, r, c, t);
}

// A square of the given side centred in r.
inline juce::Rectangle<float> centred (juce::Rectangle<int> r, float side)
{
    return juce::Rectangle<float> (side, side).withCentre (r.toFloat().getCentre());
}

inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> r, float height, juce::Colour c,
                  juce::Justification j = juce::Justification::centredLeft, int lines = 1)
{
    if (r.isEmpty() || s.isEmpty())
        return;
    g.setColour (c);
    g.setFont (bold (height));
    if (lines > 1)
        g.drawFittedText (s, r, j, lines, 1.0f);
    else
        g.drawText (s, r, j, true);
}

inline int width (const juce::String& s, float height) { return textmeasure::width (s, bold (height)); }

// Lit segments of a level meter's column of 20 at a level of 0..1.
inline int litMeterSegments (float level)
{
    return (int) std::ceil (juce::jlimit (0.0f, 1.0f, level) * 20.0f - 1.0e-4f);
}

// A card on the window: a faint shadow on light palettes, sectionBg and a sectionBorder outline.
void sectionCard (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<int> r);
// The legend pill on a card's top edge.
void legendPill (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<int> cell, const juce::String& label,
                 int iconNumber, juce::Colour iconColour);
} // namespace editorpaint
