#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModernLookAndFeel;

namespace assistant::ui
{
// The glowing outline the assistant puts around the controls it changed: full for about half a
// second, then fading out; it hides itself 1.5 s after the change. Its owner makes it a child
// covering the window (it takes no clicks) and keeps it on top.
class ChangeGlow : public juce::Component, public juce::Timer
{
public:
    explicit ChangeGlow (ModernLookAndFeel& lookAndFeel);

    // Milliseconds of a monotonic clock; tests step their own.
    std::function<double()> clock;

    // Glows around the areas (in this component's coordinates) from now on; nothing shows for an
    // empty list.
    void glow (const juce::Array<juce::Rectangle<int>>& newAreas);

    // Strength of the glow at a time (1 at first, 0 from 1.5 s after the start).
    static float strengthAt (double elapsedMs);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    ModernLookAndFeel* lookAndFeel;
    juce::Array<juce::Rectangle<int>> areas;
    double startMs = 0.0;

private:
    double now() const;
};
} // namespace assistant::ui
