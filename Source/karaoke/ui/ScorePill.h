#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModernLookAndFeel;

namespace karaokescore
{
// The karaoke window's scoring switch: the left part turns scoring on or off, the arrow in the
// rightmost 22 px opens the score settings.
class ScorePill : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int arrowWidth = 22;
    static constexpr int pillHeight = 26;

    explicit ScorePill (ModernLookAndFeel& lookAndFeel);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // The pill inside the component, vertically centred.
    juce::Rectangle<int> pillBounds() const;

    std::function<bool()> isOn; // unset: off
    std::function<void()> onToggle, onSettings;

private:
    ModernLookAndFeel& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (ScorePill)
};
} // namespace karaokescore
