// The score hub end to end on a private PulseAudio: another program's tone on the default sink
// reaches the music input through the system-audio capture, a sung voice plays into a sink whose
// monitor is the microphone, and the standalone processor runs on the program's device layer. The
// hub keeps its own clocks; the floating card is read from its state and the overlay server by an
// event-stream client.
#include "karaoke/ui/ScoreHub.h"

#include "OverlayClient.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "karaoke/ui/FloatingScoreWindow.h"
#include "platform/SoundServerDeviceType.h"
#include "support/ChildProcesses.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/PrivatePulseServer.h"
#include "support/XServerWithWindowManager.h"
#include "support/RoundTripRig.h"
#include "support/SoundServerTools.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// The names of the events of a stream, "state:active" / "state:idle" for the states.
std::vector<std::string> eventNames (const mireltest::EventStreamClient& stream)
{
    std::vector<std::string> names;
    for (const auto& [name, data] : stream.events())
        names.push_back (name != "state" ? name
                                         : juce::JSON::parse (juce::String::fromUTF8 (data.c_str())).getProperty ("active", false)
                                               ? "state:active"
                                               : "state:idle");
    return names;
}
} // namespace

struct ScoreHubEndToEnd : mireltest::InstalledLookAndFeel
{
    void SetUp() override
    {
        if (! mireltest::PrivatePulseServer::isInstalled())
            GTEST_SKIP() << "pulseaudio is not installed (apt-get install pulseaudio pulseaudio-utils)";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        InstalledLookAndFeel::SetUp();
        juce::String error;
        ASSERT_TRUE (server.start ({ { "speakers", "Speakers", "speaker" }, { "phones", "Headphones", "headphone" } }, error))
            << error;
        ASSERT_EQ (server.runTool ("pactl", { "set-default-sink", "speakers" }), 0);
        rig = std::make_unique<mireltest::RoundTripRig> (server.address());
        ASSERT_GE (rig->addSink ("voice", 48000, error), 0) << error;
        ASSERT_GE (rig->addMic ("voice", error), 0) << error;

        processor = ProcessorHarness::make (juce::AudioProcessor::wrapperType_Standalone);
        i18n::applyTranslation (true); // the processor loaded the default language
        {
            auto held = mireltest::holdPortRun (karaoke::ScoreOverlayServer::portsTried, basePort);
        }
        ASSERT_GT (basePort, 0);
        auto s = processor->scoreSettings;
        s.enabled = true;
        s.overlayOn = true;
        s.overlayPort = basePort;
        processor->setScoreSettings (s);

        deviceType.scanForDevices();
        device.reset (deviceType.createDevice ("Headphones", "Microphone"));
        ASSERT_NE (device, nullptr) << deviceType.getDeviceNames (true).joinIntoString (", ");
        juce::BigInteger mono, stereo;
        mono.setBit (0);
        stereo.setRange (0, 2, true);
        ASSERT_EQ (device->open (mono, stereo, 48000.0, 480), "");
        player.setProcessor (processor.get());
        device->start (&player);

        hub = std::make_unique<karaokescore::ScoreHub> (*processor, lf, window);
        hub->liveScorer.demoMode = false;
        ASSERT_TRUE (processor->scoreOverlay.isRunning());
        stream = std::make_unique<mireltest::EventStreamClient> (processor->scoreOverlay.port());
        ASSERT_TRUE (stream->readUntilContains ("retry: 1000\n\n"));
    }

    void TearDown() override
    {
        stream.reset();
        hub.reset();
        if (device != nullptr)
        {
            device->stop();
            device->close();
        }
        player.setProcessor (nullptr);
        if (processor != nullptr)
            processor->scoreOverlay.stop();
        processor.reset();
        rig.reset();
        InstalledLookAndFeel::TearDown();
    }

    // Runs the message loop (the hub's and the processor's timers) until done(), reading the
    // overlay's stream and noting each shout the card shows.
    bool until (std::function<bool()> done, int timeoutMs)
    {
        return mireltest::pumpUntil (
            [&] {
                stream->readArrived();
                if (auto* card = hub->card(); card != nullptr && card->shoutTimeMs != lastShoutMs)
                {
                    lastShoutMs = card->shoutTimeMs;
                    if (card->isVisible() && card->shoutOpacity() > 0.0f)
                        cardShouts.push_back (card->shout.kind);
                }
                return done();
            },
            timeoutMs);
    }

    juce::String diagnosis() const
    {
        return "capture " + LarimonAudioProcessor::captureStatusName (processor->captureStatus.load()) + ", music meter "
               + juce::String (processor->meters.musicMeterLeft.load()) + ", phrases "
               + juce::String ((int) processor->sungNotes.notes.size()) + ", voiced "
               + juce::String (processor->sungNotes.voicedSeconds) + " s\n" + server.log();
    }

