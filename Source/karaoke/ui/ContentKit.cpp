// The karaoke content's drawing and input kit: hotspots, mouse, wheel and keys, hover and cursor,
// the shared drawing helpers, the time texts and the "Customize page" section.
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

juce::Rectangle<float> outline (juce::Rectangle<int> r)
{
    return r.toFloat().translated (0.5f, 0.5f).withSize (juce::jmax (0.0f, (float) r.getWidth() - 1.0f),
                                                         juce::jmax (0.0f, (float) r.getHeight() - 1.0f));
}

// Shrinks each channel's distance to 255 by the factor 1.15, so 140 becomes 155 and 255 stays. The
// alpha is kept.
juce::Colour lightened (juce::Colour c)
{
    const auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) / 1.15); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}
} // namespace

// Rounds down, so 125.9 gives "2:05". Negative, infinite and NaN times give "0:00", and there is
// no hours field: 3725 gives "62:05".
juce::String formatMinutesSeconds (double seconds)
{
    const auto whole = (juce::int64) juce::jmax (0.0, std::isfinite (seconds) ? std::floor (seconds) : 0.0);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String formatMinutesSecondsTenths (double seconds)
{
    // Rounding to tenths comes before the split, so that it can carry into the seconds and
    // minutes: 59.96 becomes 60.0 and shows as "1:00.0".
    const double t = juce::jmax (0.0, std::isfinite (seconds) ? std::round (seconds * 10.0) / 10.0 : 0.0);
    const auto whole = (juce::int64) t;
    // Rounded, not cut off, because 8.2 - 8 comes out a hair under 0.2 in binary and would
    // otherwise show as 1 tenth.
    const int tenth = (int) std::lround ((t - (double) whole) * 10.0) % 10;
    return formatMinutesSeconds ((double) whole) + "." + juce::String (tenth);
}

// Room for the label, a colon and four digits, each as wide as the font's widest digit, plus 4
// spare pixels. With a colon of 5 and digits of 10 that is 49 without a label. Times up to "99:59"
// fit, and the width doesn't depend on the time shown.
int timeFieldWidth (const juce::Font& font, const juce::String& label)
{
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = juce::jmax (digit, (int) std::ceil (font.getStringWidthFloat (juce::String::charToString (c))));
    return (int) std::ceil (font.getStringWidthFloat (label + ":")) + 4 * digit + 4;
}

//==================================================================== hotspots and input
void KContent::addHotspot (juce::Rectangle<int> bounds, std::function<void()> action, const juce::String& tooltip)
{
    // The list's order is the stacking order: getTooltip and mouseDown search it from the back, so
    // where two areas overlap the one added last wins.
    hotspots.push_back ({ bounds, std::move (action), tooltip });
}

// Uses the point last stored by updateHover. The topmost hotspot there decides alone: if its
// tooltip is empty, none is shown, even when a hotspot beneath it has one.
juce::String KContent::getTooltip()
{
    for (auto it = hotspots.rbegin(); it != hotspots.rend(); ++it)
        if (it->bounds.contains (mousePos))
            return it->tooltip;
    return {};
}

namespace
{
// The seek bar is thin, so it also answers 6 pixels above and below; the bar of 4 pixels in the
// collapsed panel gets a target of 16.
bool inSeekArea (const KContent& c, juce::Point<int> p)
{
    return c.markerTrackBounds.contains (p) || c.timelineBounds.contains (p)
           || c.seekBarBounds.expanded (0, 6).contains (p);
}
} // namespace

// The tests run in order of precedence: splitter, marker, hotspot, seek area. Markers must come
// before the seek area because they lie inside the marker track, where a press would otherwise
// seek. The press only sets the mode; mouseDrag and mouseUp carry it on.
void KContent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (splitterBounds.contains (p))
    {
        sideDragging = true;
        return;
    }
    if (const auto hit = markerAt (p); hit.index >= 0)
    {
        // A right click opens the menu without starting a drag, so mouseUp finds no marker to
        // release.
        if (e.mods.isPopupMenu())
            markerMenu (hit.index);
        else
        {
            // Without the focus, Delete and Escape would not reach keyPressed for the marker that
            // this press selects.
            grabKeyboardFocus();
            pressMarker (hit, p.x);
        }
        return;
    }
    // A press in a seek area doesn't look at the hotspots at all, so a button placed there would
    // not answer.
    if (! inSeekArea (*this, p))
    {
        for (auto it = hotspots.rbegin(); it != hotspots.rend(); ++it)
            if (it->bounds.contains (p))
            {
                // The action may repaint and so replace the list: run a copy.
                const auto action = it->action;
                if (action)
                    action();
                return;
            }
        return;
    }
    // A press on the tracks or the bar that misses every marker ends the selection.
    selectedMarker = -1;
    scrubbing = true;
    // Remembers where the press began, since only one that starts on the marker track may open the
    // add menu on release.
    scrubFromTrack = markerTrackBounds.contains (p);
    pressX = p.x;
    seekTo (timeAtX (p.x));
}

