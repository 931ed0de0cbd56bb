/*
 * Draws a star that is filled or outlined according to the favourite flag, and reports clicks
 * through onClick.
 */
#include "presets/ui/PresetStarButton.h"

#include "ModernLookAndFeel.h"
#include "presets/ui/PresetPicker.h"

// Only a pointer is kept, so the look and feel must outlive the button.
PresetStarButton::PresetStarButton (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetStarButton::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const bool over = isMouseOver();
    if (over)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 6.0f);
    }
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (15.0f, 15.0f);
    if (favourite)
        drawPresetStar (g, area, popoverAccent (p), true);
    else
        drawPresetStar (g, area, over ? p.textPrimary : p.textMuted, false);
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
    // The distance test also rejects a slight move that JUCE does not yet count as a drag.
    if (e.mouseWasDraggedSinceMouseDown() || e.getDistanceFromDragStart() > 0)
        return;
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    // The click does not change favourite; whoever handles it must set the flag and repaint.
    if (onClick)
        onClick();
}
