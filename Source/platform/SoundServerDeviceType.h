#pragma once

#include "platform/SoundServerDeviceList.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>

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

    // The names the device manager and every stored setup use, in no language: the type's, and
    // that of the first entry of both lists, which follows the server's default device.
    static constexpr const char* typeId = "Sound server";
    static constexpr const char* defaultDeviceId = "Default";

    // Both in the current language, for showing only.
    static juce::String displayName();
    static juce::String defaultDeviceName();

    // A fixed name for a type or device name in any of the program's languages (older versions
    // stored them translated); other names are returned as they are.
    static juce::String fixedTypeName (const juce::String& name);
    static juce::String fixedDeviceName (const juce::String& typeName, const juce::String& name);
    // What the interface shows for a fixed name; other names are returned as they are.
    static juce::String shownName (const juce::String& name);
    // Puts the fixed names into a device manager's stored setup ("DEVICESETUP").
    static void useFixedNames (juce::XmlElement& deviceSetup);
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

    // Counts the server's sink, source and server events the watcher heard, and its connections
    // made and lost: what was read from the server before the count last moved may be out of date.
    // -1 while no watcher runs (before the first scan).
    int serverChangeCount() const { return isThreadRunning() ? serverChanges.load() : -1; }

private:
    void handleAsyncUpdate() override;
    void run() override;
    void publish (const SoundServerDeviceList& list);

    mutable juce::CriticalSection lock;
    SoundServerDeviceList shown, latest;
    bool scanned = false;
    const juce::String defaultName;
    std::atomic<int> serverChanges { 0 };

    JUCE_DECLARE_NON_COPYABLE (SoundServerDeviceType)
};

// Gives the device manager the program's types, in order: the sound server, ALSA, JACK. Any
// device that is open is closed and the types the manager made on its own are removed.
void installProgramAudioDeviceTypes (juce::AudioDeviceManager& manager);
} // namespace mirel::platform
