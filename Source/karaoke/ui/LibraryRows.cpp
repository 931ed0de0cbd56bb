// The rows of the side panel's list in its three view modes, their chips and their buttons.
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "KeyNames.h"
#include "ModernLookAndFeel.h"
#include "karaoke/SongScore.h"
#include "ui/Icons.h"
#include "ui/TextFunctions.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
// Weighs the channels by how bright they look; the weights add up to 1, so black gives 0 and white
// 1. Pure blue gives about 0.26 and counts as dark, pure green at 0.83 does not.
bool darkBackground (juce::Colour c)
{
    const double r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b) < 0.5;
}

} // namespace

// Paints the card, then splits it into picture or number, buttons and texts for the view mode. The
// row's click area is registered before those of the buttons lying on it.
void KContent::paintLibraryRow (juce::Graphics& g, juce::Rectangle<int> area, int viewMode, const LibraryRow& row)
{
    const auto& pal = palette();
    const bool current = row.videoId == pageVideoId;
    // A half scrolled row reaches outside the list, so hover and clicks count just for the part
    // inside the viewport.
    const auto visible = area.getIntersection (listViewport);
    const bool hovered = ! visible.isEmpty() && visible.contains (mousePos);
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (current ? pal.accentCyan.withAlpha ((juce::uint8) 0x1a)
                 : hovered ? pal.controlHover
                           : viewMode == 2 ? pal.cardBgBottom : pal.cardBgTop);
    g.fillRoundedRectangle (area.toFloat(), 9.0f);
    if (current || viewMode == 2)
    {
        g.setColour (current ? pal.accentCyan : pal.cardBorder);
        g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 9.0f, current ? 1.2f : 1.0f);
    }

    if (! visible.isEmpty() && ! listViewport.isEmpty())
    {
        const int tab = libraryTab, index = row.index;
        const auto videoId = row.videoId;
        addHotspot (visible, [this, tab, index, videoId] {
            // Playing a queued song takes it out of the queue first. The index is from paint time,
            // so it is checked against the current size; videoId is a copy and stays valid after
            // the erase.
            if (tab == 1 && index < (int) library.queue.size())
            {
                library.queue.erase (library.queue.begin() + index);
                markLibraryChanged();
            }
            playSong (videoId);
        });
    }

    // Room for two buttons on the search tab and one on the others, 34 px each, the width
    // paintRowButton cuts off.
    int actionWidth = libraryTab == 0 ? 68 : 34;
    juce::Rectangle<int> actions, texts;
    if (viewMode == 2)
    {
        const int pw = juce::jmax (0, w - 16);
        const int ph = (int) std::floor ((double) pw * 9.0 / 16.0 + 0.5);
        const juce::Rectangle<int> picture (x + 8, y + 8, pw, juce::jmin (juce::jmax (0, h - 16), ph));
        paintRowThumbnail (g, picture, 7.0f, row, hovered);
        const int ty = y + picture.getHeight() + 16;
        // The 22 px are 8 above the picture, 8 below it and 6 at the bottom. A 272 px wide row of
        // 226 px has a 256 by 144 picture and leaves 60 px for the texts.
        const int v = juce::jmax (0, h - picture.getHeight() - 22), cw = juce::jmax (0, w - 20);
        actionWidth = juce::jmin (cw, actionWidth);
        actions = { x + 10 + cw - actionWidth, ty, actionWidth, juce::jmin (v, 36) };
        texts = { x + 10, ty, cw - actionWidth, v };
    }
    else
    {
        // u is the width still free; the cuts are capped by it, so it cannot drop below 0. For a
        // 272 px row on the search tab in mode 0: 256 - 68 - 4 = 184, less the 24 px column leaves
        // 160, and after the 6 px gap the texts get 154.
        int u = juce::jmax (0, w - 16);
        const int ch = juce::jmax (0, h - 14);
        actionWidth = juce::jmin (u, actionWidth);
        actions = { x + 8 + u - actionWidth, y + 7, actionWidth, juce::jmin (ch, 36) };
        u -= actionWidth;
        u -= juce::jmin (u, 4);
        if (viewMode == 0)
        {
            const int nc = juce::jmin (u, 24);
            const juce::Rectangle<int> column (x + 8, y + 7, nc, juce::jmin (ch, 36));
            if (hovered || current)
            {
                const auto c = column.toFloat().getCentre();
                juce::Path triangle;
                triangle.addTriangle (c.x - 4.0f, c.y - 6.0f, c.x - 4.0f, c.y + 6.0f, c.x + 6.0f, c.y);
                g.setColour (pal.accentCyan);
                g.fillPath (triangle);
            }
            else
            {
                g.setColour (pal.textMuted);
                g.setFont (juce::Font (12.5f, juce::Font::bold));
                g.drawText (juce::String (row.index + 1), column, juce::Justification::centred, false);
            }
            u -= nc;
            const int gap = juce::jmin (u, 6);
            texts = { x + 8 + nc + gap, y + 7, u - gap, ch };
        }
        else
        {
            const int pw = juce::jmin (u, 104);
            paintRowThumbnail (g, { x + 8 + (pw - 104) / 2, y + 7 + (ch - 58) / 2, 104, 58 }, 6.0f, row, hovered);
            const int offset = pw + juce::jmin (u - pw, 10);
            texts = { x + 8 + offset, y + 7, u - offset, ch };
        }
    }
    paintRowActions (g, actions, row);
    paintRowTexts (g, texts, row, current);
}

