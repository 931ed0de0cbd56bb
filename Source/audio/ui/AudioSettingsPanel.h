#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The program's audio device settings: JUCE's device selector, with a notice above it while the
// desktop's sound server does not answer. The panel follows the selector's height so that the
// page showing it can scroll it.
class AudioSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    // Channels offered: at least two each way, more when the processor has more.
    explicit AudioSettingsPanel (juce::AudioDeviceManager& manager, const juce::AudioProcessor* processor = nullptr);
    ~AudioSettingsPanel() override;

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelChanged(); }

    // The notice shown above the selector; empty while the sound server answers.
    juce::String noticeText() const { return notice.getText(); }
    juce::AudioDeviceSelectorComponent& getSelector() { return selector; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateNotice();
    int noticeHeight() const { return notice.isVisible() ? 32 : 0; }
    void followSelectorHeight();

    juce::AudioDeviceManager& devices;
    juce::Label notice;
    juce::AudioDeviceSelectorComponent selector;
    bool resizingSelector = false;
};
