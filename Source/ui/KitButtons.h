#pragma once

#include "ui/KitLayout.h"

#include <functional>
#include <vector>

class ModernLookAndFeel;

// Buttons, notes and chips of the widget kit. Texts are given already translated.
namespace mrlive::kit
{
// Icon-and-label push button. Variant 0 raised, 1 primary, anything else plain. Owners may make
// it a toggle (setClickingTogglesState); a toggled button is tinted in the accent colour.
class Btn : public juce::Button // a SettableTooltipClient through juce::Button
{
public:
    Btn (ModernLookAndFeel& lookAndFeel, int icon, const juce::String& label, int variant);

    // 28 without a label, else the label's width in bold 11.5 px rounded up plus 39.
    int getIdealWidth() const;
    // Same number: nothing; otherwise repaints.
    void setIcon (int number);
    int getIcon() const { return icon; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    ModernLookAndFeel* lf;
    int icon;
    int variant;
};

// Wrapped text ("**" marks bold runs), optionally inside a tinted rounded box. Takes no clicks.
class Note : public Row
{
public:
    Note (ModernLookAndFeel& lookAndFeel, const juce::String& text, float fontHeight = 11.5f);

    // Same text: nothing. Otherwise stores, repaints and lays the parent out again.
    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }
    void setTextColour (juce::Colour colour);
    // A transparent tint means the accent blue. No new layout: owners lay the stack out.
    void setTint (bool on, juce::Colour tintColour = {});

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;

private:
    ModernLookAndFeel* lf;
    juce::String text;
    float fontHeight;
    juce::Colour textColour;
    juce::Colour tint;
    bool tinted = false;
};

// A wrapping row of pills; the owner keeps the selection and is told of clicks.
class Chips : public Row
{
public:
    explicit Chips (ModernLookAndFeel& lookAndFeel);

    std::function<void (int)> onClick;

    // Replaces the labels, repaints and lays the parent out again.
    void setItems (std::vector<juce::String> labels);
    const std::vector<juce::String>& getItems() const { return labels; }

    // Set by the owner (then repaint); -1 for none.
    int selected = -1;

    // Boxes of the chips at this width, in label order.
    std::vector<juce::Rectangle<int>> layoutChips (int width) const;

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int getHoveredIndex() const { return hovered; }

private:
    int chipAt (juce::Point<int> p) const;
    void setHovered (int index);

    ModernLookAndFeel* lf;
    std::vector<juce::String> labels;
    int hovered = -1;
};
} // namespace mrlive::kit
