#pragma once

#include <juce_core/juce_core.h>

// Pieces of the support report that the main window gathers, as plain functions.
namespace supportcontent
{
// The wrapper's name by JUCE's number (0 "Undefined" .. 8 "LV2"); a larger number as its digits.
juce::String wrapperTypeName (int wrapperType);

// Physical memory in gigabytes with one decimal, from JUCE's figure in MiB.
double ramGigabytes (int memoryMegabytes);

// The build's processor architecture in the report's words ("x64" for x86_64).
juce::String buildArchitecture();

// "C3 - G4" from whole MIDI notes; empty when the lowest is negative (no range measured).
juce::String singerRangeText (int lowNote, int highNote);

// {"folder": the take folder's name, "recording": its "recording.json" parsed (void when broken)}.
juce::var lastTakeObject (const juce::File& recordingJson);

// The home folder's path without trailing "/" or "\" characters.
juce::String homePathForScrubbing (const juce::String& home);
} // namespace supportcontent
