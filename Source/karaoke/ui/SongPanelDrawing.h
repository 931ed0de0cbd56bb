#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

struct ThemePalette;

// Effect marker kinds: 0 key change (a point), 1 vibrato ending, 2 lo-fi, 3 big reverb, 4 harmony
// (ranges). Other types have no name, no icon and the secondary text colour.
juce::String markerTypeName (int type);
// "+1 tone" for a key change of 2 semitones; "3 s", "0.5 s" for the others.
juce::String markerValueText (int type, float value);
juce::Colour markerColour (const ThemePalette& palette, int type);
bool isRangeMarker (int type);
void paintMarkerIcon (juce::Graphics& g, int type, juce::Point<float> centre, float size, juce::Colour colour);

// The time scale's major and minor steps in seconds for a density; minor 0 when none.
std::pair<int, int> timeScaleSteps (double pixelsPerSecond);

// The tracks a take records for a stem mask: 1..4 for the menu's four choices, else the set bits.
int takeTrackCount (int stemMask);
// The menu choice 1..4 whose mask the stems match; 0 when none.
int tracksPerTakeChoice (int stemMask);
