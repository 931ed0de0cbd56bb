#pragma once

#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"

#include <juce_core/juce_core.h>

// The key of one coloured-loudness measurement: the preview load it is for (a number that grows with
// every load, so a new audio object never passes for the old one even at the same address), the
// whole document, and each line file's path with its stamp (nanoseconds, size, inode). Compared as
// exact texts.
juce::String colourLoudnessKey (juce::uint64 load, const TakeEdit& edit, const TakeFiles& files);
// The same with the document given as a text that changes with it (the take editor keeps one).
juce::String colourLoudnessKey (juce::uint64 load, const juce::String& editText, const TakeFiles& files);
