#pragma once

#include "quick/ui/EdgeBar.h"

// The translucent outline that shows where a dragged bar will dock. It never takes the mouse or
// the focus: clicks go through to the window beneath.
class EdgeBar::DropGuide : public juce::Component
{
public:
    explicit DropGuide (EdgeBar& owner);

    void paint (juce::Graphics& g) override;

    EdgeBar& bar;
    float cornerRadius = 12.0f;
};
