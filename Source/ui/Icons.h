#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The program's line icons, numbered 0..159 and drawn on a 24 x 24 design grid.
namespace StudioIcons
{
constexpr int numIcons = 160;

// Copy of the icon's outline in design units (empty for numbers outside 0..159).
// Built once per number and cached; safe from any thread.
juce::Path getIcon (int number);

// Strokes the icon fitted to the shorter side of `area` and centred along the longer one.
// The stroke width is in pixels, whatever the icon's size. At one or two device pixels per
// unit the stroke's coverage is kept as an image (per number, stroke, size, scale and position
// within a device pixel) that the colour fills; an icon outside the clip costs nothing.
void drawIcon (juce::Graphics& g, int number, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth);

// The same stroke drawn every time, without the images.
void strokeIcon (juce::Graphics& g, int number, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth);

// Builds the outline from the table; used by the cache.
juce::Path buildIconPath (int number);

// How many times the cache built this number (0 before first use, then 1).
int timesBuilt (int number);

// Image of a popup-menu item: recognised by the look-and-feel, which draws the icon itself.
class MenuIcon : public juce::Drawable
{
public:
    MenuIcon (int iconNumber, juce::Colour iconColour, bool informationRow);

    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Path getOutlineAsPath() const override;
    juce::Rectangle<float> getDrawableBounds() const override;

    const int icon;
    // Fully transparent lets the look-and-feel choose.
    const juce::Colour colour;
    // Information row: disabled, but drawn at full strength without hover highlight.
    const bool info;
};

// Normal item with an icon image.
void addMenuItem (juce::PopupMenu& menu, int id, const juce::String& text, int icon,
                  bool enabled = true, bool ticked = false, juce::Colour iconColour = {});

// Information row: disabled, unticked, drawn at full strength.
void addMenuItemStyled (juce::PopupMenu& menu, int id, const juce::String& text, int icon,
                        juce::Colour iconColour = {});
} // namespace StudioIcons
