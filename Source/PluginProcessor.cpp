/*
 * Builds the processor with its services, takes them down again, and answers the host's questions
 * about buses, bypass and the editor. The constructor sets up the parameter tree first and the
 * services after it; a quarter-second timer then drives the key, transpose and sung-note updates.
 * Music capture, the update check and the status exchange start only when a wrapper made the
 * processor. Several callbacks hold a pointer to the processor, so the destructor withdraws them
 * before it releases what they use. Choices other threads read are passed on through atomics or
 * under a lock.
 */
#include "PluginProcessor.h"
#include "AppSettings.h"
#include "platform/X11ErrorGuard.h"
#include "LifecycleTrace.h"
#include "ParameterLayout.h"
#include "services/ServiceAddress.h"
#include "StandaloneHost.h"
#include "platform/Folders.h"
#include "platform/XmlReader.h"
#include "services/StatusExchange.h"
#include "I18n.h"
#include "ui/main/PluginEditor.h"
#include <cmath>
#include <mutex>

namespace
{
// All processors alive in the process share one studio-preset catalogue.
std::mutex catalogLock;
// Held weakly, so the catalogue lives as long as some processor owns it. A processor made after
// the last owner has gone gets a new one.
std::weak_ptr<StudioPresetCatalog> catalogRef;

std::shared_ptr<StudioPresetCatalog> sharedStudioPresetCatalog()
{
    // Looking up and creating happen under one lock, so two processors built at the same moment
    // can't each make a catalogue.
    const std::lock_guard<std::mutex> sl (catalogLock);
    if (auto existing = catalogRef.lock())
        return existing;
    auto made = std::make_shared<StudioPresetCatalog>();
    catalogRef = made;
    return made;
}

// By LarimonAudioProcessor::MusicParam.
const char* const musicParamIds[LarimonAudioProcessor::numMusicParams] = {
    ParamIDs::MUSIC_EQ_ON,      ParamIDs::MUSIC_SPACE_ON, ParamIDs::MUSIC_SPACE_DB,   ParamIDs::MUSIC_LEVEL_ON,
    ParamIDs::MUSIC_LEVEL_TARGET, ParamIDs::MUSIC_VOX_ON, ParamIDs::MUSIC_VOX_AMOUNT, ParamIDs::MUSIC_SPK_ON,
    ParamIDs::MUSIC_SPK_BASS,   ParamIDs::MUSIC_SPK_WIDTH
};
// The order here fixes the second index of voiceEqParams and musicEqParams: 0 on, 1 type, 2
// frequency, 3 gain, 4 Q.
const char* const bandSuffixes[5] = { ParamIDs::BAND_ON, ParamIDs::BAND_TYPE, ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN,
                                      ParamIDs::BAND_Q };
} // namespace

// Looks each id up once, so that later reads go straight to the value without a text search. The
// pointers belong to the tree and must not be used after it is gone.
LarimonAudioProcessor::ParamPointers LarimonAudioProcessor::findParamPointers (const juce::AudioProcessorValueTreeState& tree)
{
    const auto find = [&tree] (const juce::String& id) {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr); // every ID is in the layout
        return value;
    };
    ParamPointers p;
    // Bands count from 0 here, and the id helper adds the one: band 0 with k = 2 finds the
    // frequency of "EQ1".
    for (int band = 0; band < numVoiceEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            p.voiceEqParams[band][k] = find (voiceEqParamId (band, bandSuffixes[k]));
    for (int band = 0; band < numMusicEqBands; ++band)
        for (int k = 0; k < 5; ++k)
            p.musicEqParams[band][k] = find (musicEqParamId (band, bandSuffixes[k]));
    for (int k = 0; k < numMusicParams; ++k)
        p.musicParams[k] = find (musicParamIds[k]);

    p.bypassParam = find (ParamIDs::BYPASS);
    p.micVolumeParam = find (ParamIDs::MIC_VOLUME);
    p.musicVolumeParam = find (ParamIDs::MUSIC_VOLUME);
    p.gainParam = find (ParamIDs::GAIN);
    p.monitorLevelParam = find (ParamIDs::MONITOR_LEVEL);
    p.inputTrimParam = find (ParamIDs::INPUT_TRIM_DB);
    p.speakerModeParam = find (ParamIDs::SPEAKER_MODE);
    p.feedbackSensitivityParam = find (ParamIDs::AFS_SENS);
    p.musicTransposeParam = find (ParamIDs::MUSIC_TRANSPOSE);
    p.sfxVolumeParam = find (ParamIDs::SFX_VOLUME);
    p.voiceParamPointers = findVoiceParamPointers (tree);
    return p;
}

