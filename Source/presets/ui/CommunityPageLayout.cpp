/*
 * Measures, hit-tests and paints the page from one set of rectangles. A resize fills the layout
 * for both tabs at once, mouse moves turn it into hover flags, clicks turn it into calls to the
 * page's actions, and painting reads the layout, the hover flags and the current palette. Since
 * both tabs' rectangles lie over the same pixels, each user of the layout has to look at the
 * current tab first. The two lower button rows of the share area also depend on whether an import
 * can be undone, so they have a layout step of their own.
 */
#include "presets/ui/CommunityPage.h"

#include "PluginProcessor.h"
#include "presets/CommunityPresets.h"
#include "I18n.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
juce::Font pageFont (float height, bool bold = false) { return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain); }

// Rounds up so that a box made from the result is never narrower than the text: 57.2 becomes 58,
// where a plain cast would give 57 and could shorten the label.
int textWidth (const juce::String& text, const juce::Font& font) { return (int) std::ceil (font.getStringWidthFloat (text)); }

void drawCardBackground (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<float> area, float radius)
{
    g.setGradientFill (juce::ColourGradient::vertical (p.cardBgTop, area.getY(), p.cardBgBottom, area.getBottom()));
    g.fillRoundedRectangle (area, radius);
    g.setColour (p.cardBorder);
    // The half-pixel inset puts the centre of the 1 px line on pixel centres, so the border stays
    // sharp and inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), radius, 1.0f);
}

// Builds a five-pointed star from ten corners, 36 degrees apart, that alternate between the full
// radius and 0.42 of it. With radius 6.8 the inner corners lie about 2.9 from the centre.
void drawStarShape (juce::Graphics& g, juce::Point<float> centre, float radius, bool filled, juce::Colour colour)
{
    juce::Path star;
    for (int i = 0; i < 10; ++i)
    {
        // The -90 puts the first corner straight above the centre, because y grows downwards: i =
        // 0 gives (centre.x, centre.y - radius).
        const auto angle = juce::degreesToRadians ((float) i * 36.0f - 90.0f);
        const auto r = (i % 2 == 0) ? radius : 0.42f * radius;
        const juce::Point<float> point (centre.x + r * std::cos (angle), centre.y + r * std::sin (angle));
        if (i == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }
    // Joins the tenth corner to the first; without it a hollow star would be stroked with one edge
    // open.
    star.closeSubPath();
    g.setColour (colour);
    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.3f));
}

// Runs diagonally from the top left to the bottom right corner; the last argument, false, makes it
// linear rather than radial. The alpha scales both colours, which is how a filled button shows
// hovering.
juce::ColourGradient accentGradient (const ThemePalette& p, juce::Rectangle<float> area, float alpha)
{
    return juce::ColourGradient (p.accentBlue.withMultipliedAlpha (alpha), area.getTopLeft(),
                                 p.catViolet.withMultipliedAlpha (alpha), area.getBottomRight(), false);
}

// The snapshot box uses this one and the cards use roundedNumber, so the same 79.6 reads 79 in the
// box and 80 on a card.
juce::String wholeNumber (float value) { return juce::String ((int) value); } // cut toward zero
juce::String roundedNumber (float value) { return juce::String ((int) std::lround (value)); }
} // namespace

void CommunityPage::resized() { layOut(); }