    mireltest::PrivatePulseServer server;
    std::unique_ptr<mireltest::RoundTripRig> rig;
    mireltest::ScopedTempFolder folder { "score-hub-end-to-end" };
    std::unique_ptr<LarimonAudioProcessor> processor;
    mirel::platform::SoundServerDeviceType deviceType;
    std::unique_ptr<juce::AudioIODevice> device;
    juce::AudioProcessorPlayer player;
    juce::Component window;
    std::unique_ptr<karaokescore::ScoreHub> hub;
    std::unique_ptr<mireltest::EventStreamClient> stream;
    int basePort = 0;
    double lastShoutMs = 0.0;
    std::vector<juce::String> cardShouts;
};

TEST_F (ScoreHubEndToEnd, AnotherProgramsMusicStartsASongTheVoiceIsShoutedAtAndSilenceSendsTheResult)
{
    // Music from another program on the default sink: the capture feeds it in and a song starts.
    const int tone = server.startTool ("paplay", { mireltest::soundserver::writeTone (440.0, 90.0, 0.25f).getFullPathName() });
    ASSERT_GT (tone, 0);
    ASSERT_TRUE (until ([&] { return hub->isSongRunning(); }, 20000)) << diagnosis();
    ASSERT_NE (hub->card(), nullptr);
    EXPECT_TRUE (hub->card()->isVisible());
    EXPECT_FALSE (hub->card()->isShowingResult());
    ASSERT_TRUE (until ([&] { return stream->received.find ("event: song\n") != std::string::npos; }, 5000));

    // Twelve held notes on the microphone, each a phrase of its own: the card shouts at them.
    const std::vector<double> notes { 196.0, 220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0, 329.6, 293.7, 261.6, 220.0 };
    const auto sung = mireltest::sungPhrase (48000.0, notes, 20.0, 1.0, 0.5);
    juce::AudioBuffer<float> voice (1, (int) sung.size());
    voice.copyFrom (0, 0, sung.data(), (int) sung.size());
    const auto voiceFile = folder.folder.getChildFile ("voice.wav");
    mireltest::saveWav (voiceFile, voice, 48000.0, 16);
    const int singer = mireltest::spawn (mireltest::PrivatePulseServer::findProgram ("paplay"),
                                         { "-d", "voice", voiceFile.getFullPathName() }, { "PULSE_SERVER=" + server.address() },
                                         folder.folder.getChildFile ("paplay.out"));
    ASSERT_GT (singer, 0);
    ASSERT_TRUE (until ([&] { return mireltest::waitFor (singer, 0); }, 60000)) << diagnosis();
    until ([] { return false; }, 1000); // the last phrase's gap
    EXPECT_TRUE (hub->isSongRunning()) << diagnosis();
    // Every phrase in tune: great or perfect marks, and a combo at the fifth and the tenth.
    EXPECT_GE (cardShouts.size(), notes.size() - 2) << diagnosis();
    for (const auto& kind : cardShouts)
        EXPECT_TRUE (kind == "perfect" || kind == "combo" || kind == "good") << kind;
    EXPECT_NE (std::find (cardShouts.begin(), cardShouts.end(), "combo"), cardShouts.end());
    const auto names = eventNames (*stream);
    EXPECT_GE ((size_t) std::count (names.begin(), names.end(), "shout"), cardShouts.size());
    EXPECT_EQ (std::count (names.begin(), names.end(), "result"), 0);

    // The music stops: 6 s later the card turns to the result and the overlay gets it.
    server.stopTool (tone);
    const double stoppedMs = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (until ([&] { return hub->card()->isShowingResult(); }, 10000)) << diagnosis();
    const double afterSeconds = (juce::Time::getMillisecondCounterHiRes() - stoppedMs) / 1000.0;
    EXPECT_GE (afterSeconds, 5.0); // a tick's step may count the last moment of music as silence
    EXPECT_FALSE (hub->isSongRunning());
    const auto* card = hub->card();
    EXPECT_TRUE (card->isVisible());
    EXPECT_TRUE (card->score.valid);
    EXPECT_GE (card->score.phraseCount, 10) << diagnosis();
    EXPECT_FALSE (card->remark.isEmpty());
    EXPECT_EQ (card->remark, hub->lastResultRemark());

    ASSERT_TRUE (until ([&] { return stream->received.find ("event: result\n") != std::string::npos; }, 5000));
    const auto events = stream->events();
    const auto result = std::find_if (events.begin(), events.end(), [] (const auto& e) { return e.first == "result"; });
    ASSERT_NE (result, events.end());
    const auto sent = juce::JSON::parse (juce::String::fromUTF8 (result->second.c_str()));
    EXPECT_EQ (sent.getProperty ("remark", {}).toString(), hub->lastResultRemark());
    EXPECT_EQ (sent.getProperty ("song", {}).toString(), hub->currentSongTitle());

    // In order: the song, its states and shouts, then the result, with no live state after it.
    const auto all = eventNames (*stream);
    const auto song = std::find (all.begin(), all.end(), "song");
    const auto firstShout = std::find (all.begin(), all.end(), "shout");
    const auto resultAt = std::find (all.begin(), all.end(), "result");
    EXPECT_LT (song, firstShout);
    EXPECT_LT (firstShout, resultAt);
    EXPECT_TRUE (std::find (resultAt, all.end(), "state:active") == all.end());
}
