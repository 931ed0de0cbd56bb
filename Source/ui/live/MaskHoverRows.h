#pragma once

#include "ui/KitLayout.h"

namespace mrlive
{
// A kit row drawn as a list: the row under the mouse is hovered and shows a pointing hand.
class MaskHoverRows : public kit::Row
{
public:
    // The list row at this height in the component, or -1.
    virtual int rowAt (int y) const = 0;

    void mouseMove (const juce::MouseEvent& e) override
    {
        const int row = rowAt (e.y);
        if (row == hoveredRow)
            return;
        hoveredRow = row;
        setMouseCursor (row >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        hoveredRow = -1;
        repaint();
    }

    int hoveredRow = -1;
};
} // namespace mrlive