// Recomputes every rectangle from the page's size, for both tabs whichever is showing, so
// switching tabs needs no new layout. The chip widths also depend on the translated labels, so a
// change of language needs another run even at the same size.
void CommunityPage::layOut()
{
    const int W = getWidth(), H = getHeight();
    auto& l = layout;
    l.tabBar = { 0, 4, 380, 34 };
    l.tabs[0] = { 4, 7, 182, 28 };
    l.tabs[1] = { 190, 7, 182, 28 };
    // The pill takes what is left beside the tab bar. At widths up to 392 it is empty, and
    // paintStatus then draws nothing.
    l.statusPill = { 392, 4, juce::jmax (0, W - 392), 34 };

    const auto chipLabels = communityGenreChips();
    int x = 0;
    for (int i = 0; i < (int) l.chips.size(); ++i)
    {
        // Measured in bold because the selected chip is drawn bold, so a chip keeps its width when
        // it is selected. A label 58 wide gives 58 + 24 = 82; labels up to 40 wide stay at the
        // minimum of 64. The chip array has seven places, which must match the number of labels.
        const int w = juce::jmax (64, textWidth (chipLabels[i], pageFont (11.5f, true)) + 24);
        l.chips[(size_t) i] = { x, 48, w, 26 };
        x += w + 6;
    }
    l.previousArrow = { W - 68, 48, 30, 26 };
    l.nextArrow = { W - 32, 48, 30, 26 };

    // Two columns with a gap of 12, and three rows with gaps of 10. The 104 is the 84 above the
    // first row plus two row gaps, so the grid ends at the page's bottom: at a height of 644 a
    // card is 180 high, the rows start at 84, 274 and 464, and the last ends at 644.
    const int cw = (W - 12) / 2, ch = (H - 104) / 3;
    for (int s = 0; s < cardsPerPage; ++s)
    {
        // Slots run left to right, then down: slot 3 is column 1, row 1.
        const int cx = (s % 2) * (cw + 12), cy = 84 + (s / 2) * (ch + 10);
        l.cards[(size_t) s] = { cx, cy, cw, ch };
        l.applyButtons[(size_t) s] = { cx + cw - 98, cy + ch - 34, 86, 26 };
        // Each star's area is 17 wide on a pitch of 18, so neighbours never overlap and a point
        // hits at most one star.
        for (int k = 0; k < 5; ++k)
            l.stars[(size_t) s][(size_t) k] = { cx + 12 + 18 * k, cy + ch - 30, 17, 20 };
    }

    l.left = { 0, 50, (W - 14) / 2, H - 50 };
    // Takes the width that remains after the left card and the gap of 14, so a pixel lost in
    // halving an odd width goes to the right card: at 801 the left one is 393 wide and the right
    // one 394.
    l.right = { l.left.getWidth() + 14, 50, W - l.left.getWidth() - 14, H - 50 };
    const auto& L = l.left;
    const auto& R = l.right;
    // The left card is stacked from its top edge: the snapshot box spans 90 to 154, the code box
    // 168 to 304 and the share area 318 to 394. The page therefore has to be at least 50 + 394 =
    // 444 high for the buttons to stay inside the card.
    l.snapshotBox = { L.getX() + 16, L.getY() + 90, L.getWidth() - 32, 64 };
    l.codeBox = { L.getX() + 16, L.getY() + 168, L.getWidth() - 32, 136 };
    l.shareArea = { L.getX() + 16, l.codeBox.getBottom() + 14, L.getWidth() - 32, 76 };

    l.nameField = { R.getX() + 16, R.getY() + 92, R.getWidth() - 32, 30 };
    l.authorField = { R.getX() + 16, R.getY() + 148, R.getWidth() - 32, 30 };
    l.descriptionField = { R.getX() + 16, R.getY() + 204, R.getWidth() - 32, 30 };
    l.genreRow = { R.getX() + 16, R.getY() + 248, R.getWidth() - 32, 34 };
    l.voiceTypeRow = { R.getX() + 16, R.getY() + 290, R.getWidth() - 32, 34 };
    // paintSelectorRow works out the same arrow squares again from the row (68 and 34 from the
    // right edge, 3 down, 28 wide). Change both together, or the drawn arrows and the clickable
    // areas drift apart.
    l.genreLeft = { l.genreRow.getRight() - 68, l.genreRow.getY() + 3, 28, 28 };
    l.genreRight = { l.genreRow.getRight() - 34, l.genreRow.getY() + 3, 28, 28 };
    l.voiceLeft = { l.voiceTypeRow.getRight() - 68, l.voiceTypeRow.getY() + 3, 28, 28 };
    l.voiceRight = { l.voiceTypeRow.getRight() - 34, l.voiceTypeRow.getY() + 3, 28, 28 };
    // Anchored to the card's bottom, unlike the rows above it, so extra height opens up between
    // the voice type row and this button.
    l.publish = { R.getX() + 16, R.getBottom() - 48, R.getWidth() - 32, 36 };

    nameField.setBounds (l.nameField);
    authorField.setBounds (l.authorField);
    descriptionField.setBounds (l.descriptionField);
    // Has to come after shareArea is set, since the four buttons are cut out of it.
    layoutShareButtons();
}

