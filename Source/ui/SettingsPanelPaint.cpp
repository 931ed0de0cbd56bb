// Drawing of the settings panel: section list, breadcrumb, rows with their controls and the
// theme-card miniatures. Every rectangle comes from the panel's geometry functions.

#include "ui/SettingsPanel.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace
{
using Kind = SettingsPanel::RowKind;

constexpr int iconLeftArrow = 74;
constexpr int iconCheck = 46;
constexpr int iconExternal = 105;

// The point is the middle of the arrow, about 9 x 4.5 px pointing down and 5 x 10 px pointing
// right, so callers pass the centre of the space it belongs in.
void strokeChevron (juce::Graphics& g, float x, float y, bool down, juce::Colour colour)
{
    juce::Path p;
    if (down)
    {
        p.startNewSubPath (x - 4.5f, y - 2.0f);
        p.lineTo (x, y + 2.5f);
        p.lineTo (x + 4.5f, y - 2.0f);
    }
    else
    {
        p.startNewSubPath (x - 2.5f, y - 5.0f);
        p.lineTo (x + 2.5f, y);
        p.lineTo (x - 2.5f, y + 5.0f);
    }
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The scale of 1.0 forbids JUCE to squeeze the letters, so text that does not fit in the lines is
// cut with an ellipsis instead. Empty areas, which narrow panels can produce, draw nothing.
void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j, int lines)
{
    if (area.getWidth() > 0 && area.getHeight() > 0)
        g.drawFittedText (text, area, j, juce::jmax (1, lines), 1.0f);
}

// Must accept the same range as the check behind the row geometry. Otherwise a row would be
// measured as one kind and drawn as another.
bool isKnown (Kind k)
{
    return (int) k >= 0 && (int) k <= 6;
}
} // namespace

// Draws only the panel itself; the viewports are child components and are painted over it
// afterwards. Without a valid section only the divider and the list are drawn.
void SettingsPanel::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    if (getHeight() > 0)
    {
        g.setColour (p.sectionBorder);
        g.fillRect (180, 0, 1, getHeight());
    }

    paintSectionList (g);

    const auto* tab = selectedTab();
    if (tab == nullptr)
        return;

    if (subPage != nullptr)
    {
        const bool hot = hover.kind == 5;
        const auto back = backButtonBounds().toFloat();
        g.setColour (hot ? p.controlHover : p.comboBg);
        g.fillRoundedRectangle (back, 7.0f);
        g.setColour (p.comboBorder);
        // Half a pixel inwards puts the 1 px outline on whole pixels, inside the filled shape.
        g.drawRoundedRectangle (back.reduced (0.5f), 7.0f, 1.0f);
        // A 15 px icon in the 28 px button leaves 6.5 px on each side, hence 188 + 6.5 and 4 +
        // 6.5. The numbers have to follow backButtonBounds.
        StudioIcons::drawIcon (g, iconLeftArrow, { 194.5f, 10.5f, 15.0f, 15.0f }, hot ? p.textPrimary : p.textSecondary, 1.9f);
    }

    paintBreadcrumb (g);

    // A sub-page or a section's own component fills this area through its viewport, so no card is
    // drawn behind it.
    if (subPage != nullptr || tab->makeContent || tab->rows.empty())
        return;

    const int W = getWidth();
    const int rh = rowsHeight();
    g.setColour (p.cardBgTop);
    // One card holds all rows and is 2 px taller than them. The extra pixel above and below
    // matches rowBounds, which starts the first row at 47.
    g.fillRoundedRectangle ({ 188.0f, 46.0f, (float) (W - 188), (float) (rh + 2) }, 12.0f);
    g.setColour (p.cardBorder);
    g.drawRoundedRectangle ({ 188.5f, 46.5f, (float) juce::jmax (0, W - 189), (float) juce::jmax (0, rh + 1) }, 12.0f, 1.0f);

    for (int j = 0; j < (int) tab->rows.size(); ++j)
        paintRow (g, tab->rows[(size_t) j], j);
}

