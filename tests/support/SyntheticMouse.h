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

// A mouse event for calling a component's handlers directly: at `position` in its coordinates,
// pressed at `downPosition`, with the given buttons and modifiers.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, juce::Point<float> downPosition = { -1.0f, -1.0f },
                                      bool dragged = false)
{
    if (downPosition.x < 0.0f && downPosition.y < 0.0f)
        downPosition = position;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             downPosition, now, 1, dragged);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y, juce::ModifierKeys mods = {})
{
    return mouseEventAt (component, juce::Point<float> ((float) x, (float) y), mods);
}

// Counts the repaints a component asks for (it takes no part in painting). Fitted with
// watchRepaints, which hands it to the component (the component owns it).
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; ++wholeRequests; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++requests;
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    int requests = 0;
    int wholeRequests = 0;                     // of them, for the whole component
    std::vector<juce::Rectangle<int>> areas;   // the others' areas, in the component's coordinates
};

inline RepaintCounter& watchRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter();
    component.setVisible (true);
    component.setCachedComponentImage (counter);   // repaints once itself
    counter->requests = 0;
    return *counter;
}
} // namespace mireltest

namespace mireltest
{
// A bare desktop window at a fixed place on the screen holding one component, for tests that
// click with XTest.
class TestWindow : public juce::Component
{
public:
    TestWindow (juce::Component& content, juce::Rectangle<int> screenBounds)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        setBounds (screenBounds);
        content.setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
        toFront (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Screen position of a point of a component inside.
    static juce::Point<int> onScreen (juce::Component& c, int x, int y) { return c.localPointToGlobal (juce::Point<int> (x, y)); }
};
} // namespace mireltest

namespace mireltest
{
// A mouse event at p in c's coordinates, as the component's own handlers receive it.
inline juce::MouseEvent mouseEventIn (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {},
                                      int clicks = 1, juce::Point<int> downAt = { -1, -1 })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto down = (downAt == juce::Point<int> (-1, -1) ? p : downAt).toFloat();
    return juce::MouseEvent (source, p.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks,
                             false);
}
} // namespace mireltest
