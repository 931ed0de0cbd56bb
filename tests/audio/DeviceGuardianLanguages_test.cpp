// The sound-server device across a change of language, on a private PulseAudio and a private
// PipeWire: the device chosen in one language opens in the other, with its buffer and its sound,
// also from settings that older versions wrote with the translated names.
#include "AppSettings.h"
#include "PluginProcessor.h"
#include "audio/DeviceGuardian.h"
#include "platform/SoundServerDeviceType.h"
#include "support/MessagePump.h"
#include "support/PrivatePipeWireServer.h"
#include "support/PrivatePulseServer.h"
#include "support/RoundTripRig.h"
#include "I18n.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

using mirel::platform::SoundServerDeviceType;

namespace
{
constexpr int chosenBuffer = 128;

// The program's device manager, the processor playing through it and the guardian, on a clock
// the test moves on in the guardian's 250 ms steps while the device plays.
struct Studio
{
    Studio()
    {
        mirel::platform::installProgramAudioDeviceTypes (manager);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        player.setProcessor (processor.get());
    }

    ~Studio()
    {
        guardian.reset();
        manager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        manager.closeAudioDevice();
    }

    // Opens what the stored "audioSetup" names, as the program's window does, then the guardian.
    void start()
    {
        std::unique_ptr<juce::XmlElement> saved;
        if (auto settings = openSettingsFile())
            saved = settings->getXmlValue ("audioSetup");
        if (saved != nullptr)
            SoundServerDeviceType::useFixedNames (*saved);
        manager.initialise (2, 2, saved.get(), true);
        manager.addAudioCallback (&player);
        guardian = std::make_unique<DeviceGuardian> (manager, *processor, [this] { return now; });
    }

    void advance (double seconds)
    {
        for (double t = 0.0; t < seconds - 1.0e-9; t += 0.25)
        {
            now += 0.25;
            mireltest::pumpFor (250); // the device plays meanwhile, on the same clock
            guardian->timerCallback();
        }
    }

    // What the program's window stores when the device changes.
    void storeAudioSetup()
    {
        if (auto xml = manager.createStateXml())
            setSettingsValue ("audioSetup", xml->toString());
    }

    juce::AudioDeviceManager manager;
    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<DeviceGuardian> guardian;
    double now = 100.0;
};

void setLanguage (bool english)
{
    i18n::setLanguage (english);
    ASSERT_EQ (SoundServerDeviceType::displayName() == "Sound server", english);
}

// The headphones play the processor's sound: the device runs the callback, unmuted, at the buffer.
void expectSoundAtTheChosenBuffer (Studio& studio, const juce::String& what)
{
    auto* device = studio.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << what;
    EXPECT_EQ (studio.manager.getCurrentAudioDeviceType(), SoundServerDeviceType::typeId) << what;
    EXPECT_EQ (studio.manager.getAudioDeviceSetup().outputDeviceName, SoundServerDeviceType::defaultDeviceId) << what;
    EXPECT_EQ (studio.manager.getAudioDeviceSetup().inputDeviceName, SoundServerDeviceType::defaultDeviceId) << what;
    EXPECT_TRUE (device->isPlaying()) << what;
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), chosenBuffer) << what;
    EXPECT_EQ (studio.guardian->state, 0) << what;
    EXPECT_FALSE (studio.processor->controls.outputMutedByGuardian.load()) << what;
    EXPECT_FALSE (studio.processor->controls.inputMutedByGuardian.load()) << what;
    const int blocks = studio.processor->blockStatus.blockCounter.load();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return studio.processor->blockStatus.blockCounter.load() > blocks + 4; }, 3000))
        << what;
}

