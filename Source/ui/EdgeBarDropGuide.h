#pragma once

#include "ui/EdgeBar.h"

// The outline that shows where a dragged bar will sit.
class EdgeBar::DropGuide : public juce::Component
{
public:
    explicit DropGuide (EdgeBar& owner) : bar (owner) {}

    EdgeBar& bar;
};