// At most one mode acts on a drag. With no mode set, as after a press on a button, the movement is
// ignored.
void KContent::mouseDrag (const juce::MouseEvent& e)
{
    if (markerDrag != noDrag)
    {
        // While a button is held JUCE sends drags instead of moves, so the hover point has to be
        // kept up to date here.
        updateHover (e.getPosition());
        dragMarker (e.getPosition().x);
        return;
    }
    if (scrubbing)
    {
        seekTo (timeAtX (e.getPosition().x));
        return;
    }
    if (sideDragging)
    {
        // The panel lies on the right, so its width is counted from the right edge, less 18
        // pixels: in a content 1200 wide, a pointer at 800 asks for 382. The result is held
        // between 300 and 640.
        library.sideWidth = juce::jlimit (300, 640, getWidth() - e.getPosition().x - 18);
        resized();
        repaint();
    }
}

void KContent::mouseUp (const juce::MouseEvent& e)
{
    if (markerDrag != noDrag)
    {
        releaseMarker();
        return;
    }
    // A press and release at most 3 pixels apart sideways counts as a click. It is worked out
    // before the scrubbing flags are cleared, and it needs a video and no running ad, as
    // addMarkerChosen does.
    const bool addHere = scrubbing && scrubFromTrack && std::abs (e.getPosition().x - pressX) <= 3
                         && pageVideoId.isNotEmpty() && ! adPlaying;
    scrubbing = scrubFromTrack = false;
    // Uses the point of the press, so a small slip before the release doesn't move the new marker.
    if (addHere)
        addMarkerMenu (timeAtX (pressX));
    if (sideDragging)
    {
        sideDragging = false;
        // Stores the width the panel has now, which may differ from the one asked for while
        // dragging. The library is marked changed only here, so a whole drag counts as one change.
        library.sideWidth = sidePanelBounds.getWidth();
        markLibraryChanged();
        repaint();
    }
}

void KContent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listViewport.contains (e.getPosition()))
        return;
    // Turning the wheel up gives a positive delta and scrolls towards the top: a delta of 0.25
    // moves the list by 60 pixels. A negative maximum counts as 0, so a list that fits stays at
    // the top.
    listScroll = juce::jlimit (0, juce::jmax (0, listMaxScroll), listScroll - juce::roundToInt (wheel.deltaY * 240.0f));
    repaint (sidePanelBounds);
}

// Returning false lets JUCE offer the key to the parent components, so keys are kept only when
// they did something here. Combinations with Shift, Ctrl or Alt are passed on.
bool KContent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey)
    {
        // The marker under the pointer goes before the selected one, so Delete can remove a marker
        // that was not clicked first.
        const int under = markerAt (mousePos).index;
        if (under >= 0)
            deleteMarker (under);
        else if (selectedMarker >= 0)
            deleteMarker (selectedMarker);
        else
            return false;
        return true;
    }
    // Escape is taken only while a marker is selected; otherwise it stays free for others.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && selectedMarker >= 0)
    {
        selectedMarker = -1;
        repaint();
        return true;
    }
    return false;
}

void KContent::mouseMove (const juce::MouseEvent& e) { updateHover (e.getPosition()); }
// A point outside the content, so the hover colours and the tooltip go out when the pointer
// leaves.
void KContent::mouseExit (const juce::MouseEvent&) { updateHover ({ -1, -1 }); }

