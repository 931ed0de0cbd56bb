/*
 * Lays out, paints and handles the mouse for the panel that opens beside a bar button. rebuild()
 * works out a rectangle for each part the current code needs and leaves the others empty; painting
 * and hit testing both rely on those rectangles, so an empty one means the part is neither drawn
 * nor clickable. Levels, switches, presets and the change record belong to the bar, and the panel
 * reads them live while painting. Edits go back through the bar's methods, so a slider drag and a
 * wheel turn share one undo record. After a change that affects text or rows, rebuild() has to run
 * before the next paint.
 */
#include "quick/ui/EdgeBarFlyout.h"

#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "takes/FormatDuration.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/PopupCardDrawing.h"

#include <cmath>

namespace
{
// The column plus a margin of 14 on either side comes to 260. paint() draws the separator
// getWidth() - 28 wide, so panelWidth has to match for the line to span the column.
constexpr int left = 14, column = 232;

juce::Font bold (float size) { return juce::Font (size, juce::Font::bold); }
juce::Font plain (float size) { return juce::Font (size, juce::Font::plain); }
// Rounded up, so that a box sized from this doesn't cut off the last fraction of a pixel.
int textWidth (const juce::Font& font, const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); }

juce::String groupTitle (int group)
{
    switch (group)
    {
        case 0: return TRANS ("Favourites");
        case 2: return TRANS ("Folk & traditional");
        case 3: return TRANS ("New from Mirel");
        case 4: return TRANS ("My presets");
        // Any group number not listed, 1 included, goes under the general heading.
        default: return TRANS ("Mirel presets");
    }
}

// The sentences end in a space because helpText() puts another one straight after them. An empty
// result means the wheel is off, which the Pad text also uses to choose its wording.
juce::String wheelPrefix (edgebar::WheelMode mode)
{
    if (mode == edgebar::WheelOn)
        return TRANS ("Scroll to change the level (Shift: smaller steps). ");
    if (mode == edgebar::WheelModifier)
        return TRANS ("Hold Cmd / Ctrl and scroll to change the level. ");
    return {};
}
} // namespace

bool EdgeBar::Flyout::hasLevelRow() const
{
    return juce::String (edgebar::edgeBarLevelParameter (code)).isNotEmpty();
}

juce::String EdgeBar::Flyout::title() const
{
    // Recording is tested before the saved state, so a new recording started soon after a take
    // shows as running. The grip and the logo need their own titles because they aren't button
    // kinds with a label.
    if (code == edgebar::Rec)
        return bar.recording ? TRANS ("Recording now") : bar.isTakeJustSaved() ? TRANS ("Take saved") : TRANS ("Record audio");
    if (code == gripCode)
        return TRANS ("Drag to move");
    if (code == logoCode)
        return TRANS ("Open the full window");
    return TRANS (edgebar::edgeBarLongLabel (code));
}

juce::String EdgeBar::Flyout::helpText() const
{
    const auto mode = edgebar::readEdgeBarWheel (bar.processor);
    const auto w = wheelPrefix (mode);
    const auto onOff = TRANS ("Click the button: on / off.");
    switch (code)
    {
        case edgebar::Talk:
            return TRANS ("Click: Tune, Reverb, Echo and Harmony off and the music down, to talk to your viewers. Click again to sing: what it changed comes back.");
        case edgebar::Mic: return w + TRANS ("Scrolling stops at 100 %: scroll again to go higher. Click the button: on / off.");
        case edgebar::Preset:
            return mode == edgebar::WheelOff ? TRANS ("Click a preset to use it.")
                                             : TRANS ("Scroll over the Preset button to move through the list, click a preset to use it.");
        case edgebar::Pad:
            return w.isEmpty() ? TRANS ("Click a pad to play it. The slider sets the pads' volume.")
                               : TRANS ("Click a pad to play it. Scroll over the Pad button for the pads' volume.");
        case edgebar::Karaoke: return TRANS ("Click the button to open or close the karaoke window.");
        case edgebar::Score:
            return TRANS ("Click the button: karaoke scoring on / off. Its options are in the main window, next to Sing Karaoke.");
        case edgebar::Speaker: return w + TRANS ("The level is how quickly feedback is blocked. Turning it on asks first.");
        case edgebar::Rec:
            if (bar.recording)
                return TRANS ("Click the button to stop and save the take.");
            return bar.isTakeJustSaved() ? TRANS ("Click the button to open your recordings and listen back.")
                                         : TRANS ("Click the button to start recording your voice and the music.");
        case gripCode: return TRANS ("Let go near a screen edge and the bar sits on that edge. Right-click the bar for more.");
        case logoCode: return TRANS ("The bar hides and the Mirel Studio window comes back.");
        default: return w + onOff;
    }
}

