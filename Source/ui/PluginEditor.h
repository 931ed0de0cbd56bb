#pragma once

#include "ModernLookAndFeel.h"
#include "ui/StudioModal.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class LarimonAudioProcessor;

// The main window's content: the processor's editor.
class LarimonAudioProcessorEditor : public juce::AudioProcessorEditor, private theme::Listener, private juce::Timer
{
public:
    explicit LarimonAudioProcessorEditor (LarimonAudioProcessor&);
    ~LarimonAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    // Asks "Quit Mirel Studio?" in the modal window; calls onDone only when the user chooses
    // "Quit". While the question is open, a new request brings it to the front and drops its onDone.
    void confirmQuit (std::function<void()> onDone);
    bool isQuitConfirmationOpen() const;

    ModernLookAndFeel& getModernLookAndFeel() { return lookAndFeel; }
    StudioModal& getModal() { return modal; }

private:
    void themeChanged() override;
    // Repaints while a toast shows over this window.
    void timerCallback() override;

    void showAudioSettings();

    LarimonAudioProcessor& processor;
    // Made before and destroyed after every child that draws with it.
    ModernLookAndFeel lookAndFeel;
    StudioModal modal { lookAndFeel };
    juce::Component::SafePointer<juce::Component> quitQuestion;
    juce::TextButton audioSettingsButton;
    bool toastWasShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarimonAudioProcessorEditor)
};
