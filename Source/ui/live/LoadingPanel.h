#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModernLookAndFeel;

namespace mrlive
{
// The turning icon and "Preparing Livestream..." until the page's screens exist.
class LoadingPanel : public juce::Component, public juce::Timer
{
public:
    explicit LoadingPanel (ModernLookAndFeel& lookAndFeel);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    float angle = 0.0f; // radians

private:
    ModernLookAndFeel& lf;
};
} // namespace mrlive
