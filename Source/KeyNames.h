#pragma once

#include <juce_core/juce_core.h>

// Names of notes, scales and keys, as the key row and the score displays write them.
namespace effectchoices
{
// "C" ... "B" (not translated).
const juce::StringArray& noteNames();

// Untranslated scale name of a SCALE choice index; any other number is "Custom".
juce::String scaleName (int scale);

// Note name of the root (taken modulo 12, also for negative roots), a space, the scale name.
juce::String keyName (int root, int scale);
} // namespace effectchoices