void SettingsPanel::paintSectionList (juce::Graphics& g) const
{
    const auto& p = lf.palette;
    for (int i = 0; i < (int) tabs.size(); ++i)
    {
        const auto r = sectionEntryBounds (i);
        // Selection wins over hover: background, icon colour and bold title show the selected
        // state even with the mouse on the entry.
        const bool isSelected = i == selected;
        const bool hot = hover.kind == 1 && hover.index == i;

        if (isSelected || hot)
        {
            g.setColour (isSelected ? p.comboBg : p.controlHover);
            g.fillRoundedRectangle (r.toFloat(), 8.0f);
        }
        if (isSelected)
        {
            g.setColour (p.accentBlue);
            // The marker is 20 px high in a 40 px entry, so it starts 10 px down; the 16 px icon
            // starts 12 px down for the same reason.
            g.fillRoundedRectangle ({ 0.0f, (float) r.getY() + 10.0f, 3.0f, 20.0f }, 1.5f);
        }
        StudioIcons::drawIcon (g, tabs[(size_t) i].icon, { 14.5f, (float) r.getY() + 12.0f, 16.0f, 16.0f },
                               isSelected ? p.accentBlue : (hot ? p.textPrimary : p.textSecondary), 1.8f);
        g.setColour (isSelected || hot ? p.textPrimary : p.textSecondary);
        g.setFont (sectionFont (isSelected));
        fitted (g, tabs[(size_t) i].title, { 41, r.getY(), 117, 40 }, juce::Justification::centredLeft, 2);
    }

    if (subPage != nullptr && selectedIsValid())
    {
        // sectionEntryBounds has already moved the following entries down by this height, so
        // nothing is painted over.
        const auto s = subPageEntryBounds();
        g.setColour (p.accentBlue);
        g.fillRect (s.getX(), s.getY() + 4, 2, s.getHeight() - 8);
        g.setColour (p.textPrimary);
        g.setFont (subPageEntryFont());
        // The 16 px taken off leave 134 px, the width subPageEntryBounds wraps the title at. The
        // drawing stops at 6 lines.
        fitted (g, subPageTitle, { s.getX() + 12, s.getY(), juce::jmax (0, s.getWidth() - 16), s.getHeight() },
                juce::Justification::centredLeft, 6);
    }
}

void SettingsPanel::paintBreadcrumb (juce::Graphics& g) const
{
    const auto& p = lf.palette;
    const int count = numBreadcrumbItems();
    for (int j = 0; j < count; ++j)
    {
        const auto item = breadcrumbBounds (j);
        const bool last = j == count - 1;
        // Earlier items react to the mouse only while a sub-page is open, the one state in which
        // hitAt reports them.
        const bool hot = ! last && subPage != nullptr && hover.kind == 4 && hover.index == j;
        const auto colour = last ? p.textPrimary : (hot ? p.accentText : p.textSecondary);

        g.setColour (colour);
        g.setFont (sectionFont (last));
        // breadcrumbBounds adds 8 px to the text's width; starting 4 px in leaves the other 4 px
        // free on the right.
        fitted (g, breadcrumbText (j), { item.getX() + 4, item.getY(), juce::jmax (0, item.getWidth() - 4), item.getHeight() },
                juce::Justification::centredLeft, 1);
        if (hot)
            g.fillRect (item.getX() + 4, item.getY() + item.getHeight() / 2 + 9, item.getWidth() - 8, 1);
        // The chevron sits 11 px after the item, in the middle of the 22 px gap before the next
        // one.
        if (! last)
            strokeChevron (g, (float) (item.getRight() + 11), (float) item.getCentreY(), false, p.textMuted);
    }
}

