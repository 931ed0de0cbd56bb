// The karaoke content's side panel: the search box, the tabs with their badges, the toolbar and
// the list of songs.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SearchIcon.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
// Pulls the outline in by half a pixel on each side. A stroke is centred on its path, so a 1 px
// line then covers whole pixels instead of straddling the edge.
juce::Rectangle<float> inset (juce::Rectangle<int> r) { return r.toFloat().reduced (0.5f); }

// The dark theme takes the colour as it is. The light theme darkens the three channels and keeps
// the alpha; the int cast cuts off the fraction, so 200 * 0.8696 = 173.9 becomes 173.
juce::Colour tabColour (juce::Colour c, bool dark)
{
    if (dark)
        return c;
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * 0.86956525f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

// Moves the three channels a fifth of the way to 255 and keeps the alpha: 100 becomes 255 - 155 *
// 0.8 = 131, and 255 stays 255.
juce::Colour towardsWhite (juce::Colour c)
{
    const auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * 0.8f); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

int textWidth (const juce::Font& font, const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); }
} // namespace

// Clicks pass through to the component beneath. The look and feel is read at paint time, so it
// must outlive the icon.
SearchIcon::SearchIcon (ModernLookAndFeel& lf) : lookAndFeel (lf) { setInterceptsMouseClicks (false, false); }

void SearchIcon::paint (juce::Graphics& g)
{
    StudioIcons::drawIcon (g, 90, juce::Rectangle<float> (15.0f, 15.0f).withCentre (getLocalBounds().toFloat().getCentre()),
                           lookAndFeel.palette.textSecondary, 1.9f);
}

// Takes its colours from the current palette, so it has to run again after a palette change for
// the field to follow.
void KContent::styleSearchField()
{
    const auto& pal = palette();
    searchField.setMultiLine (false);
    searchField.setFont (juce::Font (14.0f));
    searchField.setIndents (30, 8);
    // The field's own background and outlines are made invisible because buildLibraryTabs paints
    // the box and its focus ring.
    searchField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchField.setColour (juce::TextEditor::textColourId, pal.textPrimary);
    searchField.setColour (juce::CaretComponent::caretColourId, pal.accentCyan);
    searchField.setColour (juce::TextEditor::highlightColourId, pal.accentCyan.withAlpha ((juce::uint8) 0x4c));
    searchField.setTextToShowWhenEmpty (TRANS ("Search for a song, the one playing keeps going"), pal.textSecondary);
    // setFont and the text colour apply to text entered from now on; the two apply calls restyle
    // what is already in the field.
    searchField.applyFontToAllText (juce::Font (14.0f));
    searchField.applyColourToAllText (pal.textPrimary);
    if (searchIcon != nullptr)
        searchIcon->repaint();
}

// An empty string means no badge. The search tab shows dots while a search runs, even if
// searchResults is not empty, and nothing when there are no results; the other two tabs show their
// count even when it is 0.
juce::String KContent::tabBadgeText (int tab)
{
    if (tab == 0)
        return searching ? juce::String ("...") : searchResults.empty() ? juce::String() : juce::String ((int) searchResults.size());
    return juce::String (tab == 1 ? (int) library.queue.size() : (int) library.savedSongs().size());
}

