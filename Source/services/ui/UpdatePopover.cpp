#include "services/ui/UpdatePopover.h"

#include "I18n.h"
#include "ui/Icons.h"

#include <cmath>

namespace
{
const juce::Font highlightFont() { return juce::Font (12.5f); }
const juce::Font hintFont() { return juce::Font (11.0f); }

int textWidth (const juce::String& text, const juce::Font& font)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// Takes up to `amount` pixels off the top of the area.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), amount));
}
} // namespace

juce::String UpdatePopover::hintText()
{
    return TRANS ("Later keeps the yellow icon next to the version number; click it to open this again.");
}

juce::String UpdatePopover::sizeText (juce::int64 bytes)
{
    if (bytes <= 0)
        return {};
    if (bytes < 1048576)
        return juce::String (juce::jmax ((juce::int64) 1, bytes / 1024)) + " KB";
    return juce::String (juce::roundToInt ((double) bytes / 1048576.0)) + " MB";
}

int UpdatePopover::getContentHeight (int)
{
    const int w = getPopoverWidth();
    int highlightLines = 0;
    for (const auto& line : info.highlights)
        highlightLines += headerpopover::countWrappedLines (line, highlightFont(), w - 50, 20);
    const int hintLines = headerpopover::countWrappedLines (hintText(), hintFont(), w - 32, 20);
    return 131 + 19 * highlightLines + 14 * hintLines - (info.highlights.isEmpty() ? 10 : 0);
}

juce::Colour UpdatePopover::getOutlineColour()
{
    return popoverAccent (owner.palette).withAlpha ((juce::uint8) 82).interpolatedWith (owner.palette.popupBorder, 0.4f);
}

