#pragma once

// What the X server says of a window's shape (the Shape extension).

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace mireltest
{
// The window's bounding shape holds the point, in the window's own pixels.
inline bool windowShapeHolds (::Display* display, ::Window window, juce::Point<int> p)
{
    int count = 0, ordering = 0;
    auto* rects = XShapeGetRectangles (display, window, ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count; ++i)
        inside = inside || juce::Rectangle<int> (rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains (p);
    if (rects != nullptr)
        XFree (rects);
    return inside;
}
} // namespace mireltest
