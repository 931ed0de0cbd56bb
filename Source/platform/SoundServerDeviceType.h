#pragma once

#include "platform/SoundServerDeviceList.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace mirel::platform
{
// The program's audio device type on the desktop's sound server (PulseAudio, or PipeWire through
// its PulseAudio front): the server's sources and sinks by their friendly names, each list led by
// "Default", which follows the server's default device. A watcher thread keeps the lists current
// and tells the device manager when they change; a missing server gives empty lists.
class SoundServerDeviceType : public juce::AudioIODeviceType, private juce::AsyncUpdater, private juce::Thread
{
public:
    SoundServerDeviceType();
    ~SoundServerDeviceType() override;

    // The type's name in the current language, as given to the device manager.
    static juce::String displayName();
    // The first entry of both lists.
    static juce::String defaultDeviceName();
    // What the device settings show when no sound server answers.
    static juce::String noServerMessage();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Whether the server answered at the last look.
    bool isServerRunning() const;
    SoundServerDeviceList currentList() const;

private:
    void handleAsyncUpdate() override;
    void run() override;
    void publish (const SoundServerDeviceList& list);

    mutable juce::CriticalSection lock;
    SoundServerDeviceList shown, latest;
    bool scanned = false;
    const juce::String defaultName;

    JUCE_DECLARE_NON_COPYABLE (SoundServerDeviceType)
};

// Gives the device manager the program's types, in order: the sound server, ALSA, JACK. Any
// device that is open is closed and the types the manager made on its own are removed.
void installProgramAudioDeviceTypes (juce::AudioDeviceManager& manager);
} // namespace mirel::platform
