// Audio devices: the device picture and the ways to the device settings.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/AudioRoutingPanel.h"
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
    selector->setSize (720, 452);
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    auto hooks = makeAudioRoutingCallbacks (processor, *devices, *this, [self] {
        if (self != nullptr)
        {
            self->refreshDeviceStatus();
            self->repaint();
        }
    });
    auto panel = std::make_unique<AudioRoutingPanel> (processor, *devices, *lookAndFeel, std::move (hooks),
                                                      std::move (selector));
    auto* content = new juce::Viewport();
    content->setViewedComponent (panel.release(), true);
    content->setScrollBarsShown (true, false);
    content->getViewedComponent()->setSize (820, content->getViewedComponent()->getHeight());
    content->setSize (820 + content->getScrollBarThickness(), 640);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = TRANS ("Audio Routing");
    options.dialogBackgroundColour = lookAndFeel->palette.sectionBg;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}
