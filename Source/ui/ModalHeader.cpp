/*
 * Paints the 38 px band at the top of a dialog card, with icon, title, optional subtitle and close
 * button, and prepares the blurred picture and tint that lie behind a card. Nothing is kept
 * between calls: the caller turns a palette into a colour set and passes it with the bounds and
 * hover flag on each paint. Several offsets are written out more than once, here and in the dialog
 * that hit-tests the close button, so a change to one place must be carried to the others.
 */
#include "ui/ModalHeader.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <cmath>

ModalHeaderColours modalHeaderColoursOf (const ThemePalette& p)
{
    // Filled by position, so the order must follow the fields of ModalHeaderColours. textSecondary
    // appears twice, for the subtitle and for the button icon.
    return { p.sidebarBg, p.sectionBorder, p.textPrimary, p.textSecondary, p.comboBg,
             p.comboBorder, p.textSecondary, p.accentCyan, p.accentRed };
}

void drawModalHeader (juce::Graphics& g, juce::Rectangle<int> bounds, const ModalHeaderColours& colours, int icon,
                      juce::Colour iconColour, const juce::String& title, const juce::String& subtitle, bool closeHover,
                      int iconX, int textRight, bool showClose)
{
    const float x = (float) bounds.getX(), y = (float) bounds.getY(), w = (float) bounds.getWidth();
    // On a band narrower than 24 px the corners shrink sideways to half the width, so they meet in
    // the middle instead of crossing.
    const float r = juce::jmin (w / 2.0f, 12.0f);

    juce::Path band;
    band.startNewSubPath (x, y + 12.0f);
    band.cubicTo (x, y + 5.4f, x + 0.45f * r, y, x + r, y);
    band.lineTo (x + w - r, y);
    band.cubicTo (x + w - 0.45f * r, y, x + w, y + 5.4f, x + w, y + 12.0f);
    band.lineTo (x + w, y + 38.0f);
    band.lineTo (x, y + 38.0f);
    band.closeSubPath();
    g.setColour (colours.band);
    g.fillPath (band);

    if (bounds.getWidth() > 0)
    {
        g.setColour (colours.line);
        g.fillRect (bounds.getX(), bounds.getY() + 37, bounds.getWidth(), 1);
    }

    const int bx = bounds.getX(), by = bounds.getY(), bw = bounds.getWidth();
    // iconX is a coordinate of the component, not an offset into the band. With bounds starting at
    // x = 100 the default icon sits at 114 and the text starts at 139.
    const int ix = iconX >= 1 ? iconX : bx + 14;
    StudioIcons::drawIcon (g, icon, juce::Rectangle<int> (ix, by + 11, 16, 16).toFloat(), iconColour, 1.9f);

    const int left = ix + 25;
    const int right = textRight >= 1 ? textRight : (showClose ? bx + bw - 46 : bx + bw - 14);
    const juce::Font titleFont (13.5f, juce::Font::bold);
    // The 2 px of slack keep rounding from cutting the last letter. In a 400 px band at x = 0 with
    // a close button, text runs from 39 to 354, so the title gets at most 315 px, and never less
    // than 0.
    const int titleW = juce::jmax (0, juce::jmin ((int) std::ceil (titleFont.getStringWidthFloat (title)) + 2, right - left));
    g.setColour (colours.titleText);
    g.setFont (titleFont);
    g.drawFittedText (title, { left, by, titleW, 38 }, juce::Justification::centredLeft, 1, 1.0f);

    // A subtitle with 60 px or less to itself is dropped whole. In that 400 px band a 240 px title
    // leaves 63 and the subtitle shows; a 250 px title leaves 53 and it does not.
    if (subtitle.isNotEmpty() && right - titleW - left - 12 > 60)
    {
        g.setColour (colours.line);
        g.fillRect (left + titleW + 6, by + 12, 1, 14);
        g.setColour (colours.subtitleText);
        g.setFont (juce::Font (13.5f, juce::Font::plain));
        const int sx = left + titleW + 12;
        g.drawFittedText (subtitle, { sx, by, right - sx, 38 }, juce::Justification::centredLeft, 1, 1.0f);
    }

    if (showClose)
        drawModalCloseButton (g, { bx + bw - 36, by + 6, 28, 26 }, 7, colours, closeHover, true);
}

void drawModalCloseButton (juce::Graphics& g, juce::Rectangle<int> b, int icon, const ModalHeaderColours& colours,
                           bool hover, bool isClose)
{
    const auto accent = isClose ? colours.closeAccent : colours.accent;
    juce::Colour fill = colours.buttonFill;
    if (hover)
        fill = isClose ? accent.withAlpha ((juce::uint8) 0xE0) : colours.buttonFill.interpolatedWith (accent, 0.18f);
    g.setColour (fill);
    g.fillRoundedRectangle (b.toFloat(), 7.0f);

    g.setColour (hover ? accent : colours.buttonBorder);
    // The half-pixel inset puts the 1 px stroke on whole pixels, and the clamp keeps an empty
    // button from giving a negative size.
    g.drawRoundedRectangle ({ (float) b.getX() + 0.5f, (float) b.getY() + 0.5f, (float) juce::jmax (b.getWidth() - 1, 0),
                              (float) juce::jmax (b.getHeight() - 1, 0) },
                            7.0f, 1.0f);

    const auto iconColour = hover ? (isClose ? juce::Colours::white : accent) : colours.buttonIcon;
    StudioIcons::drawIcon (g, icon, b.toFloat().withSizeKeepingCentre (12.0f, 12.0f), iconColour, 1.9f);
}

int modalHeaderWidthFor (const juce::String& title, const juce::String& subtitle)
{
    // Icon at 14, text from 39, close button room of 46 on the right, 12 px before the subtitle.
    const int titleW = (int) std::ceil (juce::Font (13.5f, juce::Font::bold).getStringWidthFloat (title)) + 2;
    const int subtitleW = subtitle.isEmpty() ? 0 : 12 + (int) std::ceil (juce::Font (13.5f).getStringWidthFloat (subtitle)) + 2;
    // 39 and 46 repeat the margins of drawModalHeader. A title box of 102 px without subtitle
    // gives 187, where the drawing code again finds 187 - 46 - 39 = 102.
    return 39 + titleW + subtitleW + 46;
}

juce::Rectangle<int> modalHeaderBounds (juce::Rectangle<int> card) { return { card.getX(), card.getY(), card.getWidth(), 38 }; }

juce::Image blurSnapshot (juce::Component& c, juce::Rectangle<int> area)
{
    area = area.getIntersection (c.getLocalBounds());
    if (area.isEmpty())
        return {};
    // Quarter scale leaves a sixteenth of the pixels to blur: 1100 x 720 becomes 275 x 180. The
    // 2.2 px blur then looks like about 9 px once stretched back.
    auto image = c.createComponentSnapshot (area, true, 0.25f);
    if (! image.isValid())
        return {};
    image = image.convertedToFormat (juce::Image::ARGB);
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (2.2f);
    kernel.applyToImage (image, image, image.getBounds());
    return image;
}

juce::Colour modalTintOf (const ThemePalette& palette)
{
    // The top byte is the alpha: 0x73 covers about 45 % on a dark palette, 0x38 about 22 % on a
    // light one.
    return juce::Colour (palette.isDark ? 0x730A0E16u : 0x380F172Au);
}
