/*
 * Checks a whole LarimonAudioProcessor, built under a chosen wrapper type, from construction to
 * teardown. Some tests follow the services it owns: their order, what instances share, and which
 * wrapper types start them or read the settings file. Others cover stored values, which are
 * limited on the way in and must reach the atomics or the parameter tree. The rest check the
 * parameter pointers and bus layouts, run audio blocks, and save and load the state. Settings live
 * in one file on disk, so tests that write it clear it before and after.
 */
#include "AppSettings.h"
#include "LifecycleTrace.h"
#include "ProcessorHarness.h"
#include "services/ServiceAddress.h"
#include "services/StatusExchange.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

constexpr auto makeProcessor = &ProcessorHarness::make;

using mireltest::realParam;

// Removes the settings file on entry, so no value from an earlier run is read, and again on exit.
// Declare it before the processor: locals are destroyed in reverse order, so the file goes only
// after the processor is gone.
struct SettingsReset
{
    SettingsReset() { settingsFileLocation().deleteFile(); }
    ~SettingsReset() { settingsFileLocation().deleteFile(); }
};
} // namespace

TEST (PluginProcessor, BuildsAndTearsDownServicesInOrder)
{
    // The observer below holds references to these locals, so it has to be unset before the test
    // returns; a later event would otherwise write to a dead vector.
    std::vector<juce::String> events;
    LarimonAudioProcessor* watched = nullptr;
    lifecycle::setObserver ([&] (const juce::String& e) {
        if (watched == nullptr)
        {
            events.push_back (e);
            return;
        }
        // What the processor looks like while its services go.
        auto& p = *watched;
        events.push_back (e + " (timer " + (p.isTimerRunning() ? "on" : "off") + ", monitor "
                          + (p.supportMonitor ? "yes" : "no") + ", mixOut " + (p.mixOut.mixOutActive.load() ? "on" : "off")
                          + ", centre " + (p.notificationCenter ? "yes" : "no") + ", capture "
                          + (p.musicCapture ? "yes" : "no") + ")");
        // This is the last event at which the processor's members are read. The three that follow
        // come later in the destruction, when those members may be gone, and are recorded as bare
        // names again.
        if (e == "SystemAudioLoopbackCapture deleted")
            watched = nullptr;
    });

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->recorder.recording.store (true); // a take in progress is finished first
    watched = p.get();
    p.reset();
    lifecycle::setObserver (nullptr);

    // Services are deleted in the reverse order of their creation. The snapshots also pin when a
    // pointer turns null: the entry for a service's own deletion already reads "no" for it. The
    // centre is "yes" while the callbacks are cleared and "no" one entry later.
    const std::vector<juce::String> expected {
        "TakePlayer made",
        "SessionRecorder made",
        "StudioPresetCatalog made",
        "SessionRecorder provider set",
        "SystemAudioLoopbackCapture made",
        "interface language loaded",
        "QuickActions made",
        "UpdateManager made",
        "UpdateManager start-up check",
        "NotificationCenter made",
        "status exchange callbacks registered",
        "processor timer started",
        "SupportMonitor made",
        // teardown
        "SupportMonitor deleted (timer on, monitor no, mixOut off, centre yes, capture yes)",
        "SessionRecorder take stopped (timer on, monitor no, mixOut off, centre yes, capture yes)",
        "SessionRecorder provider cleared (timer on, monitor no, mixOut off, centre yes, capture yes)",
        "processor timer stopped (timer off, monitor no, mixOut off, centre yes, capture yes)",
        "status exchange callbacks cleared (timer off, monitor no, mixOut off, centre yes, capture yes)",
        "NotificationCenter deleted (timer off, monitor no, mixOut off, centre no, capture yes)",
        "UpdateManager deleted (timer off, monitor no, mixOut off, centre no, capture yes)",
        "QuickActions deleted (timer off, monitor no, mixOut off, centre no, capture yes)",
        "SystemAudioLoopbackCapture deleted (timer off, monitor no, mixOut off, centre no, capture no)",
        "StudioPresetCatalog deleted",
        "SessionRecorder deleted",
        "TakePlayer deleted",
    };
    EXPECT_EQ (events, expected);
}

