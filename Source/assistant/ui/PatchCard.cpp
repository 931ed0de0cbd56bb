/*
 * Lays out, paints and handles clicks for a chat card whose look depends on its content and five
 * state flags. The setters change a flag and call stateChanged(), which resizes the card.
 * measure() derives the heights and button rectangles from width, content and flags, and
 * getHeightForWidth(), resized() and paint() all rely on it, so they agree. resized() stores the
 * button rectangles used for hit-testing and painting, so it has to run after a change that shows,
 * hides or relabels a button. Clicks only call the owner's callbacks and change no flag here.
 */
#include "assistant/ui/PatchCard.h"

#include "ModernLookAndFeel.h"
#include "assistant/ui/ChatMarkup.h"
#include "assistant/ui/ChatDrawing.h"
#include "ui/Icons.h"

#include <cmath>

namespace assistant::ui
{
namespace
{
const juce::Font titleFont() { return juce::Font (13.5f, juce::Font::bold); }
const juce::Font chipFont() { return juce::Font (11.0f, juce::Font::bold); }
const juce::Font labelFont() { return juce::Font (12.0f); }
const juce::Font valueFont() { return juce::Font (12.5f, juce::Font::bold); }

// Rounded up, so that a box of this width does not cut off a fraction of a pixel.
int widthOf (const juce::String& text, const juce::Font& font) { return (int) std::ceil (markupNaturalWidth (text, font)); }

int kindIcon (CardContent::Kind kind)
{
    switch (kind)
    {
        case CardContent::Kind::appearance: return 84;
        case CardContent::Kind::setup: return 57;
        case CardContent::Kind::sound: break;
    }
    // Reached for sound, and for a value outside the enum.
    return 36;
}
} // namespace

// content is declared before applied, so it is already filled when startsApplied is read; the
// parameter c has been moved from by then.
PatchCard::PatchCard (ModernLookAndFeel& lookAndFeel, CardContent c)
    : lf (lookAndFeel), content (std::move (c)), applied (content.startsApplied)
{
}

void PatchCard::setApplied (bool b)
{
    // An unchanged value costs no new layout, so an owner may set the same state repeatedly.
    if (applied != b)
    {
        applied = b;
        stateChanged();
    }
}

void PatchCard::setUndone (bool b)
{
    if (undone != b)
    {
        undone = b;
        stateChanged();
    }
}

void PatchCard::setHearingBefore (bool b)
{
    if (hearingBefore != b)
    {
        hearingBefore = b;
        stateChanged();
    }
}

void PatchCard::setListenAvailable (bool b)
{
    if (listenAvailable != b)
    {
        listenAvailable = b;
        stateChanged();
    }
}

void PatchCard::setUndoOffered (bool b)
{
    if (undoOffered != b)
    {
        undoOffered = b;
        stateChanged();
    }
}

void PatchCard::addNote (const juce::String& note)
{
    content.notes.add (note);
    // The height cache is keyed by width and flags, not by notes. Without this reset the old
    // height would be returned; -1 matches no real width.
    cachedWidth = -1;
    stateChanged();
}

void PatchCard::stateChanged()
{
    // A new height reaches the chat list as a change of this child's bounds.
    if (getWidth() > 0)
        setSize (getWidth(), getHeightForWidth (getWidth()));
    // setSize() calls resized() only when the size really changes. A flag can swap buttons or
    // labels at the same height, so the rectangles are refreshed here in any case.
    resized();
    repaint();
}

bool PatchCard::isButtonShown (Button b) const
{
    switch (b)
    {
        // Undoing brings Apply back while applied may still be true; the other state-dependent
        // buttons need a card that is applied and not undone.
        case applyButton: return content.canApply && (! applied || undone);
        case listenButton: return content.canListen && applied && ! undone && listenAvailable;
        case undoButton: return content.canUndo && applied && ! undone && undoOffered;
        case saveButton: return content.canSave && applied && ! undone;
        case actionButton: return content.actionLabel.isNotEmpty();
        case numButtons: break;
    }
    return false;
}

juce::String PatchCard::buttonLabel (Button b) const
{
    switch (b)
    {
        case applyButton: return undone ? TRANS ("Apply again") : TRANS ("Apply changes");
        case listenButton: return hearingBefore ? TRANS ("Hearing BEFORE") : TRANS ("Listen A/B");
        case undoButton: return TRANS ("Undo");
        case saveButton: return TRANS ("Save preset");
        case actionButton: return content.actionLabel;
        case numButtons: break;
    }
    return {};
}

juce::String PatchCard::statusText() const
{
    if (undone)
        return TRANS ("Undone");
    return applied ? TRANS ("Changes applied") : juce::String();
}

// Works from the top down: header, rows, notes, status line, buttons, then 10 px at the bottom. b
// is the width inside the 12 px side margins. paint() repeats the same steps and gaps, so a
// spacing changed here has to change there too.
PatchCard::Measure PatchCard::measure (int w) const
{
    Measure m;
    const int b = w - 24;
    m.chipWidth = content.chip.isEmpty() ? 0 : widthOf (content.chip, chipFont()) + 16;
    const int titleHeight = markupHeight (content.title, titleFont(), (float) (b - 22 - m.chipWidth));
    // A title lower than 21 px keeps the standard 36 px header; a taller one gets its own height
    // plus 16, so 34 px of text makes a header of 50.
    m.header = titleHeight < 21 ? 36 : titleHeight + 16;
    int h = m.header;

    for (const auto& row : content.rows)
    {
        const auto value = changeLine (row.before, row.after);
        // A value takes at most 62% of the inner width and the label gets the rest less an 8 px
        // gap. On a 324 px card b is 300, so a long value wraps at 186 and its label keeps 106.
        const int valueWidth = juce::jmin (widthOf (value, valueFont()) + 2, (int) (0.62f * (float) b));
        const int rowHeight = juce::jmax (markupHeight (value, valueFont(), (float) valueWidth),
                                          markupHeight (row.label, labelFont(), (float) (b - valueWidth - 8)));
        m.valueWidths.push_back (valueWidth);
        m.rowHeights.push_back (rowHeight);
        h += rowHeight + 6;
    }
    for (const auto& note : content.notes)
    {
        m.noteHeights.push_back (markupHeight (note, labelFont(), (float) b));
        h += m.noteHeights.back() + 4;
    }

    // Buttons flow from the left and wrap, with y counted from the first button row for now. On a
    // 324 px card, widths 120, 110 and 100 start at x 12, 138 and 254; the third would end at 354,
    // past 312, so it moves to x 12, y 36.
    int x = 12, y = 0;
    for (int i = 0; i < numButtons; ++i)
    {
        if (! isButtonShown ((Button) i))
            continue;
        // Capped at the inner width, so that a long action label still fits on a row of its own.
        const int bw = juce::jmin (widthOf (buttonLabel ((Button) i), valueFont()) + 24, b);
        if (m.buttonRows == 0)
            m.buttonRows = 1;
        else if (x + bw > w - 12)
        {
            x = 12;
            y += 36;
            ++m.buttonRows;
        }
        m.buttons[(size_t) i] = { x, y, bw, 30 };
        x += bw + 6;
    }

    // Two rows take 66 px: 30 each and a gap of 6.
    const int buttonsHeight = m.buttonRows > 0 ? 30 * m.buttonRows + 6 * (m.buttonRows - 1) : 0;
    // With buttons below, the status line's 32 px are 6 above, 22 of text and 4 below.
    if (m.buttonRows > 0)
        h += (isStatusShown() ? 32 : 6) + buttonsHeight;
    else if (isStatusShown())
        h += 6 + 22;
    m.height = h + 10;

    // Moves the rows to the foot of the card, now that its height is known. Buttons that are not
    // shown kept an empty rectangle and stay out of this.
    for (auto& r : m.buttons)
        if (! r.isEmpty())
            r.translate (0, m.height - 10 - buttonsHeight);
    return m;
}

int PatchCard::getHeightForWidth (int width) const
{
    // One bit for each flag that can change the height, directly or through a button's label. A
    // new flag that affects measure() needs its own bit, or a stale height is returned.
    const int state = (applied ? 1 : 0) | (undone ? 2 : 0) | (hearingBefore ? 4 : 0) | (listenAvailable ? 8 : 0)
                      | (undoOffered ? 16 : 0);
    if (width != cachedWidth || state != cachedState)
    {
        cachedHeight = measure (width).height;
        cachedWidth = width;
        cachedState = state;
    }
    return cachedHeight;
}

void PatchCard::resized()
{
    const auto m = measure (getWidth());
    buttonBounds = m.buttons;
    // The card corrects a height that does not fit its width. setSize() calls resized() again, but
    // the height plays no part in measure(), so the second pass finds a match and stops.
    if (getHeight() != m.height)
        setSize (getWidth(), m.height);
}

int PatchCard::buttonAt (juce::Point<int> p) const
{
    for (int i = 0; i < numButtons; ++i)
        if (isButtonShown ((Button) i) && buttonBounds[(size_t) i].contains (p))
            return i;
    return -1;
}

void PatchCard::mouseMove (const juce::MouseEvent& e)
{
    const int over = buttonAt (e.getPosition());
    setMouseCursor (over >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the pointer moves onto another button or off one, not for each mouse
    // move.
    if (over != hovered)
    {
        hovered = over;
        repaint();
    }
}

void PatchCard::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

void PatchCard::mouseUp (const juce::MouseEvent& e)
{
    // Indexed by Button, so the order must follow the enum. The position at release picks the
    // button, and a callback that was not set is skipped.
    std::function<void()>* actions[] = { &onApply, &onListen, &onUndo, &onSavePreset, &onAction };
    const int b = buttonAt (e.getPosition());
    if (b >= 0 && *actions[b])
        (*actions[b])();
}

void PatchCard::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const auto m = measure (getWidth());
    const int w = getWidth(), b = w - 24;
    const auto bounds = getLocalBounds().toFloat();

    fillOutlined (g, bounds, 10.0f, p.cardBgTop, p.catViolet.withMultipliedAlpha (0.45f).interpolatedWith (p.cardBorder, 0.35f));

    StudioIcons::drawIcon (g, kindIcon (content.kind), { 12.0f, 12.0f, 15.0f, 15.0f }, p.catViolet, 1.8f);

    if (m.chipWidth > 0)
    {
        const auto colour = content.chipWarning ? p.warnText : p.textSecondary;
        // Right-aligned inside the margin; the title's width leaves out chipWidth, so the two do
        // not overlap.
        const juce::Rectangle<float> chip ((float) (w - 12 - m.chipWidth), 10.0f, (float) m.chipWidth, 20.0f);
        g.setColour (colour.withMultipliedAlpha (0.12f));
        g.fillRoundedRectangle (chip, 10.0f);
        g.setColour (colour);
        g.setFont (chipFont());
        g.drawText (content.chip, chip, juce::Justification::centred, false);
    }

    drawMarkup (g, content.title, titleFont(), { 34.0f, 10.0f, (float) (b - 22 - m.chipWidth), (float) m.header },
                p.textPrimary, juce::Justification::topLeft);

    int y = m.header;
    for (size_t i = 0; i < content.rows.size(); ++i)
    {
        const auto& row = content.rows[i];
        const int vw = m.valueWidths[i], rh = m.rowHeights[i];
        drawMarkup (g, row.label, labelFont(), { 12.0f, (float) y, (float) (b - vw - 8), (float) rh }, p.textSecondary,
                    juce::Justification::topLeft);
        drawMarkup (g, changeLine (row.before, row.after), valueFont(), { (float) (w - 12 - vw), (float) y, (float) vw, (float) rh },
                    row.clamped ? p.warnText : p.textPrimary, juce::Justification::topRight);
        g.setColour (p.cardBorder.withMultipliedAlpha (0.6f));
        // The divider lies in the 6 px gap that measure() adds after each row.
        g.fillRect (12, y + rh + 3, b, 1);
        y += rh + 6;
    }
    for (size_t i = 0; i < (size_t) content.notes.size(); ++i)
    {
        drawMarkup (g, content.notes[(int) i], labelFont(), { 12.0f, (float) y, (float) b, (float) m.noteHeights[i] },
                    p.textMuted, juce::Justification::topLeft);
        y += m.noteHeights[i] + 4;
    }

    if (isStatusShown())
    {
        const auto colour = undone ? p.textMuted : p.okText;
        const juce::Rectangle<float> line (12.0f, (float) (y + 6), (float) b, 22.0f);
        StudioIcons::drawIcon (g, undone ? 107 : 63, { 12.0f, line.getCentreY() - 7.0f, 14.0f, 14.0f }, colour, 1.6f);
        g.setColour (colour);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (statusText(), line.withLeft (32.0f), juce::Justification::centredLeft, true);
    }

    g.setFont (valueFont());
    for (int i = 0; i < numButtons; ++i)
    {
        if (! isButtonShown ((Button) i))
            continue;
        const auto r = buttonBounds[(size_t) i].toFloat();
        const bool over = hovered == i;
        juce::Colour text = p.textPrimary;
        if (i == applyButton)
        {
            g.setColour (over ? p.accentBlue.brighter (0.09f) : p.accentBlue);
            g.fillRoundedRectangle (r, 8.0f);
            text = p.onAccent;
        }
        else
        {
            // While the earlier sound is being heard, the listen button's outline and text take
            // the warning colour.
            const bool warn = i == listenButton && hearingBefore;
            fillOutlined (g, r, 8.0f, over ? p.controlHover : fieldFill (p), warn ? p.warnText : p.comboBorder);
            if (warn)
                text = p.warnText;
        }
        g.setColour (text);
        g.drawText (buttonLabel ((Button) i), r, juce::Justification::centred, false);
    }
}
} // namespace assistant::ui
