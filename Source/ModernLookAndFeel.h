#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The program's flat look for JUCE's standard controls, drawn from the current palette, with the
// embedded Be Vietnam Pro faces for all text in the default sans-serif font. Pages and widgets
// that paint themselves read their colours from `palette`.
class ModernLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ModernLookAndFeel();

    // The current palette; set only by applyPalette.
    ThemePalette palette;

    // Copies the palette and gives the framework's colour scheme and colour ids their values.
    // Repainting is the caller's business.
    void applyPalette (const ThemePalette& newPalette);

    // The embedded faces (null when a face could not be made), created once per process.
    static juce::Typeface::Ptr regularTypeface();
    static juce::Typeface::Ptr boldTypeface();
    // How many times the faces were created (0 before first use, then 1).
    static int timesTypefacesCreated();

    // ScrollBar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // LookAndFeel
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // TextEditor
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // PopupMenu (JUCE's ...WithOptions variants forward to these)
    void preparePopupMenuWindow (juce::Component&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    // Text a box shows while it holds no value.
    juce::Colour placeholderTextColour() const;

    // Slider
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // ResizableWindow
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernLookAndFeel)
};

// Installed look-and-feels in installation order, without duplicates; not owned. The last
// entry is the framework's default.
juce::Array<juce::LookAndFeel*>& lookAndFeelRegistry();

// Adds the look-and-feel to the registry (once), makes it the framework's default and clears
// the typeface cache, so that text made before picks up the embedded faces.
void installDefaultLookAndFeel (juce::LookAndFeel* lookAndFeel);

// Takes the look-and-feel out of the registry and makes the last remaining entry the default
// (none when the registry is empty). Owners call it before destroying an installed one.
void removeInstalledLookAndFeel (juce::LookAndFeel* lookAndFeel);

// "label [detail]": the detail after the last "[" without the final "]", both trimmed.
// True only when the text has that form and both parts are non-empty.
bool splitBracketBadge (const juce::String& text, juce::String& label, juce::String& detail);

// Upper case that also knows the precomposed Vietnamese letters.
juce::String toUpperCaseVi (const juce::String& text);
