/*
 * Maps between seconds of the take and x positions and keeps the visible part inside the take,
 * where a lengthShown of 0 means the whole of it.
 */
#include "takes/editor/TakeTimeView.h"

double TakeTimeView::visibleSeconds() const
{
    return lengthShown > 0.0 && lengthShown < length ? lengthShown : length;
}

float TakeTimeView::timeToX (double t) const
{
    const auto v = visibleSeconds();
    if (length <= 0.0 || v <= 0.0)
        return (float) areaX;
    return (float) (areaX + (t - start) / v * areaWidth);
}

double TakeTimeView::xToTime (int x) const
{
    if (length <= 0.0 || areaWidth <= 0)
        return 0.0;
    return juce::jlimit (0.0, length, start + visibleSeconds() * (x - areaX) / areaWidth);
}

void TakeTimeView::setView (double newStart, double newLength)
{
    if (length <= 0.0)
        return;
    const auto clamped = juce::jlimit (juce::jmin (length, minimumViewSeconds), length, newLength);
    lengthShown = std::abs (clamped - length) <= 1e-9 ? 0.0 : clamped;
    // In a take of 60 s with a view of 10, a start of 55 becomes 50.
    start = lengthShown > 0.0 && newStart >= 0.0 ? juce::jmin (newStart, length - clamped) : 0.0;
}

void TakeTimeView::zoomAt (double time, double factor)
{
    const auto v = visibleSeconds();
    if (v <= 0.0 || factor <= 0.0)
        return;
    const auto newLength = v / factor;
    const auto kept = juce::jlimit (juce::jmin (length, minimumViewSeconds), length, newLength);
    // The share of the view before time stays the same: 25 in a view of 20 to 30 with factor 2
    // gives a start of 25 - 5 * 5 / 10 = 22.5. The start uses kept, not newLength, so a view
    // already at its limit does not drift.
    setView (time - kept * (time - start) / v, newLength);
}
