#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's own file dialog (where the desktop has no zenity or kdialog) centres itself on whichever
// top-level window JUCE last saw active, else on the screen: the first dialog of a run opens over
// the main window and later ones elsewhere. Called right after launchAsync, this centres the
// dialog just opened over the window that asked for it; a desktop dialog is left alone.
void centreOpenFileDialogOver (juce::Component& owner);