void SettingsPanel::paintRow (juce::Graphics& g, const Row& row, int index) const
{
    const auto& p = lf.palette;
    const auto r = rowBounds (index);
    const auto kind = isKnown (row.kind) ? row.kind : Kind::action;
    const bool hot = (hover.kind == 2 || hover.kind == 3) && hover.index == index;

    // The line belongs to the lower of two rows, so the first has none. It runs from the text's
    // left edge, 64 px in, to 16 px before the right edge, which is where the 80 comes from.
    if (index > 0 && r.getWidth() - 80 > 0)
    {
        g.setColour (p.cardBorder);
        g.fillRect (r.getX() + 64, r.getY(), r.getWidth() - 80, 1);
    }

    // The row is drawn into a layer and faded once as a whole, so overlapping parts do not show
    // through each other. Each begin needs its end, so no return may be added between here and the
    // matching call below.
    if (! row.enabled)
        g.beginTransparencyLayer (0.45f);

    // Links rows have neither an icon nor a control, only the note and the line of links below it.
    if (kind == Kind::links)
    {
        const auto block = linkTitleBlock (row, r);
        const auto font = valueFont();
        g.setFont (font);
        g.setColour (p.textMuted);
        // The block is 18 px high per line, so the division gives back the line count that
        // linkTitleBlock used.
        fitted (g, row.title, block, juce::Justification::centredLeft, block.getHeight() / 18);

        for (int k = 0; k < row.options.size(); ++k)
        {
            const auto link = linkBounds (row, r, k);
            const bool linkHot = hover.kind == 3 && hover.index == index && hover.sub == k;
            g.setColour (linkHot ? p.accentText : p.textSecondary);
            g.drawText (row.options[k], link, juce::Justification::centredLeft, false);
            if (linkHot)
                g.fillRect (link.getX(), link.getBottom() - 2, link.getWidth(), 1);
            if (k + 1 < row.options.size())
            {
                g.setColour (p.textMuted);
                // The 40 px are only room to draw in. The next link's place comes from the
                // separator's measured width in linkBounds, so the text must start right at the
                // link's end.
                g.drawText (textmeasure::separator(), juce::Rectangle<int> (link.getRight(), link.getY(), 40, link.getHeight()),
                            juce::Justification::centredLeft, false);
            }
        }
    }
    else
    {
        const auto a = contentArea (row, r);
        const auto c = controlBounds (row, r);

        // Only action rows light up as a whole; the other kinds highlight their control or the
        // part under the mouse. It is drawn first so that icon and texts lie on top.
        if (kind == Kind::action && hot)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle ({ (float) r.getX() + 5.0f, (float) r.getY() + 4.0f, (float) juce::jmax (0, r.getWidth() - 10),
                                      (float) juce::jmax (0, r.getHeight() - 8) },
                                    9.0f);
        }

        const int inner = juce::jmax (0, a.getWidth() - 32);
        // Normally 34, which leaves the box exactly 16 px from the row's edge. In a row too narrow
        // for it the box keeps its size and is centred on the space there is.
        const int b = juce::jmin (inner, 34);
        const auto rowColour = row.danger ? p.accentRed : p.accentBlue;
        const juce::Rectangle<float> box ((float) (a.getX() + 16) + (float) (b - 34) / 2.0f,
                                          (float) a.getY() + (float) (a.getHeight() - 34) / 2.0f, 34.0f, 34.0f);
        // The cast selects the 0 to 255 version of withAlpha instead of the one taking a float
        // from 0 to 1. On a dark palette the alpha is round (45.9) = 46.
        g.setColour (rowColour.withAlpha ((juce::uint8) juce::roundToInt (255.0f * (p.isDark ? 0.18f : 0.10f))));
        g.fillRoundedRectangle (box, 9.0f);
        StudioIcons::drawIcon (g, row.icon, { box.getX() + 8.5f, box.getY() + 8.5f, 17.0f, 17.0f }, rowColour, 1.8f);

        // Normally 16 + 34 + 14 = 64 px from the row's left edge, the same 64 that is part of the
        // 268 in textWidth.
        int x = a.getX() + 16 + b + juce::jmin (inner - b, 14);
        // If the control reaches further left than usual, the text moves left with it and keeps a
        // 14 px gap. Theme grids are left out because their control rectangle is empty, and its x
        // of 0 would pull the text to -14.
        if (kind != Kind::themeGrid)
            x = juce::jmin (x, c.getX() - 14);

        // The texts come second, so they stay on top where a narrow panel makes the two overlap.
        paintControl (g, row, index, r, c);
        paintTexts (g, row, a, x);
    }

    if (! row.enabled)
        g.endTransparencyLayer();
}

