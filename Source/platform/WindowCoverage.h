#pragma once

#include <functional>

namespace mirel::platform
{
// What the X server tells of the program's own native windows, through a connection of its own
// that JUCE's message loop reads: whether a window is fully covered by others (its visibility
// events), and a count that moves whenever a window is mapped, unmapped, covered, uncovered,
// moved, resized or restacked (after which JUCE sets its repaint timer to the display's rate
// again), or its window-manager state changes. A window is watched from the first question about it;
// until the server reports a change it counts as not covered, and so does every window under a
// compositing manager, which draws windows off screen. Without an X display nothing is
// covered and the count never moves. Message thread only.
bool isWindowFullyCovered (void* nativeWindow);

// Starts watching the window if it was not yet watched.
void watchWindowState (void* nativeWindow);

// Moves on every reported change of the window's state (watched from now on); -1 when it
// cannot be watched, and then its state is to be asked the server.
long windowStateRevision (void* nativeWindow);

// Called on the message thread after any change of a watched window's state is read (one
// listener per window; an empty function removes it).
void setWindowStateListener (void* nativeWindow, std::function<void()> onChange);
} // namespace mirel::platform
