// Music source and output routing: DAW cable mode, Mix Out switching and the kept settings keys.
#include "AppSettings.h"
#include "MixOutRing.h"
#include "ProcessorHarness.h"
#include "StandInMixOutSink.h"

#include <gtest/gtest.h>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Clears the settings file at both ends of a scope, so a test neither sees keys of an earlier one
// nor leaves any behind. Declare it before the processor: locals are destroyed in reverse order,
// so the last delete then follows the processor's destructor.
struct SettingsReset
{
    SettingsReset() { settingsFileLocation().deleteFile(); }
    ~SettingsReset() { settingsFileLocation().deleteFile(); }
};

constexpr auto makeProcessor = &ProcessorHarness::make;

// Tells a missing key from one saved with an empty value. settingsValue cannot, because getValue
// answers with an empty string in both cases.
bool settingsHave (const juce::String& key)
{
    return openSettingsFile()->containsKey (key);
}

juce::String settingsValue (const juce::String& key)
{
    return openSettingsFile()->getValue (key);
}

// Mix Out renderers that open only the devices they are told exist.
void installStandInSinks (LarimonAudioProcessor& p, juce::StringArray existing, int* made = nullptr)
{
    // The lambda keeps its own copy of the name list, so the caller's temporary may go away. The
    // counter is a plain pointer and must outlive the factory. Names are looked up trimmed, while
    // the error repeats the name as it was passed in.
    p.mixOut.mixOutSinkFactory = [existing, made] (const juce::String& name, MixOutRing&,
                                            juce::String& error) -> std::unique_ptr<MixOutSink> {
        if (! existing.contains (name.trim()))
        {
            error = "cannot open " + name;
            return nullptr;
        }
        if (made != nullptr)
            ++*made;
        return std::make_unique<StandInMixOutSink> (name.trim());
    };
}

void setCaptureDevices (LarimonAudioProcessor& p, const juce::StringArray& devices)
{
    // The lock is held over the whole assignment, because a StringArray must not be read while
    // another thread replaces it.
    const juce::ScopedLock sl (p.musicCapture->lock);
    p.musicCapture->deviceList = devices;
}
} // namespace

TEST (PluginProcessorRouting, MixOutOnFailingAndOff)
{
    SettingsReset reset;
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    installStandInSinks (*p, { "Headset", "CABLE Input" });
    juce::String error;

    // The blanks around the name are part of the test: the device has to be found, reported and
    // saved under its trimmed name.
    ASSERT_TRUE (p->setMixOutDevice ("  CABLE Input ", error));
    EXPECT_TRUE (p->mixOut.mixOutActive.load());
    EXPECT_TRUE (p->isMixOutRunning());
    EXPECT_EQ (p->getMixOutDeviceName(), "CABLE Input");
    EXPECT_EQ (p->latency.mixOutLatencyMs.load(), 0.0); // a negative report counts as none
    EXPECT_EQ (settingsValue ("mixOutDevice"), "CABLE Input");

    // The fill level is set by hand: 960 frames read as 20 ms, which is 48 frames per millisecond.
    p->mixOut.mixOutRing->bufferedFrames.store (960);
    EXPECT_FLOAT_EQ (p->getMixOutBufferMs(), 20.0f);

    // A device that cannot be opened: the running one keeps playing and is still the one named.
    EXPECT_FALSE (p->setMixOutDevice ("Missing Device", error));
    // The text is the factory's own and has to reach the caller unchanged.
    EXPECT_EQ (error, "cannot open Missing Device");
    EXPECT_TRUE (p->mixOut.mixOutActive.load());
    EXPECT_TRUE (p->isMixOutRunning());
    EXPECT_EQ (p->getMixOutDeviceName(), "CABLE Input");
    // A failed switch must not touch the saved name either, or the next start would ask for a
    // device that never opened.
    EXPECT_EQ (settingsValue ("mixOutDevice"), "CABLE Input");

    // Switching to another device that works.
    ASSERT_TRUE (p->setMixOutDevice ("Headset", error));
    EXPECT_EQ (p->getMixOutDeviceName(), "Headset");

    // Off.
    ASSERT_TRUE (p->setMixOutDevice ({}, error));
    EXPECT_FALSE (p->mixOut.mixOutActive.load());
    EXPECT_FALSE (p->isMixOutRunning());
    EXPECT_EQ (p->getMixOutDeviceName(), "");
    // With the output off the reading is zero, although 960 frames were stored in the ring further
    // up.
    EXPECT_EQ (p->getMixOutBufferMs(), 0.0f);
    // Off is saved as an empty value and the key stays in the file, hence one check for the key
    // and one for its value.
    EXPECT_TRUE (settingsHave ("mixOutDevice"));
    EXPECT_EQ (settingsValue ("mixOutDevice"), "");
}

