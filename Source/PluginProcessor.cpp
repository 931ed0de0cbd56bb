#include "PluginProcessor.h"
#include "AppSettings.h"
#include "LifecycleTrace.h"
#include "ParameterLayout.h"
#include "services/ServiceAddress.h"
#include "StandaloneHost.h"
#include "platform/Folders.h"
#include "platform/XmlReader.h"
#include "services/StatusExchange.h"
#include "ui/I18n.h"
#include "ui/PluginEditor.h"
#include <cmath>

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

// By LarimonAudioProcessor::MusicParam.
const char* const musicParamIds[LarimonAudioProcessor::numMusicParams] = {
    ParamIDs::MUSIC_EQ_ON,      ParamIDs::MUSIC_SPACE_ON, ParamIDs::MUSIC_SPACE_DB,   ParamIDs::MUSIC_LEVEL_ON,
    ParamIDs::MUSIC_LEVEL_TARGET, ParamIDs::MUSIC_VOX_ON, ParamIDs::MUSIC_VOX_AMOUNT, ParamIDs::MUSIC_SPK_ON,
    ParamIDs::MUSIC_SPK_BASS,   ParamIDs::MUSIC_SPK_WIDTH
};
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

    // Markers read by the state restore: a fresh state needs neither migration.
    parameters.state.setProperty ("recordStemsDryV1", true, nullptr);
    parameters.state.setProperty ("masterGainV2", true, nullptr);

    for (int band = 0; band < numVoiceEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            voiceEqParams[band][k] = parameters.getRawParameterValue (voiceEqParamId (band, bandSuffixes[k]));
    for (int band = 0; band < numMusicEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            musicEqParams[band][k] = parameters.getRawParameterValue (musicEqParamId (band, bandSuffixes[k]));
    for (int k = 0; k < numMusicParams; ++k)
        musicParams[k] = parameters.getRawParameterValue (musicParamIds[k]);

    bypassParam = parameters.getRawParameterValue (ParamIDs::BYPASS);
    micVolumeParam = parameters.getRawParameterValue (ParamIDs::MIC_VOLUME);
    musicVolumeParam = parameters.getRawParameterValue (ParamIDs::MUSIC_VOLUME);
    gainParam = parameters.getRawParameterValue (ParamIDs::GAIN);
    monitorLevelParam = parameters.getRawParameterValue (ParamIDs::MONITOR_LEVEL);
    inputTrimParam = parameters.getRawParameterValue (ParamIDs::INPUT_TRIM_DB);
    speakerModeParam = parameters.getRawParameterValue (ParamIDs::SPEAKER_MODE);
    feedbackSensitivityParam = parameters.getRawParameterValue (ParamIDs::AFS_SENS);
    musicTransposeParam = parameters.getRawParameterValue (ParamIDs::MUSIC_TRANSPOSE);
    sfxVolumeParam = parameters.getRawParameterValue (ParamIDs::SFX_VOLUME);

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
    notificationCenter->setClientProvider ([] {
        return NotificationCenter::Client { "Linux", JUCE_APPLICATION_VERSION_STRING, 0 };
    });
    if (madeByWrapper())
    {
        auto base = apiBaseUrl();
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);
        notificationCenter->setBaseUrl (base);

        statusexchange::Callbacks callbacks;
        callbacks.buildNotificationRequest = [this] { return notificationCenter->buildSessionRequest(); };
        callbacks.applyNotifications = [this] (const juce::var& notifications, bool ok) {
            notificationCenter->applySessionNotifications (notifications, ok);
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
    followMusicTranspose();
    // The other analysis steps (key detection, key fit, sung notes) run here once their analysers exist.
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

// The host's bypass switch is the processor's own, so a host shows one.
juce::AudioProcessorParameter* LarimonAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamIDs::BYPASS);
}

juce::AudioProcessorEditor* LarimonAudioProcessor::createEditor()
{
    return new LarimonAudioProcessorEditor (*this);
}

// getStateInformation and setStateInformation: PluginProcessorState.cpp.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LarimonAudioProcessor();
}