TEST (PluginProcessor, ProcessorsAliveTogetherShareOneStudioPresetCatalog)
{
    auto a = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    auto b = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (a->studioPresets, b->studioPresets);
    // A weak pointer does not keep the catalogue alive, so expired() shows that no static or other
    // owner outlives both processors.
    std::weak_ptr<StudioPresetCatalog> first = a->studioPresets;
    a.reset();
    b.reset();
    EXPECT_TRUE (first.expired());
}

// Each wrapper type meets the same settings file. With wrapperType_Undefined the processor has no
// capture, no store file and no callbacks; VST3 has them but ignores the stored settings;
// Standalone has them and reads the settings.
TEST (PluginProcessor, WrapperTypeDecidesDefaultsServicesAndKeptSettings)
{
    struct Case
    {
        Wrapper type;
        float shortReverb, echo;
        bool capture, storeFile, callbacks, readsSettings;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, 0.0f, 0.0f, false, false, false, false },
        { juce::AudioProcessor::wrapperType_VST3, 15.0f, 20.0f, true, true, true, false },
        { juce::AudioProcessor::wrapperType_Standalone, 15.0f, 20.0f, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.type));
        SettingsReset reset;
        setSettingsValue ("musicApp", "Spotify");
        setSettingsValue ("monitorMusicMode", 2);
        // Strictness 0 is accepted and differs from the default 1, while port 80 is too low and is
        // raised. Standalone therefore ends with 0 and 1024, and the other two types keep 1 and
        // 17890.
        setSettingsValue ("scoreSettings", "{\"strictness\": 0, \"overlayPort\": 80}");
        setSettingsValue ("mixOutDevice", "Missing Cable");

        auto p = makeProcessor (c.type);
        EXPECT_FLOAT_EQ (realParam (*p, "REVERB_SHORT_MIX"), c.shortReverb);
        EXPECT_FLOAT_EQ (realParam (*p, "ECHO_MIX"), c.echo);
        EXPECT_EQ (p->musicCapture != nullptr, c.capture);
        if (p->musicCapture != nullptr)
        {
            EXPECT_TRUE (p->musicCapture->isThreadRunning());
            EXPECT_EQ (p->musicCapture->getThreadName(), "SystemAudioLoopback");
            EXPECT_EQ (p->musicCapture->targetDeviceIndex.load(), -1);
        }
        const auto store = p->notificationCenter->getStoreFile();
        EXPECT_EQ (store != juce::File(), c.storeFile);
        if (c.storeFile)
        {
            EXPECT_EQ (store.getFileName(), "notifications.json");
            EXPECT_EQ (store.getParentDirectory(), settingsFileLocation().getParentDirectory());
            EXPECT_EQ (p->notificationCenter->getBaseUrl(), apiBaseUrl());
        }
        EXPECT_EQ (statusexchange::hasCallbacks (p.get()), c.callbacks);
        EXPECT_TRUE (p->isTimerRunning());
        EXPECT_TRUE (p->supportMonitor->isRunning());

        EXPECT_EQ (p->getMusicApp(), c.readsSettings ? "Spotify" : "");
        EXPECT_EQ (p->controls.monitorMusicMode.load(), c.readsSettings ? 2 : 0);
        EXPECT_EQ (p->scoreSettings.strictness, c.readsSettings ? 0 : 1);
        EXPECT_EQ (p->sungNotes.strictness, c.readsSettings ? 0 : 1);
        EXPECT_EQ (p->scoreSettings.overlayPort, c.readsSettings ? 1024 : 17890);
        // The stored Mix Out device cannot be opened: Mix Out stays off and the key keeps its value.
        EXPECT_FALSE (p->mixOut.mixOutActive.load());
        EXPECT_EQ (p->getMixOutDeviceName(), "");
        EXPECT_EQ (openSettingsFile()->getValue ("mixOutDevice"), "Missing Cable");

        // Only the address is kept, to ask for callbacks still registered under it once the
        // processor is destroyed. One left behind could be called on a dead object.
        const auto* processor = p.get();
        p.reset();
        EXPECT_FALSE (statusexchange::hasCallbacks (processor));
    }
}

