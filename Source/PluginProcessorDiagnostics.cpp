// What the processor reports about itself: the audio-health figures of the support report and the
// routing snapshot kept with every take. Message thread; the audio thread's values are read once
// each without locks, the names under the locks that guard them.
#include "PluginProcessor.h"
#include "I18n.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioCapture.h"

#include <cmath>

namespace
{
// Whole numbers round half to even (the default rounding mode), not away from zero.
int roundHalfEven (double value)
{
    // So 2.5 becomes 2 and 3.5 becomes 4.
    return (int) std::nearbyint (value);
}

const char* headphoneMusicModeName (int mode)
{
    static const char* const names[] = { "auto", "throughMirel", "fromCard" };
    // The order of the names is the meaning of the mode numbers. Values outside 0 to 2 get the
    // nearest name instead of reading past the table.
    return names[juce::jlimit (0, 2, mode)];
}

const char* webTapName (int kind)
{
    static const char* const names[] = { "unknown", "stream", "script" };
    return names[juce::jlimit (0, 2, kind)];
}

const char* headphonePathName (int route)
{
    if (route == LarimonAudioProcessor::routeThroughProgram)
        return "finalMix";
    if (route == LarimonAudioProcessor::routeMusicDirect)
        return "musicDirect";
    // Any route other than the two above is reported as the stream.
    return "outputIsStream";
}

double rateOr48k (double rate)
{
    // The result serves as a divisor, so a rate that is still 0 must not get through.
    return rate > 0.0 ? rate : 48000.0;
}
} // namespace

//==============================================================================
juce::String LarimonAudioProcessor::captureDiagnosticsText() const
{
    juce::String text;
    if (musicCapture != nullptr)
    {
        // The lock covers just the copy of the status text; the figures added below are atomics
        // and need none.
        const juce::ScopedLock sl (musicCapture->lock);
        text = musicCapture->statusText;
    }
    if (text.isNotEmpty())
        text << "; ";
    text << "cushion " << roundHalfEven (musicRing.musicTargetMs.load()) << " ms, dropouts " << musicRing.musicDropouts.load();
    return text;
}

