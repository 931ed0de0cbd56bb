// What the audio-health monitor reads of the processor.
#include "PluginProcessor.h"
#include "StandaloneHost.h"

juce::String LarimonAudioProcessor::audioDeviceSummary() const
{
    juce::String text;
    {
        const juce::ScopedLock sl (routingLock);
        text << deviceTypeName << " | " << inputDeviceName << " -> " << outputDeviceName;
    }
    if (auto* dm = standaloneDeviceManager())
        if (auto* device = dm->getCurrentAudioDevice())
            text << " | " << juce::String (juce::roundToInt (device->getCurrentSampleRate())) << " Hz / "
                 << juce::String (device->getCurrentBufferSizeSamples());
    return text;
}

int LarimonAudioProcessor::mixOutUnderrunCount() const
{
    return mixOutRing != nullptr ? mixOutRing->underruns.load() : 0;
}

support::SupportMonitor::Sources LarimonAudioProcessor::makeSupportSources()
{
    support::SupportMonitor::Sources s;
    s.deviceSummary = [this] { return audioDeviceSummary(); };
    s.xrunCount = [] { return standaloneXrunCount(); };
    s.musicState = [this] { return musicCaptureStateName(); };
    s.mixOutRunning = [this] { return isMixOutRunning(); };
    s.musicDropouts = [this] { return musicDropoutCount(); };
    s.mixOutUnderruns = [this] { return mixOutUnderrunCount(); };
    return s;
}
