// What the audio-health monitor reads of the processor.
#include "PluginProcessor.h"
#include "StandaloneHost.h"

// Builds "type | input -> output" and adds the sample rate and buffer size only while the
// standalone program has a device open; a plug-in gets the names alone.
juce::String LarimonAudioProcessor::audioDeviceSummary() const
{
    juce::String text;
    {
        const juce::ScopedLock sl (routing.routingLock);
        text << routing.deviceTypeName << " | " << routing.inputDeviceName << " -> " << routing.outputDeviceName;
    }
    if (auto* dm = standaloneDeviceManager())
        if (auto* device = dm->getCurrentAudioDevice())
            text << " | " << juce::String (juce::roundToInt (device->getCurrentSampleRate())) << " Hz / "
                 << juce::String (device->getCurrentBufferSizeSamples());
    return text;
}

int LarimonAudioProcessor::mixOutUnderrunCount() const
{
    // 0 stands both for a ring without underruns and for no ring at all.
    return mixOut.mixOutRing != nullptr ? mixOut.mixOutRing->underruns.load() : 0;
}

support::SupportMonitor::Sources LarimonAudioProcessor::makeSupportSources()
{
    // The callbacks other than xrunCount capture this, so they may be called only while the
    // processor lives.
    support::SupportMonitor::Sources s;
    s.deviceSummary = [this] { return audioDeviceSummary(); };
    s.xrunCount = [] { return standaloneXrunCount(); };
    s.musicState = [this] { return musicCaptureStateName(); };
    s.mixOutRunning = [this] { return isMixOutRunning(); };
    s.musicDropouts = [this] { return musicDropoutCount(); };
    s.mixOutUnderruns = [this] { return mixOutUnderrunCount(); };
    return s;
}
