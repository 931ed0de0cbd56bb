#include "audio/ui/AudioSettingsPanel.h"
#include "ModernLookAndFeel.h"
#include "platform/SoundServerDeviceType.h"
#include "I18n.h"

namespace
{
int channelsOf (const juce::AudioProcessor* processor, bool input)
{
    if (processor == nullptr)
        return 2;
    return juce::jmax (2, input ? processor->getTotalNumInputChannels() : processor->getTotalNumOutputChannels());
}
} // namespace

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& manager, const juce::AudioProcessor* processor)
    : devices (manager),
      selector (manager, 0, channelsOf (processor, true), 0, channelsOf (processor, false), true, false, true, false)
{
    notice.setJustificationType (juce::Justification::centredLeft);
    notice.setColour (juce::Label::textColourId, juce::Colour (0xffffc857));
    addChildComponent (notice);
    addAndMakeVisible (selector);
    devices.addChangeListener (this);
    updateNotice();
    setSize (600, 400);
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
    bool noServer = false;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (auto* server = dynamic_cast<mirel::platform::SoundServerDeviceType*> (type))
            noServer = ! server->isServerRunning();
    notice.setText (noServer ? mirel::platform::SoundServerDeviceType::noServerMessage() : juce::String(),
                    juce::dontSendNotification);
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
        notice.setBounds (area.removeFromTop (noticeHeight()).reduced (12, 4));
    resizingSelector = true;
    selector.setBounds (area);
    resizingSelector = false;
    followSelectorHeight();
}

void AudioSettingsPanel::lookAndFeelChanged()
{
    // The theme's warning colour where the program's look is in use.
    if (auto* lf = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
        notice.setColour (juce::Label::textColourId, lf->palette.accentAmber);
}

void AudioSettingsPanel::childBoundsChanged (juce::Component* child)
{
    if (! resizingSelector && child == &selector)
        followSelectorHeight();
}

void AudioSettingsPanel::followSelectorHeight()
{
    const int wanted = noticeHeight() + selector.getHeight();
    if (wanted != getHeight())
        setBounds (getX(), getY(), getWidth(), wanted);
}
