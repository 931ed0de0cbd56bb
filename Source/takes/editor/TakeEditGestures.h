#pragma once

#include "takes/TakeEdit.h"

#include <utility>
#include <vector>

// The take editor's edits by hand, free of the window: trim and fade drags with their limits, the
// in and out points at the playhead, the new document of Reset, silences found by the noise
// clean-up, and the time and gain texts.
namespace takegestures
{
// "mm:ss", from an hour "h:mm:ss"; with tenths ".t" follows. Below 0 counts as 0.
juce::String formatTakeTime (double seconds, bool tenths);
// Seconds with one decimal on the tenths grid of formatTakeTime (0.35 gives "0.3", as 00:00.3
// does), for the lengths the range line and the toasts give beside those times. Below 0 is "0.0".
juce::String formatSeconds (double seconds);
// One decimal, "+" from 0.05, then " dB".
juce::String formatGainDb (double db);
// A text with placeholders whose values must not be split over two lines: the blanks of
// "%a% - %b%", "%b% (%c%" and "%c% s" become no-break spaces (textmeasure::breakLine keeps them).
juce::String keepValuesTogether (const juce::String& text);

// The kept range [start, end] of a take of that length.
std::pair<double, double> keptRange (const TakeEdit& edit, double length);
// Fades cut to the kept range: the fade-in to its length, the fade-out to what the fade-in leaves.
void cutFades (TakeEdit& edit, double length);

enum class Handle
{
    inLine,
    outLine,
    fadeIn,
    fadeOut
};
// A trim or fade handle dragged to t: the in point stays 0.5 s before the end, the out point 0.5 s
// after the start, fades never cross; then the fades are cut.
void dragHandle (TakeEdit& edit, Handle handle, double t, double length);
// The in point at the playhead (the current end written as the out point), or the out point.
void setInAt (TakeEdit& edit, double position, double length);
void setOutAt (TakeEdit& edit, double position, double length);

// What Reset leaves: no trim, no fades, lines at 0 dB and unmuted, normalised to -11 LUFS, and
// nothing else.
TakeEdit freshEdit();

// The noise clean-up's stretches added to a copy of the edit, one by one (each may be refused at
// the silence limit).
struct NoiseSilencing
{
    TakeEdit result;
    int added = 0, refused = 0;
    double addedSeconds = 0.0;
    bool changed = false;
};
NoiseSilencing silenceStretches (const TakeEdit& edit, const std::vector<std::pair<double, double>>& stretches);
} // namespace takegestures
