/*
 * Repaints when the pointer enters or leaves, and turns a clean click into onClick.
 */
#include "ui/PresetStarButton.h"

PresetStarButton::PresetStarButton (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetStarButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PresetStarButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void PresetStarButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that moved even one pixel is no click, so dragging off cancels it.
    if (e.mouseWasDraggedSinceMouseDown() || e.getDistanceFromDragStart() > 0)
        return;
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    if (onClick)
        onClick();
}
