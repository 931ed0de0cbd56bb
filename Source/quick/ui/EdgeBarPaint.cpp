/*
 * Draws the bar from its current state: background, a pulsing highlight ring while one is due,
 * then each item in turn. paint sets the scale once, so everything below it works in natural,
 * unscaled coordinates. paintItem draws the hover fill, the item itself and its label, and hands
 * buttons to paintButton, which has a separate path for the record button. Hover, recording,
 * levels and the open flyout are only read here, so a change shows at the next repaint.
 */
#include "quick/ui/EdgeBar.h"

#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "quick/ui/EdgeBarFlyout.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"

#include <cmath>

namespace
{
// Each channel moved a sixth of the way toward white.
juce::Colour lightened (juce::Colour c)
{
    // The division truncates: 100 is 155 away from white, 129 of that is kept, and the result is
    // 126. 255 stays 255, and alpha is passed through unchanged.
    auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (255 - (int) v) * 5 / 6); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}
} // namespace

// With labels on, the bottom 16 pixels are left to the text, so in a cell 48 high the icon centres
// at 16 instead of 24.
juce::Rectangle<float> EdgeBar::iconAreaOf (const Item& item) const
{
    juce::Rectangle<float> cell ((float) item.x, (float) item.y, (float) item.width, (float) item.height);
    return labels ? cell.withTrimmedBottom (16.0f) : cell;
}