// Takes the whole row as well as the control rectangle, since theme cards are placed in the row
// and have no control rectangle of their own.
void SettingsPanel::paintControl (juce::Graphics& g, const Row& row, int index, juce::Rectangle<int> r,
                                  juce::Rectangle<int> c) const
{
    const auto& p = lf.palette;
    const bool hot = (hover.kind == 2 || hover.kind == 3) && hover.index == index;
    const auto cf = c.toFloat();

    switch (isKnown (row.kind) ? row.kind : Kind::action)
    {
        case Kind::dropdown:
        {
            g.setColour (p.comboBg);
            g.fillRoundedRectangle (cf, 8.0f);
            g.setColour (hot ? p.accentBlue.withAlpha (0.6f) : p.comboBorder);
            g.drawRoundedRectangle (cf.reduced (0.5f), 8.0f, 1.0f);
            g.setColour (p.textPrimary);
            g.setFont (valueFont());
            // The 42 px taken off leave the 188 px that dropdownHeight wraps at, and "-" stands in
            // for an empty value there too. Changing one side alone would make the text miss its
            // box.
            fitted (g, row.valueText.isEmpty() ? juce::String ("-") : row.valueText,
                    { c.getX() + 12, c.getY(), juce::jmax (0, c.getWidth() - 42), juce::jmax (0, c.getHeight()) },
                    juce::Justification::centredLeft, 20);
            strokeChevron (g, (float) (c.getRight() - 16), (float) c.getY() + (float) c.getHeight() / 2.0f, true,
                           hot ? p.accentBlue : p.textSecondary);
            break;
        }
        case Kind::segmented:
        {
            g.setColour (p.comboBg);
            g.fillRoundedRectangle (cf, 9.0f);
            g.setColour (p.comboBorder);
            g.drawRoundedRectangle (cf.reduced (0.5f), 9.0f, 1.0f);
            const auto widths = segmentWidths (row.options);
            for (int s = 0; s < row.options.size(); ++s)
            {
                const auto seg = segmentBounds (c, s, widths);
                const bool on = s == row.selectedIndex;
                // The selected segment keeps its accent colour under the mouse; hover shows only
                // on the others.
                if (on)
                {
                    g.setColour (p.accentBlue);
                    g.fillRoundedRectangle (seg.toFloat(), 7.0f);
                }
                else if (hover.kind == 3 && hover.index == index && hover.sub == s)
                {
                    g.setColour (p.controlHover);
                    g.fillRoundedRectangle (seg.toFloat(), 7.0f);
                }
                g.setColour (on ? p.onAccent : p.textPrimary);
                // Bold for the selected option only. segmentWidths measures all of them in bold,
                // so the label fits either way.
                g.setFont (juce::Font (12.5f, on ? juce::Font::bold : juce::Font::plain));
                fitted (g, row.options[s], { seg.getX() + 6, seg.getY(), juce::jmax (0, seg.getWidth() - 12), juce::jmax (0, seg.getHeight()) },
                        juce::Justification::centred, 1);
            }
            break;
        }
        case Kind::info:
            g.setColour (p.textSecondary);
            g.setFont (boldValueFont());
            fitted (g, row.valueText, c, juce::Justification::centredRight, 1);
            break;
        case Kind::slider:
        {
            const auto t = sliderTrack (c);
            // The lower bound on the divisor avoids a division by zero when minimum and maximum
            // are equal. The clamp keeps the knob on its track if the owner sends a value outside
            // the range.
            const float f = juce::jlimit (0.0f, 1.0f, (row.value - row.minimum) / juce::jmax (row.maximum - row.minimum, 0.000001f));
            const juce::Rectangle<float> bar ((float) t.getX(), (float) t.getY() + (float) (t.getHeight() - 6) / 2.0f, (float) t.getWidth(), 6.0f);
            g.setColour (p.comboBg);
            g.fillRoundedRectangle (bar, 3.0f);
            g.setColour (p.comboBorder);
            g.drawRoundedRectangle ({ bar.getX() + 0.5f, bar.getY() + 0.5f, (float) juce::jmax (0, t.getWidth() - 1), 5.0f }, 3.0f, 1.0f);
            g.setColour (p.accentBlue);
            // The filled part is never shorter than its 6 px height, so its rounded ends keep
            // their shape when the value is at the minimum.
            g.fillRoundedRectangle ({ bar.getX(), bar.getY(), juce::jmax (f * (float) t.getWidth(), 6.0f), 6.0f }, 3.0f);

            // The knob is larger under the mouse and during a drag; dragRow keeps it so when the
            // pointer leaves the row while the button is held.
            const bool active = (hover.kind == 6 && hover.index == index) || dragRow == index;
            const float radius = active ? 9.0f : 8.0f;
            // The centre runs from one end of the track to the other, so the knob sticks out by up
            // to 9 px, within the 10 px sliderTrack leaves on each side.
            const float cx = (float) t.getX() + f * (float) t.getWidth();
            const float cy = bar.getY() + 3.0f;
            g.setColour (juce::Colours::white);
            g.fillEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
            g.setColour (p.accentBlue);
            // The ring's radius is 1 px smaller than the disc's, so the outer edge of the 2 px
            // stroke meets the edge of the disc.
            g.drawEllipse (cx - (radius - 1.0f), cy - (radius - 1.0f), (radius - 1.0f) * 2.0f, (radius - 1.0f) * 2.0f, 2.0f);

            // From here to the control's right edge is the room sliderTrack reserved, the width of
            // "100%" plus 14 px. A longer text ends in an ellipsis.
            const int x0 = t.getRight() + 10;
            g.setColour (p.textPrimary);
            g.setFont (boldValueFont());
            g.drawText (row.valueText, juce::Rectangle<int> (x0, c.getY(), juce::jmax (0, c.getRight() - x0), c.getHeight()),
                        juce::Justification::centredRight, true);
            break;
        }
        case Kind::themeGrid:
            // Cards are placed with the full row bounds and the card count, exactly as hitAt does
            // it, so the highlighted card is the one a click chooses.
            for (int k = 0; k < (int) row.cards.size(); ++k)
                paintThemeCard (g, row.cards[(size_t) k], themeCardBounds (r, k, (int) row.cards.size()).toFloat(),
                                k == row.selectedIndex, hover.kind == 3 && hover.index == index && hover.sub == k);
            break;
        case Kind::links:
            break;
        case Kind::action:
            // Both marks are centred in the same 24 px column at the right, so the room for the
            // text does not depend on which one is shown.
            if (row.external)
            {
                StudioIcons::drawIcon (g, iconExternal, juce::Rectangle<float> (15.0f, 15.0f).withCentre (cf.getCentre()),
                                       hot ? p.accentBlue : p.textMuted, 1.8f);
            }
            else
            {
                strokeChevron (g, cf.getCentreX(), cf.getCentreY(), false,
                               hot ? (row.danger ? p.accentRed : p.accentBlue) : p.textMuted);
            }
            break;
    }
}

