#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes the component a top-level window without a title bar or taskbar entry that floats above
// other windows and never takes the keyboard focus, not even when clicked; with acceptsClicks
// false the mouse goes through it. Call it before the component is shown. Message thread.
void makeToolWindow (juce::Component& component, bool acceptsClicks);

// Gives the native window of the component (or of its top-level parent) the tool-window
// traits: a utility window kept above, skipped by the taskbar, never asking for the focus.
// Nothing when it has no native window yet.
void applyToolWindowStyle (juce::Component& component);

// Brings the component's window to the front without activating it.
void raiseToolWindow (juce::Component& component);

// Shows the component's window, painted at once while it holds the place it asked for, and brings
// it to the front without activating it. JUCE's first paint of a window asks for the window's
// place again; while a late window manager still places it, the place JUCE read back may be an
// earlier one (where the window was made), and the window would go there.
void showToolWindow (juce::Component& component);

// A visible window of this program that takes the mouse was put on the desktop or brought to the
// front after the component's window, which then gets no mouse events where the two overlap
// until raiseToolWindow.
bool isBehindAnotherWindow (juce::Component& component);