// The same three choices are made under both wrapper types. They must take effect in memory each
// time, but reach the settings file only in the standalone program.
TEST (PluginProcessorRouting, OnlyTheProgramWritesTheKeptKeys)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        // Made anew in each pass, so the keys written by the standalone pass are gone before the
        // VST3 pass expects none.
        SettingsReset reset;
        const bool program = type == juce::AudioProcessor::wrapperType_Standalone;
        auto p = makeProcessor (type);
        installStandInSinks (*p, { "Headset" });
        setCaptureDevices (*p, { "Speakers", "CABLE Output" });
        juce::String error;

        p->setMusicApp ("Spotify");
        ASSERT_TRUE (p->setDawMusicCable ("CABLE Output", error)) << error;
        ASSERT_TRUE (p->setMixOutDevice ("Headset", error));

        EXPECT_EQ (p->getMusicApp(), "Spotify");
        EXPECT_EQ (p->getDawMusicCable(), "CABLE Output");
        for (const auto* key : { "musicApp", "dawMusicCable", "mixOutDevice" })
            EXPECT_EQ (settingsHave (key), program) << key;
        if (program)
        {
            EXPECT_EQ (settingsValue ("musicApp"), "Spotify");
            EXPECT_EQ (settingsValue ("dawMusicCable"), "CABLE Output");
        }
        // Comes after the checks on the keys, because in the standalone program switching off
        // rewrites mixOutDevice as an empty value.
        p->setMixOutDevice ({}, error);
    }
}

TEST (PluginProcessorRouting, SameMusicAppChangesNothing)
{
    SettingsReset reset;
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->setMusicApp ("Spotify");
    ASSERT_EQ (settingsValue ("musicApp"), "Spotify");

    // With the file gone, any write by the repeated call would bring it back, so its absence
    // proves that nothing was saved.
    settingsFileLocation().deleteFile();
    // Serves as a marker: a real change of the music app clears this flag, a repeated one must
    // leave it set.
    p->musicRing.musicPlaying.store (true);
    const int reopens = p->musicCapture->reopenCount.load();
    p->setMusicApp ("Spotify");
    EXPECT_FALSE (settingsFileLocation().existsAsFile());
    EXPECT_TRUE (p->musicRing.musicPlaying.load());

    p->setMusicApp ("spotify"); // letter case counts
    EXPECT_EQ (settingsValue ("musicApp"), "spotify");
    EXPECT_FALSE (p->musicRing.musicPlaying.load());
    // The request may still be pending or may have been carried out already, depending on timing,
    // so either sign of a reopen is accepted.
    EXPECT_TRUE (p->musicCapture->reopenRequested.load() || p->musicCapture->reopenCount.load() > reopens);
}

TEST (PluginProcessorRouting, DawCableRefusalsAndModeSwitching)
{
    SettingsReset reset;
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    installStandInSinks (*p, { "VoiceMeeter Input" });
    // The order matters: targetDeviceIndex is a position in this list, so choosing "CABLE Output"
    // must give 1.
    setCaptureDevices (*p, { "Speakers", "CABLE Output", "VoiceMeeter Input", "Headphones" });
    p->setAudioDeviceNames ("Microphone", "Headphones", "ALSA");
    juce::String error;
    ASSERT_TRUE (p->setMixOutDevice ("VoiceMeeter Input", error));

    // The messages in the interface language.
    const juce::String notFound = juce::translate ("%name% was not found");
    const juce::String ownOutput = juce::translate (
        "%name% is already Mirel's output (Livestream or headphones). DAW mode needs a second virtual cable.");
    struct Refusal
    {
        const char* name;
        juce::String message;
    };
    // The first name differs from a listed device only in letter case and still counts as not
    // found. The last two are in the capture list, but one is the output set above and the other
    // the running Mix Out device.
    const Refusal refusals[] = {
        { "cable output", notFound.replace ("%name%", "cable output") },
        { "Studio Cable", notFound.replace ("%name%", "Studio Cable") },
        { "Headphones", ownOutput.replace ("%name%", "Headphones") },
        { "VoiceMeeter Input", ownOutput.replace ("%name%", "VoiceMeeter Input") },
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.name);
        error = {};
        // Every refusal has to leave DAW mode off, no target device (-1) and no saved key, so the
        // rows do not influence one another.
        EXPECT_FALSE (p->setDawMusicCable (r.name, error));
        EXPECT_EQ (error, r.message);
        EXPECT_EQ (p->getDawMusicCable(), "");
        EXPECT_FALSE (p->musicCapture->dawMode.load());
        EXPECT_EQ (p->musicCapture->targetDeviceIndex.load(), -1);
        EXPECT_FALSE (settingsHave ("dawMusicCable"));
    }

    // Set by hand so that the check below can see the switch to DAW mode clear it.
    p->musicRing.musicPlaying.store (true);
    ASSERT_TRUE (p->setDawMusicCable ("CABLE Output", error));
    EXPECT_TRUE (p->musicCapture->dawMode.load());
    EXPECT_EQ (p->musicCapture->targetDeviceIndex.load(), 1);
    EXPECT_TRUE (p->musicCapture->manualDevice.load());
    EXPECT_FALSE (p->musicRing.musicPlaying.load());

    // Ending DAW mode returns to automatic capture.
    ASSERT_TRUE (p->setDawMusicCable ({}, error));
    EXPECT_FALSE (p->musicCapture->dawMode.load());
    EXPECT_EQ (p->musicCapture->targetDeviceIndex.load(), -1);
    EXPECT_FALSE (p->musicCapture->manualDevice.load());
    EXPECT_EQ (settingsValue ("dawMusicCable"), "");
    p->setMixOutDevice ({}, error);
}