juce::String EdgeBar::Flyout::pillText() const { return bar.isButtonOn (code) ? TRANS ("On") : TRANS ("Off"); }

juce::String EdgeBar::Flyout::valueText() const
{
    if (code == edgebar::Rec)
    {
        const double rate = bar.processor.recorder.sampleRate.load();
        // Counts samples instead of using a clock: 96000 written at 48000 gives 2 seconds. A rate
        // of zero gives 0 instead of a division by zero.
        const double seconds = rate > 0.0 ? (double) bar.processor.recorder.samplesWritten.load() / rate : 0.0;
        return formatDuration (seconds);
    }
    return formatPercent (bar.levelOf (code));
}

juce::String EdgeBar::Flyout::currentPresetName() const
{
    const int current = bar.getCurrentPreset != nullptr ? bar.getCurrentPreset() : 0;
    for (const auto& entry : bar.presets)
        if (entry.index == current)
            return entry.name;
    // Reached when no entry has the current index, for example after the sound no longer
    // corresponds to a listed preset.
    return TRANS ("Custom sound");
}

// The result is in list coordinates, from the top of the content and before listScroll is
// subtracted. -1 means the entry has no row.
int EdgeBar::Flyout::rowTopOf (int entryPosition) const
{
    for (const auto& row : listRows)
        if (row.entry == entryPosition)
            return row.bounds.getY();
    return -1;
}

// Places the change text and the Undo button side by side and returns the bottom of the row. The
// button takes its translated width and the text wraps in what is left. With a label 35 wide the
// button is 60 and the text 162; text 48 high makes the row 48 and moves the button down 10 to
// centre it.
int EdgeBar::Flyout::layoutChangeRow (int y)
{
    const auto font = bold (12.5f);
    const int u = textWidth (font, TRANS ("Undo")) + 25;
    const int t = measureTextHeight (font, changeText, column - u - 10);
    changeTextBounds = { left, y, column - u - 10, juce::jmax (28, t) };
    undoBounds = { left + column - u, y + (t > 28 ? (t - 28) / 2 : 0), u, 28 };
    return y + juce::jmax (28, t);
}

