/*
 * Builds the theme menu and prepares other popup menus for display. buildThemeMenu looks each id
 * up as a preset and gives it a custom-drawn row. withTitleHeading works in two passes: it reads
 * the menu to decide on a title, then copies the items into a new menu, running heading texts
 * through headingWithoutNumber on the way. The menu passed in stays as it was.
 */
#include "ui/main/EditorMenus.h"

#include "ui/ThemeMenuItem.h"

namespace mainwindow
{
juce::PopupMenu buildThemeMenu (const juce::Array<int>& ids, int currentId)
{
    juce::PopupMenu menu;
    for (const bool dark : { false, true })
    {
        menu.addSectionHeader (dark ? TRANS ("Dark themes") : TRANS ("Light themes"));
        // Both passes walk the full list, so a dark preset at index 3 gets id 4 wherever it ends
        // up; id 0 is JUCE's value for a dismissed menu.
        for (int i = 0; i < ids.size(); ++i)
        {
            const auto& preset = theme::presetById (ids[i]);
            if (preset.palette.isDark != dark)
                continue;
            juce::PopupMenu::Item item;
            item.itemID = i + 1;
            item.text = TRANS (preset.name);
            item.isTicked = preset.id == currentId;
            item.customComponent = new ThemeMenuItem (preset.palette, item.text, item.isTicked);
            menu.addItem (std::move (item));
        }
    }
    return menu;
}

juce::String headingWithoutNumber (const juce::String& text)
{
    if (text.isEmpty() || ! juce::CharacterFunctions::isDigit (text[0]))
        return text;
    // "1. Name" has its dot at 1 with a space after it and gives "Name"; "1.5 dB" has no space
    // there and is kept.
    const int dot = text.indexOfChar ('.');
    if (dot < 0 || dot + 1 >= text.length() || text[dot + 1] != ' ')
        return text;
    return text.substring (dot + 1).trimStart();
}

juce::PopupMenu withTitleHeading (const juce::String& title, const juce::PopupMenu& menu)
{
    bool hasItem = false, firstIsHeading = false, first = true;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (first)
            firstIsHeading = item.isSectionHeader;
        first = false;
        hasItem = hasItem || ! item.isSeparator;
    }

    juce::PopupMenu shown;
    if (hasItem && ! firstIsHeading)
        shown.addSectionHeader (title);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto item = it.getItem();
        if (item.isSectionHeader)
            item.text = headingWithoutNumber (item.text);
        shown.addItem (std::move (item));
    }
    return shown;
}
} // namespace mainwindow