void KContent::paintRowThumbnail (juce::Graphics& g, juce::Rectangle<int> area, float radius, const LibraryRow& row, bool hovered)
{
    const auto& pal = palette();
    juce::Graphics::ScopedSaveState saved (g);
    const auto r = area.toFloat();
    juce::Path clip;
    clip.addRoundedRectangle (r, radius);
    g.reduceClipRegion (clip);
    // Asked again on each paint; without a valid picture the plain background stands in for it.
    // fillDestination keeps the proportions and crops what sticks out.
    if (const auto picture = thumbnailLoader.request (row.videoId); picture.isValid())
        g.drawImage (picture, r, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    else
    {
        g.setColour (pal.comboBg);
        g.fillRect (r);
    }
    if (hovered)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
        g.fillRect (r);
        const float d = juce::jmin (r.getHeight() * 0.6f, 42.0f);
        const auto c = r.getCentre();
        g.setColour (pal.accentCyan);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (c));
        juce::Path play;
        play.addTriangle (c.x - 0.14f * d, c.y - 0.2f * d, c.x - 0.14f * d, c.y + 0.2f * d, c.x + 0.22f * d, c.y);
        g.setColour (pal.ink);
        g.fillPath (play);
    }
}

// Decides whether a row may show the song's chips or its channel name. A null song has no
// information, and neither has a record that adds just an original key.
bool KContent::hasSongInformation (const KaraokeSong* song)
{
    return song != nullptr && (song->saved || ! song->markers.empty() || song->transpose != 0 || ! song->scores.empty());
}

// The order is the priority: paintRowTexts stops at the first chip that paintChip turns down, so
// the best score is the last to be lost and the duration the first.
std::vector<KContent::RowChip> KContent::rowChips (const LibraryRow& row) const
{
    const auto& pal = palette();
    std::vector<RowChip> chips;
    if (const auto* song = row.song; hasSongInformation (song))
    {
        if (const auto* best = song->bestScore())
            chips.push_back ({ karaokescore::gradeName (best->grade) + " " + juce::String (juce::roundToInt (best->total)),
                               darkBackground (pal.windowBgBottom) ? juce::Colour (0xFFF472B6) : juce::Colour (0xFFDB2777), true,
                               49 });
        const bool shifted = song->transpose != 0;
        // A negative originalKey gives no key chip. The name shown is that of the key after the
        // shift: 0 with a transpose of 2 is looked up as 2, in amber instead of cyan.
        if (song->originalKey >= 0)
            chips.push_back ({ effectchoices::keyName (song->originalKey + song->transpose, song->originalScale),
                               shifted ? pal.accentAmber : pal.accentCyan, shifted });
        if (shifted)
            chips.push_back ({ TRANS ("Tone") + " " + halfStepText (song->transpose), pal.accentAmber, true });
        if (! song->markers.empty())
            chips.push_back ({ TRANS ("%n% markers").replace ("%n%", juce::String ((int) song->markers.size())), pal.catSpace, false });
    }
    if (row.duration > 0.0)
        chips.push_back ({ formatMinutesSeconds (row.duration), pal.textSecondary, false });
    return chips;
}