// Splits the share area into two rows of buttons. It reads importUndo, so it has to run again
// whenever that set is filled or emptied, not only on a resize.
void CommunityPage::layoutShareButtons()
{
    const auto a = layout.shareArea;
    const int x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    const int h1 = juce::jmin (h, 34);
    // The right-hand column takes a third of the width but at least 96, and never more than there
    // is. With w = 361, f is 120 and g is 8, so the wide button gets 233 and the narrow one starts
    // at 241. The jmin calls keep widths and heights from going negative in a small area.
    const int f = juce::jmin (w, juce::jmax (96, w / 3));
    const int g = juce::jmin (w - f, 8);
    layout.copyJson = { x + w - f, y, f, h1 };
    layout.copyCode = { x, y, w - f - g, h1 };
    const int gap2 = juce::jmin (h - h1, 8);
    const int y2 = y + h1 + gap2;
    // With the full height of 76 the rows are 34 each with 8 between them. In a lower area the
    // second row shrinks first, down to nothing.
    const int h2 = juce::jmin (h - h1 - gap2, 34);
    if (importUndo.isEmpty())
    {
        layout.paste = { x, y2, w, h2 };
        // An empty rectangle contains no point, so hover and click tests need no separate check
        // for whether there is an import to undo.
        layout.undo = {};
    }
    else
    {
        layout.paste = { x, y2, w - f - g, h2 };
        layout.undo = { x + w - f, y2, f, h2 };
    }
    repaint();
}

// Copies the palette's colours into the three fields. The rest of the page reads the palette as it
// paints, but the fields keep their copies, so this has to run again after each palette change.
void CommunityPage::styleTextFields()
{
    if (paletteOwner == nullptr)
        return;
    const auto& p = paletteOwner->palette;
    for (auto* field : { &nameField, &authorField, &descriptionField })
    {
        field->setColour (juce::TextEditor::backgroundColourId, p.comboBg);
        field->setColour (juce::TextEditor::outlineColourId, p.comboBorder);
        field->setColour (juce::TextEditor::focusedOutlineColourId, p.accentBlue);
        field->setColour (juce::TextEditor::textColourId, p.textPrimary);
        // The cast picks the 8-bit overload of withAlpha: 0x47 is 71 of 255, about 28 percent. The
        // float overload expects 0 to 1.
        field->setColour (juce::TextEditor::highlightColourId, p.accentBlue.withAlpha ((juce::uint8) 0x47));
        field->setColour (juce::TextEditor::highlightedTextColourId, p.textPrimary);
        field->setColour (juce::CaretComponent::caretColourId, p.textPrimary);
        field->setFont (pageFont (12.5f));
        // setFont affects only text entered later, so text already in the field needs this second
        // call.
        field->applyFontToAllText (pageFont (12.5f));
        // Puts the same placeholder back, because its colour can only be set along with its text.
        field->setTextToShowWhenEmpty (field->getTextToShowWhenEmpty(), p.textMuted);
    }
}

void CommunityPage::lookAndFeelChanged()
{
    styleTextFields();
    repaint();
}

int CommunityPage::filledStars (int slot) const
{
    const auto* preset = presetInSlot (slot);
    if (preset == nullptr)
        return 0;
    // Hovering wins over any stored rating, so the card previews what a click would give: star
    // index 2 shows three filled stars, and mouseDown rates with 3.
    if (hover.starSlot == slot && hover.star >= 0)
        return hover.star + 1;
    // A user rating below 1 counts as not rated and falls through to the average.
    if (preset->userRating >= 1)
        return juce::jmin (5, preset->userRating);
    // Halves round away from zero: 4.4 fills four stars and 4.5 fills five.
    return juce::jlimit (0, 5, (int) std::lround (preset->ratingAvg));
}

// Builds the hover state from scratch and then replaces the old one, so a flag from the previous
// position or the other tab cannot linger. It does not repaint; mouseMove does that.
void CommunityPage::updateHover (juce::Point<int> p)
{
    Hover h;
    for (int t = 0; t < 2; ++t)
        if (layout.tabs[t].contains (p))
            h.tab = t;
    if (tab == Tab::communityPresets)
    {
        for (int i = 0; i < (int) layout.chips.size(); ++i)
            if (layout.chips[(size_t) i].contains (p))
                h.chip = i;
        // Matches the condition in paintCommunity for drawing the arrows: six presets fit on one
        // page and give no arrows, seven do.
        const bool arrows = filtered.size() > (size_t) cardsPerPage;
        h.previous = arrows && layout.previousArrow.contains (p);
        h.next = arrows && layout.nextArrow.contains (p);
        // Limited to the cards on show, so the empty places of a part-filled last page do not
        // react.
        for (int s = 0; s < shownCardCount(); ++s)
        {
            if (layout.applyButtons[(size_t) s].contains (p))
                h.applySlot = s;
            for (int k = 0; k < 5; ++k)
                if (layout.stars[(size_t) s][(size_t) k].contains (p))
                {
                    h.starSlot = s;
                    h.star = k;
                }
        }
    }
    else
    {
        h.copyCode = layout.copyCode.contains (p);
        h.copyJson = layout.copyJson.contains (p);
        h.undo = layout.undo.contains (p);
        h.paste = layout.paste.contains (p);
        h.publish = layout.publish.contains (p);
        h.genreLeft = layout.genreLeft.contains (p);
        h.genreRight = layout.genreRight.contains (p);
        h.voiceLeft = layout.voiceLeft.contains (p);
        h.voiceRight = layout.voiceRight.contains (p);
    }
    hover = h;
    const bool pointing = h.tab >= 0 || h.chip >= 0 || h.previous || h.next || h.applySlot >= 0 || h.star >= 0
                          || h.copyCode || h.copyJson || h.undo || h.paste || h.publish || h.genreLeft || h.genreRight
                          || h.voiceLeft || h.voiceRight;
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CommunityPage::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
    repaint();
}