// Repeats the line counts of rowHeight with the same fonts and widths. If the two differ, the text
// no longer fits the row that was laid out for it.
void SettingsPanel::paintTexts (juce::Graphics& g, const Row& row, juce::Rectangle<int> a, int x) const
{
    const auto& p = lf.palette;
    const int tw = textWidth (row);
    const int t = juce::jmax (1, textmeasure::lineCount (row.title, titleFont(), tw));
    const auto titleColour = row.danger ? p.accentRed : p.textPrimary;

    if (isStacked (row))
    {
        g.setColour (titleColour);
        g.setFont (titleFont());
        // In a stacked row the title is centred in the strip it shares with the control.
        fitted (g, row.title, { x, a.getY() + (a.getHeight() - 18 * t) / 2, tw, 18 * t }, juce::Justification::centredLeft, t);

        // Below the control the description may use the full text width, 652 px in a 920 px panel.
        // rowHeight counts its lines with the same formula.
        const int dw = juce::jmax (80, (getWidth() > 0 ? getWidth() : 920) - 268);
        const int d = textmeasure::lineCount (row.description, descriptionFont(), dw);
        g.setColour (p.textSecondary);
        g.setFont (descriptionFont());
        fitted (g, row.description, { x, a.getBottom() + 6, dw, 18 * d }, juce::Justification::topLeft, d);
        return;
    }

    const int d = textmeasure::lineCount (row.description, descriptionFont(), tw);
    // The 2 px separate title and description and are dropped without a description. One line of
    // each gives 38, so in a 66 px row the title starts at 14 and the description at 34.
    const int block = 18 * (t + d) + (d > 0 ? 2 : 0);
    const int top = a.getY() + (a.getHeight() - block) / 2;
    const int titleH = juce::jmin (block, 18 * t);
    g.setColour (titleColour);
    g.setFont (titleFont());
    fitted (g, row.title, { x, top, tw, titleH }, juce::Justification::centredLeft, t);
    if (d > 0)
    {
        g.setColour (p.textSecondary);
        g.setFont (descriptionFont());
        fitted (g, row.description, { x, top + titleH + 2, tw, block - titleH - 2 }, juce::Justification::topLeft, d);
    }
}