void runLanguageTable (const juce::String& serverName, const juce::String& address)
{
    // Headphones, and a microphone: "Default" is listed as an input beside a source that is not a monitor.
    mireltest::RoundTripRig rig (address);
    juce::String error;
    ASSERT_GE (rig.addSink ("headphones", 48000, error), 0) << error;
    ASSERT_GE (rig.addMic ("headphones", error), 0) << error;
    // PipeWire lists a loaded sink or source a moment after loading its module.
    const auto setDefault = [&rig] (const juce::StringArray& args) {
        return mireltest::pumpUntil ([&] { return rig.pactl (args) == 0; }, 5000);
    };
    ASSERT_TRUE (setDefault ({ "set-default-sink", "headphones" }));
    ASSERT_TRUE (setDefault ({ "set-default-source", "mic" }));

    struct Case
    {
        const char* what;
        bool firstEnglish, thenEnglish;
        bool olderFile; // the setup was written by a version that stored translated names
    };
    const Case cases[] = {
        { "chosen in Vietnamese, opened in English", false, true, false },
        { "chosen in English, opened in Vietnamese", true, false, false },
        { "older file in Vietnamese, opened in English", false, true, true },
        { "older file in English, opened in Vietnamese", true, false, true },
    };
    for (const auto& c : cases)
    {
        const auto what = serverName + ": " + c.what;
        settingsFileLocation().deleteFile();
        if (auto* g = globalSettings.load())
            g->clear();
        setLanguage (c.firstEnglish);
        if (c.olderFile)
        {
            // As older versions wrote them: the type and "Default" in the language of the day.
            const auto type = SoundServerDeviceType::displayName(), device = SoundServerDeviceType::defaultDeviceName();
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", type);
            setup.setAttribute ("audioOutputDeviceName", device);
            setup.setAttribute ("audioInputDeviceName", device);
            setup.setAttribute ("audioDeviceRate", 48000.0);
            setup.setAttribute ("audioDeviceBufferSize", chosenBuffer);
            setSettingsValue ("audioSetup", setup.toString());
            setSettingsValue ("preferredAudioSetup",
                              DeviceGuardian::Setup { type, device, device, "11", "11", 48000.0, chosenBuffer }.toXmlText());
        }
        else
        {
            Studio first;
            first.start();
            auto setup = first.manager.getAudioDeviceSetup();
            setup.bufferSize = chosenBuffer;
            ASSERT_EQ (first.manager.setAudioDeviceSetup (setup, true), "") << what;
            first.storeAudioSetup();
            first.advance (3.0); // healthy for 2 s: the guardian stores it
            expectSoundAtTheChosenBuffer (first, what + ", first start");
            const auto stored = DeviceGuardian::Setup::fromXmlText (openSettingsFile()->getValue ("preferredAudioSetup"));
            EXPECT_EQ (stored.type, SoundServerDeviceType::typeId) << what;
            EXPECT_EQ (stored.output, SoundServerDeviceType::defaultDeviceId) << what;
            EXPECT_EQ (stored.buffer, chosenBuffer) << what;
            EXPECT_FALSE (openSettingsFile()->getValue ("audioSetup").contains (juce::String::fromUTF8 ("M\xe1\xba\xb7"))) << what;
        }

        setLanguage (c.thenEnglish);
        Studio again;
        again.start();
        again.advance (3.0);
        expectSoundAtTheChosenBuffer (again, what);
        EXPECT_FALSE (again.guardian->missingAtStart) << what;
    }
}
} // namespace

TEST (DeviceGuardianLanguages, SameDeviceAndBufferAfterALanguageChangeOnPulseAudio)
{
    if (! mireltest::PrivatePulseServer::isInstalled())
        GTEST_SKIP() << "pulseaudio is not installed";
    mireltest::PrivatePulseServer server;
    juce::String error;
    ASSERT_TRUE (server.start ({}, error)) << error;
    runLanguageTable ("PulseAudio", server.address());
}

TEST (DeviceGuardianLanguages, SameDeviceAndBufferAfterALanguageChangeOnPipeWire)
{
    if (! mireltest::PrivatePipeWireServer::isInstalled())
        GTEST_SKIP() << "pipewire is not installed";
    mireltest::PrivatePipeWireServer server;
    juce::String error;
    ASSERT_TRUE (server.start (error)) << error;
    runLanguageTable ("PipeWire", server.address());
}
