#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The main window: JUCE's standalone window without title bar or border, so the editor fills it.
class FramelessStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    FramelessStandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings);

    juce::BorderSize<int> getBorderThickness() override { return {}; }
    juce::BorderSize<int> getContentComponentBorder() override { return {}; }

    void closeButtonPressed() override;

    // Saves the processor state ("filterState") and quits.
    void quitNow();

    void applyFramelessSetUp();

private:
    FramelessStandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings,
                               std::shared_ptr<juce::XmlElement> savedAudioSetup);
};