void EdgeBar::Flyout::rebuild()
{
    // Everything is emptied first, because a rectangle left over from another code would still be
    // painted and clickable.
    headerBounds = pillBounds = valueBounds = sliderBounds = helpBounds = listBounds = presetNameBounds = changeTextBounds
        = undoBounds = {};
    padBounds.clear();
    listRows.clear();
    listContentHeight = 0;
    separatorY = -1;

    changeText = code >= 0 && code < edgebar::numButtonKinds ? bar.changeTextFor (code) : juce::String();
    const bool up = bar.flyoutOpensUpward();
    int y = 14;
    // When the panel opens upward the change row goes on top, so its arrival doesn't alter how far
    // the other parts are from the bottom edge. A row of 28 runs from 14 to 42, the line sits at
    // 52 and the header starts at 63.
    if (changeText.isNotEmpty() && up)
    {
        y = layoutChangeRow (y);
        separatorY = y + 10;
        y += 21;
    }
    headerBounds = { left, y, column, 24 };
    y += 30;

    auto addPill = [this] {
        // Sized from the translated text and aligned to the right edge of the column. It depends
        // on headerBounds, so the header has to be placed first.
        const int w = textWidth (bold (12.0f), pillText()) + 23;
        pillBounds = { left + column - w, headerBounds.getY() + 1, w, 22 };
    };
    auto addLevelRow = [this, &y] {
        valueBounds = { left, y, column, 34 };
        sliderBounds = { left, y + 36, column, 22 };
        y += 64;
    };

    const bool hint = code == gripCode || code == logoCode;
    if (code == edgebar::Talk)
        addPill();
    else if (code == edgebar::Preset)
    {
        const int h = measureTextHeight (bold (15.0f), currentPresetName(), column);
        presetNameBounds = { left, y, column, h };
        y = presetNameBounds.getBottom() + 8;

        int s = 0;
        for (size_t i = 0; i < bar.presets.size(); ++i)
        {
            const auto& entry = bar.presets[i];
            // A heading is added wherever the group differs from the entry before it, so entries
            // of one group must stand together or the heading would repeat. Headings carry entry
            // -1, which keeps them from being clicked.
            if (i == 0 || entry.group != bar.presets[i - 1].group)
            {
                listRows.push_back ({ -1, { 0, s, 224, 24 }, groupTitle (entry.group) });
                s += 24;
            }
            // 208 is the row width of 224 less the 8 on either side that paintList() trims, and
            // the 10 is its 5 above and below. These must change together, or long names would be
            // cut off.
            const int rowHeight = juce::jmax (28, measureTextHeight (plain (13.0f), entry.name, 208) + 10);
            listRows.push_back ({ (int) i, { 0, s, 224, rowHeight }, entry.name });
            s += rowHeight;
        }
        listContentHeight = s;
        // The view takes the height of its content up to 300 and scrolls beyond that. An empty
        // list still gets 28.
        const int visible = juce::jlimit (28, 300, listContentHeight);
        listBounds = { left, y, column, visible };
        y += visible + 6;
        // Clamped once the new sizes are known, since the list may have become shorter than the
        // old scroll position.
        listScroll = juce::jlimit (0, maxListScroll(), listScroll);
    }
    else if (code == edgebar::Pad)
    {
        addLevelRow();
        const auto* quick = bar.processor.quickActions.get();
        const int count = quick != nullptr ? (int) quick->pads.size() : 0;
        for (int first = 0; first < count; first += 3)
        {
            int rowHeight = 40;
            // The tallest name sets the height of the whole row, so the row is measured in full
            // before any of its pads is placed. The 63 and 14 match the inset of 5 and 7 in
            // paintPads().
            for (int i = first; i < juce::jmin (count, first + 3); ++i)
                rowHeight = juce::jmax (rowHeight, measureTextHeight (bold (11.5f), quick->getPadDisplayName (i), 63) + 14);
            for (int i = first; i < juce::jmin (count, first + 3); ++i)
                padBounds.push_back ({ left + (i - first) * 79, y, 73, rowHeight });
            y += rowHeight + 6;
        }
        y += 2;
    }
    else if (code == edgebar::Rec)
    {
        if (bar.recording)
        {
            valueBounds = { left, y, column, 34 };
            y += 38;
        }
    }
    else if (! hint)
    {
        addPill();
        // Karaoke and Score have no level of their own: no value row for them.
        if (hasLevelRow())
            addLevelRow();
    }

    helpBounds = { left, y, column, measureTextHeight (plain (12.0f), helpText(), column) };
    y = helpBounds.getBottom() + 14;
    // Opening downward, the change row goes below the help text, so the parts above it stay in
    // place when it appears.
    if (changeText.isNotEmpty() && ! up && ! hint)
    {
        separatorY = helpBounds.getBottom() + 11;
        y = layoutChangeRow (helpBounds.getBottom() + 22) + 14;
    }
    // setSize() does nothing when the size is unchanged, so callers that rebuild still have to ask
    // for a repaint.
    setSize (panelWidth, y);
}

