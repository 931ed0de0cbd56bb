// The 33 ms heartbeat and the AI Key switch.
#include "ui/PluginEditor.h"

#include "ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/StudioToast.h"
#include "ui/main/MainWindowFunctions.h"

void LarimonAudioProcessorEditor::timerCallback()
{
    // A recording that starts or stops changes the tool row.
    if (mainwindow::isRecording (processor) != layout.recordingShown)
    {
        resized();
        repaint (layout.toolRow);
    }

    auto* aiKey = processor.parameters.getRawParameterValue (ParamIDs::AI_KEY);
    if (aiKey != nullptr && (aiKey->load() > 0.5f) != aiKeyActive)
        setAiKey (aiKey->load() > 0.5f);

    bool showing = false;
    {
        auto& toast = StudioToast::state();
        const juce::ScopedLock sl (toast.lock);
        showing = toast.showing && toast.isOver (this);
    }
    // One more repaint after the end erases it.
    if (showing || toastWasShowing)
        repaint();
    toastWasShowing = showing && StudioToast::isActive();
}

void LarimonAudioProcessorEditor::setAiKey (bool on)
{
    if (auto* p = processor.parameters.getParameter (ParamIDs::AI_KEY))
        if ((p->getValue() > 0.5f) != on)
            p->setValueNotifyingHost (on ? 1.0f : 0.0f);
    if (on == aiKeyActive)
        return;
    aiKeyActive = on;
    restyleKeyCombos();
    repaint();
}

void LarimonAudioProcessorEditor::showDeviceReconnected (const juce::String& deviceName)
{
    juce::ignoreUnused (deviceName);
}
