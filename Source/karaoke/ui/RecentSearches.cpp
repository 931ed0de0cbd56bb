// The popup of earlier searches under the side panel's search box.
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "presets/PresetNames.h"
#include "ui/Icons.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

// Filters the stored history, in its own order, by the text now in the search box. With an empty
// box the contains test is skipped, so earlier searches pass unfiltered. If the box folds to
// "love", an entry folding to "love song" stays, while one folding to just "love" is dropped,
// since choosing it would change nothing.
juce::StringArray KContent::recentSearchSuggestions() const
{
    const auto typed = foldCase (searchField.getText().trim());
    juce::StringArray kept;
    for (const auto& entry : library.searchHistory)
    {
        // The limit counts kept entries, not examined ones, so matches deep in a long history can
        // still appear.
        if (kept.size() >= 8)
            break;
        const auto folded = foldCase (entry);
        if (folded == typed || (typed.isNotEmpty() && ! folded.contains (typed)))
            continue;
        kept.add (entry);
    }
    return kept;
}

// Runs on each paint and registers its click areas as it draws. The bounds are cleared first so
// that an early return leaves no stale popup rectangle behind.
void KContent::paintRecentSearches (juce::Graphics& g)
{
    recentPopupBounds = {};
    if (! searchField.hasKeyboardFocus (true) || searchBoxBounds.isEmpty())
        return;
    const auto suggestions = recentSearchSuggestions();
    if (suggestions.isEmpty())
        return;

    const auto& pal = palette();
    const auto box = searchBoxBounds;
    // The extra 36 px are the 30 px header plus 3 px above and below. Three suggestions give 3 *
    // 32 + 36 = 132 px.
    const juce::Rectangle<int> p (box.getX(), box.getBottom() + 4, box.getWidth(), suggestions.size() * 32 + 36);
    recentPopupBounds = p;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (juce::Rectangle<int> (p.getX() - 1, p.getY() + 2, p.getWidth() + 2, p.getHeight() + 2).toFloat(), 11.0f);
    g.setColour (pal.popupBg);
    g.fillRoundedRectangle (p.toFloat(), 10.0f);
    g.setColour (pal.popupBorder);
    g.drawRoundedRectangle (p.toFloat().reduced (0.5f), 10.0f, 1.0f);
    // An empty action covering the whole popup, registered before those of its parts, gives the
    // gaps between them a target that does nothing.
    addHotspot (p, [] {});

    const int hw = juce::jmax (0, p.getWidth() - 20), hh = juce::jmin (juce::jmax (0, p.getHeight() - 6), 30);
    const auto font = juce::Font (12.0f, juce::Font::bold);
    g.setFont (font);
    g.setColour (pal.textSecondary);
    g.drawText (TRANS ("Recent searches"), p.getX() + 10, p.getY() + 3, hw, hh, juce::Justification::centredLeft, true);
    const auto clearText = TRANS ("Clear all");
    const int cw = juce::jmin (hw, (int) std::ceil (font.getStringWidthFloat (clearText)) + 12);
    const juce::Rectangle<int> clear (p.getX() + 10 + hw - cw, p.getY() + 3, cw, hh);
    g.setColour (clear.contains (mousePos) ? pal.accentRed : pal.textMuted);
    g.drawText (clearText, clear, juce::Justification::centredRight, true);
    addHotspot (clear, [this] {
        library.searchHistory.clear();
        markLibraryChanged();
        searchField.grabKeyboardFocus();
        repaint();
    });

    // What remains for rows after header and padding: 132 - 6 - 30 = 96 px for three rows.
    int y = p.getY() + 3 + hh, left = juce::jmax (0, p.getHeight() - 6 - hh);
    const int removeWidth = juce::jmin (hw, 28);
    const int xb = p.getX() + 10 + hw - removeWidth;
    const int ic = juce::jmin (hw - removeWidth, 26);
    for (const auto& entry : suggestions)
    {
        const int rh = juce::jmin (left, 32);
        left -= rh;
        const juce::Rectangle<int> rowArea (p.getX() + 10, y, hw, rh);
        const bool hovered = rowArea.contains (mousePos);
        if (hovered)
        {
            g.setColour (pal.controlHover);
            g.fillRoundedRectangle (rowArea.toFloat(), 7.0f);
        }
        StudioIcons::drawIcon (g, 67,
                               juce::Rectangle<float> (13.0f, 13.0f)
                                   .withCentre ({ (float) (p.getX() + 10) + (float) ic / 2.0f, (float) y + (float) rh / 2.0f }),
                               pal.textMuted, 1.8f);
        const juce::Rectangle<int> text (p.getX() + 10 + ic, y, xb - (p.getX() + 10 + ic), rh);
        g.setColour (pal.textPrimary);
        g.setFont (juce::Font (13.5f));
        g.drawText (entry, text, juce::Justification::centredLeft, true);
        // The entry is captured by value because the suggestions list is gone when the click
        // arrives. The text is set without notification and the search is started explicitly.
        addHotspot (text, [this, entry] {
            searchField.setText (entry, juce::dontSendNotification);
            search();
        });
        const juce::Rectangle<int> remove (xb, y, removeWidth, rh);
        // The icon appears only on the hovered row, but its click area is registered for each row.
        if (hovered)
            StudioIcons::drawIcon (g, 7, juce::Rectangle<float> (11.0f, 11.0f).withCentre (remove.toFloat().getCentre()),
                                   remove.contains (mousePos) ? pal.accentRed : pal.textSecondary, 2.0f);
        // Removal goes by exact, case-sensitive text, because a row's position in the filtered
        // list need not match its position in the history. Focus returns to the search box since
        // the popup is painted only while that box has it.
        addHotspot (remove, [this, entry] {
            library.searchHistory.removeString (entry, false);
            markLibraryChanged();
            searchField.grabKeyboardFocus();
            repaint();
        });
        y += rh;
    }
}
