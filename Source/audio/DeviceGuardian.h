#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <functional>
#include <map>

class LarimonAudioProcessor;

// Keeps the user's preferred audio device setup: learns it once a setup has been healthy for a
// while, stores it under "preferredAudioSetup", holds the microphone and mutes the output while the
// device is missing or stalled, and puts the setup back when the device is listed again.
// Message thread only; time comes from the clock it is given (seconds).
class DeviceGuardian : public juce::ChangeListener, public juce::Timer
{
public:
    struct Setup
    {
        juce::String type, input, output;
        juce::String inChans, outChans; // active channels in base 2, highest first; empty = not given
        double rate = 0.0;
        int buffer = 0;

        bool namesDevice() const;
        bool onSameDevices (const Setup& other) const;
        bool isValidForStoring() const;
        juce::String toXmlText() const;
        static Setup fromXmlText (const juce::String& text); // empty for anything not a setup
    };

    using Clock = std::function<double()>;

    // The clock defaults to the high-resolution counter.
    DeviceGuardian (juce::AudioDeviceManager& deviceManager, LarimonAudioProcessor& processor, Clock clock = {});
    ~DeviceGuardian() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void publishState();
    void stopRecovery();
    void hideRecoveryNotice();
    void useDefaultInput();
    void acknowledgeSilentDevice();

    // The preferred input device, or its output when it has no input.
    juce::String preferredDeviceName() const;

    // A single active channel gets its neighbour; maxChannels 0 = no limit.
    static juce::BigInteger pairChannels (const juce::BigInteger& channels, int maxChannels);

    std::function<void()> onChange;
    std::function<void (const juce::String&)> onRestored;

    // Read by the main window.
    int state = 0; // 0 idle, 1 waiting for the preferred device, 2 restore issued, 3 stopped by the user
    bool recoveryHidden = false, usingDefaultInput = false, missingAtStart = false, silentNotice = false;
    // Set before each onRestored call: the recovery began at start (the device was not there yet),
    // so nothing was disconnected.
    bool restoredAtStart = false;
    Setup preferred, fallback;

private:
    // Counts device starts: a device reopened at the same address still changes the fingerprint.
    struct OpenCounter : juce::AudioIODeviceCallback
    {
        std::atomic<int> opens { 0 };
        void audioDeviceAboutToStart (juce::AudioIODevice*) override { opens.fetch_add (1); }
        void audioDeviceStopped() override {}
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int ch = 0; ch < numOut; ++ch)
                if (out[ch] != nullptr)
                    juce::FloatVectorOperations::clear (out[ch], n);
        }
    };

    void check();
    void rescanPreferredType (double now);
    bool isListed (const Setup& setup);
    Setup currentSetup() const;
    juce::String currentFingerprint() const;
    void adopt (const Setup& cur);
    void restore();
    void restored();
    void fixInputPairing();
    void fixOutputChannels();
    void restartMixOut();
    void reportShown();

    juce::AudioDeviceManager& deviceManager;
    LarimonAudioProcessor& processor;
    Clock clock;
    OpenCounter openCounter;

    double stateTime = 0.0;
    int lastCallbackCount = 0;
    double lastCallbackTime = 0.0, lastChangeTime = 0.0, createdTime = 0.0;
    juce::String fingerprint, inputFixFingerprint, outputFixFingerprint;
    bool recoveryNoticeShown = false, defaultInputNoticeShown = false, silentNoticeShown = false;
    juce::String deviceSummary, acknowledgedSummary;

    // Fresh device lists of types whose own list does not follow hot-plugging (ALSA).
    std::map<juce::String, std::pair<juce::StringArray, juce::StringArray>> rescannedNames;
    double lastRescanTime = -1.0e9;
    bool lastHealthy = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceGuardian)
};
