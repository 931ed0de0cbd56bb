#pragma once

#include "ui/EdgeBar.h"

// The panel that opens beside an item of the bar. The bar owns one and reuses it.
class EdgeBar::Flyout : public juce::Component
{
public:
    explicit Flyout (EdgeBar& owner) : bar (owner) {}

    int code = -1; // the item it describes
    EdgeBar& bar;
};
