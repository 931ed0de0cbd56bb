#pragma once

#include "ui/Icons.h"

#include <functional>
#include <vector>

// One selectable row of a ChoiceMenu.
struct MenuChoice
{
    int id = 0;               // reported to the callback; never 0
    juce::String label;       // already translated
    juce::String detail;      // second, smaller line; may be empty
    bool ticked = false;
    bool enabled = true;
    int icon = -1;            // StudioIcons number, -1 = none
    juce::Colour iconColour;  // fully transparent = the look-and-feel's choice
    bool info = false;        // information row: never selectable, icon 57 when it has none

    static MenuChoice make (int id, const juce::String& label, const juce::String& detail = {}, bool ticked = false,
                            bool enabled = true, int icon = -1, juce::Colour iconColour = {})
    {
        MenuChoice c;
        c.id = id;
        c.label = label;
        c.detail = detail;
        c.ticked = ticked;
        c.enabled = enabled;
        c.icon = icon;
        c.iconColour = iconColour;
        return c;
    }
};

struct MenuSection
{
    juce::String title; // empty = no header
    std::vector<MenuChoice> choices;
};

// A popup menu made of sections of choices. Only the sections are shown; the title,
// note and number are kept for the callers.
struct ChoiceMenu
{
    juce::String title;
    juce::String note;
    int number = 0;
    std::vector<MenuSection> sections;

    // The popup menu these choices make.
    static juce::PopupMenu toPopupMenu (const ChoiceMenu& choices);

    // Shows toPopupMenu (choices) with showIconPopupMenu.
    static void show (const ChoiceMenu& choices, juce::Component* target, juce::Rectangle<int> area,
                      std::function<void (int)> callback);
};

// Screen area a menu opens at: `area` when it has a size; else the target's screen bounds
// when it is showing and narrower than 400 px; else 1 x 1 at the mouse pointer.
juce::Rectangle<int> iconPopupMenuArea (juce::Component* target, juce::Rectangle<int> area);

// Shows the menu asynchronously below the area and returns at once. The callback runs on
// the message thread with the chosen id, and only when an item was chosen: dismissing the
// menu, or deleting the target while it is open, calls nothing.
void showIconPopupMenu (juce::PopupMenu menu, juce::Component* target, juce::Rectangle<int> area,
                        std::function<void (int)> callback);
