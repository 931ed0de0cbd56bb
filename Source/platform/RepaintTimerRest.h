#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel::platform
{
// JUCE's X11 window runs a repaint timer at the display's refresh rate for as long as it
// exists, minimised or hidden alike. Resting slows that window's timer to `restingHz`; waking
// puts it back on the display's rate and paints what waits at once. The window takes the rate
// when it reads its bounds again, which this makes it do; the displays' rates are left as they
// were. A peer without a native window, or no X display, does nothing. Message thread only.
void restRepaintTimer (juce::ComponentPeer& peer, bool resting);

// The same at any rate: 0 puts the window back on its display's rate (and paints what waits).
void setRepaintTimerRate (juce::ComponentPeer& peer, int hz);

constexpr int restingHz = 4;
// A shown window where nothing moves and no pointer has been for a while: a step of the main
// window's refresh timer, so that what a timer repaints waits at most one step more.
constexpr int quietHz = 30;
} // namespace mirel::platform
