#pragma once

#include "ui/live/MaskView.h"

#include <array>

namespace mrlive
{
// The strip beside the mask canvas: the four view buttons, the button held for the camera alone
// (Composite view only), zoom in, zoom out, fit and the zoom in percent. Its buttons take no
// keyboard focus.
class MaskView::Rail : public juce::Component
{
public:
    Rail (LiveContext& context, MaskView& view, Canvas& canvas);

    void refresh();
    bool isHoldButtonDown() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

    LiveContext& context;
    MaskView& view;
    Canvas& canvas;
    std::array<std::unique_ptr<kit::Btn>, 4> viewButtons;
    kit::Btn holdButton;
    kit::Btn zoomInButton;
    kit::Btn zoomOutButton;
    kit::Btn fitButton;
    int separatorY1 = -1;
    int separatorY2 = -1;
    int zoomLabelY = 0;

    JUCE_DECLARE_NON_COPYABLE (Rail)
};

// The green-screen key colour as a swatch with its red, green and blue values; the pick button
// sits at its right.
class KeySwatchRow : public kit::Fixed
{
public:
    explicit KeySwatchRow (LiveContext& context);
    juce::String text() const;
    void paint (juce::Graphics& g) override;

    LiveContext& context;
};
} // namespace mrlive