TEST (PluginProcessor, StoredMonitorMusicModeIsClamped)
{
    // The range is 0 to 2: 7 drops to 2, -1 rises to 0, and text without a number counts as 0.
    // Standalone is used because it is the wrapper type that reads this key.
    const std::pair<juce::var, int> cases[] = { { 7, 2 }, { -1, 0 }, { 1, 1 }, { 2, 2 }, { "garbage", 0 } };
    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored.toString());
        SettingsReset reset;
        setSettingsValue ("monitorMusicMode", stored);
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_EQ (p->controls.monitorMusicMode.load(), expected);
    }
}

TEST (PluginProcessor, BrokenScoreSettingsGiveDefaults)
{
    SettingsReset reset;
    setSettingsValue ("scoreSettings", "{not json");
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (p->scoreSettings, ScoreSettings());
}

TEST (PluginProcessor, SupportSourcesOutsideTheProgram)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The sources are functions that look at the live processor, so each change made below must
    // show up at the next call without any refresh.
    const auto& probes = p->supportMonitor->getSources();
    {
        const juce::ScopedLock sl (p->routing.routingLock);
        p->routing.deviceTypeName = "JACK";
        p->routing.inputDeviceName = "system";
        p->routing.outputDeviceName = "speakers";
    }
    EXPECT_EQ (probes.deviceSummary(), "JACK | system -> speakers");
    EXPECT_EQ (probes.xrunCount(), -1);
    // The plug-in's capture thread sets its own status; stopped, the status is the test's.
    if (p->musicCapture != nullptr)
        p->musicCapture->stopThread (3000);
    p->captureStatus.store (1);
    EXPECT_EQ (probes.musicState(), "starting");
    // A status with no name of its own comes out as its number in text.
    p->captureStatus.store (9);
    EXPECT_EQ (probes.musicState(), "9");
    EXPECT_FALSE (probes.mixOutRunning());
    p->musicRing.musicDropouts.store (3);
    EXPECT_EQ (probes.musicDropouts(), 3);
    p->mixOut.mixOutRing->underruns.store (5);
    EXPECT_EQ (probes.mixOutUnderruns(), 5);
}

TEST (PluginProcessor, RecordStemsKeepTheMixStem)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (p->getRecordStems(), 15) << "without the property all four stems";

    // Reading keeps the low four bits, adds the mix stem's 1 and widens a resulting 7 to 15. So
    // 0x10b loses its high bit and gives 11, 8 gives 9, 16 gives 1, and 6 becomes 7 and then 15.
    const std::pair<int, int> stored[] = { { 7, 15 }, { 6, 15 }, { 0, 1 }, { 16, 1 }, { 3, 3 },
                                           { 11, 11 }, { 15, 15 }, { 0x10b, 11 }, { -1, 15 }, { 8, 9 } };
    for (const auto& [value, expected] : stored)
    {
        // Set straight in the state, past setRecordStems, so that values the setter would have
        // changed reach the getter as they are.
        p->parameters.state.setProperty ("recordStems", value, nullptr);
        EXPECT_EQ (p->getRecordStems(), expected) << "stored " << value;
    }

    // Writing applies the same four-bit limit and adds the mix stem but does not widen: 6 is
    // stored as 7, though the getter would return 15 for it. Hence the property itself is compared
    // here.
    const std::pair<int, int> set[] = { { 0, 1 }, { 14, 15 }, { 6, 7 }, { 16, 1 }, { 9, 9 } };
    for (const auto& [mask, storedValue] : set)
    {
        p->setRecordStems (mask);
        EXPECT_EQ ((int) p->parameters.state.getProperty ("recordStems"), storedValue) << "mask " << mask;
    }
}

TEST (PluginProcessor, InputChannelModeIsClampedIntoTheAtomicAndTheState)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // Neighbouring cases expect different results, so a call that changed nothing would not pass
    // on the value left by the one before.
    const std::pair<int, int> cases[] = { { 5, 2 }, { -1, 0 }, { 1, 1 }, { 2, 2 }, { 0, 0 } };
    for (const auto& [mode, expected] : cases)
    {
        p->setInputChannelMode (mode);
        EXPECT_EQ (p->controls.inputChannelMode.load(), expected);
        EXPECT_EQ ((int) p->parameters.state.getProperty ("inputChannelMode"), expected);
    }
}

