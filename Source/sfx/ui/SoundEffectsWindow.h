#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LarimonAudioProcessor;
class ModernLookAndFeel;
class StudioModal;

// The sound pads window. Until the pads come it shows a page that says so; showing, closing and
// the saved bounds already behave as the pads window will.
class SoundEffectsWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    SoundEffectsWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, StudioModal& modal);
    ~SoundEffectsWindow() override;

    // Restores the saved bounds (else beside the component), shows the window and starts its timer.
    void showNear (juce::Component& component);
    // Saves changed bounds into the quick actions' state, stops the timer, hides, tells the owner.
    void close();

    void closeButtonPressed() override { close(); }
    bool keyPressed (const juce::KeyPress& key) override;

    // The size the pads window opens with.
    static constexpr int openWidth = 640, openHeight = 430;

    // Called after the window was shown or hidden.
    std::function<void()> onVisibilityChanged;

    bool isTicking() const { return isTimerRunning(); }
    int tickCount() const { return ticks; }

private:
    void timerCallback() override { ++ticks; }

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    int ticks = 0;

    JUCE_DECLARE_NON_COPYABLE (SoundEffectsWindow)
};
