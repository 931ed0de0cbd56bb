// Effect markers on the song panel's track: kinds, drawing, hit test, drags, the two menus and the
// editor row of the selected marker.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SongPanelDrawing.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/TextFunctions.h"

#include <algorithm>
#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
// Puts times on a grid of tenths, so 12.34 becomes 12.3.
double markerTenths (double t) { return std::round (t * 10.0) / 10.0; }

// Exact comparison works because the values compared are copies of the same numbers, not results
// of separate sums.
bool sameMarkerValues (const KaraokeSong::Marker& a, const KaraokeSong::Marker& b)
{
    return a.t == b.t && a.type == b.type && a.value == b.value;
}

// Markers have no id, so their values stand in for one after the list was sorted or changed. Of
// several equal markers the first is found; -1 means none matches.
int findMarkerByValues (const KaraokeSong& song, const KaraokeSong::Marker& m)
{
    for (size_t i = 0; i < song.markers.size(); ++i)
        if (sameMarkerValues (song.markers[i], m))
            return (int) i;
    return -1;
}
} // namespace

juce::String markerTypeName (int type)
{
    switch (type)
    {
        case 0: return TRANS ("Key change");
        case 1: return TRANS ("Vibrato ending");
        case 2: return TRANS ("Lofi");
        case 3: return TRANS ("Big reverb");
        case 4: return TRANS ("Harmony");
        default: return {};
    }
}

// Type 0 holds a whole number of steps, the others a length in seconds.
juce::String markerValueText (int type, float value)
{
    if (type == 0)
        return TRANS ("%n% tone").replace ("%n%", halfStepText ((int) std::lround (value)));
    const double v = markerTenths ((double) value);
    // The value is already in tenths, so the margin only absorbs binary error: 4.0 shows as "4 s"
    // and 2.5 as "2.5 s".
    const bool whole = std::abs (v - std::round (v)) < 0.05;
    return TRANS ("%n% s").replace ("%n%", whole ? juce::String ((juce::int64) std::llround (v)) : juce::String (v, 1));
}

// Type 0 marks a single point in time; the others cover the stretch from t to t + value. Drawing,
// hit test and drags all depend on this split.
bool isRangeMarker (int type) { return type != 0; }

juce::Colour markerColour (const ThemePalette& pal, int type)
{
    switch (type)
    {
        case 0: return pal.accentAmber;
        case 1: return pal.catSpace;
        case 2: return pal.catEcho;
        case 3: return pal.info;
        case 4: return pal.pink;
        default: return pal.textSecondary;
    }
}

// The centre and the nominal size are given, and the shapes scale with them. Types 1 to 3 are
// filled directly and return; types 0 and 4 build a path that is filled at the end. An unknown
// type draws nothing.
void paintMarkerIcon (juce::Graphics& g, int type, juce::Point<float> c, float s, juce::Colour colour)
{
    const float h = s / 2.0f;
    g.setColour (colour);
    juce::Path p;
    switch (type)
    {
        case 0:
            p.addQuadrilateral (c.x, c.y - h, c.x + h, c.y, c.x, c.y + h, c.x - h, c.y);
            break;
        case 1: g.fillEllipse (juce::Rectangle<float> (0.85f * s, 0.85f * s).withCentre (c)); return;
        case 2: g.fillRoundedRectangle (juce::Rectangle<float> (s, 0.45f * s).withCentre (c), 1.5f); return;
        case 3: g.fillRoundedRectangle (juce::Rectangle<float> (0.8f * s, 0.8f * s).withCentre (c), 1.5f); return;
        case 4:
            p.addTriangle (c.x, c.y - h, c.x + h, c.y + 0.8f * h, c.x - h, c.y + 0.8f * h);
            break;
        default: return;
    }
    g.fillPath (p);
}

// Edges are tested for all markers before bodies, so an edge lying under another marker's body can
// still be grabbed. Both passes run from the last index down, because paintMarkers draws the last
// marker on top.
KContent::MarkerHit KContent::markerAt (juce::Point<int> point)
{
    auto* song = currentSong();
    if (song == nullptr || ! markerTrackBounds.contains (point) || songLength() <= 0.0)
        return {};
    const float px = (float) point.x;
    const int n = (int) song->markers.size();
    // The minimum width of 4 pixels matches paintMarkers, so a very short marker is hit where it
    // is seen.
    const auto ends = [&] (const KaraokeSong::Marker& m) {
        const float xs = xForTime (m.t);
        return std::pair { xs, juce::jmax (xForTime (m.t + m.value), xs + 4.0f) };
    };
    for (int i = n - 1; i >= 0; --i)
    {
        const auto& m = song->markers[(size_t) i];
        if (! isRangeMarker (m.type))
            continue;
        const auto [xs, re] = ends (m);
        // The end is tried before the start. On a marker drawn from 100 to 104 a pointer at 101 is
        // within 5 pixels of both, and taking the end lets the short marker be pulled longer.
        if (std::abs (px - re) <= 5.0f)
            return { i, endEdgeDrag };
        if (std::abs (px - xs) <= 5.0f)
            return { i, startEdgeDrag };
    }
    for (int i = n - 1; i >= 0; --i)
    {
        const auto& m = song->markers[(size_t) i];
        const auto [xs, re] = ends (m);
        // A range is hit strictly between its ends, a point marker up to 8 pixels to either side.
        if (isRangeMarker (m.type) ? (xs < px && px < re) : std::abs (px - xs) <= 8.0f)
            return { i, bodyDrag };
    }
    return {};
}

