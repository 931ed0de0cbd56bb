/*
 * Draws the edge bar: its panel, a pulsing outline while a highlight lasts, and then its items in
 * order. paint() applies the scale once, so all the other code here works in the bar's natural
 * size. paintItem chooses the drawing by item type and adds the label under the logo and the
 * buttons. These methods only read the bar's state, such as the hovered item, dragging and the
 * highlight's end time.
 */
#include "ui/EdgeBar.h"

#include "ui/I18n.h"

#include <cmath>

namespace
{
// Each channel moved a sixth of the way toward white.
juce::Colour lightened (juce::Colour c)
{
    // Works on the distance to 255 in whole numbers: 0 becomes 43, 100 becomes 126, and 255 stays
    // 255. Alpha is kept.
    auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - (int) v) * 5 / 6); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}
} // namespace

// Leaves the bottom 16 px to the label when labels are on, so a cell 60 px high keeps 44 for its
// icon.
juce::Rectangle<float> EdgeBar::iconAreaOf (const Item& item) const
{
    juce::Rectangle<float> cell ((float) item.x, (float) item.y, (float) item.width, (float) item.height);
    return labels ? cell.withTrimmedBottom (16.0f) : cell;
}

void EdgeBar::paint (juce::Graphics& g)
{
    // The look-and-feel in force may be of another class; the cast then gives null and the owner's
    // palette is used.
    auto* modern = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel());
    const ThemePalette& palette = modern != nullptr ? modern->palette : paletteOwner.palette;
    g.addTransform (juce::AffineTransform::scale (scale));

    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) naturalWidth, (float) naturalHeight);
    // The cast selects the overload that takes alpha from 0 to 255; the float one expects 0 to 1.
    g.setColour (palette.popupBg.withAlpha ((juce::uint8) 247));
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (palette.popupBorder);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);

    const double t = now();
    if (t < highlightUntil)
    {
        const double r = highlightUntil - t;
        // Makes two full pulses over the last 1600 units before highlightUntil. With 1600 left the
        // strength is 0, with 1200 left it is 0.9, with 800 left 0 again, and 400 gives the second
        // peak. Both ends are 0, so the outline appears and goes without a jump.
        const double pulse = (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * 2.0 * (1600.0 - r) / 1600.0)) * 0.9;
        g.setColour (palette.accentCyan.withAlpha ((float) juce::jlimit (0.0, 1.0, pulse)));
        g.drawRoundedRectangle (bounds.reduced (1.0f), 12.0f, 2.0f);
    }

    for (const auto& item : items)
        paintItem (g, item, palette);
}

void EdgeBar::paintItem (juce::Graphics& g, const Item& item, const ThemePalette& palette) const
{
    const juce::Rectangle<float> cell ((float) item.x, (float) item.y, (float) item.width, (float) item.height);
    const bool vertical = isVertical();
    const int code = item.type == Grip ? gripCode : item.type == Logo ? logoCode : item.type == Button ? item.kind : -1;

    // The grip is left out because it shows hovering through stronger dots, and separators, whose
    // code is -1, never light up.
    if ((item.type == Logo || item.type == Button) && code == hoverItem)
    {
        g.setColour (palette.controlHover);
        g.fillRoundedRectangle (cell, 9.0f);
    }

    switch (item.type)
    {
        case Separator:
        {
            g.setColour (palette.popupBorder);
            // The line runs across the bar, so a vertical bar gets a horizontal one: a cell 40 px
            // wide gives a line of 28.
            if (vertical)
                g.fillRect (juce::Rectangle<float> (cell.getX() + 6.0f, cell.getY() + 3.0f, cell.getWidth() - 12.0f, 1.0f));
            else
                g.fillRect (juce::Rectangle<float> (cell.getX() + 3.0f, cell.getY() + 6.0f, 1.0f, cell.getHeight() - 12.0f));
            return;
        }
        case Grip:
        {
            g.setColour (palette.textMuted.withAlpha (hoverItem == gripCode || dragging ? 0.95f : 0.6f));
            const auto centre = cell.getCentre();
            // Six dots, three across the bar at -5, 0 and 5 and two along it at -2.5 and 2.5 from
            // the centre; a horizontal bar swaps the two axes.
            for (int across = -1; across <= 1; ++across)
                for (int along = 0; along < 2; ++along)
                {
                    const float a = (float) across * 5.0f, b = ((float) along - 0.5f) * 5.0f;
                    const auto dot = vertical ? centre + juce::Point<float> (a, b) : centre + juce::Point<float> (b, a);
                    g.fillRect (juce::Rectangle<float> (3.0f, 3.0f).withCentre (dot));
                }
            return;
        }
        case Logo:
        {
            const auto circle = juce::Rectangle<float> (28.0f, 28.0f).withCentre (iconAreaOf (item).getCentre());
            g.setColour (juce::Colour (0xFF111827));
            g.fillEllipse (circle);
            if (logo.isValid())
            {
                // Keeps the round clip and the resampling quality to this block, so the rim below
                // is drawn without them.
                juce::Graphics::ScopedSaveState saved (g);
                juce::Path clip;
                clip.addEllipse (circle);
                g.reduceClipRegion (clip);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImage (logo, circle, juce::RectanglePlacement::centred);
            }
            g.setColour (lightened (palette.popupBorder));
            // Moved in by half the 1.5 px stroke, so the rim stays within the circle.
            g.drawEllipse (circle.reduced (0.75f), 1.5f);
            break;
        }
        case Button: paintButton (g, item, iconAreaOf (item), palette); break;
    }

    // Only the logo and the buttons get here, as separators and the grip have already returned.
    // Text is translated on each paint.
    if (labels)
    {
        const juce::String text = item.type == Logo ? juce::String (logoLabel()) : TRANS (edgebar::edgeBarLabel (item.kind));
        g.setColour (palette.textSecondary);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (text, juce::Rectangle<float> (cell.getX(), cell.getBottom() - 19.0f, cell.getWidth(), 13.0f),
                    juce::Justification::centred, false);
    }
}

// The button's own drawing (icon, on and off colours, level strip, Rec states) comes with its actions.
void EdgeBar::paintButton (juce::Graphics&, const Item&, juce::Rectangle<float>, const ThemePalette&) const {}