// Paints the button and registers its click area in the same pass. Hover comes from mousePos as it
// is at this moment, so the look follows the mouse only with a repaint.
void KContent::paintIconButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, bool active, std::function<void()> action)
{
    const auto& pal = palette();
    const bool hovered = area.contains (mousePos);
    const auto r = inset (area);
    g.setColour (active ? pal.accentCyan.withAlpha ((juce::uint8) 0x24) : hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (active ? pal.accentCyan : hovered ? pal.accentCyan.withAlpha ((juce::uint8) 0x99) : pal.comboBorder);
    g.drawRoundedRectangle (r, 8.0f, active ? 1.2f : 1.0f);
    StudioIcons::drawIcon (g, icon, juce::Rectangle<float> (15.0f, 15.0f).withCentre (area.toFloat().getCentre()),
                           active || hovered ? pal.accentCyan : pal.textSecondary, 1.9f);
    addHotspot (area, std::move (action));
}

// Lays the panel out from top to bottom while painting it, and the list gets the height that
// remains. Besides drawing, it sets searchBoxFocused, listViewport, listMaxScroll and listScroll.
void KContent::buildLibraryTabs (juce::Graphics& g)
{
    const auto& pal = palette();
    const bool dark = pal.isDark;
    paintPanelBackground (g, sidePanelBounds);

    const int ix = sidePanelBounds.getX() + 14, iw = juce::jmax (0, sidePanelBounds.getWidth() - 28);
    int left = juce::jmax (0, sidePanelBounds.getHeight() - 24);
    int y = sidePanelBounds.getY() + 12;
    // Hands out height and moves y and left together. With 30 px left, take (38) gives 30 and
    // later calls give 0, so a low panel squeezes its lower sections instead of running past the
    // bottom.
    const auto take = [&] (int height) {
        const int h = juce::jmin (left, height);
        left -= h;
        y += h;
        return h;
    };
    // Just reserves the room: the box itself is drawn at searchBoxBounds, so its height and these
    // 48 px have to be changed together.
    take (48);

    // Search box.
    const auto box = searchBoxBounds;
    if (! box.isEmpty())
    {
        g.setColour (pal.comboBg);
        g.fillRoundedRectangle (box.toFloat(), 10.0f);
        searchBoxFocused = searchField.hasKeyboardFocus (true);
        if (searchBoxFocused)
            g.setColour (pal.accentCyan);
        else
            g.setColour (box.contains (mousePos) ? pal.accentCyan.withAlpha (0.45f) : pal.comboBorder);
        g.drawRoundedRectangle (inset (box), 10.0f, searchBoxFocused ? 1.5f : 1.0f);

        if (searchField.getText().isNotEmpty())
        {
            const int cy = box.getY() + (box.getHeight() - 20) / 2;
            // The click area is the 20 px circle grown by 4 px on each side, which makes the small
            // button easier to hit.
            const juce::Rectangle<int> hit (box.getRight() - 30, cy - 4, 28, 28);
            const bool hovered = hit.contains (mousePos);
            const juce::Rectangle<float> circle ((float) box.getRight() - 26.0f, (float) cy, 20.0f, 20.0f);
            g.setColour (hovered ? pal.textSecondary.withAlpha (0.45f) : pal.textMuted.withAlpha (0.28f));
            g.fillEllipse (circle);
            StudioIcons::drawIcon (g, 7, circle.reduced (5.5f), hovered ? pal.textPrimary : pal.textSecondary, 2.0f);
            addHotspot (hit, [this] {
                searchField.clear();
                searchField.grabKeyboardFocus();
                repaint (sidePanelBounds);
            });
        }
    }

    // Tabs.
    {
        const int tabTop = y, tabHeight = take (38);
        static const char* names[] = { NEEDS_TRANS ("Search tab"), NEEDS_TRANS ("Queue"), NEEDS_TRANS ("Saved") };
        const juce::Colour colours[] = { tabColour (pal.accentCyan, dark), tabColour (pal.info, dark),
                                         tabColour (pal.accentAmber, dark) };
        const int counts[] = { (int) searchResults.size(), (int) library.queue.size(), (int) library.savedSongs().size() };
        const juce::String badges[] = { tabBadgeText (0), tabBadgeText (1), tabBadgeText (2) };
        const auto labelFont = juce::Font (13.0f, juce::Font::bold), badgeFont = juce::Font (11.0f, juce::Font::bold);
        int x = ix, widthLeft = iw;
        for (int i = 0; i < 3; ++i)
        {
            // Three equal tabs with two gaps of 6 px: an inner width of 272 gives (272 - 12) / 3 =
            // 86 and leaves 2 px unused. Below 12 px the division can go negative, hence the jmax
            // calls around tw.
            const int tw = juce::jmin (widthLeft, (iw - 12) / 3);
            const juce::Rectangle<int> tab (x, tabTop, juce::jmax (0, tw), tabHeight);
            const int gap = juce::jmin (juce::jmax (0, widthLeft - tw), 6);
            widthLeft -= juce::jmax (0, tw) + gap;
            x += juce::jmax (0, tw) + gap;
            const bool selected = libraryTab == i, hovered = tab.contains (mousePos);
            const auto colour = colours[i];

            g.setColour (selected ? colour.withAlpha (dark ? 0.10f : 0.18f) : hovered ? pal.controlHover : pal.comboBg);
            g.fillRoundedRectangle (tab.toFloat(), 9.0f);
            g.setColour (selected ? colour.withAlpha (dark ? 0.55f : 0.85f) : pal.comboBorder);
            g.drawRoundedRectangle (inset (tab), 9.0f, 1.0f);

            const juce::Rectangle<float> bar ((float) tab.getX() + 14.0f, (float) tab.getBottom() - 7.0f,
                                              juce::jmax (0.0f, (float) tab.getWidth() - 28.0f), 3.0f);
            if (selected)
            {
                for (int n = 3; n >= 1; --n)
                {
                    g.setColour (colour.withAlpha ((juce::uint8) 23));
                    g.fillRoundedRectangle (bar.expanded (2.5f * (float) n, 1.6f * (float) n), (float) n + 4.0f);
                }
                g.setColour (dark ? towardsWhite (colour) : colour);
                g.fillRoundedRectangle (bar, 1.5f);
                g.setColour (juce::Colours::white.withAlpha (0.35f));
                g.fillRoundedRectangle (bar.withTrimmedLeft (2.0f).withTrimmedRight (2.0f).withHeight (1.0f), 0.5f);
            }
            else
            {
                g.setColour (colour.withAlpha (hovered ? 0.40f : dark ? 0.22f : 0.30f));
                g.fillRoundedRectangle (bar, 1.5f);
            }

            const auto label = TRANS (names[i]);
            const auto& badgeText = badges[i];
            const bool withBadge = badgeText.isNotEmpty();
            const int labelWidth = textWidth (labelFont, label);
            const int badgeWidth = juce::jmax (textWidth (badgeFont, badgeText) + 10, 20);
            const int full = withBadge ? labelWidth + 6 + badgeWidth : labelWidth;
            // Label, gap and badge are centred as one group. When it is too wide the label gives
            // way: with 86 px of tab, a 70 px label and a 20 px badge, full is 96, group 78 and
            // lacking 18, so the label gets 52 px and 52 + 6 + 20 fills the group.
            const int group = juce::jmax (0, juce::jmin (tab.getWidth() - 8, full));
            const int gx = tab.getX() + (tab.getWidth() - group) / 2;
            const int labelShown = juce::jmin (labelWidth, group);
            g.setColour (selected ? pal.textPrimary : pal.textSecondary);
            g.setFont (labelFont);
            const int lacking = full - group;
            const int labelBox = withBadge ? juce::jmax (0, labelShown - lacking) : labelShown;
            g.drawText (label, gx, tab.getY(), labelBox, juce::jmax (0, tab.getHeight() - 6), juce::Justification::centredLeft, true);
            if (withBadge)
            {
                const juce::Rectangle<float> badge ((float) (gx + labelBox + 6), (float) (tab.getY() + (tab.getHeight() - 6 - 19) / 2),
                                                    (float) badgeWidth, 19.0f);
                if (selected)
                    g.setColour (colour);
                else if (dark)
                    g.setColour (counts[i] == 0 ? pal.comboBorder : colour.withAlpha (0.22f));
                else
                    g.setColour (colour.withAlpha (counts[i] == 0 ? 0.45f : 0.75f));
                g.fillRoundedRectangle (badge, 9.5f);
                g.setColour (dark ? (selected ? pal.ink : pal.textPrimary) : juce::Colours::white);
                g.setFont (badgeFont);
                g.drawText (badgeText, badge, juce::Justification::centred, false);
            }
            // i is captured by value because the action runs after the loop is over. The old
            // scroll position belongs to another list.
            addHotspot (tab, [this, i] {
                libraryTab = i;
                listScroll = 0;
                repaint (sidePanelBounds);
            });
        }
    }

    // Toolbar.
    take (8);
    {
        const int top = y, height = take (28);
        int right = ix + iw, widthLeft = iw;
        // Hands out slots from the right edge leftwards; once the width is used up they are empty.
        // Calls whose result is dropped just make a gap.
        const auto fromRight = [&] (int width) {
            const int w = juce::jmin (widthLeft, width);
            widthLeft -= w;
            right -= w;
            return juce::Rectangle<int> (right, top, w, height);
        };
        paintIconButton (g, fromRight (28), 36, pageOptionsOpen, [this] {
            pageOptionsOpen = ! pageOptionsOpen;
            listScroll = 0;
            repaint (sidePanelBounds);
        });
        fromRight (10);
        for (const auto& [mode, icon] : { std::pair { 2, 94 }, std::pair { 1, 95 }, std::pair { 0, 45 } })
        {
            // A structured binding cannot be captured by its bare name in C++17, hence mode =
            // mode. The view mode is part of the library, so this action also marks the library as
            // changed.
            paintIconButton (g, fromRight (28), icon, library.listView == mode, [this, mode = mode] {
                library.listView = mode;
                listScroll = 0;
                markLibraryChanged();
                repaint (sidePanelBounds);
            });
            fromRight (4);
        }
        const auto status = libraryTab == 1 ? TRANS ("When a song ends the next one starts")
                            : libraryTab == 0 && searching ? TRANS ("Searching...")
                                                           : TRANS ("Click a song to sing it");
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (12.0f));
        g.drawText (status, ix, top, juce::jmax (0, widthLeft - 8), height, juce::Justification::centredLeft, true);
    }

    take (8);
    if (pageOptionsOpen)
    {
        take (paintPageOptions (g, { ix, y, iw, left }));
        take (10);
    }

    // List.
    listViewport = { ix, y, iw, left };
    // The three sources are brought into one row type. Rows live for this call and can point into
    // the library, so a click action must copy what it needs instead of keeping a row.
    std::vector<LibraryRow> rows;
    if (libraryTab == 0)
        for (size_t i = 0; i < searchResults.size(); ++i)
        {
            const auto& e = searchResults[i];
            rows.push_back ({ e.videoId, e.title, e.channel, e.duration, library.findSong (e.videoId), (int) i });
        }
    else if (libraryTab == 1)
        for (size_t i = 0; i < library.queue.size(); ++i)
        {
            const auto& e = library.queue[i];
            rows.push_back ({ e.videoId, e.title, e.channel, e.duration, library.findSong (e.videoId), (int) i });
        }
    else
    {
        int i = 0;
        for (auto* song : library.savedSongs())
            rows.push_back ({ song->videoId, song->title, song->channel, song->duration, song, i++ });
    }

    if (rows.empty())
    {
        listMaxScroll = 0;
        static const char* empty[] = { NEEDS_TRANS ("Type a song name in the search box above and press Enter"),
                                       NEEDS_TRANS ("Search for a song and press + next to it to line it up"),
                                       NEEDS_TRANS ("Press \"Save song\" while a song plays to keep its tone and markers") };
        g.setColour (pal.textMuted);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (TRANS (empty[juce::jlimit (0, 2, libraryTab)]), ix + 8, listViewport.getY(), juce::jmax (0, iw - 16),
                          juce::jlimit (0, 80, listViewport.getHeight()), juce::Justification::centred, 3, 1.0f);
        return;
    }

    const int mode = juce::jlimit (0, 2, library.listView);
    // In mode 2 the row holds a 16:9 picture of width iw - 16 plus 82 px for text and margins: an
    // iw of 272 gives 144 + 82 = 226. paintLibraryRow works out the picture height with the same
    // formula, so both have to change together.
    const int rowHeight = mode == 0 ? 74 : mode == 1 ? 80 : (int) std::floor ((double) juce::jmax (0, iw - 16) * 9.0 / 16.0 + 0.5) + 82;
    const int gap = mode == 2 ? 12 : 4;
    // The last row has no gap after it: ten rows of 74 px with gaps of 4 make 776, and a viewport
    // of 400 px then allows 376 px of scrolling.
    const int total = (int) rows.size() * (rowHeight + gap) - gap;
    listMaxScroll = juce::jmax (0, total - listViewport.getHeight());
    // The list may have become shorter since the last scroll, so the position is pulled back to
    // the new end.
    listScroll = juce::jmin (listScroll, listMaxScroll);

    // Clips partly scrolled rows so that they do not paint over the toolbar; the saved state lifts
    // the clip again when the function ends.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (listViewport);
    for (size_t k = 0; k < rows.size(); ++k)
    {
        // Positions only grow, so the first row below the viewport ends the loop. At a scroll of
        // 100 with 74 px rows, row 0 ends 26 px above the top and is skipped, while row 1 still
        // shows its lower 52 px.
        const juce::Rectangle<int> r (ix, listViewport.getY() - listScroll + (int) k * (rowHeight + gap), iw, rowHeight);
        if (r.getBottom() < listViewport.getY())
            continue;
        if (r.getY() > listViewport.getBottom())
            break;
        paintLibraryRow (g, r, mode, rows[k]);
    }
}