void KContent::paintMarkers (juce::Graphics& g, const KaraokeSong& song)
{
    const auto& pal = palette();
    const float cy = (float) (markerTrackBounds.getY() + markerTrackBounds.getHeight() / 2);
    // During a drag the highlight stays on the dragged marker, even when the pointer runs ahead of
    // it or leaves the track.
    const auto hover = markerDrag != noDrag ? MarkerHit { dragIndex, (int) markerDrag } : markerAt (mousePos);
    for (int i = 0; i < (int) song.markers.size(); ++i)
    {
        const auto& m = song.markers[(size_t) i];
        const auto c = markerColour (pal, m.type);
        const bool hovered = hover.index == i, selected = selectedMarker == i;
        const float x = xForTime (m.t);
        if (isRangeMarker (m.type))
        {
            const float L = juce::jmax (xForTime (m.t + m.value), x + 4.0f) - x;
            g.setColour (c.withAlpha (hovered || selected ? 0.3f : 0.16f));
            g.fillRoundedRectangle (x, cy - 11.0f, L, 22.0f, 4.0f);
            // The edge that a press would grab is drawn twice as wide.
            const float ws = hovered && hover.part == startEdgeDrag ? 4.0f : 2.0f;
            const float we = hovered && hover.part == endEdgeDrag ? 4.0f : 2.0f;
            g.setColour (c);
            g.fillRoundedRectangle (x, cy - 11.0f, ws, 22.0f, 1.0f);
            g.fillRoundedRectangle (x + L - we, cy - 11.0f, we, 22.0f, 1.0f);
            // The icon covers 5 to 17 pixels from the left edge, so narrower ranges go without it.
            if (L > 22.0f)
                paintMarkerIcon (g, m.type, { x + 11.0f, cy }, 12.0f, c);
            if (selected)
            {
                g.setColour (pal.textPrimary);
                g.drawRoundedRectangle (x - 2.0f, cy - 13.0f, L + 4.0f, 26.0f, 5.0f, 1.5f);
            }
        }
        else
        {
            paintMarkerIcon (g, m.type, { x, cy }, hovered || selected ? 17.0f : 14.0f, c);
            if (selected)
            {
                g.setColour (pal.textPrimary);
                g.drawEllipse (x - 12.0f, cy - 12.0f, 24.0f, 24.0f, 1.5f);
            }
        }
    }
}

// Only records the start of the drag; the marker is not changed yet. The index is checked because
// the hit came from a separate call.
void KContent::pressMarker (MarkerHit hit, int x)
{
    auto* song = currentSong();
    if (song == nullptr || hit.index < 0 || hit.index >= (int) song->markers.size())
        return;
    markerDrag = (MarkerDragMode) hit.part;
    dragIndex = hit.index;
    // dragMarker works each step out from this copy, so rounding doesn't add up over a long drag.
    dragOriginal = song->markers[(size_t) hit.index];
    dragPressTime = timeAtX (x);
    dragPressX = x;
    dragMoved = false;
}

