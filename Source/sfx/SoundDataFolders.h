#pragma once

#include <juce_core/juce_core.h>

// Where the sound pads and the PK library keep their files: the pads' copies of the user's sound
// files ("Sounds") and the library ("PkLibrary") live in the program's data folder, beside its
// other downloads and caches. Earlier versions kept both in the config folder.
namespace sfxfolders
{
// "Sounds" in the data folder.
juce::File padSoundsFolder();

// Moves "Sounds" and "PkLibrary" from the config folder into the data folder once; what cannot be
// moved stays and is tried again at the next call. Cheap when there is nothing to move.
void moveFromConfigFolder();

// A pad's file path in the old "Sounds" folder becomes the same file's path in the new one once the
// file is there; any other source is given back as it is.
juce::String movedPadSource (const juce::String& source);
} // namespace sfxfolders
