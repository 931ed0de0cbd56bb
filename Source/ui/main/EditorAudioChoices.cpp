// Device choices of the main window: the Audio Routing hooks plus the window's own steps.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "audio/ui/AudioRoutingPanel.h"
#include "ui/StudioToast.h"

namespace
{
// The shared hook bodies, acting for the window; after each change the window refreshes its
// device picture and repaints.
AudioRoutingPanel::Callbacks windowHooks (LarimonAudioProcessorEditor& editor, LarimonAudioProcessor& processor,
                                          juce::AudioDeviceManager& devices)
{
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (&editor);
    return makeAudioRoutingCallbacks (processor, devices, editor, [self] {
        if (self != nullptr)
        {
            self->refreshDeviceStatus();
            self->requestRepaint();
        }
    });
}
} // namespace

void LarimonAudioProcessorEditor::chooseInputDevice (const juce::String& name)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onInputDevice (name);
}

void LarimonAudioProcessorEditor::chooseOutputDevice (const juce::String& name)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onMonitorOutput (name);
}

void LarimonAudioProcessorEditor::chooseLivestreamOutput (const juce::String& name)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onLivestreamOutput (name);
}

bool LarimonAudioProcessorEditor::refuseOutputIfMicrophone (const juce::String& name)
{
    auto* devices = audioDevices();
    return devices != nullptr && refuseOutputOnMicrophone (processor, *devices, this, name);
}

void LarimonAudioProcessorEditor::releaseMusicSourceIfOwnOutput (const juce::String& name)
{
    juce::ignoreUnused (name); // the capture's own-output test knows the sink the program plays into
    releaseOwnOutputMusicSource (processor, this);
}

void LarimonAudioProcessorEditor::chooseMusicSourceIndex (int index)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onMusicCaptureDevice (index);
    else
        processor.selectMusicCaptureDevice (index);
    // Choosing a source always turns the background music on.
    processor.controls.musicMixedIn.store (true);
    requestRepaint();
}

void LarimonAudioProcessorEditor::chooseMusicApp (const juce::String& name)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onMusicApp (name);
    else
        processor.setMusicApp (name);
    processor.controls.musicMixedIn.store (true);
    requestRepaint();
}

void LarimonAudioProcessorEditor::chooseDawCable (const juce::String& name)
{
    if (auto* devices = audioDevices())
        windowHooks (*this, processor, *devices).onDawCable (name);
}