void EdgeBar::paint (juce::Graphics& g)
{
    // Uses the palette of the look and feel in force when it is a ModernLookAndFeel, and the bar's
    // own otherwise.
    auto* modern = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel());
    const ThemePalette& palette = modern != nullptr ? modern->palette : paletteOwner.palette;
    g.addTransform (juce::AffineTransform::scale (scale));

    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) naturalWidth, (float) naturalHeight);
    g.setColour (palette.popupBg.withAlpha ((juce::uint8) 247));
    g.fillRoundedRectangle (bounds, 12.0f);
    // The half pixel inset below keeps the one pixel stroke wholly inside the bounds, where it
    // isn't clipped.
    g.setColour (palette.popupBorder);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);

    const double t = now();
    if (t < highlightUntil)
    {
        // r is the time left of a 1600 span that holds two pulses. At r 1600 the ring is
        // invisible, at 1200 it peaks at 0.9, at 800 it is gone again, and it ends at zero, so it
        // disappears without a jump.
        const double r = highlightUntil - t;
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
    // Maps the item to the numbering hoverItem uses. Separators get -1, which hoverItem may also
    // hold, so the hover test checks the type as well.
    const int code = item.type == Grip ? gripCode : item.type == Logo ? logoCode : item.type == Button ? item.kind : -1;

    if ((item.type == Logo || item.type == Button) && code == hoverItem)
    {
        g.setColour (palette.controlHover);
        g.fillRoundedRectangle (cell, 9.0f);
    }

    switch (item.type)
    {
        case Separator:
        {
            // The line runs across the bar's direction, so it lies flat in a vertical bar and
            // stands upright in a horizontal one.
            g.setColour (palette.popupBorder);
            if (vertical)
                g.fillRect (juce::Rectangle<float> (cell.getX() + 6.0f, cell.getY() + 3.0f, cell.getWidth() - 12.0f, 1.0f));
            else
                g.fillRect (juce::Rectangle<float> (cell.getX() + 3.0f, cell.getY() + 6.0f, 1.0f, cell.getHeight() - 12.0f));
            return;
        }
        case Grip:
        {
            // The grip has no hover fill. Its dots grow more opaque instead, and stay so during a
            // drag even if the pointer is no longer over it.
            g.setColour (palette.textMuted.withAlpha (hoverItem == gripCode || dragging ? 0.95f : 0.6f));
            const auto centre = cell.getCentre();
            for (int across = -1; across <= 1; ++across)
                for (int along = 0; along < 2; ++along)
                {
                    // Gives six dots, at -5, 0 and 5 across the bar and -2.5 and 2.5 along it. The
                    // two offsets swap places for a horizontal bar.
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
            drawImageInCircle (g, logo, circle);
            g.setColour (lightened (palette.popupBorder));
            // The inset is half the stroke width, so the ring's outer edge meets the circle's
            // edge.
            g.drawEllipse (circle.reduced (0.75f), 1.5f);
            break;
        }
        case Button: paintButton (g, item, iconAreaOf (item), palette); break;
    }

    // Only the logo and buttons get here, as separators and the grip have already returned.
    if (labels)
    {
        const juce::String text = item.type == Logo ? juce::String (logoLabel()) : TRANS (edgebar::edgeBarLabel (item.kind));
        // On the red cell of a running take the name is white to stay readable.
        const bool onRed = item.type == Button && item.kind == edgebar::Rec && recording;
        g.setColour (onRed ? juce::Colours::white : palette.textSecondary);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (text, juce::Rectangle<float> (cell.getX(), cell.getBottom() - 19.0f, cell.getWidth(), 13.0f),
                    juce::Justification::centred, false);
    }
}

void EdgeBar::paintButton (juce::Graphics& g, const Item& item, juce::Rectangle<float> iconArea, const ThemePalette& palette) const
{
    const juce::Rectangle<float> cell ((float) item.x, (float) item.y, (float) item.width, (float) item.height);
    const int kind = item.kind;
    // The record button shows one of three states, with a running take ahead of one just saved,
    // and returns before the level and slash drawing.
    if (kind == edgebar::Rec)
    {
        if (recording)
        {
            g.setColour (juce::Colour (0xFFC62828));
            g.fillRoundedRectangle (cell.reduced (2.0f), 8.0f);
            // Without labels the elapsed time takes the bottom of the cell, so the square is
            // centred in what remains above it.
            const auto area = labels ? iconArea : cell.withTrimmedBottom (13.0f);
            // Switches between full and dimmed white every 500, so the blink advances only if the
            // bar is repainted at least that often.
            const bool bright = ((juce::int64) (now() / 500.0) % 2) == 0;
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (bright ? 255 : 178)));
            g.fillRoundedRectangle (juce::Rectangle<float> (11.0f, 11.0f).withCentre (area.getCentre()), 2.0f);
            if (! labels)
            {
                const double rate = processor.recorder.sampleRate.load();
                // A rate of zero shows zero time instead of dividing by it. 100000 samples at
                // 48000 are 2.08 seconds and show as 2.
                const double seconds = rate > 0.0 ? std::floor ((double) processor.recorder.samplesWritten.load() / rate) : 0.0;
                g.setColour (juce::Colours::white);
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                g.drawText (formatDuration (seconds), juce::Rectangle<float> (cell.getX(), cell.getBottom() - 15.0f, cell.getWidth(), 12.0f),
                            juce::Justification::centred, false);
            }
        }
        else if (isTakeJustSaved())
        {
            g.setColour (juce::Colour (0xFFC62828).withAlpha ((juce::uint8) 41));
            g.fillRoundedRectangle (cell.reduced (2.0f), 8.0f);
            StudioIcons::drawIcon (g, 155, juce::Rectangle<float> (20.0f, 20.0f).withCentre (iconArea.getCentre()),
                                   juce::Colour (0xFFD45F5F), 2.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xFFC62828).withAlpha ((juce::uint8) 76));
            g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (iconArea.getCentre()));
            g.setColour (juce::Colour (0xFFC62828));
            g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (iconArea.getCentre()));
        }
        return;
    }

    const bool on = isButtonOn (kind);
    const bool hasLevel = juce::String (edgebar::edgeBarLevelParameter (kind)).isNotEmpty();
    // When off, these two kinds turn red while the others go muted.
    const auto colour = on ? buttonColour (kind)
                           : (kind == edgebar::Music || kind == edgebar::Mic ? palette.accentRed : palette.textMuted);
    auto icon = juce::Rectangle<float> (20.0f, 20.0f).withCentre (iconArea.getCentre());
    // Lifts the icon to make room for the level track. With labels on, the icon area already ends
    // above it.
    if (hasLevel && ! labels)
        icon = icon.translated (0.0f, -2.0f);
    StudioIcons::drawIcon (g, buttonIcon (kind), icon, colour, 2.0f);

    // Being off is marked by a slash from bottom left to top right, except for these four kinds,
    // which show it by colour alone.
    if (! on && kind != edgebar::Talk && kind != edgebar::Mic && kind != edgebar::Karaoke && kind != edgebar::Score)
    {
        g.setColour (colour);
        g.drawLine (icon.getX() + 1.0f, icon.getBottom() - 1.0f, icon.getRight() - 1.0f, icon.getY() + 1.0f, 2.0f);
    }

    if (hasLevel)
    {
        const juce::Rectangle<float> track (cell.getX() + 8.0f, cell.getBottom() - (labels ? 4.0f : 6.0f), cell.getWidth() - 16.0f, 3.0f);
        g.setColour (palette.meterOff);
        g.fillRoundedRectangle (track, 1.5f);
        const float max = levelMaxOf (kind);
        // A level of 1.5 with a maximum of 2 gives 0.75, which fills 24 of the 32 pixel track in a
        // cell 48 wide. A maximum of zero leaves the track empty.
        const float fraction = max > 0.0f ? juce::jlimit (0.0f, 1.0f, levelOf (kind) / max) : 0.0f;
        g.setColour (on ? buttonColour (kind) : palette.textMuted);
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * fraction), 1.5f);
    }

    // Rings the preset button while its panel is showing. Visibility is tested too, so a matching
    // code alone isn't enough.
    if (kind == edgebar::Preset && flyoutCode == edgebar::Preset && flyout != nullptr && flyout->isVisible())
    {
        g.setColour (palette.accentCyan.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (cell.reduced (1.0f), 9.0f, 1.2f);
    }
}
