#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Component::isShowing, with the native window's minimised state (an X server round trip) asked
// at most every 100 ms for a window, so that several refresh timers can check it on every tick.
// Message thread only.
bool isShownOnScreen (const juce::Component& component);
