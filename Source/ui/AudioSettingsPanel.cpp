/*
 * Shows JUCE's device selector and, while the sound server is not running, a notice strip above
 * it. The device manager's change messages lead to updateNotice, which sets the text and lays out
 * again when visibility flips.
 */
#include "ui/AudioSettingsPanel.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/I18n.h"

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& manager)
    : devices (manager), selector (manager, 0, 2, 0, 2, false, false, true, false)
{
    notice.setJustificationType (juce::Justification::centredLeft);
    notice.setColour (juce::Label::textColourId, juce::Colour (0xffffc857));
    addChildComponent (notice);
    addAndMakeVisible (selector);
    devices.addChangeListener (this);
    // The listener only hears later changes, so the first state is read here.
    updateNotice();
}

AudioSettingsPanel::~AudioSettingsPanel()
{
    devices.removeChangeListener (this);
}

void AudioSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateNotice();
}

void AudioSettingsPanel::updateNotice()
{
    // Stays false when no sound server type is among the available ones.
    bool noServer = false;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (auto* server = dynamic_cast<mirel::platform::SoundServerDeviceType*> (type))
            noServer = ! server->isServerRunning();
    notice.setText (noServer ? mirel::platform::SoundServerDeviceType::noServerMessage() : juce::String(),
                    juce::dontSendNotification);
    // Changing visibility does not trigger resized, so the selector has to be moved explicitly.
    if (notice.isVisible() != noServer)
    {
        notice.setVisible (noServer);
        resized();
    }
}

void AudioSettingsPanel::resized()
{
    auto area = getLocalBounds();
    if (notice.isVisible())
        notice.setBounds (area.removeFromTop (32).reduced (12, 4));
    selector.setBounds (area);
}