// Returns what was really drawn. The title gets up to 36 px and the line below up to 22, so both
// fit in a 60 px high area, while one of 36 px or less leaves no height for chips.
KContent::RowTexts KContent::paintRowTexts (juce::Graphics& g, juce::Rectangle<int> area, const LibraryRow& row, bool current)
{
    const auto& pal = palette();
    const int x = area.getX(), y = area.getY(), w = juce::jmax (0, area.getWidth()), h = juce::jmax (0, area.getHeight());
    const int titleHeight = juce::jmin (h, 36);
    g.setColour (current ? pal.accentCyan : pal.textPrimary);
    g.setFont (juce::Font (13.5f, juce::Font::bold));
    g.drawFittedText (row.title, x, y, w, titleHeight, juce::Justification::topLeft, 2, 1.0f);

    RowTexts drawn;
    auto line = juce::Rectangle<int> (x, y + titleHeight, w, juce::jmin (h - titleHeight, 22));
    for (const auto& chip : rowChips (row))
    {
        if (! paintChip (g, line, chip.text, chip.colour, chip.emphasised, chip.icon))
            return drawn;
        ++drawn.chips;
    }
    if (! hasSongInformation (row.song) && row.channel.isNotEmpty() && line.getWidth() > 40)
    {
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (12.0f));
        g.drawText (row.channel, line, juce::Justification::centredLeft, true);
        drawn.channel = true;
    }
    return drawn;
}

// The first button painted ends up rightmost, because paintRowButton cuts its slot off the right
// of area.
void KContent::paintRowActions (juce::Graphics& g, juce::Rectangle<int> area, const LibraryRow& row)
{
    const auto& pal = palette();
    const int tab = libraryTab, index = row.index;
    const auto entry = row.entry();
    // Outside the search tab there is one button, which removes the row. In the queue it erases
    // the entry after a new range check; in the saved list it clears the saved flag and leaves the
    // record's other data alone.
    if (tab != 0)
    {
        paintRowButton (g, area, 7, false, pal.accentRed, [this, tab, index, entry] {
            if (tab == 1)
            {
                if (index < (int) library.queue.size())
                    library.queue.erase (library.queue.begin() + index);
            }
            else
                library.songFor (entry).saved = false;
            markLibraryChanged();
            repaint();
        });
        return;
    }
    bool queued = false;
    for (const auto& q : library.queue)
        queued |= q.videoId == row.videoId;
    // queued is the state at paint time: a button painted as queued does nothing when clicked.
    paintRowButton (g, area, queued ? 46 : 6, queued, pal.accentCyan, [this, entry, queued] { queueSearchResult (entry, queued); });
    const bool saved = row.song != nullptr && row.song->saved;
    paintRowButton (g, area, 96, saved, pal.accentAmber, [this, entry] { toggleResultSaved (entry); });
}

// area is changed for the caller: a 30 px button sits at its right end and 34 px are cut off, the
// 4 extra being the gap. From 68 px starting at 0, the first button covers 38 to 68 and the second
// 4 to 34.
void KContent::paintRowButton (juce::Graphics& g, juce::Rectangle<int>& area, int icon, bool active, juce::Colour colour,
                               std::function<void()> action)
{
    const auto& pal = palette();
    const juce::Rectangle<int> button (area.getRight() - 30, area.getY() + (area.getHeight() - 30) / 2, 30, 30);
    area.removeFromRight (juce::jmin (area.getWidth(), 34));
    const bool hovered = button.contains (mousePos);
    g.setColour (active ? colour.withAlpha ((juce::uint8) 0x29) : hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (button.toFloat(), 8.0f);
    g.setColour (active || hovered ? colour : pal.comboBorder);
    g.drawRoundedRectangle ((float) button.getX() + 0.5f, (float) button.getY() + 0.5f, 29.0f, 29.0f, 8.0f, 1.0f);
    StudioIcons::drawIcon (g, icon, button.toFloat().reduced (8.0f), active || hovered ? colour : pal.textSecondary, 1.9f);
    if (const auto reachable = button.getIntersection (listViewport); ! reachable.isEmpty() && ! listViewport.isEmpty())
        addHotspot (reachable, std::move (action));
}

void KContent::queueSearchResult (const KaraokeLibrary::QueueEntry& entry, bool queuedAtPaint)
{
    if (queuedAtPaint)
        return;
    library.queue.push_back (entry);
    markLibraryChanged();
    repaint (sidePanelBounds);
}

// Fills gaps in the library record from the search result before switching its saved state; a
// title, channel or duration already there is kept.
void KContent::toggleResultSaved (const KaraokeLibrary::QueueEntry& entry)
{
    auto& song = library.songFor (entry);
    if (song.title.isEmpty())
        song.title = entry.title;
    if (song.channel.isEmpty())
        song.channel = entry.channel;
    if (song.duration <= 0.0)
        song.duration = entry.duration;
    library.setSaved (entry, ! song.saved);
    markLibraryChanged();
    repaint();
}