// Changes the marker in place while the pointer moves. The list is not sorted here, since
// dragIndex must keep pointing at the same marker until releaseMarker.
void KContent::dragMarker (int x)
{
    auto* song = currentSong();
    if (song == nullptr || dragIndex < 0 || dragIndex >= (int) song->markers.size() || markerDrag == noDrag)
        return;
    if (! dragMoved)
    {
        // Less than 3 pixels of travel is still a click. Once passed, the limit no longer applies,
        // so the marker can be brought back to its start.
        if (std::abs (x - dragPressX) < 3)
            return;
        dragMoved = true;
    }
    const double len = songLength(), T = timeAtX (x);
    const double t0 = dragOriginal.t, len0 = dragOriginal.value;
    auto& m = song->markers[(size_t) dragIndex];
    // Keeps the distance between the pointer and the marker's start: a marker at 10 pressed at 12
    // and dragged to 15 moves to 13. The upper limit keeps a range's end inside the song, and a
    // range longer than the song is held at 0.
    if (markerDrag == bodyDrag)
        m.t = markerTenths (juce::jlimit (0.0, juce::jmax (0.0, len - (isRangeMarker (m.type) ? len0 : 0.0)), t0 + T - dragPressTime));
    else if (markerDrag == startEdgeDrag)
    {
        const double end = t0 + len0;
        // The end stays put while the start moves: from 10 with length 4, a pointer at 11.26 gives
        // a start of 11.3 and a length of 2.7. The start stops half a second before the end.
        m.t = markerTenths (juce::jlimit (0.0, juce::jmax (0.0, end - 0.5), T));
        m.value = (float) juce::jmax (0.5, end - m.t);
    }
    else
    {
        // The end stays at least half a second after the start and within the song. The inner
        // maximum keeps the limits in order when the start lies in the song's last half second.
        const double end = markerTenths (juce::jlimit (t0 + 0.5, juce::jmax (len, t0 + 0.5), T));
        m.value = (float) (end - t0);
    }
    // The mix follows each step so that the change is heard during the drag; marking the library
    // changed waits for the release.
    applySongMix();
    repaint (songPanelBounds);
    repaint (sidePanelBounds);
}

// Ends the press in one of two ways: a moved marker is sorted into place and marked for saving,
// while a plain click on a body seeks to its start. Either way the marker ends up selected, and
// the drag state is cleared even when the song or the index is no longer valid.
void KContent::releaseMarker()
{
    auto* song = currentSong();
    if (markerDrag != noDrag && song != nullptr && dragIndex >= 0 && dragIndex < (int) song->markers.size())
    {
        // A copy, because the sort may move another marker to this index.
        const auto dragged = song->markers[(size_t) dragIndex];
        if (dragMoved)
        {
            // Puts the list back in time order; the stable sort leaves markers at the same time in
            // the order they had.
            std::stable_sort (song->markers.begin(), song->markers.end(),
                              [] (const auto& a, const auto& b) { return a.t < b.t; });
            markLibraryChanged();
        }
        else if (markerDrag == bodyDrag)
            seekTo (dragged.t);
        // The index may have changed in the sort, so it is looked up again.
        selectedMarker = findMarkerByValues (*song, dragged);
    }
    markerDrag = noDrag;
    dragIndex = -1;
    dragMoved = false;
    repaint();
}

// The menu is asynchronous and its answer comes after this method has returned. It therefore
// carries a copy of the marker instead of the index, and a SafePointer that turns null if the
// content is deleted first.
void KContent::markerMenu (int index)
{
    auto* song = currentSong();
    if (song == nullptr || index < 0 || index >= (int) song->markers.size())
        return;
    const auto m = song->markers[(size_t) index];
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader (formatMinutesSeconds (m.t) + "  " + markerTypeName (m.type) + " " + markerValueText (m.type, m.value));
    menu.addItem (1, TRANS ("Play from here"));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Delete marker"));
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe = juce::Component::SafePointer<Content> (this), m] (int choice) {
                            if (safe != nullptr)
                                safe->markerMenuChosen (m, choice);
                        });
}

// Looks the marker up again, as the song or its markers may have changed while the menu was open;
// if it is gone, nothing happens. JUCE reports 0 for a dismissed menu, which matches neither
// choice.
void KContent::markerMenuChosen (const KaraokeSong::Marker& marker, int choice)
{
    auto* song = currentSong();
    const int index = song != nullptr ? findMarkerByValues (*song, marker) : -1;
    if (index < 0)
        return;
    if (choice == 1)
        seekTo (marker.t);
    else if (choice == 2)
        deleteMarker (index);
}

void KContent::addMarkerMenu (double seconds)
{
    // Rounded before the header is built, so the time shown is the time the marker gets.
    const double t = markerTenths (seconds);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader (TRANS ("Add marker at %time%").replace ("%time%", formatMinutesSecondsTenths (t)));
    for (int type = 0; type < 5; ++type)
    {
        juce::Image picture (juce::Image::ARGB, 32, 32, true);
        {
            // The inner block ends the Graphics object, and with it the drawing, before the
            // picture goes into the menu item.
            juce::Graphics pg (picture);
            paintMarkerIcon (pg, type, { 16.0f, 16.0f }, 20.0f, markerColour (palette(), type));
        }
        juce::PopupMenu::Item item (markerTypeName (type));
        // Ids start at 1 because JUCE keeps 0 for a dismissed menu; addMarkerChosen takes the 1
        // off again.
        item.itemID = type + 1;
        item.image = std::make_unique<juce::DrawableImage> (picture);
        menu.addItem (std::move (item));
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe = juce::Component::SafePointer<Content> (this), t] (int choice) {
                            if (safe != nullptr)
                                safe->addMarkerChosen (t, choice);
                        });
}

