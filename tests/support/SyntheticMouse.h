#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mireltest
{
// A mouse event at p in c's coordinates, as the component's own handlers receive it.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {},
                                      int clicks = 1, juce::Point<int> downAt = { -1, -1 })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto down = (downAt == juce::Point<int> (-1, -1) ? p : downAt).toFloat();
    return juce::MouseEvent (source, p.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks,
                             false);
}
} // namespace mireltest