// Draws a small picture of the window in the card's own colours. Only the outline for selection
// and hover and the check mark use the current palette, so they look the same on every card.
void SettingsPanel::paintThemeCard (juce::Graphics& g, const ThemeCard& card, juce::Rectangle<float> b, bool isSelected,
                                    bool isHovered) const
{
    const auto& P = card.palette;
    // Restores the clip region on return, so the rounded clip below does not affect the next card.
    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (b, 9.0f);
    g.reduceClipRegion (clip);

    g.setGradientFill (juce::ColourGradient (P.windowBgTop, b.getX(), b.getY(), P.windowBgBottom, b.getX(), b.getBottom(), false));
    g.fillRect (b);

    // The sidebar takes 18 % of the width but at least 16 px, and never more than the card has. A
    // card 133 px wide gets about 24.
    const float sw = juce::jmin (b.getWidth(), juce::jmax (16.0f, 0.18f * b.getWidth()));
    g.setColour (P.sidebarBg);
    g.fillRect (juce::Rectangle<float> (b.getX(), b.getY(), sw, b.getHeight()));
    g.setColour (P.sectionBorder);
    // Rounded down to a whole pixel, because at a fractional position the 1 px line would blur
    // over two columns.
    g.fillRect (juce::Rectangle<float> (std::floor (b.getX() + sw), b.getY(), 1.0f, b.getHeight()));

    g.setGradientFill (juce::ColourGradient (P.sidebarActiveBg1, b.getX(), b.getY(), P.sidebarActiveBg2, b.getX() + sw, b.getY(), false));
    g.fillRoundedRectangle ({ b.getX() + 3.0f, b.getY() + 7.0f, juce::jmax (0.0f, sw - 6.0f), 7.0f }, 2.5f);

    g.setColour (P.sidebarText.withAlpha ((juce::uint8) 115));
    for (int i = 0; i < 2; ++i)
        g.fillRoundedRectangle ({ b.getX() + 4.0f, b.getY() + 20.0f + 7.0f * (float) i, juce::jmax (0.0f, sw - 8.0f), 3.0f }, 1.5f);

    // The strip at the bottom kept for the name; the small card above it gets what is left. With a
    // height of 60 that is 60 - 20 - 10 + 1 = 31.
    const float D = juce::jmin (b.getHeight(), 20.0f);
    const juce::Rectangle<float> q (b.getX() + sw + 6.0f, b.getY() + 5.0f, juce::jmax (0.0f, b.getWidth() - sw - 12.0f),
                                    juce::jmax (0.0f, b.getHeight() - D - 10.0f) + 1.0f);
    g.setGradientFill (juce::ColourGradient (P.cardBgTop, q.getX(), q.getY(), P.cardBgBottom, q.getX(), q.getBottom(), false));
    g.fillRoundedRectangle (q, 5.0f);
    g.setColour (P.cardBorder);
    g.drawRoundedRectangle (q.reduced (0.5f), 5.0f, 1.0f);

    // Knob size, at most 20 px, with 8 px of the small card's height kept free. A very low card
    // gives a negative number, and the knob is left out.
    const float k = juce::jmin (20.0f, q.getHeight() - 8.0f);
    if (k > 0.0f)
    {
        const float cx = q.getX() + 6.0f + k / 2.0f, cy = q.getCentreY(), radius = 0.42f * k;
        const juce::PathStrokeType stroke (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path trackArc, valueArc;
        // JUCE measures these angles in radians, clockwise from the top. The track runs from about
        // 220 to 500 degrees and leaves a gap centred at the bottom; the value arc covers 68 % of
        // it.
        trackArc.addCentredArc (cx, cy, radius, radius, 0.0f, 3.8327432f, 8.733627f, true);
        valueArc.addCentredArc (cx, cy, radius, radius, 0.0f, 3.8327432f, 7.165344f, true);
        g.setColour (P.knobTrack);
        g.strokePath (trackArc, stroke);
        g.setColour (P.accentCyan);
        g.strokePath (valueArc, stroke);
    }

    // The bar starts 6 px right of the knob, which itself starts 6 px inside the small card: 6 +
    // 20 + 6 = 32 px in at full size.
    const float px = q.getX() + k + 12.0f, py = q.getY() + (q.getHeight() - 9.0f) / 2.0f;
    const float room = juce::jmax (0.0f, q.getRight() - px - 6.0f);
    g.setColour (P.accentBlue);
    g.fillRoundedRectangle ({ px, py, juce::jmin (34.0f, room), 9.0f }, 3.0f);
    // The line starts 40 px in, after the 34 px bar and a 6 px gap, so this test lets it appear
    // only when it is longer than 4 px.
    if (room > 44.0f)
    {
        g.setColour (P.textMuted.withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle ({ px + 40.0f, py + 3.0f, room - 40.0f, 3.0f }, 1.5f);
    }

    g.setColour (P.textPrimary);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    // Uses the strip kept free above and starts right of the sidebar. The rectangle is rounded
    // because fitted works in whole pixels.
    fitted (g, card.name,
            juce::Rectangle<float> (b.getX() + sw + 7.0f, b.getBottom() - D, juce::jmax (0.0f, b.getWidth() - sw - 14.0f), D).toNearestInt(),
            juce::Justification::centredLeft, 1);

    // Half the outline's thickness: moving inwards by it keeps a stroke of 2 * d inside the card,
    // where the clip cannot cut it. A selected card gets 2 px, the others 1 px.
    const float d = isSelected ? 1.0f : 0.5f;
    g.setColour (isSelected ? lf.palette.accentBlue : (isHovered ? lf.palette.textSecondary : P.sectionBorder));
    g.drawRoundedRectangle (b.reduced (d), 9.0f, 2.0f * d);

    if (isSelected)
    {
        g.setColour (lf.palette.accentBlue);
        // The badge is 14 px wide and sits 5 px from the top and right edges; the 8 px check mark
        // is inset by 3 px to be centred in it.
        g.fillEllipse (b.getRight() - 19.0f, b.getY() + 5.0f, 14.0f, 14.0f);
        StudioIcons::drawIcon (g, iconCheck, { b.getRight() - 16.0f, b.getY() + 8.0f, 8.0f, 8.0f }, lf.palette.onAccent, 2.2f);
    }
}
