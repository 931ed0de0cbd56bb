/*
 * Shared painting helpers for cards, badges, dimmed colours and round images. They keep no state:
 * each works from its arguments alone, and callers pass the palette or the factor in. The drawing
 * helpers other than the image one leave their last colour, and for badges the font, set in the
 * graphics context.
 */
#include "ui/KitDrawing.h"

#include <cmath>

void drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> bounds, float cornerRadius)
{
    g.setColour (palette.cardBgTop);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (palette.cardBorder);
    // Half a pixel inwards keeps the whole 1 px stroke within the bounds.
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                              juce::jmax (bounds.getHeight() - 1.0f, 0.0f) },
                            cornerRadius, 1.0f);
}

// Only the area's top-left corner is used; badges run on in one line without wrapping.
void drawOverlayBadges (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> area,
                        const juce::StringArray& badges, bool live)
{
    if (badges.isEmpty())
        return;

    const juce::Font font (10.5f, juce::Font::bold);
    float x = area.getX() + 8.0f;
    const float y = area.getY() + 8.0f;

    for (int i = 0; i < badges.size(); ++i)
    {
        const bool dot = live && i == 0;
        const float t = std::ceil (font.getStringWidthFloat (badges[i]));
        // Text has 7 px on each side. The dot shifts it by 10, leaving 5 at the right: a 30 px
        // text gives a 52 px badge, and the next one starts 58 px further on.
        const float w = t + (dot ? 22.0f : 14.0f);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.fillRoundedRectangle ({ x, y, w, 20.0f }, 6.0f);

        float textX = x + 7.0f;
        if (dot)
        {
            g.setColour (palette.accentRed);
            g.fillEllipse (x + 7.0f, y + 6.5f, 7.0f, 7.0f);
            textX += 10.0f;
        }

        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (badges[i], juce::Rectangle<float> (textX, y, w, 20.0f), juce::Justification::centredLeft, false);
        x += w + 6.0f;
    }
}

juce::Colour scaledAlpha (juce::Colour colour, float factor)
{
    // 255 at 0.45 is 114.75 and becomes 115. The limit keeps larger factors from wrapping round in
    // the 8-bit cast.
    const int alpha = juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * factor));
    return colour.withAlpha ((juce::uint8) alpha);
}

float disabledFactor (const juce::Component& component)
{
    return component.isEnabled() ? 1.0f : 0.45f;
}

void drawImageInCircle (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> circle)
{
    if (! image.isValid())
        return;
    // Restores the caller's clip region and resampling quality on return.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addEllipse (circle);
    g.reduceClipRegion (clip);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Proportions are kept and the whole image fits: 200 by 100 in a 50 px circle is drawn 50 by
    // 25, leaving the rest uncovered.
    g.drawImage (image, circle, juce::RectanglePlacement::centred);
}
