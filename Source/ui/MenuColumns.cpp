/*
 * Rebuilds a popup menu so that, when it is too tall, it breaks into columns between sections.
 * Items are copied out, grouped into sections with measured heights, packed into columns, and
 * added to a new menu with breaks at the chosen sections. A second function gives the height
 * available on a display, which can serve as the limit for the first.
 */
#include "ui/MenuColumns.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
int itemHeight (const juce::PopupMenu::Item& item, juce::LookAndFeel& lf, const juce::PopupMenu::Options& options)
{
    int w = 80, h = 16;
    if (item.isSectionHeader)
    {
        // As the menu's header component measures itself.
        lf.getIdealPopupMenuItemSizeWithOptions (item.text, false, -1, w, h, options);
        h += h / 2;
    }
    else if (item.customComponent != nullptr)
        item.customComponent->getIdealSize (w, h);
    else
        lf.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, options.getStandardItemHeight(), w, h, options);
    return juce::jlimit (1, 600, h);
}

// Greedy columns of whole sections no taller than limit: the index of each column's first section.
std::vector<size_t> packColumns (const std::vector<int>& sectionHeights, int limit)
{
    std::vector<size_t> starts { 0 };
    int column = 0;
    for (size_t i = 0; i < sectionHeights.size(); ++i)
    {
        // Heights 50, 40 and 30 with a limit of 100 give starts 0 and 2. The test for a non-empty
        // column lets a section taller than the limit have a column to itself instead of leaving
        // an empty one before it.
        if (column > 0 && column + sectionHeights[i] > limit)
        {
            starts.push_back (i);
            column = 0;
        }
        column += sectionHeights[i];
    }
    return starts;
}
} // namespace

juce::PopupMenu withColumnsAtSections (const juce::PopupMenu& menu, int maxHeight, juce::LookAndFeel& lf,
                                       const juce::PopupMenu::Options& options)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        items.push_back (it.getItem());

    // Sections: each header or separator begins one.
    std::vector<size_t> sectionStart;
    std::vector<int> sectionHeights;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // The first item opens a section whatever its kind, so back() below has an element to add
        // to.
        if (i == 0 || items[i].isSectionHeader || items[i].isSeparator)
        {
            sectionStart.push_back (i);
            sectionHeights.push_back (0);
        }
        sectionHeights.back() += itemHeight (items[i], lf, options);
    }

    const int room = maxHeight - 2 * lf.getPopupMenuBorderSizeWithOptions (options);
    const int total = std::accumulate (sectionHeights.begin(), sectionHeights.end(), 0);
    std::vector<size_t> columns { 0 };
    if (total > room && sectionHeights.size() > 1)
    {
        // The fewest columns the room allows, then the lowest height that still packs into as many.
        const auto fewest = packColumns (sectionHeights, room).size();
        int low = *std::max_element (sectionHeights.begin(), sectionHeights.end()), high = juce::jmax (low, room);
        // Raising the limit never needs more columns, so bisection works. For sections of 50, 40,
        // 30 and 60 with room for 130, two columns suffice and the search ends at 90, giving
        // columns of 90 and 90 instead of 120 and 60.
        while (low < high)
        {
            const int mid = low + (high - low) / 2;
            if (packColumns (sectionHeights, mid).size() <= fewest)
                high = mid;
            else
                low = mid + 1;
        }
        columns = packColumns (sectionHeights, low);
    }

    juce::PopupMenu result;
    result.setLookAndFeel (&lf);
    size_t nextColumn = 1;
    for (size_t s = 0; s < sectionStart.size(); ++s)
    {
        const bool newColumn = nextColumn < columns.size() && columns[nextColumn] == s;
        if (newColumn)
        {
            result.addColumnBreak();
            ++nextColumn;
        }
        const size_t end = s + 1 < sectionStart.size() ? sectionStart[s + 1] : items.size();
        for (size_t i = sectionStart[s]; i < end; ++i)
            if (! (newColumn && i == sectionStart[s] && items[i].isSeparator))
                result.addItem (items[i]);
    }
    return result;
}

int menuHeightRoomAt (juce::Rectangle<int> screenArea)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenArea);
    // The huge value used when no display is found makes the menu count as fitting, so it stays
    // unsplit.
    return display != nullptr ? display->userArea.getHeight() - 24 : std::numeric_limits<int>::max();
}
