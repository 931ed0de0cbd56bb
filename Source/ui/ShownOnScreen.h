#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Component::isShowing, and its native window neither minimised nor fully covered by other
// windows. The minimised state (an X server round trip) is asked again only when the server
// reports a change of the window's state, or at most every 100 ms for a window that cannot be
// watched, so that several refresh timers can check it on every tick. Message thread only.
bool isShownOnScreen (const juce::Component& component);
