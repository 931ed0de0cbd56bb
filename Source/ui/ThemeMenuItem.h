#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One row of the theme menu: a miniature window in the theme's own colours and its name, with a
// tick and a bold name for the current theme. Draws only under the program's look-and-feel.
class ThemeMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    ThemeMenuItem (const ThemePalette& palette, const juce::String& name, bool isCurrent);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    const ThemePalette palette;
    const juce::String name;
    const bool isCurrent;
};
