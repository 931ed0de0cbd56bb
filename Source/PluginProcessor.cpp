#include "PluginProcessor.h"
#include "AppSettings.h"
#include "LifecycleTrace.h"
#include "ParameterLayout.h"
#include "ServiceAddress.h"
#include "StandaloneHost.h"
#include "platform/Folders.h"
#include "services/StatusExchange.h"
#include "ui/I18n.h"
#include "ui/PluginEditor.h"

namespace
{
// All processors alive in the process share one studio-preset catalogue.
juce::SpinLock catalogLock;
std::weak_ptr<StudioPresetCatalog> catalogRef;

std::shared_ptr<StudioPresetCatalog> sharedStudioPresetCatalog()
{
    {
        const juce::SpinLock::ScopedLockType sl (catalogLock);
        if (auto existing = catalogRef.lock())
            return existing;
    }
    auto made = std::make_shared<StudioPresetCatalog>();
    const juce::SpinLock::ScopedLockType sl (catalogLock);
    if (auto existing = catalogRef.lock())
        return existing;
    catalogRef = made;
    return made;
}

void setRealValueNotifyingHost (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

const char* const musicParamIds[10] = { "MUSIC_EQ_ON",        "MUSIC_SPACE_ON", "MUSIC_SPACE_DB",   "MUSIC_LEVEL_ON",
                                        "MUSIC_LEVEL_TARGET", "MUSIC_VOX_ON",   "MUSIC_VOX_AMOUNT", "MUSIC_SPK_ON",
                                        "MUSIC_SPK_BASS",     "MUSIC_SPK_WIDTH" };
const char* const bandSuffixes[5] = { ParamIDs::BAND_ON, ParamIDs::BAND_TYPE, ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN,
                                      ParamIDs::BAND_Q };
} // namespace

//==============================================================================
LarimonAudioProcessor::LarimonAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      mixOutRing (std::make_unique<MixOutRing>()),
      studioPresets (sharedStudioPresetCatalog())
{
    cameraLink = std::make_unique<CameraAudioLink> (*this);

    recorder.setTakeSettingsProvider ([this] { return buildRoutingSnapshot(); });

    // Marker read by the state restore.
    parameters.state.setProperty ("recordStemsDryV1", true, nullptr);

    for (int band = 0; band < numVoiceEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            voiceEqParams[band][k] = parameters.getRawParameterValue (voiceEqParamId (band, bandSuffixes[k]));
    for (int band = 0; band < numMusicEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            musicEqParams[band][k] = parameters.getRawParameterValue (musicEqParamId (band, bandSuffixes[k]));
    for (int k = 0; k < 10; ++k)
        musicParams[k] = parameters.getRawParameterValue (musicParamIds[k]);

    bypassParam = parameters.getRawParameterValue (ParamIDs::BYPASS);
    micVolumeParam = parameters.getRawParameterValue (ParamIDs::MIC_VOLUME);
    musicVolumeParam = parameters.getRawParameterValue (ParamIDs::MUSIC_VOLUME);
    gainParam = parameters.getRawParameterValue (ParamIDs::GAIN);
    monitorLevelParam = parameters.getRawParameterValue (ParamIDs::MONITOR_LEVEL);
    inputTrimParam = parameters.getRawParameterValue (ParamIDs::INPUT_TRIM_DB);

    // Inside a host or the program: room defaults and the music capture.
    if (madeByWrapper())
    {
        setRealValueNotifyingHost (parameters, ParamIDs::REVERB_SHORT_MIX, 15.0f);
        setRealValueNotifyingHost (parameters, ParamIDs::ECHO_MIX, 20.0f);
        if (musicCapture == nullptr)
        {
            musicCapture = std::make_unique<SystemAudioLoopbackCapture> (*this);
            musicCapture->startThread (juce::Thread::Priority::highest);
        }
    }

    i18n::ensureLoaded();
    lifecycle::note ("interface language loaded");

    quickActions = std::make_unique<QuickActions> (*this, sfxEngine);

    updateManager = std::make_unique<UpdateManager>();
    if (madeByWrapper())
        updateManager->checkAsync (false, nullptr);

    notificationCenter = std::make_unique<NotificationCenter> (
        madeByWrapper() ? mirel::platform::appDataFolder().getChildFile ("notifications.json") : juce::File());
    notificationCenter->clientDescription = [] {
        auto* o = new juce::DynamicObject();
        o->setProperty ("platform", "Linux");
        o->setProperty ("version", "1.13.0");
        return juce::var (o);
    };
    if (madeByWrapper())
    {
        auto base = apiBaseUrl();
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);
        notificationCenter->setServiceBase (base);

        statusexchange::Callbacks callbacks;
        callbacks.buildNotificationRequest = [this] { return notificationCenter->buildSessionRequest(); };
        callbacks.applyNotifications = [this] (const juce::var& reply, bool flag) {
            notificationCenter->applySessionNotifications (reply, flag);
        };
        callbacks.presetRevision = [this] (int revision) { studioPresets->requestRevision (apiBaseUrl(), revision); };
        statusexchange::registerCallbacks (this, std::move (callbacks));
    }

    startTimer (250);
    lifecycle::note ("processor timer started");

    reloadSingers();

    // Routing and scoring choices are kept in the settings file by the program only.
    if (madeByStandalone())
        readKeptSettings();

    supportMonitor = std::make_unique<support::SupportMonitor> (makeSupportProbes());
    supportMonitor->start (1000);
}

LarimonAudioProcessor::~LarimonAudioProcessor()
{
    supportMonitor.reset();

    recorder.stop();
    recorder.setTakeSettingsProvider (nullptr);

    stopTimer();
    lifecycle::note ("processor timer stopped");

    mixOutActive.store (false);
    mixOutSink.reset();

    statusexchange::clearCallbacks (this);

    notificationCenter.reset();
    updateManager.reset();
    quickActions.reset();
    musicCapture.reset();

    std::atomic_store (&publishedSingerId, std::shared_ptr<const juce::String>());
}

void LarimonAudioProcessor::readKeptSettings()
{
    {
        const juce::ScopedLock sl (routingLock);
        musicApp = openSettingsFile()->getValue ("musicApp");
        monitorMusicMode.store (juce::jlimit (0, 2, openSettingsFile()->getIntValue ("monitorMusicMode", 0)));
        scoreSettings = readScoreSettings (*openSettingsFile());
        sungNotes.setStrictness (scoreSettings.strictness);
    }
    if (musicCapture != nullptr)
        musicCapture->requestReopen();

    const auto mixOut = openSettingsFile()->getValue ("mixOutDevice");
    if (mixOut.isNotEmpty())
    {
        juce::String error;
        setMixOutDevice (mixOut, error);
    }
}

support::Probes LarimonAudioProcessor::makeSupportProbes()
{
    support::Probes p;
    p.routeText = [this] {
        juce::String text;
        {
            const juce::ScopedLock sl (routingLock);
            text << deviceTypeName << " | " << inputDeviceName << " -> " << outputDeviceName;
        }
        if (auto* dm = standaloneDeviceManager())
            if (auto* device = dm->getCurrentAudioDevice())
                text << " | " << juce::String ((int) device->getCurrentSampleRate()) << " Hz / "
                     << juce::String (device->getCurrentBufferSizeSamples());
        return text;
    };
    p.xrunCount = [] {
        if (auto* dm = standaloneDeviceManager())
            if (dm->getCurrentAudioDevice() != nullptr)
                return dm->getXRunCount();
        return -1;
    };
    p.captureStatus = [this] { return captureStatusName (captureStatus.load()); };
    p.mixOutRunning = [this] { return isMixOutRunning(); };
    p.musicUnderruns = [this] { return musicDropouts.load(); };
    p.mixOutUnderruns = [this] { return mixOutRing != nullptr ? mixOutRing->underruns.load() : 0; };
    return p;
}

juce::String LarimonAudioProcessor::captureStatusName (int status)
{
    static const char* const names[] = { "ok",          "starting",      "permissionDenied", "captureFailed",
                                         "noAudioData", "unsupported",   "silentCapture",    "waitingForApp" };
    if (status >= 0 && status < 8)
        return names[status];
    return juce::String (status);
}

//==============================================================================
void LarimonAudioProcessor::timerCallback()
{
    // The analysis steps (key follow, key fit, sung notes) run here once their analysers exist.
}

void LarimonAudioProcessor::reloadSingers()
{
    singers = loadVoiceProfiles (voiceProfilesFile());
    if (singers.find (activeSingerId) == nullptr)
        activeSingerId = singers.main;
    ++singersChangeCount;
    publishActiveSinger();
}

void LarimonAudioProcessor::publishActiveSinger()
{
    std::atomic_store (&publishedSingerId, std::shared_ptr<const juce::String> (std::make_shared<juce::String> (activeSingerId)));
}

juce::String LarimonAudioProcessor::getPublishedSingerId() const
{
    if (auto id = std::atomic_load (&publishedSingerId))
        return *id;
    return {};
}

//==============================================================================
bool LarimonAudioProcessor::setMixOutDevice (const juce::String& name, juce::String& error)
{
    mixOutActive.store (false);
    mixOutSink.reset();

    std::unique_ptr<MixOutSink> sink;
    if (name.isNotEmpty())
    {
        sink = MixOutSink::create (name, *mixOutRing, error);
        if (sink == nullptr)
            return false;
    }

    juce::String deviceName;
    {
        const juce::ScopedLock sl (routingLock);
        mixOutDeviceName = sink != nullptr ? sink->getDeviceName() : juce::String();
        deviceName = mixOutDeviceName;
    }
    mixOutLatencyMs.store (sink != nullptr ? juce::jmax (0.0, sink->getLatencyMs()) : 0.0);

    mixOutSink = std::move (sink);
    mixOutActive.store (mixOutSink != nullptr);

    if (madeByStandalone())
        setSettingsValue ("mixOutDevice", deviceName);

    if (musicCapture != nullptr)
        musicCapture->requestReopen();
    return true;
}

juce::String LarimonAudioProcessor::getMixOutDeviceName() const
{
    const juce::ScopedLock sl (routingLock);
    return mixOutDeviceName;
}

bool LarimonAudioProcessor::isMixOutRunning() const
{
    return mixOutSink != nullptr && mixOutSink->isRunning();
}

juce::String LarimonAudioProcessor::getMusicApp() const
{
    const juce::ScopedLock sl (routingLock);
    return musicApp;
}

juce::var LarimonAudioProcessor::buildRoutingSnapshot() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("app", "Mirel Studio 1.13.0");
    root->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    root->setProperty ("at", juce::Time::getCurrentTime().toISO8601 (true));

    auto* params = new juce::DynamicObject();
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
        {
            if (auto* raw = parameters.getRawParameterValue (withId->paramID))
                params->setProperty (withId->paramID, raw->load());
            else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                params->setProperty (withId->paramID, ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
        }
    root->setProperty ("params", juce::var (params));
    return juce::var (root);
}

//==============================================================================
int LarimonAudioProcessor::getRecordStems() const
{
    const auto& state = parameters.state;
    if (! state.hasProperty ("recordStems"))
        return 15;
    const int v = ((int) state.getProperty ("recordStems")) & 0xff;
    const int m = (v & 14) | 1;
    return m == 7 ? 15 : m;
}

void LarimonAudioProcessor::setRecordStems (int mask)
{
    parameters.state.setProperty ("recordStems", (mask & 14) | 1, nullptr);
}

void LarimonAudioProcessor::setInputChannelMode (int mode)
{
    mode = juce::jlimit (0, 2, mode);
    inputChannelMode.store (mode);
    parameters.state.setProperty ("inputChannelMode", mode, nullptr);
}

void LarimonAudioProcessor::setMicTapEnabled (bool on)
{
    micTapEnabled.store (false);
    if (! on)
        return;
    const auto ready = micTapFifo.getNumReady();
    micTapFifo.finishedRead (ready);
    micTapEnabled.store (true);
}

bool LarimonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessorEditor* LarimonAudioProcessor::createEditor()
{
    return new LarimonAudioProcessorEditor (*this);
}

void LarimonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void LarimonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    inputChannelMode.store (juce::jlimit (0, 2, (int) parameters.state.getProperty ("inputChannelMode", 0)));
}

//==============================================================================
void LarimonAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    const double rate = newSampleRate > 8000.0 ? newSampleRate : 48000.0;
    sampleRate.store (rate);
    streamPeakHistory.period = juce::jmax (32, (int) (0.01 * rate));
    streamPeakHistory.runningPeak = 0.0f;
    streamPeakHistory.samplesAccumulated = 0;
}

void LarimonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::ScopedNoDenormals noDenormals;
    blockCounter.fetch_add (1);

    const int numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int total = buffer.getNumSamples();
    for (int ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, total);

    if (numIn == 0 || total == 0)
        return;

    if (total <= maxBlock)
    {
        processSlice (buffer, total);
    }
    else
    {
        for (int offset = 0; offset < total; offset += maxBlock)
        {
            const int n = juce::jmin (maxBlock, total - offset);
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
            processSlice (slice, n);
        }
    }

    const auto endTicks = juce::Time::getHighResolutionTicks();
    const double elapsed = juce::Time::highResolutionTicksToSeconds (endTicks - startTicks);
    const double blockSeconds = total / sampleRate.load();
    const float loadPercent = blockSeconds > 0.0 ? (float) (elapsed / blockSeconds * 100.0) : 5.0f;
    const float figure = juce::jlimit (4.0f, 99.0f, loadPercent * 1.5f + 6.0f);
    dspLoad.store (dspLoad.load() * 0.9f + figure * 0.1f);
    if (blockSeconds > 0.0)
        loadMeter.recordBlock (loadPercent, blockSeconds, juce::Time::highResolutionTicksToSeconds (endTicks));
}

void LarimonAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const int numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = numIn > 1 ? buffer.getReadPointer (1) : nullptr;
    const double rate = sampleRate.load();

    if (clapDetector.isEnabled())
        clapDetector.scanBlock (in0, in1, n, rate, juce::Time::getMillisecondCounterHiRes());

    // Input stage: trim, channel choice, mutes.
    const float trimDb = inputTrimParam->load();
    const bool muted = micMuted.load() || inputMutedByGuardian.load();
    const float micVolume = muted ? 0.0f : micVolumeParam->load() / 100.0f;
    const float trimTarget = trimDb > -100.0f ? std::pow (10.0f, trimDb / 20.0f) : 0.0f;

    float targetLeft = 1.0f, targetRight = 1.0f;
    switch (autoChannelMode.load())
    {
        case 2: targetLeft = 1.0f; targetRight = 0.0f; break;
        case 3: targetLeft = 0.0f; targetRight = 1.0f; break;
        case 4: targetLeft = 0.5f; targetRight = 0.5f; break;
        default: break;
    }
    const float c20 = (float) (1.0 - std::exp (-1.0 / (rate * 0.02)));
    const int mode = inputChannelMode.load();

    float peakLeft = 0.0f, peakRight = 0.0f;
    double sumL = 0.0, sumR = 0.0, sumLR = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float l = in0[i];
        const float r = in1 != nullptr ? in1[i] : 0.0f;
        peakLeft = juce::jmax (peakLeft, std::abs (l));
        peakRight = juce::jmax (peakRight, std::abs (r));
        sumL += (double) l * l;
        sumR += (double) r * r;
        sumLR += (double) l * r;

        float x = l;
        if (mode == 0)
        {
            channelGainLeft += (targetLeft - channelGainLeft) * c20;
            channelGainRight += (targetRight - channelGainRight) * c20;
            if (in1 != nullptr)
                x = channelGainRight * r + channelGainLeft * l;
        }
        else if (mode == 2 && in1 != nullptr)
        {
            x = r;
        }
        rawInputBuffer[i] = x;
        inputTrimGain += (trimTarget - inputTrimGain) * 0.005f;
        voiceBuffer[i] = inputTrimGain * x;
    }
    if (in1 != nullptr)
        detectInputChannelMode (sumL, sumR, sumLR, n);

    // Microphone tap.
    if (micTapEnabled.load())
    {
        int start1, size1, start2, size2;
        micTapFifo.prepareToWrite (juce::jmin (n, micTapFifo.getFreeSpace()), start1, size1, start2, size2);
        std::copy (rawInputBuffer, rawInputBuffer + size1, micTapBuffer.get() + start1);
        std::copy (rawInputBuffer + size1, rawInputBuffer + size1 + size2, micTapBuffer.get() + start2);
        micTapFifo.finishedWrite (size1 + size2);
    }

    // Voice level and input meters.
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
        sumSquares += (double) voiceBuffer[i] * voiceBuffer[i];
    const double rms = std::sqrt (sumSquares / juce::jmax (n, 1));
    voiceRmsDb.store (rms > 0.0 ? (float) juce::jmax (-100.0, 20.0 * std::log10 (rms)) : -100.0f);

    const float level = muted ? 0.0f : juce::jmax (peakLeft, peakRight) * trimTarget * micVolume;
    voiceSignalPresent.store (level > 0.004f);
    micMeter.store (micMeter.load() * 0.72f + juce::jlimit (0.0f, 1.0f, level * 2.8f) * 0.28f);
    micMeterSoft.store (micMeterSoft.load() * 0.72f + juce::jlimit (0.0f, 1.0f, level * 2.5f) * 0.28f);

    // Until the voice chain runs here, the trimmed voice goes straight to the output at the
    // microphone volume, the master gain and the monitor level.
    const float gainDb = gainParam->load();
    const float master = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
    const float outputGain = outputIsStream.load() ? 1.0f
                           : (outputMutedByGuardian.load() ? 0.0f : monitorLevelParam->load() / 100.0f);
    const float target = micVolume * master * outputGain;

    float* out0 = buffer.getWritePointer (0);
    float* out1 = numOut > 1 ? buffer.getWritePointer (1) : nullptr;
    float outPeakLeft = 0.0f, outPeakRight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        passGain += (target - passGain) * 0.005f;
        const float y = voiceBuffer[i] * passGain;
        out0[i] = y;
        if (out1 != nullptr)
            out1[i] = y;
        outPeakLeft = juce::jmax (outPeakLeft, std::abs (y));
    }
    outPeakRight = outPeakLeft;
    outputMeterLeft.store (outputMeterLeft.load() * 0.72f + juce::jlimit (0.0f, 1.0f, outPeakLeft * 2.2f) * 0.28f);
    outputMeterRight.store (outputMeterRight.load() * 0.72f + juce::jlimit (0.0f, 1.0f, outPeakRight * 2.2f) * 0.28f);
}

