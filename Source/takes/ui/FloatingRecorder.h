#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

class LarimonAudioProcessor;

// The state properties of the floating record button.
int readFloatingRecorderMode (LarimonAudioProcessor& processor);    // 0 while recording, 1 always, 2 never
int readFloatingRecorderSize (LarimonAudioProcessor& processor);    // 0..3
bool readFloatingRecorderSnap (LarimonAudioProcessor& processor);
double readFloatingRecorderOpacity (LarimonAudioProcessor& processor); // 0.2..1, default 0.8

// The program's floating record button: a small tool window above every other window that never
// takes the focus, drawing a record dot. Clicking the dot toggles the take; in its saved state a
// click opens the take.
class FloatingRecorder : public juce::Component, private juce::Timer
{
public:
    FloatingRecorder (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~FloatingRecorder() override;

    std::function<void()> onRecordToggled, onTracksClicked, onOpenWindow, onOpenTake;

    enum State { idle = 0, recording = 1, saved = 2 };
    int state = idle;
    double savedSeconds = 0.0;
    double savedUntilMs = 0.0; // high-resolution clock
    bool hiddenByUser = false;
    bool compactMode = false;

    static float scaleForSize (int sizeStep);
    // Sizes the button by the stored size step.
    void updateLayout();
    // Shown unless compact mode is on, the mode is "Off", the user hid it, or the mode is "Show
    // while recording" and it is idle.
    void updateVisibility();
    bool shouldBeVisible() const;

    // Kept for the settings; they do nothing yet.
    void closeExtras() {}
    void snapToNearerSide() {}
    void keepInsideScreen() {}
    void storePosition() {}
    void setWaitingOpacity (float alpha);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    bool styled = false;

    JUCE_DECLARE_NON_COPYABLE (FloatingRecorder)
};