//==============================================================================
LarimonAudioProcessor::LarimonAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout (wrapperType != wrapperType_Undefined)),
      studioPresets (sharedStudioPresetCatalog())
{
    cameraLink = std::make_unique<CameraAudioLink> (*this);

    // The recorder calls back into this object, which is why the destructor stops it and then
    // removes the provider.
    recorder.setTakeSettingsProvider ([this] { return buildRoutingSnapshot(); });

    // Markers read by the state restore: a fresh state needs neither migration.
    parameters.state.setProperty ("recordStemsDryV1", true, nullptr);
    parameters.state.setProperty ("masterGainV2", true, nullptr);

    // Inside a host or the program: the music capture.
    if (madeByWrapper())
    {
        if (musicCapture == nullptr)
        {
            // Stays null for a processor that no wrapper made, so other code has to test the
            // pointer before using it.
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
        // Removes all trailing slashes, not just one, so a path appended later with its own slash
        // doesn't produce a double one.
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);
        notificationCenter->setBaseUrl (base);

        statusexchange::Callbacks callbacks;
        // These callbacks use notificationCenter and studioPresets through the captured pointer.
        // They are registered under this processor as the key, and the destructor clears them with
        // the same key.
        callbacks.buildNotificationRequest = [this] { return notificationCenter->buildSessionRequest(); };
        callbacks.applyNotifications = [this] (const juce::var& notifications, bool ok) {
            notificationCenter->applySessionNotifications (notifications, ok);
        };
        callbacks.presetRevision = [this] (int revision) { studioPresets->requestRevision (apiBaseUrl(), revision); };
        statusexchange::registerCallbacks (this, std::move (callbacks));
    }

    // The interval in milliseconds has to agree with the fixed step of 0.25 s in timerCallback.
    // Changing one alone would make the timed updates run too fast or too slow.
    startTimer (250);
    lifecycle::note ("processor timer started");

    reloadSingers();

    // Routing and scoring choices are kept in the settings file by the program only.
    if (madeByStandalone())
        readKeptSettings();

    // Created last, when the other members are in place, and released first in the destructor.
    supportMonitor = std::make_unique<support::SupportMonitor> (makeSupportSources());
    supportMonitor->start (1000);
}

LarimonAudioProcessor::~LarimonAudioProcessor()
{
    supportMonitor.reset();

    // The recorder is stopped while its settings provider is still set; only then is the provider,
    // which points at this object, dropped.
    recorder.stop();
    recorder.setTakeSettingsProvider (nullptr);

    // Comes before the services are released, so that a tick doesn't run on a processor that is
    // half taken down.
    stopTimer();
    lifecycle::note ("processor timer stopped");

    // The flag goes off before the sink is released. The other order would leave the output marked
    // active with no sink behind it.
    mixOut.mixOutActive.store (false);
    mixOut.mixOutSink.reset();

    // Must come before notificationCenter is reset, since the registered callbacks call into it.
    statusexchange::clearCallbacks (this);

    notificationCenter.reset();
    updateManager.reset();
    quickActions.reset();
    musicCapture.reset();

    std::atomic_store (&singerState.publishedSingerId, std::shared_ptr<const juce::String>());
}

void LarimonAudioProcessor::readKeptSettings()
{
    {
        // The inner block ends the lock before the capture is asked to reopen and before the mix
        // output is set, so neither call runs inside this lock scope.
        const juce::ScopedLock sl (routing.routingLock);
        routing.musicApp = openSettingsFile()->getValue ("musicApp");
        // A missing setting gives 0 and an out-of-range one is pulled to the nearest limit, so 7
        // becomes 2.
        controls.monitorMusicMode.store (juce::jlimit (0, 2, openSettingsFile()->getIntValue ("monitorMusicMode", 0)));
        scoreSettings = readScoreSettings (*openSettingsFile());
        sungNotes.setStrictness (scoreSettings.strictness);
    }
    // The constructor started the capture before these settings were read, so it is asked to open
    // again.
    if (musicCapture != nullptr)
        musicCapture->requestReopen();

    // This local text hides the member of the same name for the rest of the function. An empty
    // value means no device was kept, and none is set.
    const auto mixOut = openSettingsFile()->getValue ("mixOutDevice");
    if (mixOut.isNotEmpty())
    {
        juce::String error;
        setMixOutDevice (mixOut, error);
    }
}