void UpdatePopover::paintContent (juce::Graphics& g, juce::Rectangle<int> card)
{
    const auto& p = owner.palette;
    const auto accent = popoverAccent (p);
    auto content = card.withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (14).withTrimmedBottom (14);
    content.setSize (juce::jmax (0, content.getWidth()), juce::jmax (0, content.getHeight()));

    // Header row.
    auto header = takeTop (content, 32);
    const auto tile = header.removeFromLeft (juce::jmin (32, header.getWidth()));
    g.setColour (accent.withAlpha (0.14f));
    g.fillRoundedRectangle (tile.toFloat(), 9.0f);
    StudioIcons::drawIcon (g, 86, tile.toFloat().withSizeKeepingCentre (17.0f, 17.0f), accent, 2.2f);

    closeBounds = header.removeFromRight (juce::jmin (26, header.getWidth())).withSizeKeepingCentre (26, 26);
    if (hovered == closePart)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle (closeBounds.toFloat(), 6.0f);
    }
    StudioIcons::drawIcon (g, 7, closeBounds.toFloat().withSizeKeepingCentre (13.0f, 13.0f), p.textSecondary, 2.2f);

    header.removeFromLeft (juce::jmin (10, header.getWidth()));
    auto titleRow = takeTop (header, 18);
    g.setColour (p.textPrimary);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (TRANS ("New version %version%").replace ("%version%", info.version), titleRow,
                juce::Justification::centredLeft, true);
    auto subtitle = TRANS ("You are using %version%").replace ("%version%", info.currentVersion);
    if (info.sizeBytes > 0)
        subtitle << " \xc2\xb7 " << sizeText (info.sizeBytes); // " · "
    g.setColour (p.textSecondary);
    g.setFont (juce::Font (11.5f));
    g.drawText (subtitle, header, juce::Justification::centredLeft, true);

    takeTop (content, 10);

    // Highlights.
    if (! info.highlights.isEmpty())
    {
        g.setFont (highlightFont());
        for (const auto& line : info.highlights)
        {
            const int lines = headerpopover::countWrappedLines (line, highlightFont(), content.getWidth() - 18, 20);
            const auto block = takeTop (content, lines * 19);
            g.setColour (p.textSecondary);
            g.fillEllipse ((float) content.getX() + 5.0f, (float) block.getY() + 8.0f, 4.0f, 4.0f);
            g.setColour (p.textPrimary.withAlpha ((juce::uint8) 219));
            g.drawFittedText (line, content.getX() + 18, block.getY(), content.getWidth() - 18, block.getHeight(),
                              juce::Justification::topLeft, lines, 1.0f);
        }
        takeTop (content, 10);
    }

    // Buttons.
    auto buttons = takeTop (content, 32);
    {
        const juce::Font font (12.5f, juce::Font::bold);
        const auto text = TRANS ("Update now");
        updateBounds = buttons.removeFromLeft (juce::jmin (buttons.getWidth(), textWidth (text, font) + 28));
        g.setColour (hovered == updateNowPart ? accent.brighter (0.12f) : accent);
        g.fillRoundedRectangle (updateBounds.toFloat(), 7.0f);
        g.setColour (p.ink);
        g.setFont (font);
        g.drawText (text, updateBounds, juce::Justification::centred, false);
    }
    buttons.removeFromLeft (juce::jmin (8, buttons.getWidth()));
    {
        const juce::Font font (12.5f, juce::Font::bold);
        const auto text = TRANS ("Later");
        laterBounds = buttons.removeFromLeft (juce::jmin (buttons.getWidth(), textWidth (text, font) + 24));
        g.setColour (hovered == laterPart ? p.controlHover : p.comboBg);
        g.fillRoundedRectangle (laterBounds.toFloat(), 7.0f);
        g.setColour (p.comboBorder);
        g.drawRoundedRectangle (laterBounds.toFloat().getX() + 0.5f, laterBounds.toFloat().getY() + 0.5f,
                                juce::jmax (0.0f, laterBounds.getWidth() - 1.0f),
                                juce::jmax (0.0f, laterBounds.getHeight() - 1.0f), 7.0f, 1.0f);
        g.setColour (p.textPrimary);
        g.setFont (font);
        g.drawText (text, laterBounds, juce::Justification::centred, false);
    }
    {
        const juce::Font font (12.0f, juce::Font::bold);
        const auto text = TRANS ("See what's new");
        whatsNewBounds = buttons.removeFromRight (juce::jmin (buttons.getWidth(), textWidth (text, font) + 4));
        auto colour = popoverAccentText (p);
        g.setColour (hovered == whatsNewPart ? colour.brighter (0.2f) : colour);
        g.setFont (font);
        g.drawText (text, whatsNewBounds, juce::Justification::centredRight, false);
    }

    takeTop (content, 10);
    const auto rule = takeTop (content, 1);
    g.setColour (p.sectionBorder);
    g.fillRect (rule);
    takeTop (content, 9);

    const auto hint = hintText();
    g.setColour (p.textMuted);
    g.setFont (hintFont());
    g.drawFittedText (hint, content, juce::Justification::topLeft,
                      juce::jmax (1, headerpopover::countWrappedLines (hint, hintFont(), content.getWidth(), 20)), 1.0f);
}

juce::Rectangle<int> UpdatePopover::getPartBounds (int part) const
{
    switch (part)
    {
        case closePart: return closeBounds;
        case updateNowPart: return updateBounds;
        case laterPart: return laterBounds;
        case whatsNewPart: return whatsNewBounds;
        default: return {};
    }
}

int UpdatePopover::partAt (juce::Point<int> p) const
{
    for (int part : { closePart, updateNowPart, laterPart, whatsNewPart })
        if (getPartBounds (part).contains (p))
            return part;
    return none;
}

void UpdatePopover::mouseMove (const juce::MouseEvent& e)
{
    const int part = partAt (e.getPosition());
    setMouseCursor (part != none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (part != hovered)
    {
        hovered = part;
        repaint();
    }
}

void UpdatePopover::mouseExit (const juce::MouseEvent&)
{
    if (hovered != none)
    {
        hovered = none;
        repaint();
    }
}

void UpdatePopover::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (updateBounds.contains (p))
    {
        dismiss();
        if (onUpdateNow)
            onUpdateNow();
    }
    else if (whatsNewBounds.contains (p))
    {
        dismiss();
        if (onSeeWhatsNew)
            onSeeWhatsNew();
    }
    else if (laterBounds.contains (p) || closeBounds.contains (p))
    {
        dismiss();
    }
}