// The raw values the block reads: each is the layout's own value of its ID.
TEST (PluginProcessor, ParamPointersAreTheLayoutsValuesByIds)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto& ptrs = p->paramPointers;
    const auto raw = [&p] (const juce::String& id) { return p->parameters.getRawParameterValue (id); };

    // Addresses are compared, not values: two parameters with the same default would hide a
    // mixed-up ID.
    const std::pair<std::atomic<float>*, const char*> singles[] = {
        { ptrs.bypassParam, ParamIDs::BYPASS },
        { ptrs.micVolumeParam, ParamIDs::MIC_VOLUME },
        { ptrs.musicVolumeParam, ParamIDs::MUSIC_VOLUME },
        { ptrs.gainParam, ParamIDs::GAIN },
        { ptrs.monitorLevelParam, ParamIDs::MONITOR_LEVEL },
        { ptrs.inputTrimParam, ParamIDs::INPUT_TRIM_DB },
        { ptrs.speakerModeParam, ParamIDs::SPEAKER_MODE },
        { ptrs.feedbackSensitivityParam, ParamIDs::AFS_SENS },
        { ptrs.musicTransposeParam, ParamIDs::MUSIC_TRANSPOSE },
        { ptrs.sfxVolumeParam, ParamIDs::SFX_VOLUME },
        { ptrs.musicParams[LarimonAudioProcessor::musicEqOn], ParamIDs::MUSIC_EQ_ON },
        { ptrs.musicParams[LarimonAudioProcessor::musicSpaceOn], ParamIDs::MUSIC_SPACE_ON },
        { ptrs.musicParams[LarimonAudioProcessor::musicSpaceDb], ParamIDs::MUSIC_SPACE_DB },
        { ptrs.musicParams[LarimonAudioProcessor::musicLevelOn], ParamIDs::MUSIC_LEVEL_ON },
        { ptrs.musicParams[LarimonAudioProcessor::musicLevelTarget], ParamIDs::MUSIC_LEVEL_TARGET },
        { ptrs.musicParams[LarimonAudioProcessor::musicVoxOn], ParamIDs::MUSIC_VOX_ON },
        { ptrs.musicParams[LarimonAudioProcessor::musicVoxAmount], ParamIDs::MUSIC_VOX_AMOUNT },
        { ptrs.musicParams[LarimonAudioProcessor::musicSpkOn], ParamIDs::MUSIC_SPK_ON },
        { ptrs.musicParams[LarimonAudioProcessor::musicSpkBass], ParamIDs::MUSIC_SPK_BASS },
        { ptrs.musicParams[LarimonAudioProcessor::musicSpkWidth], ParamIDs::MUSIC_SPK_WIDTH },
    };
    for (const auto& [pointer, id] : singles)
    {
        // An unknown ID gives a null pointer, and two nulls would compare equal, so the ID has to
        // be proved first.
        ASSERT_NE (raw (id), nullptr) << id;
        EXPECT_EQ (pointer, raw (id)) << id;
    }

    // The order is that of the second index k in the band arrays: 0 on, 1 type, 2 frequency, 3
    // gain, 4 Q.
    const char* const suffixes[] = { ParamIDs::BAND_ON, ParamIDs::BAND_TYPE, ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN,
                                     ParamIDs::BAND_Q };
    for (int k = 0; k < 5; ++k)
    {
        for (int band = 0; band < numVoiceEqBands; ++band)
            EXPECT_EQ (ptrs.voiceEqParams[band][k], raw (voiceEqParamId (band, suffixes[k]))) << band << suffixes[k];
        for (int band = 0; band < numMusicEqBands; ++band)
            EXPECT_EQ (ptrs.musicEqParams[band][k], raw (musicEqParamId (band, suffixes[k]))) << band << suffixes[k];
    }

    // Position i in the pointer array belongs to entry i of voiceParamIds(), so both must keep the
    // same order.
    const auto& ids = voiceParamIds();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (ptrs.voiceParamPointers[i], raw (ids[i].id)) << ids[i].id;
}

