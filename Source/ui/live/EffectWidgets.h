#pragma once

#include "camera/AmbientPresets.h"
#include "ui/KitLayout.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <vector>

namespace mrlive
{
class LiveContext;

// The StudioIcons number of an ambient effect type; 1 for anything else.
int ambientIcon (mrcam::AmbientType type);

// The nine ambient effects as tiles, three a row, lit when the active scene has them on.
class EffectGrid : public kit::Row
{
public:
    explicit EffectGrid (LiveContext& context);

    std::function<void (mrcam::AmbientType)> onPick;

    // Tile under the point, or -1.
    int tileAt (juce::Point<int> p) const;
    std::vector<juce::Rectangle<int>> tileRects (int width) const;

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int hoveredTile = -1;

private:
    std::vector<int> rowHeights (int width) const;

    LiveContext& context;
};

// The "Automatic" chip, six suggested colours and a custom colour behind a popup.
class Swatches : public kit::Row
{
public:
    Swatches (LiveContext& context, bool showAutomatic, std::array<juce::Colour, 6> colours);

    std::function<void (int index, juce::Colour colour)> onPick;
    juce::Colour customColour { 0x00000000 };
    int selectedIndex = 0; // 0 Automatic, 1-6 a suggested colour, 7 the custom colour

    int chipWidth() const;
    // Selection index 1-6 of the first colour equal in red, green and blue (alpha ignored), else 7.
    static int indexOf (juce::Colour colour, const std::array<juce::Colour, 6>& colours);
    // The chip, then the seven swatches.
    std::array<juce::Rectangle<int>, 8> cellRects (int width) const;

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Index of the cell under the point (a hidden chip has none), or -1.
    int cellAt (juce::Point<int> p) const;
    // Opens the colour popup at the custom swatch.
    void openCustomColour();

private:
    LiveContext& context;
    bool showAutomatic;
    std::array<juce::Colour, 6> colours;
};

// The custom colour's popup: the colour and the colour space, no sliders and no alpha.
class ColourPop : public juce::Component, public juce::ChangeListener
{
public:
    ColourPop (juce::Colour initial, std::function<void (juce::Colour)> onChange);
    ~ColourPop() override;

    juce::ColourSelector& getSelector() { return selector; }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void (juce::Colour)> onChange;

private:
    juce::ColourSelector selector;
};
} // namespace mrlive