void CommunityPage::mouseExit (const juce::MouseEvent&)
{
    // Brings back the defaults, -1 for the indices and false for the flags. Moving onto one of the
    // text fields also ends up here, as they are child components.
    hover = {};
    repaint();
}

// Sends a press to the first area that contains it. Tabs are tested first and work on both pages.
// Presses inside the text fields go to the fields themselves.
void CommunityPage::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    for (int t = 0; t < 2; ++t)
        if (layout.tabs[t].contains (p))
        {
            setTab (t);
            return;
        }
    if (tab == Tab::communityPresets)
    {
        for (int i = 0; i < (int) layout.chips.size(); ++i)
            if (layout.chips[(size_t) i].contains (p))
            {
                selectGenre (i);
                return;
            }
        if (layout.previousArrow.contains (p))
        {
            pageBack();
            return;
        }
        if (layout.nextArrow.contains (p))
        {
            pageForward();
            return;
        }
        for (int s = 0; s < shownCardCount(); ++s)
        {
            if (layout.applyButtons[(size_t) s].contains (p))
            {
                applyCardPreset (s);
                return;
            }
            for (int k = 0; k < 5; ++k)
                if (layout.stars[(size_t) s][(size_t) k].contains (p))
                {
                    // Areas count from 0, ratings from 1 to 5.
                    rateCardPreset (s, k + 1);
                    return;
                }
        }
        // Needed even when nothing was hit: the share buttons' rectangles cover the same pixels as
        // the cards, so going on would start a hidden action.
        return;
    }
    if (layout.copyCode.contains (p))
        copyPresetCode();
    else if (layout.copyJson.contains (p))
        copyPresetJson();
    else if (layout.undo.contains (p))
        undoImport();
    else if (layout.paste.contains (p))
        pasteAndPreview();
    else if (layout.publish.contains (p))
        publishPreset();
    else if (layout.genreLeft.contains (p))
        stepPublishGenre (-1);
    else if (layout.genreRight.contains (p))
        stepPublishGenre (1);
    else if (layout.voiceLeft.contains (p))
        stepPublishVoiceType (-1);
    else if (layout.voiceRight.contains (p))
        stepPublishVoiceType (1);
}

