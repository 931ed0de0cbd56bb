#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

// The dimming layer a compact modal lays over its anchor: a blurred, tinted picture of it that
// fades in and closes the modal when clicked.
class ModalBackdrop : public juce::Component, private juce::Timer
{
public:
    explicit ModalBackdrop (ModernLookAndFeel* lookAndFeel);
    ~ModalBackdrop() override;

    std::function<void()> onClick;

    void showOver (juce::Component& target);
    void hide();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    ModernLookAndFeel* lookAndFeel;
    juce::Image snapshot;
    double fadeStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalBackdrop)
};