void KContent::updateHover (juce::Point<int> point)
{
    // Repeated events at the same point would only cause needless repaints.
    if (point == mousePos)
        return;
    mousePos = point;
    auto cursor = juce::MouseCursor::NormalCursor;
    // The cursor follows the precedence of mouseDown, so it shows what a press at this point would
    // do.
    const auto marker = markerAt (point);
    if (splitterBounds.contains (point) || marker.part == startEdgeDrag || marker.part == endEdgeDrag)
        cursor = juce::MouseCursor::LeftRightResizeCursor;
    else if (marker.part == bodyDrag)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (inSeekArea (*this, point))
        cursor = juce::MouseCursor::PointingHandCursor;
    else
        for (const auto& h : hotspots)
            if (h.bounds.contains (point))
                cursor = juce::MouseCursor::PointingHandCursor;
    setMouseCursor (cursor);
    // The paint helpers compare their areas with mousePos while drawing, so a hover change shows
    // only after a repaint.
    repaint();
}

//==================================================================== drawing helpers
void KContent::paintPanelBackground (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (palette().cardBgTop);
    g.fillRoundedRectangle (area.toFloat(), 12.0f);
    g.setColour (palette().cardBorder);
    g.drawRoundedRectangle (outline (area), 12.0f, 1.0f);
}

// Style 0 is filled, style 1 is a tint with a coloured outline, and other values give a neutral
// button that takes the colour on its outline when hovered. Drawing and input go together:
// painting the button is what registers its action as a hotspot.
void KContent::paintTextButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                                int style, std::function<void()> action, bool enabled, float fontHeight)
{
    const auto& pal = palette();
    const bool hovered = enabled && area.contains (mousePos);
    juce::Colour textColour = pal.textMuted;
    if (style == 0)
    {
        g.setColour (! enabled ? pal.comboBg : hovered ? lightened (colour) : colour);
        g.fillRoundedRectangle (area.toFloat(), 9.0f);
        if (enabled)
            textColour = pal.ink;
    }
    else if (style == 1)
    {
        g.setColour (colour.withAlpha (hovered ? 0.2f : 0.1f));
        g.fillRoundedRectangle (area.toFloat(), 9.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (outline (area), 9.0f, 1.4f);
        if (enabled)
            textColour = colour;
    }
    else
    {
        g.setColour (hovered ? pal.controlHover : pal.comboBg);
        g.fillRoundedRectangle (area.toFloat(), 9.0f);
        // The cast picks the overload that takes 0 to 255; 0x99 is 153, or 60 percent.
        g.setColour (hovered ? colour.withAlpha ((juce::uint8) 0x99) : pal.comboBorder);
        g.drawRoundedRectangle (outline (area), 9.0f, 1.0f);
        if (enabled)
            textColour = pal.textPrimary;
    }
    g.setColour (textColour);
    g.setFont (boldFont (fontHeight));
    g.drawText (text, area.reduced (6, 0), juce::Justification::centred, true);
    // A disabled button gets no hotspot, so a press on it finds whatever was registered beneath
    // it, if anything.
    if (enabled && action)
        addHotspot (area, std::move (action));
}

// The row keeps no state: it shows the value it is given, and the action has to change that value
// and repaint. The whole row answers the click, text included.
void KContent::paintCheckRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& text, bool checked,
                              std::function<void()> action)
{
    const auto& pal = palette();
    const auto box = juce::Rectangle<float> ((float) row.getX() + 1.0f, (float) row.getCentreY() - 9.0f, 18.0f, 18.0f);
    g.setColour (checked ? pal.accentCyan : pal.comboBg);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (checked ? pal.accentCyan : pal.comboBorder);
    g.drawRoundedRectangle (box.translated (0.5f, 0.5f).withSize (17.0f, 17.0f), 4.0f, 1.0f);
    if (checked)
        StudioIcons::drawIcon (g, 46, box.reduced (3.0f), pal.ink, 2.4f);
    g.setColour (pal.textPrimary);
    g.setFont (juce::Font (13.5f));
    g.drawText (text, row.withTrimmedLeft (28), juce::Justification::centredLeft, true);
    addHotspot (row, std::move (action));
}