juce::String LarimonAudioProcessor::captureStatusName (int status)
{
    // The position in this table is the status number. A new status needs its name at the matching
    // place and a higher limit in the test below; numbers outside the table come back as digits,
    // such as "9" or "-1".
    static const char* const names[] = { "ok",          "starting",      "permissionDenied", "captureFailed",
                                         "noAudioData", "unsupported",   "silentCapture",    "waitingForApp" };
    if (status >= 0 && status < 8)
        return names[status];
    return juce::String (status);
}

//==============================================================================
void LarimonAudioProcessor::timerCallback()
{
    // Always a quarter of a second, whatever time really passed.
    constexpr float step = 0.25f;
    followMusicTranspose();
    updateAiKey (step);
    updateKeyFit (step);
    updateSungNotes();
}

void LarimonAudioProcessor::reloadSingers()
{
    singers = loadVoiceProfiles (voiceProfilesFile());
    // If the active singer is not in the newly loaded list, the list's main one takes over. This
    // has to happen before publishing, or readers would be given an id that no longer exists.
    if (singers.findById (singerState.activeSingerId) == nullptr)
        singerState.activeSingerId = singers.main;
    // Counts each reload, even one that brought the same singers.
    ++singerState.singersChangeCount;
    publishActiveSinger();
}

void LarimonAudioProcessor::publishActiveSinger()
{
    // Each call publishes a newly made string instead of changing the old one. A reader that
    // already holds the previous pointer keeps a valid text until it lets go.
    std::atomic_store (&singerState.publishedSingerId, std::shared_ptr<const juce::String> (std::make_shared<juce::String> (singerState.activeSingerId)));
}

juce::String LarimonAudioProcessor::getPublishedSingerId() const
{
    // The loaded pointer keeps the text alive while it is copied. Before the first publish, and
    // after the destructor has stored null, the result is empty.
    if (auto id = std::atomic_load (&singerState.publishedSingerId))
        return *id;
    return {};
}

//==============================================================================
int LarimonAudioProcessor::getRecordStems() const
{
    const auto& state = parameters.state;
    // A state without the property means all four low bits are set.
    if (! state.hasProperty ("recordStems"))
        return 15;
    const int v = ((int) state.getProperty ("recordStems")) & 0xff;
    // Bit 0 is always on and anything above bit 3 is dropped: 0 gives 1, and 0x1A gives 11.
    const int m = (v & 14) | 1;
    // A mask with bits 0 to 2 set but not bit 3 is read as all four. A stored 6 or 7 therefore
    // comes back as 15, also when setRecordStems wrote it.
    return m == 7 ? 15 : m;
}

void LarimonAudioProcessor::setRecordStems (int mask)
{
    parameters.state.setProperty ("recordStems", (mask & 14) | 1, nullptr);
}

void LarimonAudioProcessor::setInputChannelMode (int mode)
{
    // Limited once, so the atomic and the saved property hold the same value; a mode of 5 is kept
    // as 2 in both.
    mode = juce::jlimit (0, 2, mode);
    controls.inputChannelMode.store (mode);
    parameters.state.setProperty ("inputChannelMode", mode, nullptr);
}

void LarimonAudioProcessor::setMicTapEnabled (bool on)
{
    // Switched off even when the request is to switch on, so that what is left in the queue can be
    // discarded before the tap opens again. The listener then starts with new audio instead of the
    // remains of the last session.
    micTap.micTapEnabled.store (false);
    if (! on)
        return;
    const auto ready = micTap.micTapFifo.getNumReady();
    micTap.micTapFifo.finishedRead (ready);
    micTap.micTapEnabled.store (true);
}

bool LarimonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // Input and output must have the same layout, so mono to mono and stereo to stereo pass, while
    // mono to stereo or a disabled input is refused.
    return layouts.getMainInputChannelSet() == out;
}

// The host's bypass switch is the processor's own, so a host shows one.
juce::AudioProcessorParameter* LarimonAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParamIDs::BYPASS);
}

juce::AudioProcessorEditor* LarimonAudioProcessor::createEditor()
{
    // Kept until the processor goes: the host tears the editor's windows down after the editor.
    if (! madeByStandalone() && hostXErrorGuard == nullptr)
        hostXErrorGuard = std::make_shared<juce::SharedResourcePointer<mirel::platform::X11ErrorGuard>>();
    // JUCE's caller takes ownership of the editor, so no pointer to it is kept here.
    return new LarimonAudioProcessorEditor (*this);
}

// getStateInformation and setStateInformation: PluginProcessorState.cpp.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point JUCE's wrappers call for each instance; the wrapper owns the processor it
    // gets.
    return new LarimonAudioProcessor();
}