void EdgeBar::Flyout::paint (juce::Graphics& g)
{
    const ThemePalette& palette = bar.paletteOwner.palette;
    const juce::Colour hue = bar.buttonColour (code);
    paintPopupCard (g, palette, getLocalBounds().toFloat().reduced (0.5f));

    // Header.
    const auto header = headerBounds.toFloat();
    const juce::Rectangle<float> iconArea (header.getX(), header.getCentreY() - 9.0f, 18.0f, 18.0f);
    if (code == edgebar::Rec)
    {
        g.setColour (juce::Colour (0xFFE53935));
        g.fillEllipse (iconArea.withSizeKeepingCentre (12.0f, 12.0f));
    }
    else if (code == gripCode || code == logoCode)
        StudioIcons::drawIcon (g, code == gripCode ? 132 : 97, iconArea, palette.accentCyan, 2.0f);
    else
        StudioIcons::drawIcon (g, bar.buttonIcon (code), iconArea, hue, 2.0f);
    auto titleArea = header.withTrimmedLeft (26.0f);
    if (! pillBounds.isEmpty())
        titleArea.setRight ((float) pillBounds.getX() - 6.0f);
    g.setColour (palette.textPrimary);
    g.setFont (bold (14.0f));
    g.drawFittedText (title(), titleArea.toNearestInt(), juce::Justification::centredLeft, 2, 1.0f);

    // Pill.
    if (! pillBounds.isEmpty())
    {
        const bool on = bar.isButtonOn (code);
        const auto pill = pillBounds.toFloat();
        const float corner = pill.getHeight() * 0.5f;
        g.setColour (on ? hue.withAlpha (0.2f) : palette.raisedTop);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (on ? hue.withAlpha (pillHovered ? 0.9f : 0.55f) : (pillHovered ? palette.textSecondary : palette.cardBorder));
        g.drawRoundedRectangle (pill.reduced (0.5f), corner, 1.0f);
        g.setColour (on ? hue : palette.textSecondary);
        g.setFont (bold (12.0f));
        g.drawText (pillText(), pillBounds, juce::Justification::centred, false);
    }

    if (! presetNameBounds.isEmpty())
        drawWrappedText (g, bold (15.0f), currentPresetName(), presetNameBounds.toFloat(), palette.textPrimary,
                         juce::Justification::topLeft);

    if (! valueBounds.isEmpty())
    {
        g.setColour (palette.textPrimary);
        g.setFont (bold (26.0f));
        g.drawText (valueText(), valueBounds, juce::Justification::centredLeft, false);
    }
    if (! sliderBounds.isEmpty())
        paintSlider (g, palette, hue);
    paintPads (g, palette, hue);
    if (! listBounds.isEmpty())
        paintList (g, palette, hue);

    drawWrappedText (g, plain (12.0f), helpText(), helpBounds.toFloat(), palette.textMuted, juce::Justification::topLeft);

    // A filled undoBounds implies that separatorY and changeTextBounds are set too, because
    // rebuild() sets them in the same branches.
    if (! undoBounds.isEmpty())
    {
        g.setColour (palette.cardBorder);
        g.fillRect (left, separatorY, getWidth() - 28, 1);
        drawWrappedText (g, bold (12.5f), changeText, changeTextBounds.toFloat(), palette.textPrimary,
                         juce::Justification::centredLeft);
        g.setColour (undoHovered ? palette.accentBlue.interpolatedWith (juce::Colours::white, 1.0f / 11.0f) : palette.accentBlue);
        g.fillRoundedRectangle (undoBounds.toFloat(), 7.0f);
        g.setColour (palette.onAccent);
        g.setFont (bold (12.5f));
        g.drawText (TRANS ("Undo"), undoBounds, juce::Justification::centred, false);
    }
}