void LarimonAudioProcessor::detectInputChannelMode (double sumL, double sumR, double sumLR, int n) noexcept
{
    if (n <= 0)
        return;
    const double sr = sampleRate.load();
    const double rate = sr > 8000.0 ? sr : 48000.0;
    const float a = (float) (1.0 - std::exp (-n / (rate * 0.3)));
    energyLeft += ((float) (sumL / n) - energyLeft) * a;
    energyRight += ((float) (sumR / n) - energyRight) * a;
    energyCross += ((float) (sumLR / n) - energyCross) * a;

    const int current = autoChannelMode.load();
    int proposal = current;
    if (! (energyLeft < 1e-7f && energyRight < 1e-7f))
    {
        const double ratio = energyRight / juce::jmax ((double) energyLeft, 1e-20);
        if (ratio < 0.001)
            proposal = 2;
        else if (ratio > 1000.0)
            proposal = 3;
        else
        {
            const double correlation = energyCross / std::sqrt (juce::jmax ((double) energyLeft * energyRight, 1e-30));
            proposal = (correlation > 0.95 && ratio > 0.5 && ratio < 2.0) ? 4 : 1;
        }
    }

    if (proposal == current)
    {
        autoChannelCandidate = proposal;
        autoChannelCandidateSeconds = 0.0;
        return;
    }
    if (proposal != autoChannelCandidate)
    {
        autoChannelCandidate = proposal;
        autoChannelCandidateSeconds = 0.0;
    }
    autoChannelCandidateSeconds += n / rate;
    const double hold = current == 0 ? 0.0 : (proposal == 1 ? 0.05 : 1.0);
    if (autoChannelCandidateSeconds >= hold)
        autoChannelMode.store (proposal);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LarimonAudioProcessor();
}
