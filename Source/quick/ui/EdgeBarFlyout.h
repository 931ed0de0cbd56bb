#pragma once

#include "quick/ui/EdgeBar.h"

// The panel that opens beside an item of the bar: what the item does, its state and level, the
// pads, the preset list or the recording time, and the last change with its undo. The bar owns
// one and reuses it. Message thread only.
class EdgeBar::Flyout : public juce::Component
{
public:
    explicit Flyout (EdgeBar& owner) : bar (owner) {}

    // One row of the preset list; entry -1 is a group title. Bounds relative to the list's top.
    struct Row
    {
        int entry = -1;
        juce::Rectangle<int> bounds;
        juce::String text;
    };

    static constexpr int panelWidth = 260;

    int code = -1; // the item it describes
    juce::String changeText;
    EdgeBar& bar;

    juce::Rectangle<int> headerBounds, pillBounds, valueBounds, sliderBounds, helpBounds, listBounds, presetNameBounds,
        changeTextBounds, undoBounds;
    int separatorY = -1;
    std::vector<juce::Rectangle<int>> padBounds;
    std::vector<Row> listRows;
    int listScroll = 0;
    int listContentHeight = 0;
    bool pillHovered = false, undoHovered = false;
    int hoverPad = -1, hoverRow = -1;
    bool levelDragging = false;

    // Lays the content out for the code and sets the size.
    void rebuild();

    juce::String title() const;
    juce::String helpText() const;
    juce::String pillText() const;
    // The large value: the level in percent, or the recording time for Rec.
    juce::String valueText() const;
    juce::String currentPresetName() const;
    int listViewHeight() const { return listBounds.getHeight(); }
    int maxListScroll() const { return juce::jmax (0, listContentHeight - listViewHeight()); }
    // The row's top in list content pixels, or -1.
    int rowTopOf (int entryPosition) const;
    void setLevelFromX (int x);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    bool hasLevelRow() const;
    juce::Rectangle<int> sliderZone() const { return sliderBounds.isEmpty() ? sliderBounds : sliderBounds.expanded (0, 4); }
    int entryRowAt (juce::Point<int> p) const;
    int layoutChangeRow (int y);
    void paintPads (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const;
    void paintList (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const;
    void paintSlider (juce::Graphics& g, const ThemePalette& palette, juce::Colour hue) const;
};
