#pragma once

#include <juce_core/juce_core.h>

// The take editor's time axis: which seconds of the take the waveform area shows, the mapping
// between those seconds and the area's x, and the selection.
class TakeTimeView
{
public:
    static constexpr double minimumViewSeconds = 0.25;
    static constexpr double minimumSelection = 0.02;

    // The take's length in seconds (0 while unknown) and the waveform area's left edge and width.
    void setTakeLength (double seconds) { length = juce::jmax (0.0, seconds); }
    void setArea (int x, int width) { areaX = x; areaWidth = juce::jmax (0, width); }
    double takeLength() const { return length; }

    double viewStart() const { return start; }
    // 0 when the whole take is shown.
    double viewLength() const { return lengthShown; }
    double visibleSeconds() const;

    float timeToX (double t) const;
    double xToTime (int x) const;
    // Shows length seconds from start: at least 0.25 s (or the whole take when shorter); within
    // 1e-9 of the whole take it is the whole take, from 0. A negative start is 0.
    void setView (double start, double length);
    // Zooms by the factor keeping the time under its x.
    void zoomAt (double time, double factor);

    double selectionStart = 0.0, selectionEnd = 0.0;
    bool hasSelection() const { return selectionEnd - selectionStart >= minimumSelection; }
    void clearSelection() { selectionStart = selectionEnd = 0.0; }

private:
    double length = 0.0;
    double start = 0.0, lengthShown = 0.0;
    int areaX = 0, areaWidth = 0;
};
