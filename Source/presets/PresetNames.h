#pragma once

#include <juce_core/juce_core.h>

// Line breaks and tabs become blanks, runs of blanks collapse to one, the ends are trimmed and
// the name is cut to its first 24 code points. Shared by user presets and singer names.
juce::String sanitisePresetName (const juce::String& text);

// Texts of shared presets: carriage returns and tabs are removed (with collapse also line feeds,
// and pairs of blanks become one), the ends trimmed, cut to maxLength code points, trimmed again.
juce::String cleanPresetText (const juce::String& text, int maxLength, bool collapse);

// Lower-case folding that does not depend on the process locale (towlower leaves Vietnamese
// capitals alone under LC_CTYPE "C"): ASCII, Latin-1, Latin Extended-A and B letters of
// Vietnamese, Vietnamese Latin Extended Additional, Greek and Cyrillic.
juce::juce_wchar foldCaseChar (juce::juce_wchar c) noexcept;
juce::String foldCase (const juce::String& text);

// True when both texts are equal after foldCase.
bool equalsIgnoringCase (const juce::String& a, const juce::String& b);

// Index of the first entry equal to text without regard to case, else -1.
int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& text);
