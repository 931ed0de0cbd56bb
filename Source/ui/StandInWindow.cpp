/*
 * Computes on-screen bounds for a window around a point and recognises its closing key.
 */
#include "ui/StandInWindow.h"

#include "platform/WindowUtilities.h"

namespace standin
{
juce::Rectangle<int> boundsFor (juce::Point<int> centre, int width, int height)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForPoint (centre);
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    const auto area = display != nullptr ? mirel::platform::userAreaOf (*display) : juce::Rectangle<int> (0, 0, 1280, 800);
    // On a 1920 px wide area the width stops at 1880; the floor of 1 covers areas of 40 px or
    // less.
    const int w = juce::jmax (1, juce::jmin (width, area.getWidth() - 40));
    const int h = juce::jmax (1, juce::jmin (height, area.getHeight() - 40));
    // A centre near an edge gives way: the rectangle is shifted back inside.
    return juce::Rectangle<int> (w, h).withCentre (centre).constrainedWithin (area);
}

bool isCloseKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
           && ! mods.isAltDown();
}
} // namespace standin
