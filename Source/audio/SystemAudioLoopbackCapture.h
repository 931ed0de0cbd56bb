#pragma once

#include "platform/SystemAudio.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <vector>

class LarimonAudioProcessor;

// Captures what a playback device of the sound server plays as the processor's music input. Each
// pass picks the device (the default, the user's pick, or a substitute), leaves the program's own
// streams out when that device is also the program's output, and records until something asks for
// a new pass. The owner starts the thread right after making it; the destructor ends it and puts
// back the default device it found, when the rule allows.
class SystemAudioLoopbackCapture : public juce::Thread
{
public:
    explicit SystemAudioLoopbackCapture (LarimonAudioProcessor& owner);
    ~SystemAudioLoopbackCapture() override;

    // The next loop of the thread re-opens its source with the current settings.
    void requestReopen();

    // Records the device at this index of deviceList (-1 = automatic). The index is turned into
    // the device's id at once, so a list that changes meanwhile cannot swap the device.
    void pickDevice (int index);

    // Makes the device the default playback device and remembers it as the one this capture set.
    // The program's own streams stay on the devices they played on.
    void switchDefaultPlaybackDevice (const juce::String& deviceId);

    juce::String getLastSetDefaultId() const;

    // The music source's name until a device is recorded, and without a capture.
    static constexpr const char* placeholderName = "System Audio (Loopback)";

    // Guarded by lock.
    juce::CriticalSection lock;
    juce::StringArray deviceList;
    juce::StringArray deviceIds;      // the sink id of each entry of deviceList
    juce::String requestedDeviceId;   // the id behind targetDeviceIndex while manualDevice is set
    juce::String currentDeviceName { placeholderName };
    juce::String systemOutputName;
    juce::String statusText;
    juce::String lastSetDefaultId;

    std::atomic<int> targetDeviceIndex { -1 }; // -1 = automatic
    std::atomic<bool> manualDevice { false };
    std::atomic<bool> dawMode { false };
    std::atomic<bool> reopenRequested { false };
    std::atomic<int> reopenCount { 0 };
    std::atomic<int> passCount { 0 };

    // Capture thread only.
    juce::String initialDefaultId, syncSpeakersId;

    static constexpr int maxPacketFrames = 16384;
    static constexpr int dawCheckMs = 2500;
    // Longest wait for the server while no packet comes; the meters fall after musicQuietMs. Once
    // they are down the wait is idleWaitMs (a packet ends it at once; a reopen or the end waits).
    static constexpr int serverWaitMs = 10, musicQuietMs = 40, idleWaitMs = 100;
    static constexpr int leaveOutTimeoutMs = 3000;

private:
    void run() override;
    void runPass();
    void restoreDefaultDevice();
    void decayMusicMeters();
    bool musicMetersDown() const;

    LarimonAudioProcessor& owner;
    std::vector<float> packetLeft, packetRight;

    JUCE_DECLARE_NON_COPYABLE (SystemAudioLoopbackCapture)
};

// True when a running program's name starts with "cubase", "nuendo" or "asiolink" (any case).
bool isCubaseOrAsioLinkRunning();

// True for the speaker names of an ASIO virtual-speaker driver ("Speakers 01" .. "04", "ASIOVADPRO").
bool isAsioVirtualSpeakerName (const juce::String& name);

// A device worth recording instead: named, not the excluded one, no virtual speaker, cable or app device.
bool isUsableLoopbackEndpoint (const juce::String& excludedName, const juce::String& name);

// The default device when usable, else the first usable one in list order; -1 when none is.
int pickFallbackRenderEndpoint (const juce::StringArray& names, int defaultIndex, const juce::String& excludedName);