void EdgeBar::Flyout::paintSlider (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const
{
    const auto b = sliderBounds.toFloat();
    // The track is inset by 7, the radius of the thumb, so that the thumb stays within
    // sliderBounds at both ends. setLevelFromX() uses the same inset and has to be kept in step.
    const juce::Rectangle<float> track (b.getX() + 7.0f, b.getY() + (b.getHeight() - 6.0f) / 2.0f, b.getWidth() - 14.0f, 6.0f);
    const float end = bar.levelMaxOf (code);
    // A maximum of zero gives an empty slider instead of a division by zero, and a level above the
    // maximum stays at the right end.
    const float f = juce::jlimit (0.0f, 1.0f, end > 0.0f ? bar.levelOf (code) / end : 0.0f);
    const bool on = bar.isButtonOn (code);
    g.setColour (palette.meterOff);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (on ? hue : palette.textMuted);
    // At least 6 wide, the height of the track, so the rounded ends keep their shape at level
    // zero.
    g.fillRoundedRectangle (track.withWidth (juce::jmax (6.0f, track.getWidth() * f)), 3.0f);
    const juce::Rectangle<float> thumb (track.getX() + track.getWidth() * f - 7.0f, track.getCentreY() - 7.0f, 14.0f, 14.0f);
    g.setColour (palette.textPrimary);
    g.fillEllipse (thumb);
    g.setColour (on ? hue : palette.textMuted);
    g.drawEllipse (thumb.reduced (1.0f), 2.0f);
}

void EdgeBar::Flyout::paintPads (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const
{
    const auto* quick = bar.processor.quickActions.get();
    for (size_t i = 0; i < padBounds.size(); ++i)
    {
        const auto b = padBounds[i].toFloat();
        // A progress of zero or more is taken as sounding, so a pad that has only just started
        // lights up as well.
        const bool sounding = bar.processor.sfxEngine.getSlotProgress ((int) i) >= 0.0f;
        g.setColour (sounding ? hue.withAlpha ((juce::uint8) 76) : (int) i == hoverPad ? palette.controlHover : palette.raisedTop);
        g.fillRoundedRectangle (b, 8.0f);
        g.setColour (sounding ? hue : palette.cardBorder);
        g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 1.0f);
        if (quick != nullptr)
            drawWrappedText (g, bold (11.5f), quick->getPadDisplayName ((int) i), b.reduced (5.0f, 7.0f), palette.textPrimary,
                             juce::Justification::centred);
    }
}

void EdgeBar::Flyout::paintList (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const
{
    juce::Graphics::ScopedSaveState saved (g);
    // Rows partly scrolled out are still drawn, so the clip keeps them off the preset name and the
    // help text. The saved state lifts the clip on return.
    g.reduceClipRegion (listBounds);
    const int current = bar.getCurrentPreset != nullptr ? bar.getCurrentPreset() : 0;
    for (const auto& row : listRows)
    {
        const auto r = row.bounds.translated (listBounds.getX(), listBounds.getY() - listScroll).toFloat();
        if (! r.intersects (listBounds.toFloat()))
            continue;
        if (row.entry < 0)
        {
            g.setColour (palette.textMuted);
            g.setFont (bold (10.5f));
            g.drawText (row.text, r.withTrimmedLeft (8.0f).withTrimmedTop (6.0f), juce::Justification::centredLeft, true);
            continue;
        }
        // Two separate marks: isCurrent is the preset in use, and selected is the row the wheel
        // has reached. They differ while the user scrolls without clicking, so selected also gets
        // an outline.
        const bool isCurrent = bar.presets[(size_t) row.entry].index == current;
        const bool selected = row.entry == bar.presetRow;
        if (selected || row.entry == hoverRow)
        {
            g.setColour (isCurrent ? hue.withAlpha ((juce::uint8) 51) : palette.controlHover);
            g.fillRoundedRectangle (r, 7.0f);
        }
        else if (isCurrent)
        {
            g.setColour (hue.withAlpha ((juce::uint8) 51));
            g.fillRoundedRectangle (r, 7.0f);
        }
        if (selected)
        {
            g.setColour (hue.withAlpha ((juce::uint8) 204));
            g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
        }
        drawWrappedText (g, plain (13.0f), row.text, r.reduced (8.0f, 0.0f).withTrimmedTop (5.0f).withTrimmedBottom (5.0f),
                         isCurrent ? palette.textPrimary : palette.textSecondary, juce::Justification::topLeft);
    }
    const int v = listViewHeight();
    if (listContentHeight > v)
    {
        // The thumb shows how much of the list is visible. With 300 visible out of 900 it is 100
        // high, and at a scroll of 300 out of 600 it sits 100 down, halfway along its free 200.
        // The test above keeps the divisor positive.
        const float thumb = juce::jmax (20.0f, (float) v * (float) v / (float) listContentHeight);
        const float top = (float) listBounds.getY() + (float) listScroll / (float) (listContentHeight - v) * ((float) v - thumb);
        g.setColour (palette.textMuted.withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle ((float) listBounds.getRight() - 3.0f, top, 3.0f, thumb, 1.5f);
    }
}

int EdgeBar::Flyout::entryRowAt (juce::Point<int> p) const
{
    // Checked first, because a row scrolled out of view still has bounds and could otherwise be
    // hit through the parts around the list.
    if (! listBounds.contains (p))
        return -1;
    const juce::Point<int> inList (p.x - listBounds.getX(), p.y - listBounds.getY() + listScroll);
    // The row is widened to the full list, so the strip at the right where the scroll thumb is
    // drawn is clickable too.
    for (const auto& row : listRows)
        if (row.entry >= 0 && row.bounds.withWidth (listBounds.getWidth()).contains (inList))
            return row.entry;
    return -1;
}

void EdgeBar::Flyout::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool pill = pillBounds.contains (p), undo = undoBounds.contains (p);
    int pad = -1;
    for (size_t i = 0; i < padBounds.size(); ++i)
        if (padBounds[i].contains (p))
            pad = (int) i;
    const int row = entryRowAt (p);
    // Repaints when the hovered part changes and not on each movement, while the cursor is set
    // every time.
    if (pill != pillHovered || undo != undoHovered || pad != hoverPad || row != hoverRow)
    {
        pillHovered = pill;
        undoHovered = undo;
        hoverPad = pad;
        hoverRow = row;
        repaint();
    }
    const bool hand = pill || undo || pad >= 0 || row >= 0 || sliderZone().contains (p);
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void EdgeBar::Flyout::mouseExit (const juce::MouseEvent&)
{
    pillHovered = undoHovered = false;
    hoverPad = hoverRow = -1;
    repaint();
}

void EdgeBar::Flyout::mouseDown (const juce::MouseEvent& e)
{
    levelDragging = false;
    if (code < 0 || code >= edgebar::numButtonKinds)
        return;
    const auto p = e.getPosition();
    if (undoBounds.contains (p))
    {
        // The row may be showing a change that is still running. Ending it first turns it into
        // lastChange, so undo acts on what the text describes: a slider moved from 40 to 70 goes
        // back to 40.
        bar.endLevelChange();
        bar.undoLastChange();
        return;
    }
    if (pillBounds.contains (p))
    {
        bar.clickButton (code);
        rebuild();
        repaint();
        return;
    }
    if (sliderZone().contains (p))
    {
        // Set before the level is written, so later movement keeps adjusting it even when the
        // pointer leaves the slider.
        levelDragging = true;
        setLevelFromX (p.x);
        return;
    }
    for (size_t i = 0; i < padBounds.size(); ++i)
        if (padBounds[i].contains (p))
        {
            if (auto* quick = bar.processor.quickActions.get())
                quick->triggerPad ((int) i);
            repaint();
            return;
        }
    const int row = entryRowAt (p);
    if (row >= 0)
    {
        // row is a position in bar.presets, while choosePreset() expects the index stored in the
        // entry. The two need not be equal.
        bar.choosePreset (bar.presets[(size_t) row].index);
        bar.presetRow = row;
        rebuild();
        repaint();
    }
}

void EdgeBar::Flyout::mouseDrag (const juce::MouseEvent& e)
{
    if (levelDragging)
        setLevelFromX (e.getPosition().x);
}

// Ends the drag but leaves the bar's level change open, so dragging the same slider again soon
// after extends that record.
void EdgeBar::Flyout::mouseUp (const juce::MouseEvent&) { levelDragging = false; }

void EdgeBar::Flyout::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listBounds.contains (e.getPosition()) || listContentHeight <= listViewHeight())
        return;
    // A wheel delta of 0.25 moves the list 50 pixels. A positive delta lowers listScroll and so
    // goes toward the top.
    listScroll = juce::jlimit (0, maxListScroll(), listScroll - juce::roundToInt (wheel.deltaY * 200.0f));
    repaint();
}

// Turns a pointer position into a whole-number level, with positions beyond the track held at its
// ends. The track starts at 21 and is 218 wide, so with a maximum of 150, x = 130 is halfway and
// gives 75.
void EdgeBar::Flyout::setLevelFromX (int x)
{
    const float trackLeft = (float) sliderBounds.getX() + 7.0f, trackWidth = (float) sliderBounds.getWidth() - 14.0f;
    const float f = juce::jlimit (0.0f, 1.0f, trackWidth > 0.0f ? ((float) x - trackLeft) / trackWidth : 0.0f);
    const juce::String id (edgebar::edgeBarLevelParameter (code));
    if (id.isEmpty())
    {
        repaint();
        return;
    }
    const float value = (float) std::round (bar.levelMaxOf (code) * f);
    // Must come before the toggle and the parameter are written, so the record holds the earlier
    // state. Later drag events find it open and leave oldValue alone.
    bar.beginLevelChange (code);
    const int toggle = edgebar::edgeBarToggleOf (code);
    auto* quick = bar.processor.quickActions.get();
    // Dragging upward on an effect that is off turns it on, as with the wheel. The test needs the
    // old level, so it comes before the new value is written.
    if (toggle != edgebar::noToggle && quick != nullptr && ! quick->isToggleOn (toggle) && value > bar.levelOf (code))
        quick->setToggle (toggle, true);
    QuickActions::setParameterValue (bar.processor.parameters, id, value);
    bar.updateLevelChange (code);
    // The panel is refreshed when the wording differs from what was laid out, since a longer text
    // can need another line and the first change adds the row itself.
    if (bar.changeTextFor (code) != changeText)
        bar.refreshFlyout();
    bar.repaint();
    repaint();
}