// The checks are made again here, since an ad may have started or the page been left while the
// menu was open. A dismissed menu arrives as 0 and is refused by the range test.
void KContent::addMarkerChosen (double seconds, int choice)
{
    if (choice < 1 || choice > 5 || pageVideoId.isEmpty() || adPlaying)
        return;
    auto& song = library.songFor ({ pageVideoId, pageTitle, pageChannel, songDuration });
    const KaraokeSong::Marker m { markerTenths (seconds), choice - 1, KaraokeSong::defaultMarkerValue (choice - 1) };
    song.addMarker (m);
    // Adding a marker also saves the song. One already saved keeps its earlier savedAt.
    if (! song.saved)
    {
        song.saved = true;
        song.savedAt = juce::Time::currentTimeMillis();
    }
    selectedMarker = findMarkerByValues (song, m);
    applySongMix();
    markLibraryChanged();
    repaint();
}

// Fills the row from both ends: icon and name from the left, then the two buttons from the right,
// and the value fields in between. In a narrow row the fields in the middle are therefore squeezed
// before the buttons.
void KContent::markerEditor (juce::Graphics& g, juce::Rectangle<int> row, const KaraokeSong::Marker& m)
{
    const auto& pal = palette();
    const auto c = markerColour (pal, m.type);
    g.setColour (c.withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (row.toFloat(), 9.0f);
    g.setColour (c.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (row.toFloat().reduced (0.5f), 9.0f, 1.0f);
    paintMarkerIcon (g, m.type, { (float) row.getX() + 19.0f, (float) row.getCentreY() }, 13.0f, c);
    auto items = row.reduced (0, 3).withTrimmedLeft (juce::jmin (34, row.getWidth()));
    const auto take = [&items] (int w) { return items.removeFromLeft (juce::jmin (w, items.getWidth())); };
    const auto takeRight = [&items] (int w) { return items.removeFromRight (juce::jmin (w, items.getWidth())); };
    const auto big = juce::Font (13.5f, juce::Font::bold), small = juce::Font (13.0f);

    const auto name = markerTypeName (m.type);
    g.setFont (big);
    g.setColour (c);
    g.drawText (name, take (ceilTextWidth (big, name) + 16), juce::Justification::centredLeft, true);

    const auto done = TRANS ("Done editing"), del = TRANS ("Delete marker");
    paintTextButton (g, takeRight (ceilTextWidth (big, done) + 30), done, pal.accentCyan, 2, [this] {
        selectedMarker = -1;
        repaint();
    }, true, 13.5f);
    takeRight (8);
    // The index is read at the click and not at the paint, so it names the marker selected by
    // then.
    paintTextButton (g, takeRight (ceilTextWidth (big, del) + 30), del, pal.accentRed, 1, [this] { deleteMarker (selectedMarker); }, true, 13.5f);

    const auto label = [&] (const juce::String& text) {
        g.setFont (small);
        g.setColour (pal.textSecondary);
        g.drawText (text, take (ceilTextWidth (small, text) + 8), juce::Justification::centredLeft, true);
    };
    const auto value = [&] (const juce::String& text, juce::Colour colour, int w) {
        g.setFont (big);
        g.setColour (colour);
        g.drawText (text, take (w), juce::Justification::centred, true);
    };
    label (TRANS ("At"));
    // The first argument is the change of time in seconds, the second the change of value; each
    // button leaves one of them at 0.
    paintTextButton (g, take (48), "-0.1", pal.textSecondary, 2, [this] { editSelectedMarker (-0.1, 0.0f); }, true, 12.0f);
    value (formatMinutesSecondsTenths (m.t), pal.textPrimary, 70);
    paintTextButton (g, take (48), "+0.1", pal.textSecondary, 2, [this] { editSelectedMarker (0.1, 0.0f); }, true, 12.0f);
    take (18);
    const bool range = isRangeMarker (m.type);
    // Lengths move by half a second, a key change by one whole step, since markerValueText rounds
    // it to whole numbers.
    const float step = range ? 0.5f : 1.0f;
    label (range ? TRANS ("Length") : TRANS ("Change"));
    paintTextButton (g, take (34), "-", pal.textSecondary, 2, [this, step] { editSelectedMarker (0.0, -step); }, true, 13.5f);
    value (markerValueText (m.type, m.value), c, 86);
    paintTextButton (g, take (34), "+", pal.textSecondary, 2, [this, step] { editSelectedMarker (0.0, step); }, true, 13.5f);
}
