#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The 38 px title band of every dialog card, its round-cornered buttons, and the blurred
// picture of a window that modal layers show behind themselves.
struct ModalHeaderColours
{
    juce::Colour band, line, titleText, subtitleText, buttonFill, buttonBorder, buttonIcon, accent, closeAccent;
};

struct ThemePalette;

// The colours every card passes: sidebarBg, sectionBorder, textPrimary, textSecondary, comboBg,
// comboBorder, textSecondary, accentCyan, accentRed.
ModalHeaderColours modalHeaderColoursOf (const ThemePalette& palette);

// Draws the band into the top 38 px of `bounds`. iconX <= 0 and textRight <= 0 pick the defaults.
void drawModalHeader (juce::Graphics& g, juce::Rectangle<int> bounds, const ModalHeaderColours& colours, int icon,
                      juce::Colour iconColour, const juce::String& title, const juce::String& subtitle, bool closeHover,
                      int iconX, int textRight, bool showClose);

// Width of a band with the default icon place and a close button in which the title and the
// subtitle both show uncut.
int modalHeaderWidthFor (const juce::String& title, const juce::String& subtitle);

void drawModalCloseButton (juce::Graphics& g, juce::Rectangle<int> bounds, int icon, const ModalHeaderColours& colours,
                           bool hover, bool isClose);

juce::Rectangle<int> modalHeaderBounds (juce::Rectangle<int> card);

// A quarter-size, blurred snapshot of the area of `c` (empty when there is nothing to take);
// drawn stretched to full size with high-quality resampling.
juce::Image blurSnapshot (juce::Component& c, juce::Rectangle<int> area);

// The tint over a blurred snapshot behind a modal layer.
juce::Colour modalTintOf (const ThemePalette& palette);