// Draws the chip at the row's left end and cuts it off the row, so calls on the same row line up
// side by side. When it doesn't fit, nothing is drawn, the row is left alone and the result is
// false. A text 40 wide needs 54 pixels, or 72 with an icon.
bool KContent::paintChip (juce::Graphics& g, juce::Rectangle<int>& row, const juce::String& text, juce::Colour colour,
                          bool emphasised, int icon) const
{
    const auto font = boldFont (11.5f);
    const int width = (int) std::ceil (font.getStringWidthFloat (text)) + (icon >= 0 ? 32 : 14);
    if (row.getWidth() < width)
        return false;
    const auto chip = juce::Rectangle<int> (row.getX(), row.getCentreY() - 10, width, 20);
    g.setColour (colour.withAlpha (emphasised ? 0.16f : 0.1f));
    g.fillRoundedRectangle (chip.toFloat(), 6.0f);
    g.setColour (colour.withAlpha (emphasised ? 0.9f : 0.45f));
    g.drawRoundedRectangle (outline (chip), 6.0f, 1.0f);
    const auto ink = emphasised ? colour : colour.withAlpha ((juce::uint8) 0xe6);
    g.setColour (ink);
    g.setFont (font);
    if (icon >= 0)
    {
        StudioIcons::drawIcon (g, icon, juce::Rectangle<float> ((float) chip.getX() + 7.0f, (float) chip.getY() + 4.0f, 12.0f, 12.0f),
                               ink, 2.0f);
        // The icon ends 19 pixels in and the text starts 4 later, which leaves 9 of the 32 extra
        // pixels on the right.
        g.drawText (text, chip.withTrimmedLeft (juce::jmin (chip.getWidth(), 19) + 4), juce::Justification::centredLeft, false);
    }
    else
        g.drawText (text, chip, juce::Justification::centred, false);
    // The chip fits at this point but the 5 pixels of space after it may not, so the cut is
    // limited to what the row has.
    row.removeFromLeft (juce::jmin (row.getWidth(), width + 5));
    return true;
}

// Returns the full height of 188 even when the area is lower and the box is cut to it, so the
// result tells what the section wants and not what it got.
int KContent::paintPageOptions (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& pal = palette();
    const int h = juce::jmin (area.getHeight(), 188);
    const auto box = area.withHeight (h);
    g.setColour (pal.comboBg);
    g.fillRoundedRectangle (box.toFloat(), 10.0f);
    g.setColour (pal.comboBorder);
    g.drawRoundedRectangle (outline (box), 10.0f, 1.0f);
    const int x = area.getX() + 12, w = area.getWidth() - 24;
    g.setColour (pal.textPrimary);
    g.setFont (boldFont (13.5f));
    g.drawText (TRANS ("Customize page"), x, area.getY() + 8, w, 20, juce::Justification::centredLeft, true);

    struct Row
    {
        const char* text;
        // A pointer to a member lets one loop read and flip each setting without a case for each.
        bool KaraokeLibrary::*option;
    };
    static const Row rows[] = {
        { NEEDS_TRANS ("Only the video player"), &KaraokeLibrary::playerOnly },
        { NEEDS_TRANS ("Hide the page header"), &KaraokeLibrary::hideMasthead },
        { NEEDS_TRANS ("Hide the suggestions column"), &KaraokeLibrary::hideRelated },
        { NEEDS_TRANS ("Hide comments"), &KaraokeLibrary::hideComments },
    };
    int y = area.getY() + 36;
    for (const auto& row : rows)
    {
        const auto option = row.option;
        paintCheckRow (g, { x, y, w, 30 }, TRANS (row.text), library.*option, [this, option] {
            // The flip comes first, so the calls after it run with the new value in place.
            library.*option = ! (library.*option);
            sendPageStyle();
            updatePageVisibility();
            markLibraryChanged();
            repaint (sidePanelBounds);
        });
        y += 30;
    }
    // The note gets what the rows leave: they end 156 pixels down, so a full box has 188 - 8 - 156
    // = 24 for it. In a cut box this can reach 0.
    const int noteHeight = juce::jmax (0, area.getY() + h - 8 - y);
    g.setColour (pal.textMuted);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (TRANS ("Only changes how the page looks; your settings are kept for next time."), x, y, w, noteHeight,
                      juce::Justification::centredLeft, 2, 1.0f);
    return 188;
}

