#pragma once

#include "ui/KitLayout.h"

#include <functional>
#include <vector>

class ModernLookAndFeel;

// Value controls of the widget kit. Changing a value from code (selected index, toggle state,
// SliderRow::setValue) never calls the change callbacks; only the user's changes do.
namespace mrlive::kit
{
// Segmented choice. Not a row: its owner lays it out.
class Seg : public juce::Component
{
public:
    struct Item
    {
        juce::String label;
        int icon = 0;
        bool hasIcon = false;
        bool enabled = true;
    };

    explicit Seg (ModernLookAndFeel& lookAndFeel);

    std::function<void (int)> onChange;

    // Compact: bold 11.5 px with 18 px padding; otherwise bold 12.5 px with 24 px.
    bool compact = true;
    // Set directly by owners (then repaint).
    int selected = 0;

    void setOptions (std::vector<Item> items);
    const std::vector<Item>& getOptions() const { return items; }

    // 6, plus each segment's natural width plus 2.
    int getPreferredWidth() const;
    // Boxes of the segments at the current size.
    std::vector<juce::Rectangle<int>> layoutSegments() const;
    int getHoveredIndex() const { return hovered; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Font font() const;
    int naturalWidth (const Item& item) const;
    int segmentAt (juce::Point<int> p) const;
    void setHovered (int index);

    ModernLookAndFeel* lf;
    std::vector<Item> items;
    int hovered = -1;
};

// On/off switch; owners use JUCE's toggle-state calls.
class Switch : public juce::ToggleButton // a SettableTooltipClient through juce::Button
{
public:
    explicit Switch (ModernLookAndFeel& lookAndFeel);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    ModernLookAndFeel* lf;
};

// The value text of a slider row in one of its formats:
// 0 "12 px", 1 "+3 px", 2 "45 %", 3 "1.25x", 4 "+12", 5 "0.50", 6 "+40 ms", others JUCE's number text.
// Whole numbers round halves to even.
juce::String formatSliderValue (double value, int format);

// Label, horizontal slider and its value text.
class SliderRow : public Row
{
public:
    SliderRow (ModernLookAndFeel& lookAndFeel, const juce::String& label, double minimum, double maximum, double step,
               int format, int labelWidth);

    std::function<void (double)> onChange;
    std::function<void()> onDragEnd;

    // Ignored while a mouse button is held on the slider; otherwise silent.
    void setValue (double value);
    double getValue() const { return slider.getValue(); }
    juce::Slider& getSlider() { return slider; }
    juce::String getValueText() const { return formatSliderValue (slider.getValue(), format); }
    const juce::String& getLabel() const { return label; }
    // Width of the label column at this row width.
    int getLabelColumnWidth (int width) const;

    int getPreferredHeight (int width) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::Slider slider;
    ModernLookAndFeel* lf;
    juce::String label;
    int format;
    int labelWidth;
};

// Title, optional detail ("**" bold runs) and a switch at the right.
class ToggleRow : public Row
{
public:
    ToggleRow (ModernLookAndFeel& lookAndFeel, const juce::String& title, const juce::String& detail);

    std::function<void (bool)> onChange;

    Switch& getSwitch() { return toggle; }
    int getTitleHeight (int width) const;

    int getPreferredHeight (int width) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    Switch toggle;
    ModernLookAndFeel* lf;
    juce::String title;
    juce::String detail;
};
} // namespace mrlive::kit
