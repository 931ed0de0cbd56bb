#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModernLookAndFeel;

// The favourite star of a preset beside a preset selector.
class PresetStarButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit PresetStarButton (ModernLookAndFeel& lookAndFeel);

    std::function<void()> onClick;
    bool favourite = false;

    ModernLookAndFeel& getModernLookAndFeel() const { return *lf; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // A click: released inside, without the mouse having moved since the press.
    void mouseUp (const juce::MouseEvent&) override;

private:
    ModernLookAndFeel* lf;
};
