#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct ThemePalette;

// The rounded footer button of the calibration overlay: a filled primary, an outlined
// secondary, or one half of a Before/After segment pair.
class PillButton : public juce::Button
{
public:
    enum Style { primary = 0, secondary = 1, segment = 2 };

    PillButton (const juce::String& text, int style, const ThemePalette* palette);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int style;
    const ThemePalette* palette;
};