void CommunityPage::drawPageButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool filled,
                                    bool hovered)
{
    // Reads the palette without a null check, as do the paint helpers below; paint returns before
    // calling any of them when there is no palette owner.
    const auto& p = paletteOwner->palette;
    const auto r = area.toFloat();
    if (filled)
    {
        g.setGradientFill (accentGradient (p, r, hovered ? 0.92f : 1.0f));
        g.fillRoundedRectangle (r, 8.0f);
    }
    else
    {
        g.setColour (hovered ? p.controlHover : p.comboBg);
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (hovered ? p.accentBlue.withAlpha (0.6f) : p.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
    }
    g.setColour (filled ? p.onAccent : p.textPrimary);
    g.setFont (pageFont (12.5f, true));
    // The minimum horizontal scale of 1 stops long labels from being squeezed; they are shortened
    // instead.
    g.drawFittedText (text, area.reduced (8, 0), juce::Justification::centred, 1, 1.0f);
}

void CommunityPage::paint (juce::Graphics& g)
{
    if (paletteOwner == nullptr)
        return;
    paintTabs (g);
    paintStatus (g);
    if (tab == Tab::communityPresets)
        paintCommunity (g);
    else
    {
        paintQuickShareLeft (g);
        paintQuickShareRight (g);
    }
}

void CommunityPage::paintTabs (juce::Graphics& g)
{
    const auto& p = paletteOwner->palette;
    const auto bar = layout.tabBar.toFloat();
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (bar, 9.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (bar.reduced (0.5f), 9.0f, 1.0f);
    // The order has to follow the values of Tab, since the index is compared with the current tab
    // and handed to setTab.
    const juce::String labels[2] = { TRANS ("Community Presets"), TRANS ("Quick Share") };
    for (int t = 0; t < 2; ++t)
    {
        const auto r = layout.tabs[t].toFloat();
        const bool selected = (int) tab == t;
        if (selected)
        {
            g.setGradientFill (accentGradient (p, r, 1.0f));
            g.fillRoundedRectangle (r, 7.0f);
        }
        else if (hover.tab == t)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (r, 7.0f);
        }
        g.setColour (selected ? p.onAccent : p.textPrimary);
        g.setFont (pageFont (12.5f, selected));
        g.drawFittedText (labels[t], layout.tabs[t].reduced (6, 0), juce::Justification::centred, 1, 1.0f);
    }
}

void CommunityPage::paintStatus (juce::Graphics& g)
{
    if (statusText.isEmpty() || layout.statusPill.isEmpty())
        return;
    const auto& p = paletteOwner->palette;
    const auto c = statusIsError ? p.accentRed : p.accentGreen;
    const auto r = layout.statusPill.toFloat();
    // Both alphas are 8-bit values: 0x29 is about 16 percent for the fill, 0x99 is 60 percent for
    // the border.
    g.setColour (c.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (c.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
    g.setColour (c);
    g.setFont (pageFont (11.0f, true));
    g.drawFittedText (statusText, layout.statusPill.reduced (10, 2), juce::Justification::centredLeft, 2, 1.0f);
}

void CommunityPage::paintCommunity (juce::Graphics& g)
{
    const auto& p = paletteOwner->palette;
    const auto chipLabels = communityGenreChips();
    for (int i = 0; i < (int) layout.chips.size(); ++i)
    {
        const auto r = layout.chips[(size_t) i].toFloat();
        const bool selected = genreFilter == i;
        if (selected)
        {
            g.setColour (p.accentBlue.withAlpha (0.2f));
            g.fillRoundedRectangle (r, 13.0f);
            g.setColour (p.accentBlue);
            g.drawRoundedRectangle (r.reduced (0.7f), 13.0f, 1.4f);
            g.setColour (p.accentText);
        }
        else
        {
            g.setColour (hover.chip == i ? p.controlHover : p.comboBg);
            g.fillRoundedRectangle (r, 13.0f);
            g.setColour (p.comboBorder);
            g.drawRoundedRectangle (r.reduced (0.5f), 13.0f, 1.0f);
            g.setColour (p.textSecondary);
        }
        g.setFont (pageFont (11.5f, selected));
        g.drawFittedText (chipLabels[i], layout.chips[(size_t) i].reduced (6, 0), juce::Justification::centred, 1, 1.0f);
    }

    if (filtered.size() > (size_t) cardsPerPage)
    {
        drawPageButton (g, layout.previousArrow, "<", false, false);
        drawPageButton (g, layout.nextArrow, ">", false, false);
    }

    for (int s = 0; s < shownCardCount(); ++s)
        if (const auto* preset = presetInSlot (s))
            paintCard (g, s, *preset);

    if (filtered.empty())
    {
        g.setColour (p.textMuted);
        g.setFont (pageFont (12.5f));
        // The union of the first and last card is the whole grid, so the message sits in its
        // middle.
        g.drawFittedText (TRANS ("No presets in this genre yet."), layout.cards[0].getUnion (layout.cards[5]),
                          juce::Justification::centred, 2, 1.0f);
    }
}

void CommunityPage::paintCard (juce::Graphics& g, int slot, const PresetMeta& preset)
{
    const auto& p = paletteOwner->palette;
    const auto card = layout.cards[(size_t) slot];
    const int x = card.getX(), y = card.getY(), cw = card.getWidth();
    // The test for a non-empty id keeps a preset without an id from counting as applied while
    // nothing has been applied.
    const bool applied = preset.id == appliedPresetId && appliedPresetId.isNotEmpty();
    drawCardBackground (g, p, card.toFloat(), 10.0f);
    if (applied)
    {
        g.setColour (p.accentGreen.withAlpha (0.65f));
        g.drawRoundedRectangle (card.toFloat().reduced (0.8f), 10.0f, 1.5f);
    }

    g.setColour (p.textPrimary);
    g.setFont (pageFont (14.0f, true));
    g.drawFittedText (TRANS (preset.name), { x + 14, y + 10, cw - 150, 20 }, juce::Justification::centredLeft, 1, 1.0f);
    g.setColour (p.textMuted);
    g.setFont (pageFont (11.0f));
    // The author goes in after translation, so the lookup key stays the same for every author.
    g.drawFittedText (TRANS ("by %author%").replace ("%author%", preset.author), { x + 14, y + 29, cw - 150, 15 },
                      juce::Justification::centredLeft, 1, 1.0f);

    // The separator is not ASCII, so its bytes are passed explicitly as UTF-8 instead of as a
    // plain char string.
    const auto badgeText = TRANS (preset.genre) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + TRANS (preset.voiceType);
    const int badgeWidth = juce::jmin (144, textWidth (badgeText, pageFont (10.0f, true)) + 16);
    // Placed from the right edge, 12 in, so the badge grows to the left up to its limit of 144.
    const juce::Rectangle<int> badge (x + cw - badgeWidth - 12, y + 11, badgeWidth, 20);
    g.setColour (p.accentBlue.withAlpha (0.16f));
    g.fillRoundedRectangle (badge.toFloat(), 10.0f);
    g.setColour (p.accentText);
    g.setFont (pageFont (10.0f, true));
    g.drawFittedText (badgeText, badge.reduced (6, 0), juce::Justification::centred, 1, 1.0f);

    const auto description = preset.description.isNotEmpty() ? TRANS (preset.description)
                                                              : TRANS ("Custom community vocal chain");
    {
        // Wrapped by word; what does not fit in two lines is cut.
        const juce::Rectangle<int> area (x + 14, y + 48, cw - 28, 32);
        // Restores the clip at the closing brace; otherwise the summary, stars and button below
        // would be cut off too.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area);
        mrlive::kit::drawText (g, description, pageFont (11.5f), p.textSecondary, area.toFloat(), juce::Justification::topLeft);
    }

    const juce::String dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    const auto summary = "Tune " + roundedNumber (preset.tuneAmount) + "%" + dot + "LowCut "
                         + roundedNumber (preset.eqBands[0].freq) + "Hz" + dot + "Comp " + roundedNumber (preset.compAmount)
                         + "%" + dot + "Rev " + roundedNumber (preset.reverbAmount) + "%";
    g.setColour (p.textMuted);
    g.setFont (pageFont (10.5f, true));
    g.drawFittedText (summary, { x + 14, y + 82, cw - 28, 16 }, juce::Justification::centredLeft, 1, 1.0f);

    const int filled = filledStars (slot);
    const auto& stars = layout.stars[(size_t) slot];
    for (int k = 0; k < 5; ++k)
        drawStarShape (g, stars[(size_t) k].toFloat().getCentre(), 6.8f, k < filled, k < filled ? p.accentAmber : p.textMuted);
    g.setColour (p.textSecondary);
    g.setFont (pageFont (11.0f, true));
    g.drawText (juce::String (preset.ratingAvg, 1) + " (" + juce::String (preset.ratingCount) + ")",
                juce::Rectangle<int> (stars[4].getRight() + 6, stars[4].getY(), 78, 20), juce::Justification::centredLeft,
                true);

    // The applied card's button changes its text and loses its fill, but its area still takes
    // clicks.
    drawPageButton (g, layout.applyButtons[(size_t) slot], applied ? TRANS ("Applied") : TRANS ("Apply"), ! applied,
                    hover.applySlot == slot);
}

void CommunityPage::paintQuickShareLeft (juce::Graphics& g)
{
    const auto& p = paletteOwner->palette;
    const auto& L = layout.left;
    drawCardBackground (g, p, L.toFloat(), 12.0f);

    g.setColour (p.textPrimary);
    g.setFont (pageFont (15.0f, true));
    g.drawFittedText (TRANS ("Share a preset with a code"), { L.getX() + 16, L.getY() + 14, L.getWidth() - 32, 22 },
                      juce::Justification::centredLeft, 1, 1.0f);
    mrlive::kit::drawText (g,
                           TRANS ("Copy a code of your current voice chain for Zalo, Facebook or Discord. Paste a "
                                  "friend's code: Mirel shows what changes and asks first."),
                           pageFont (12.0f), p.textSecondary,
                           juce::Rectangle<float> ((float) L.getX() + 16.0f, (float) L.getY() + 38.0f,
                                                   (float) L.getWidth() - 32.0f, 48.0f),
                           juce::Justification::topLeft);

    const auto box = layout.snapshotBox.toFloat();
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);
    // Taken anew at each paint, so the box shows the settings as of that moment. The name, author,
    // genre and voice type are only there to fill the call; none of them is drawn.
    const auto s = snapshotCommunityPreset (processor, "My Custom Preset", "Studio User", {}, "Live Stream", "All Voices");
    const int innerW = L.getWidth() - 56;
    g.setColour (p.textMuted);
    g.setFont (pageFont (10.5f, true));
    // These text lines are placed from the card's edge, not from snapshotBox, so they have to be
    // moved by hand if the box moves.
    g.drawFittedText (TRANS ("ACTIVE VOCAL CHAIN SNAPSHOT"), { L.getX() + 28, L.getY() + 98, innerW, 14 },
                      juce::Justification::centredLeft, 1, 1.0f);
    const juce::String sep = juce::String (juce::CharPointer_UTF8 ("   \xc2\xb7   "));
    const auto line1 = TRANS ("Tune: ") + wholeNumber (s.tuneAmount) + "% (" + wholeNumber (s.retuneSpeedMs) + " ms)" + sep
                       + TRANS ("De-Esser: ") + wholeNumber (s.deEss) + "%" + sep + TRANS ("Comp: ")
                       + wholeNumber (s.compAmount) + "%";
    const auto presence = s.eqBands[4].gain;
    // Negative numbers bring their own sign, so only the plus is added: 2.5 reads +2.5, -1.5 reads
    // -1.5 and zero reads +0.0.
    const auto line2 = TRANS ("EQ LowCut: ") + wholeNumber (s.eqBands[0].freq) + " Hz" + sep + TRANS ("Presence (2.8k): ")
                       + (presence >= 0.0f ? "+" : "") + juce::String (presence, 1) + " dB" + sep + TRANS ("Reverb: ")
                       + wholeNumber (s.reverbAmount) + "%";
    g.setColour (p.textPrimary);
    g.setFont (pageFont (11.5f, true));
    g.drawFittedText (line1, { L.getX() + 28, L.getY() + 115, innerW, 16 }, juce::Justification::centredLeft, 1, 1.0f);
    g.setColour (p.textSecondary);
    g.setFont (pageFont (11.0f));
    g.drawFittedText (line2, { L.getX() + 28, L.getY() + 133, innerW, 16 }, juce::Justification::centredLeft, 1, 1.0f);

    const auto codeBox = layout.codeBox;
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (codeBox.toFloat(), 8.0f);
    g.setColour (p.accentBlue.withAlpha (0.35f));
    g.drawRoundedRectangle (codeBox.toFloat().reduced (0.5f), 8.0f, 1.0f);

    // Painting also records the code, which is what getShownCode returns.
    shownCode = currentCode();
    const auto codeFont = pageFont (10.5f, true);
    const float maxWidth = (float) codeBox.getWidth() - 22.0f;
    g.setColour (p.accentText);
    g.setFont (codeFont);
    int lineY = codeBox.getY() + 8;
    // Breaks the code by measured width, character by character. In a box 361 wide, maxWidth is
    // 339; with characters 7 wide, 48 of them take 336 and the 49th would reach 343, so it starts
    // the next line. An empty code skips the loop and leaves just the count.
    for (int start = 0; start < shownCode.length();)
    {
        int end = start;
        float width = 0.0f;
        while (end < shownCode.length())
        {
            const auto w = codeFont.getStringWidthFloat (juce::String::charToString (shownCode[end]));
            // Requiring end > start lets every line take at least one character. Without it, a box
            // narrower than a character would leave end at start and the outer loop would never
            // finish.
            if (end > start && width + w > maxWidth)
                break;
            width += w;
            ++end;
        }
        g.drawText (shownCode.substring (start, end), codeBox.getX() + 10, lineY, (int) maxWidth + 2, 14,
                    juce::Justification::centredLeft, false);
        lineY += 14;
        start = end;
    }
    g.setColour (p.textMuted);
    g.setFont (pageFont (10.5f));
    // Sits 2 below the last line. The 8 at the top, eight lines of 14, and this 2 + 14 add up to
    // exactly the box's height of 136.
    g.drawText (TRANS ("%n% characters").replace ("%n%", juce::String (shownCode.length())), codeBox.getX() + 10,
                lineY + 2, codeBox.getWidth() - 20, 14, juce::Justification::centredLeft, true);

    drawPageButton (g, layout.copyCode, TRANS ("Copy preset code"), true, hover.copyCode);
    drawPageButton (g, layout.copyJson, TRANS ("Copy JSON"), false, hover.copyJson);
    drawPageButton (g, layout.paste, TRANS ("Paste a code and preview"), false, hover.paste);
    if (! layout.undo.isEmpty())
        drawPageButton (g, layout.undo, TRANS ("Undo import"), false, hover.undo);
}

void CommunityPage::paintQuickShareRight (juce::Graphics& g)
{
    const auto& p = paletteOwner->palette;
    const auto& R = layout.right;
    drawCardBackground (g, p, R.toFloat(), 12.0f);
    g.setColour (p.textPrimary);
    g.setFont (pageFont (15.0f, true));
    g.drawFittedText (TRANS ("Save & Publish to Community Library"), { R.getX() + 16, R.getY() + 14, R.getWidth() - 32, 22 },
                      juce::Justification::centredLeft, 1, 1.0f);
    g.setColour (p.textSecondary);
    g.setFont (pageFont (11.5f));
    g.drawFittedText (TRANS ("Share your vocal chain with the community so singers with similar voices can try and rate it."),
                      { R.getX() + 16, R.getY() + 36, R.getWidth() - 32, 28 }, juce::Justification::topLeft, 2, 1.0f);

    g.setColour (p.textMuted);
    g.setFont (pageFont (11.0f, true));
    // Only the captions are drawn here, 18 above each field and 16 high, which leaves a gap of 2.
    // The fields paint themselves as child components.
    const std::pair<juce::Rectangle<int>, juce::String> labels[] = {
        { layout.nameField, TRANS ("PRESET NAME") },
        { layout.authorField, TRANS ("AUTHOR / STUDIO") },
        { layout.descriptionField, TRANS ("DESCRIPTION / NOTES") },
    };
    for (const auto& [field, label] : labels)
        g.drawFittedText (label, { field.getX(), field.getY() - 18, field.getWidth(), 16 },
                          juce::Justification::centredLeft, 1, 1.0f);

    const auto& genres = communityGenres();
    const auto& voices = communityVoiceTypes();
    // The clamp keeps the index inside the list: with six genres, 9 would show the sixth and -1
    // the first.
    paintSelectorRow (g, layout.genreRow, TRANS ("Genre"), TRANS (genres[juce::jlimit (0, genres.size() - 1, publishGenre)]),
                      hover.genreLeft, hover.genreRight);
    paintSelectorRow (g, layout.voiceTypeRow, TRANS ("Voice Type"),
                      TRANS (voices[juce::jlimit (0, voices.size() - 1, publishVoiceType)]), hover.voiceLeft,
                      hover.voiceRight);
    drawPageButton (g, layout.publish, TRANS ("Publish Preset to Community"), true, hover.publish);
}

void CommunityPage::paintSelectorRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& label,
                                      const juce::String& value, bool leftHover, bool rightHover)
{
    const auto& p = paletteOwner->palette;
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (row.toFloat(), 8.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (row.toFloat().reduced (0.5f), 8.0f, 1.0f);
    const auto labelFont = pageFont (11.0f, true);
    const int labelWidth = juce::jmin (118, textWidth (label, labelFont) + 18);
    g.setColour (p.textMuted);
    g.setFont (labelFont);
    g.drawFittedText (label, { row.getX() + 10, row.getY(), labelWidth, row.getHeight() }, juce::Justification::centredLeft,
                      1, 1.0f);
    const int valueX = row.getX() + 10 + labelWidth;
    // Stops 6 short of the left arrow. In a row 361 wide with a label width of 78, the value runs
    // from 88 to 287; the jmax below turns a row too narrow for that into zero width.
    const int valueRight = row.getRight() - 68 - 6;
    g.setColour (p.textPrimary);
    g.setFont (pageFont (12.5f, true));
    g.drawFittedText (value, { valueX, row.getY(), juce::jmax (0, valueRight - valueX), row.getHeight() },
                      juce::Justification::centredLeft, 1, 1.0f);
    paintArrowButton (g, { row.getRight() - 68, row.getY() + 3, 28, 28 }, -1, leftHover);
    paintArrowButton (g, { row.getRight() - 34, row.getY() + 3, 28, 28 }, 1, rightHover);
}

void CommunityPage::paintArrowButton (juce::Graphics& g, juce::Rectangle<int> area, int d, bool hovered)
{
    const auto& p = paletteOwner->palette;
    const auto r = area.toFloat();
    g.setColour (hovered ? p.controlHover : p.cardBgTop);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (hovered ? p.accentBlue : p.comboBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    const float cx = r.getCentreX(), cy = r.getCentreY(), fd = (float) d;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 2.0f * fd, cy - 4.0f);
    chevron.lineTo (cx + 2.5f * fd, cy);
    chevron.lineTo (cx - 2.0f * fd, cy + 4.0f);
    g.setColour (p.textPrimary);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