juce::var LarimonAudioProcessor::buildAudioDiagnostics() const
{
    // The objects are reference counted: wrapping one in a var takes ownership, and setProperty on
    // the root then keeps it. Each section must therefore be wrapped, and the root itself is
    // wrapped on return.
    auto* root = new juce::DynamicObject();

    // The load meter keeps its blocks on the high-resolution clock.
    const auto load = loadMeter.summarise (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()));
    auto* health = new juce::DynamicObject();
    // Capped at 10 seconds and rounded to one decimal: 7.26 is reported as 7.3, and 12 as 10.
    health->setProperty ("windowSeconds", std::nearbyint (juce::jmin (10.0, load.windowSeconds) * 10.0) / 10.0);
    health->setProperty ("blocks", load.blocks);
    health->setProperty ("loadMinPct", (double) load.loadMinPct);
    health->setProperty ("loadP99Pct", (double) load.loadP99Pct);
    health->setProperty ("loadMaxPct", (double) load.loadMaxPct);
    health->setProperty ("deadlineMs", (double) load.deadlineMs);
    health->setProperty ("overloadsWatched", load.overloadsWatched);
    health->setProperty ("overloadsInWindow", load.overloadsInWindow);
    health->setProperty ("overloadsTotal", load.overloadsTotal);
    // This is the smoothed display figure from processBlock, stretched and clamped to 4 to 99, so
    // it does not match the load percentages above, which come from the load meter.
    health->setProperty ("cpuLoadPct", roundHalfEven (meters.dspLoad.load()));
    // -1 means there is no monitor to ask, as opposed to 0 counted dropouts.
    health->setProperty ("xruns", supportMonitor != nullptr ? supportMonitor->getLastXruns() : -1);
    root->setProperty ("audioHealth", juce::var (health));

    auto* music = new juce::DynamicObject();
    music->setProperty ("sourceSampleRate", musicRing.musicSourceRate.load());
    music->setProperty ("packetFrames", musicRing.lastPacketFrames.load());
    music->setProperty ("cushionMs", (double) musicRing.musicTargetMs.load());
    music->setProperty ("bufferMs", (double) musicRing.musicBufferedMs.load());
    music->setProperty ("dropouts", musicRing.musicDropouts.load());
    // These two keys are present only in karaoke, so a reader of the report must cope without
    // them.
    if (controls.karaokeActive.load())
    {
        music->setProperty ("webTap", webTapName (controls.webTapKind.load()));
        music->setProperty ("webPacketMaxGapMs", roundHalfEven (controls.webPacketMaxGapMs.load()));
    }
    music->setProperty ("transposeAvailable", blockStatus.transposeApplies.load());
    music->setProperty ("endpoint", getMusicCaptureDeviceName());
    music->setProperty ("captureDiagnostics", captureDiagnosticsText());
    root->setProperty ("music", juce::var (music));

    auto* mixOut = new juce::DynamicObject();
    mixOut->setProperty ("device", getMixOutDeviceName());
    mixOut->setProperty ("running", isMixOutRunning());
    mixOut->setProperty ("bufferMs", (double) getMixOutBufferMs());
    // The local object has the same name as the member, so this-> is needed to reach the ring and
    // the sink.
    mixOut->setProperty ("underruns", this->mixOut.mixOutRing != nullptr ? this->mixOut.mixOutRing->underruns.load() : 0);
    // Without an open sink the rate and latency keys are left out rather than reported as 0.
    if (this->mixOut.mixOutSink != nullptr)
    {
        mixOut->setProperty ("sampleRate", this->mixOut.mixOutSink->getSampleRate());
        mixOut->setProperty ("deviceLatencyMs", this->mixOut.mixOutSink->getLatencyMs());
    }
    root->setProperty ("mixOut", juce::var (mixOut));

    // Keeps its name and keys for the support service; the values are this system's.
    const int monitorMode = controls.monitorMusicMode.load();
    const bool heardDirectly = controls.heardDirectlyAuto.load();
    auto* win = new juce::DynamicObject();
    win->setProperty ("processLoopbackBuilt", mirel::platform::SystemAudioCapture::canLeaveOutOwnProcess());
    win->setProperty ("selfCaptureGuard", controls.selfCaptureGuard.load());
    win->setProperty ("heardDirectlyAuto", heardDirectly);
    // Mode 2 means heard directly, mode 1 means not, and mode 0 follows the automatic detection.
    win->setProperty ("musicHeardDirectly", monitorMode == 2 || (monitorMode == 0 && heardDirectly));
    win->setProperty ("headphoneMusicMode", headphoneMusicModeName (monitorMode));
    win->setProperty ("cubaseOrAsioLinkRunning", ::isCubaseOrAsioLinkRunning());
    win->setProperty ("dawMusicCable", getDawMusicCable());
    root->setProperty ("win", juce::var (win));

    return juce::var (root);
}

