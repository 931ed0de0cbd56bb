#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mireltest
{
// A mouse event at a point of the component (pressed there too), for calling its mouse
// handlers directly; `dragged` marks a release or move after the mouse moved since the press.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(),
                             now, 1, dragged);
}
} // namespace mireltest
