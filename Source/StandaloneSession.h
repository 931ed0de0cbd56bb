#pragma once

#include <juce_core/juce_core.h>

// The session file calls of JUCE's standalone holder; each does nothing without a holder (plug-in).

// The holder's own "Save current state" chooser and write (through a temporary file). False without a holder.
bool askStandaloneToSaveState();

// The state file used last ("lastStateFile" of the holder's settings), else the Documents folder.
juce::File standaloneLastStateFile();

// Keeps the file as the one used last.
void rememberStandaloneStateFile (const juce::File& file);