//==============================================================================
juce::var LarimonAudioProcessor::buildRoutingSnapshot() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("app", "Mirel Studio 1.13.0");
    root->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    root->setProperty ("at", juce::Time::getCurrentTime().toISO8601 (true));

    // Read once, so the path name and the balance flag below describe the same route.
    const int route = controls.outputRoute.load();
    auto* headphones = new juce::DynamicObject();
    headphones->setProperty ("path", headphonePathName (route));
    headphones->setProperty ("sameBalanceAsMix", route == routeThroughProgram);
    headphones->setProperty ("muted", controls.outputMutedByGuardian.load());
    root->setProperty ("headphones", juce::var (headphones));

    // Stays void when there is no capture or the index points at no device, such as -1.
    juce::var pickedDevice;
    if (musicCapture != nullptr)
    {
        const int index = musicCapture->targetDeviceIndex.load();
        // The range check and the access share one lock, so the list cannot shrink between them.
        // The index is read before the lock, which is why it must be checked against the list as
        // it is now.
        const juce::ScopedLock sl (musicCapture->lock);
        if (juce::isPositiveAndBelow (index, musicCapture->deviceList.size()))
            pickedDevice = musicCapture->deviceList[index];
    }
    const auto app = getMusicApp();
    auto* music = new juce::DynamicObject();
    music->setProperty ("state", captureStatusName (captureStatus.load()));
    music->setProperty ("app", app.isNotEmpty() ? app : juce::String ("all"));
    music->setProperty ("pickedDevice", pickedDevice);
    music->setProperty ("tapSilencesOriginal", controls.tapSilencesOriginal.load());
    music->setProperty ("karaokeWindow", controls.karaokeActive.load());
    // The user's choice alone. readMusicBlock may still silence the music because of the
    // self-capture guard, which is stored separately below.
    music->setProperty ("mixedIn", controls.musicMixedIn.load() && ! controls.musicMuted.load());
    music->setProperty ("selfCaptureGuard", controls.selfCaptureGuard.load());
    music->setProperty ("headphoneMusicMode", headphoneMusicModeName (controls.monitorMusicMode.load()));
    music->setProperty ("heardDirectlyAuto", controls.heardDirectlyAuto.load());
    root->setProperty ("music", juce::var (music));

    auto* devices = new juce::DynamicObject();
    // Stored as the English name in either language.
    devices->setProperty ("driver", i18n::sourceTextOf (getDeviceTypeName(), { "Sound server" }));
    devices->setProperty ("input", getInputDeviceName());
    devices->setProperty ("output", getOutputDeviceName());
    devices->setProperty ("systemOutput", getSystemOutputName());
    devices->setProperty ("mixOut", getMixOutDeviceName());
    devices->setProperty ("mixOutRunning", isMixOutRunning());
    devices->setProperty ("outputIsStream", controls.outputIsStream.load());
    root->setProperty ("devices", juce::var (devices));

    const double rate = sampleRate.load();
    auto* latency = new juce::DynamicObject();
    // 480 samples at 48000 Hz give 10 ms. Without a known rate this field assumes 48000 Hz, while
    // the alignment below reports 0.
    latency->setProperty ("deviceRoundTripMs", controls.deviceRoundTripSamples.load() * 1000.0 / rateOr48k (rate));
    latency->setProperty ("streamMusicAlignMs", rate > 0.0 ? controls.streamMusicDelay.load() * 1000.0 / rate : 0.0);
    latency->setProperty ("musicCaptureMs", 0.0);
    latency->setProperty ("musicBufferMs", (double) musicRing.musicBufferedMs.load());
    latency->setProperty ("musicDropouts", musicRing.musicDropouts.load());
    latency->setProperty ("reportedSamples", preparedLatencies.reportedSamples.load());
    latency->setProperty ("dryLeadSamples", preparedLatencies.dryLeadSamples.load());
    latency->setProperty ("blockSamples", getBlockSize());
    root->setProperty ("latency", juce::var (latency));

    auto* balance = new juce::DynamicObject();
    // The measured values are added only when the meter has a valid result; otherwise the section
    // holds just the flag.
    const bool valid = voiceOverMusicMeter.isValid();
    balance->setProperty ("valid", valid);
    if (valid)
    {
        const double lu = voiceOverMusicMeter.getVoiceOverMusicLu();
        balance->setProperty ("voiceOverMusicLu", lu);
        balance->setProperty ("targetLu", 6.0);
        // The gain the voice still needs to be 6 LU above the music: a measured 4 asks for 2 dB
        // more, a measured 9 gives -3.
        balance->setProperty ("neededDb", 6.0 - lu);
    }
    root->setProperty ("balance", juce::var (balance));

    auto* params = new juce::DynamicObject();
    // Stores parameters under their IDs, so those without one are skipped.
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        {
            // The raw value is already in the parameter's own units. A parameter the state tree
            // does not know returns null here; its normalised value is then clamped to 0 to 1 and
            // converted to those units, so both branches store the same kind of number.
            if (auto* raw = parameters.getRawParameterValue (withId->paramID))
                params->setProperty (withId->paramID, raw->load());
            else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                params->setProperty (withId->paramID, ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
        }
    root->setProperty ("params", juce::var (params));
    return juce::var (root);
}