TEST (PluginProcessorRouting, WithoutCapture)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // With this wrapper type the processor has no capture object, so each call below has to cope
    // with a null musicCapture.
    ASSERT_EQ (p->musicCapture, nullptr);
    juce::String error;
    EXPECT_FALSE (p->setDawMusicCable ("CABLE Output", error));
    EXPECT_EQ (error, "no capture");
    EXPECT_EQ (p->getMusicCaptureDeviceName(), "System Audio (Loopback)");
    EXPECT_TRUE (p->getMusicCaptureDevices().isEmpty());
    EXPECT_EQ (p->getSystemOutputName(), "");
    // There is no result to compare: the check is that the call returns instead of following the
    // null pointer.
    p->selectMusicCaptureDevice (2); // nothing to select on
}

TEST (PluginProcessorRouting, DeviceNamesAndOwnOutputTests)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    installStandInSinks (*p, { "CABLE Input" });
    juce::String error;
    ASSERT_TRUE (p->setMixOutDevice ("CABLE Input", error));

    p->setAudioDeviceNames ("Microphone (USB)", "CABLE Input (VB-Audio Virtual Cable)", "Windows Audio");
    EXPECT_EQ (p->getInputDeviceName(), "Microphone (USB)");
    EXPECT_EQ (p->getOutputDeviceName(), "CABLE Input (VB-Audio Virtual Cable)");
    EXPECT_EQ (p->getDeviceTypeName(), "Windows Audio");
    // The name of a virtual cable marks the output as a stream, and the next call shows that an
    // ordinary speaker name takes the mark away again.
    EXPECT_TRUE (p->controls.outputIsStream.load());

    p->setAudioDeviceNames ("Microphone (USB)", "Speakers (Realtek)", "Windows Audio");
    EXPECT_FALSE (p->controls.outputIsStream.load());
    // Blanks at the ends and letter case are ignored here, unlike in the lookup of a DAW cable,
    // which refuses "cable output" for "CABLE Output".
    EXPECT_TRUE (p->isOwnOutputEndpoint (" speakers (realtek) "));
    EXPECT_TRUE (p->isOwnOutputEndpoint ("CABLE Input"));
    // Only the whole name matches, so "Speakers" is not "Speakers (Realtek)", and an empty name
    // matches nothing.
    EXPECT_FALSE (p->isOwnOutputEndpoint ("Speakers"));
    EXPECT_FALSE (p->isOwnOutputEndpoint (""));

    // On ASIO only the Mix Out device counts.
    p->setAudioDeviceNames ("ASIO4ALL", "ASIO4ALL", "ASIO");
    EXPECT_FALSE (p->isOwnOutputEndpoint ("ASIO4ALL"));
    EXPECT_FALSE (p->isDeviceInUseAsOutput ("ASIO4ALL"));
    EXPECT_TRUE (p->isOwnOutputEndpoint ("CABLE Input"));
    EXPECT_TRUE (p->isDeviceInUseAsOutput ("CABLE Input"));
    p->setMixOutDevice ({}, error);
}