TEST (PluginProcessor, IdentityAndBusLayouts)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (p->getName(), "Mirel Studio");
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi() || p->producesMidi() || p->isMidiEffect() || p->supportsMPE());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_TRUE ((bool) p->parameters.state.getProperty ("recordStemsDryV1"));
    EXPECT_EQ (p->parameters.state.getType().toString(), "Parameters");

    using Set = juce::AudioChannelSet;
    // Input and output must match and be mono or stereo. Matching 5.1 is refused, and so is a
    // disabled input with a stereo output.
    const std::tuple<Set, Set, bool> layouts[] = {
        { Set::stereo(), Set::stereo(), true },      { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },       { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };
    for (const auto& [in, out, accepted] : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST (PluginProcessor, PassesTheTrimmedVoiceThroughAndMutes)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->parameters.getParameter ("BYPASS")->setValueNotifyingHost (1.0f); // the chain keeps the level
    p->prepareToPlay (48000.0, 10000);
    const int latency = p->getLatencySamples();

    // A long block is sliced; the voice comes from In 1 alone, at monitor level 80 %.
    juce::AudioBuffer<float> buffer (2, 10000);
    juce::MidiBuffer midi;
    auto fill = [&] {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // At 48 kHz a step of 0.03 radians is about 229 Hz, a period near 210 samples. The
            // second channel stays silent so that the automatic channel choice has a clear answer.
            buffer.setSample (0, i, 0.5f * std::sin (0.03f * (float) i));
            buffer.setSample (1, i, 0.0f);
        }
    };
    fill();
    p->processBlock (buffer, midi);
    EXPECT_EQ (p->inputStage.autoChannelMode.load(), 2);
    // Slicing is internal: 10000 samples passed in one call still count as one block.
    EXPECT_EQ (p->blockStatus.blockCounter.load(), 1);
    // The chain's input high-pass turns the phase; the level is the trimmed voice at 80 %.
    EXPECT_GT (latency, 0);
    // Only the last 1000 samples are measured, once the start of the signal has settled. They hold
    // over four periods, so the peak is among them: 0.8 times 0.5 is 0.4, within 0.02.
    EXPECT_NEAR (buffer.getMagnitude (0, 9000, 1000), 0.8f * 0.5f, 0.02f);
    EXPECT_NEAR (buffer.getMagnitude (1, 9000, 1000), 0.8f * 0.5f, 0.02f);
    EXPECT_GT (p->meters.micMeter.load(), 0.1f);
    EXPECT_TRUE (p->blockStatus.voiceSignalPresent.load());

    p->controls.micMuted.store (true);
    // The first blocks after muting may still hold delayed or fading voice. Each pass refills the
    // buffer, so the check below sees only the third block, which must be silent from its first
    // sample.
    for (int k = 0; k < 3; ++k)
    {
        fill();
        p->processBlock (buffer, midi);
    }
    EXPECT_LT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 1e-4f);
    EXPECT_FALSE (p->blockStatus.voiceSignalPresent.load());
}

TEST (PluginProcessor, StateRoundTripKeepsParametersAndInputChannelMode)
{
    auto a = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // setValueNotifyingHost expects a position from 0 to 1, so -6 is converted through the
    // parameter's own range first.
    a->parameters.getParameter ("GAIN")->setValueNotifyingHost (a->parameters.getParameter ("GAIN")->convertTo0to1 (-6.0f));
    a->setInputChannelMode (2);
    juce::MemoryBlock blob;
    a->getStateInformation (blob);

    auto b = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    b->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_NEAR (realParam (*b, "GAIN"), -6.0f, 0.01f);
    EXPECT_EQ (b->controls.inputChannelMode.load(), 2);

    // Seven is the length of the text without its terminator. Data that cannot be read must leave
    // the earlier state alone, so mode 2 from the good blob stays.
    b->setStateInformation ("garbage", 7);
    EXPECT_EQ (b->controls.inputChannelMode.load(), 2);
}
