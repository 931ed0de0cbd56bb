#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Windows that stand in for pages of a later version: the size their real window opens with,
// centred on a point and kept on that point's display, and closed by Escape.
namespace standin
{
// The real window's width and height, each at most the user area's less 40 px, centred on the
// point and kept inside the user area of the display that holds it.
juce::Rectangle<int> boundsFor (juce::Point<int> centre, int width, int height);

// Escape without Shift, Ctrl or Alt.
bool isCloseKey (const juce::KeyPress& key);
} // namespace standin
