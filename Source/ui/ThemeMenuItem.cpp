/*
 * Draws one row of a theme menu: a miniature window in the row's own palette, then the name, and
 * an icon if the theme is current. The highlight, icon and name take their colours from the look
 * and feel's palette, so they match the menu and not the theme being previewed.
 */
#include "ui/ThemeMenuItem.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

ThemeMenuItem::ThemeMenuItem (const ThemePalette& p, const juce::String& n, bool current)
    : palette (p), name (n), isCurrent (current)
{
}

void ThemeMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 230;
    idealHeight = 34;
}

void ThemeMenuItem::paint (juce::Graphics& g)
{
    auto* lf = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel());
    // The menu's colours exist only in this look and feel; under another one the row stays blank.
    if (lf == nullptr)
        return;
    const auto& menuColours = lf->palette;

    const float W = (float) juce::jmax (0, getWidth() - 12), H = (float) juce::jmax (0, getHeight() - 4);

    if (isItemHighlighted())
    {
        g.setColour (menuColours.accentBlue.withAlpha (menuColours.isDark ? 0.28f : 0.10f));
        g.fillRoundedRectangle ({ 6.0f, 2.0f, W, H }, 6.0f);
    }

    // The miniature window, in the row's own theme.
    const float c = juce::jmin (W, 38.0f);
    // At the ideal 230 by 34, W is 218, H is 30 and c is 38, so the miniature measures 30 by 20.
    // The clamps keep sizes from going negative in a tiny row.
    const float sw = juce::jmax (0.0f, c - 8.0f), sh = juce::jmax (0.0f, H - 10.0f);
    g.setGradientFill (juce::ColourGradient (palette.windowBgTop, 0.0f, 7.0f, palette.windowBgBottom, 0.0f, 7.0f + sh, false));
    g.fillRoundedRectangle ({ 10.0f, 7.0f, sw, sh }, 4.0f);
    g.setColour (palette.sidebarActiveBg1);
    g.fillRoundedRectangle ({ 12.0f, 10.0f, 3.0f, juce::jmax (0.0f, sh - 6.0f) }, 1.5f);
    g.setColour (palette.accentCyan);
    g.fillEllipse ((juce::jmax (0.0f, sw - 12.0f) - 8.0f) / 2.0f + 22.0f, (sh - 8.0f) / 2.0f + 7.0f, 8.0f, 8.0f);
    g.setColour (palette.accentBlue);
    g.fillRoundedRectangle ({ 33.0f, 12.0f, juce::jmax (0.0f, sw - 26.0f), juce::jmax (0.0f, sh - 10.0f) }, 1.5f);
    g.setColour (palette.sectionBorder);
    g.drawRoundedRectangle ({ 10.5f, 7.5f, juce::jmax (0.0f, sw - 1.0f), juce::jmax (0.0f, sh - 1.0f) }, 4.0f, 1.0f);

    float r = W - c;
    if (isCurrent)
    {
        const float k = juce::jmin (r, 16.0f);
        StudioIcons::drawIcon (g, 46, { c + 6.0f + r - k + (k - 13.0f) / 2.0f, (H - 13.0f) / 2.0f + 2.0f, 13.0f, 13.0f },
                               menuColours.accentBlue, 2.2f);
        // The icon's share leaves the name's width, so the two do not overlap: 180 becomes 164 at
        // the ideal size.
        r -= k;
    }

    g.setColour (menuColours.textPrimary);
    g.setFont (juce::Font (12.5f, isCurrent ? juce::Font::bold : juce::Font::plain));
    const auto box = juce::Rectangle<float> (c + 14.0f, 2.0f, juce::jmax (0.0f, r - 16.0f), H).toNearestInt();
    // A minimum scale of 1 rules out squeezing the letters, so a name that is too long is cut with
    // an ellipsis.
    g.drawFittedText (name, box, juce::Justification::centredLeft, 1, 1.0f);
}
