#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

class LarimonAudioProcessor;

// Captures the system's (or one application's) sound as the processor's music input. The owner
// starts the thread right after making it; the destructor ends it.
class SystemAudioLoopbackCapture : public juce::Thread
{
public:
    explicit SystemAudioLoopbackCapture (LarimonAudioProcessor& owner);
    ~SystemAudioLoopbackCapture() override;

    // The next loop of the thread re-opens its source with the current settings.
    void requestReopen();

    // Guarded by lock.
    juce::CriticalSection lock;
    juce::StringArray deviceList;
    juce::String currentDeviceName { "System Audio (WASAPI Loopback)" };
    juce::String systemOutputName;
    juce::String statusText;

    std::atomic<int> targetDeviceIndex { -1 }; // -1 = automatic
    std::atomic<bool> manualDevice { false };
    std::atomic<bool> dawMode { false };
    std::atomic<bool> reopenRequested { false };
    std::atomic<int> reopenCount { 0 };

private:
    void run() override;

    LarimonAudioProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE (SystemAudioLoopbackCapture)
};
