#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The program's audio device settings: JUCE's device selector, with a notice above it while the
// desktop's sound server does not answer.
class AudioSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    explicit AudioSettingsPanel (juce::AudioDeviceManager& manager);
    ~AudioSettingsPanel() override;

    void resized() override;

    // The notice shown above the selector; empty while the sound server answers.
    juce::String noticeText() const { return notice.getText(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateNotice();

    juce::AudioDeviceManager& devices;
    juce::Label notice;
    juce::AudioDeviceSelectorComponent selector;
};