// Centres a block of at most 560 by height in the card, with at least 20 pixels free at each side
// and 10 above and below. The result is the part under the icon: a height of 240 leaves 240 - 54 -
// 10 = 176 for the caller.
juce::Rectangle<int> KContent::paintCardTop (juce::Graphics& g, juce::Rectangle<int> area, int height, juce::Colour iconColour)
{
    paintPanelBackground (g, area);
    auto block = juce::Rectangle<int> (juce::jmin (area.getWidth() - 40, 560), juce::jmin (area.getHeight() - 20, height))
                     .withCentre (area.getCentre());
    const auto icon = block.removeFromTop (juce::jmin (54, block.getHeight()));
    StudioIcons::drawIcon (g, 0, juce::Rectangle<float> (46.0f, 46.0f).withCentre (icon.toFloat().getCentre()), iconColour, 1.7f);
    block.removeFromTop (juce::jmin (10, block.getHeight()));
    return block;
}

void KContent::paintEmptyPage (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    // A page error replaces the invitation to search, since a search could not load anything
    // useful until the retry.
    if (pageError.isNotEmpty())
    {
        paintPageError (g, area);
        return;
    }
    const auto& pal = palette();
    auto block = paintCardTop (g, area, 240, pal.accentCyan);
    // Each call cuts the next strip from the top. When the block runs out the strips become empty,
    // so a low card loses its lower parts instead of drawing past its edge.
    const auto take = [&block] (int height) { return block.removeFromTop (juce::jmin (height, block.getHeight())); };
    g.setColour (pal.textPrimary);
    g.setFont (boldFont (20.0f));
    g.drawText (TRANS ("Search for a song to start singing"), take (30), juce::Justification::centred, true);
    auto hint = TRANS ("Type the song name in the search box on the right and press Enter, then click a result to sing it.");
    if (const auto saved = (int) library.savedSongs().size(); saved > 0)
        hint << "\n" << TRANS ("Your saved songs (%n%) are in the \"Saved\" tab.").replace ("%n%", juce::String (saved));
    g.setColour (pal.textSecondary);
    g.setFont (juce::Font (14.0f));
    g.drawFittedText (hint, take (48), juce::Justification::centred, 3, 1.0f);
    take (14);
    const auto buttons = take (38);

    const auto searchText = TRANS ("Search"), browseText = TRANS ("Browse songs");
    const auto font = boldFont (13.5f);
    const int a = (int) std::ceil (font.getStringWidthFloat (searchText)) + 44;
    const int b = (int) std::ceil (font.getStringWidthFloat (browseText)) + 44;
    // Both buttons and the 10 pixels between them are centred as one group, with widths that
    // follow the translated texts.
    auto row = juce::Rectangle<int> (a + 10 + b, buttons.getHeight()).withCentre (buttons.getCentre());
    paintTextButton (g, row.removeFromLeft (a), searchText, pal.accentCyan, 0, [this] {
        // The side panel is shown before the field is used, because a hidden panel would leave the
        // user typing into something unseen.
        if (library.sideHidden)
        {
            library.sideHidden = false;
            sidePanelShown();
        }
        // Text already in the field is searched at once; an empty or blank field only gets the
        // focus.
        if (searchField.getText().trim().isNotEmpty())
            search();
        else
            searchField.grabKeyboardFocus();
        repaint();
    });
    row.removeFromLeft (10);
    paintTextButton (g, row, browseText, pal.accentCyan, 2, [this] {
        browsePage = true;
        updatePageVisibility();
        repaint();
    });
}

// The block has 190 - 64 = 126 pixels under the icon, and the text, the space and the button use
// 60 + 14 + 38 = 112 of them.
void KContent::paintPageError (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& pal = palette();
    auto block = paintCardTop (g, area, 190, pal.accentAmber);
    const auto take = [&block] (int height) { return block.removeFromTop (juce::jmin (height, block.getHeight())); };
    g.setColour (pal.textPrimary);
    g.setFont (boldFont (18.0f));
    g.drawFittedText (TRANS ("Can't reach the video site. Check the connection."), take (60), juce::Justification::centred, 2,
                      1.0f);
    take (14);
    const auto buttons = take (38);
    const auto retryText = TRANS ("Retry");
    const int width = (int) std::ceil (boldFont (13.5f).getStringWidthFloat (retryText)) + 44;
    paintTextButton (g, juce::Rectangle<int> (width, buttons.getHeight()).withCentre (buttons.getCentre()), retryText,
                     pal.accentCyan, 0, [this] { retryPage(); });
}
