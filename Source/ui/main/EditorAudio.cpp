// Audio devices: the device picture and the ways to the device settings.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/AudioSettingsPanel.h"

void LarimonAudioProcessorEditor::preferFocusriteDevices() {}

void LarimonAudioProcessorEditor::refreshDeviceStatus() {}

void LarimonAudioProcessorEditor::openAudioRouting() {}

void LarimonAudioProcessorEditor::showAudioSettings()
{
    auto* devices = standaloneDeviceManager();
    if (devices == nullptr)
        return;
    auto selector = std::make_unique<AudioSettingsPanel> (*devices);
    selector->setSize (520, 452);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = TRANS ("Audio settings");
    options.dialogBackgroundColour = lookAndFeel->palette.sectionBg;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}
