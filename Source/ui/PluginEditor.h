#pragma once

#include "ModernLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class LarimonAudioProcessor;

// The main window's content: the processor's editor.
class LarimonAudioProcessorEditor : public juce::AudioProcessorEditor, private theme::Listener
{
public:
    explicit LarimonAudioProcessorEditor (LarimonAudioProcessor&);
    ~LarimonAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Asks "Quit Mirel Studio?"; calls onDone only when the user chooses "Quit". While a
    // confirmation is open, a new request brings it to the front and drops its onDone.
    void confirmQuit (std::function<void()> onDone);
    bool isQuitConfirmationOpen() const { return quitDialog != nullptr; }

    ModernLookAndFeel& getModernLookAndFeel() { return lookAndFeel; }

private:
    class QuitDialog;
    void themeChanged() override;

    void closeQuitDialog();

    void showAudioSettings();

    // Made before and destroyed after every child that draws with it.
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<QuitDialog> quitDialog;
    juce::TextButton audioSettingsButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LarimonAudioProcessorEditor)
};
