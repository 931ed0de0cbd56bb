#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Menus the main window builds: the theme menu and the audio menus' title heading.
namespace mainwindow
{
// Light presets first, then dark ones, each group in the order of ids; item id = index in ids + 1.
juce::PopupMenu buildThemeMenu (const juce::Array<int>& ids, int currentId);

// The menu with a title heading in front (when it has a real item and does not start with a
// heading), and numbered headings ("1. Name") shown without their number.
juce::PopupMenu withTitleHeading (const juce::String& title, const juce::PopupMenu& menu);

// "1. Name" -> "Name"; any other text unchanged.
juce::String headingWithoutNumber (const juce::String& text);
} // namespace mainwindow
