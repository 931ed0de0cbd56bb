// The karaoke song flow end to end with a sung voice: the real web view helper plays the stand-in
// video site under a private PulseAudio, a standalone processor runs on the program's sound-server
// device with a microphone that hears a voice played into a sink of its own, and a raw
// event-stream client reads the overlay. An ad in the middle restarts the key analysis within the
// song; an ad at the end holds the song's end back until the video has ended without it.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/KaraokeLibrary.h"
#include "karaoke/VideoSite.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "platform/SoundServerDeviceType.h"

#include "support/ChildProcesses.h"
#include "support/FixtureVideoSite.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/PrivatePulseServer.h"
#include "support/RoundTripRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SongFlowSupport.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
using Site = mireltest::FixtureVideoSite;

// How often an event came over the stream.
int countOf (const mireltest::EventStreamClient& stream, const std::string& name)
{
    int n = 0;
    for (const auto& e : stream.events())
        n += e.first == name ? 1 : 0;
    return n;
}

struct KaraokeSongFlowSung : mireltest::InstalledLookAndFeel
{
    void SetUp() override
    {
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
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
        auto s = processor->scoreSettings;
        s.enabled = true;
        s.waitForClose = true;
        processor->setScoreSettings (s);
        karaoke::setVideoSiteForTests (site.root(), {});

        deviceType.scanForDevices();
        device.reset (deviceType.createDevice ("Headphones", "Microphone"));
        ASSERT_NE (device, nullptr) << deviceType.getDeviceNames (true).joinIntoString (", ");
        juce::BigInteger mono, stereo;
        mono.setBit (0);
        stereo.setRange (0, 2, true);
        ASSERT_EQ (device->open (mono, stereo, 48000.0, 480), "");
        player.setProcessor (processor.get());
        device->start (&player);
    }

    void TearDown() override
    {
        stream.reset();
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
        karaoke::setVideoSiteForTests ({}, {});
        InstalledLookAndFeel::TearDown();
    }

    // Runs the message loop until done(), reading what the overlay sent meanwhile.
    bool until (std::function<bool()> done, int timeoutMs)
    {
        return mireltest::pumpUntil (
            [&] {
                stream->readArrived();
                return done();
            },
            timeoutMs);
    }

    juce::var evaluate (KaraokeWindow::Content& content, const juce::String& js)
    {
        mirel::platform::WebView::EvaluationResult result;
        bool done = false;
        content.webView->evaluateJavascript (js, [&] (const auto& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE (until ([&] { return done; }, 30000)) << js;
        EXPECT_TRUE (result.ok) << js << ": " << result.error;
        return result.value;
    }

    // Plays the voice into the microphone's sink; the child's id.
    int sing (const std::vector<double>& notesHz)
    {
        const auto sung = mireltest::sungPhrase (48000.0, notesHz, 20.0, 1.0, 0.5);
        juce::AudioBuffer<float> voice (1, (int) sung.size());
        voice.copyFrom (0, 0, sung.data(), (int) sung.size());
        const auto file = folder.folder.getChildFile ("voice.wav");
        mireltest::saveWav (file, voice, 48000.0, 16);
        return mireltest::spawn (mireltest::PrivatePulseServer::findProgram ("paplay"), { "-d", "voice", file.getFullPathName() },
                                 { "PULSE_SERVER=" + server.address() }, folder.folder.getChildFile ("paplay.out"));
    }

    juce::String diagnosis() const
    {
        return "phrases " + juce::String ((int) processor->sungNotes.notes.size()) + ", voiced "
               + juce::String (processor->sungNotes.voicedSeconds) + " s, music ring active "
               + juce::String ((int) processor->controls.karaokeActive.load()) + "\n" + server.log();
    }

    mireltest::PrivatePulseServer server;
    std::unique_ptr<mireltest::RoundTripRig> rig;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "karaoke-flow-sung" };
    std::unique_ptr<LarimonAudioProcessor> processor;
    mirel::platform::SoundServerDeviceType deviceType;
    std::unique_ptr<juce::AudioIODevice> device;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<mireltest::EventStreamClient> stream;
};
} // namespace

TEST_F (KaraokeSongFlowSung, ASungSongEndsAfterItsLastAdAndItsScoreIsStoredAndSent)
{
    stream = mireltest::openOverlayStream (*processor);
    ASSERT_NE (stream, nullptr);

    // A 90 s video of the site first (the page's later videos keep its length), then the song,
    // whose tone is A4.
    const juce::String id = "songA5";
    ASSERT_EQ (Site::toneHz (id), 440);
    mireltest::ScopedEnvironmentVariable start ("MIREL_KARAOKE_URL", site.root() + "watch?v=nextA1&len=90");
    KaraokeWindow::Content::Options o;
    o.dataFolder = folder.folder.getChildFile ("data");
    o.cacheFolder = folder.folder.getChildFile ("cache");
    o.webViewHelper = juce::File (mireltest::webViewHelperPath);
    KaraokeWindow::Content content (*processor, lf, o);
    content.demoMode = false;
    content.liveScorer.demoMode = false;
    juce::Component window;
    mireltest::showInWindow (window, content);
    ASSERT_TRUE (mireltest::waitUntilPlaced (window));
    content.library.queue = { { "nextA0", "Next", "", 0.0 } };
    content.library.songFor ({ id, "", "", 0.0 }).scores = { { "", "Lan", 60.4f, 1, 1 } };
    ASSERT_TRUE (until ([&] { return content.pageVideoId == "nextA1" && content.playing; }, 60000)) << diagnosis();

    // The song plays into the music ring; its challenge shows after a second.
    content.playSong (id);
    ASSERT_TRUE (until ([&] {
        return content.currentSongId == id && content.playing && processor->controls.karaokeActive.load()
               && content.songTimeNow() > 0.5;
    }, 30000)) << diagnosis() << "video "
               << evaluate (content, "const v = document.querySelector ('video'); v.currentTime + ' ' + v.readyState + ' ' + (v.error ? v.error.code : 0)").toString();
    ASSERT_TRUE (until ([&] { return content.challengeText.isEmpty(); }, 30000))
        << content.challengeText << " at " << content.songTimeNow() << " s, video "
        << evaluate (content, "const v = document.querySelector ('video'); v.currentTime + ' ' + v.readyState + ' ' + v.paused").toString();
    ASSERT_TRUE (until ([&] { return countOf (*stream, "challenge") == 1; }, 5000));
    EXPECT_EQ (countOf (*stream, "song"), 2) << "the first video and the song";

    // An ad in the middle: when it ends the key analysis starts again, in the same song.
    evaluate (content, "window.__fixture.setAd (true)");
    ASSERT_TRUE (until ([&] { return content.adPlaying; }, 10000));
    const double startedBefore = content.songStartMs;
    mireltest::pumpFor (300);
    evaluate (content, "window.__fixture.setAd (false)");
    ASSERT_TRUE (until ([&] { return ! content.adPlaying; }, 10000));
    EXPECT_GT (content.songStartMs, startedBefore + 250.0);
    EXPECT_EQ (content.currentSongId, id);
    EXPECT_EQ (countOf (*stream, "song"), 2) << "no new song";

    // Twelve held notes in A on the microphone, each a phrase of its own.
    const int singer = sing ({ 220.0, 246.9, 329.6, 220.0, 246.9, 329.6, 220.0, 246.9, 329.6, 220.0, 246.9, 329.6 });
    ASSERT_GT (singer, 0);
    ASSERT_TRUE (until ([&] { return mireltest::waitFor (singer, 0); }, 60000)) << diagnosis();
    until ([] { return false; }, 1000); // the last phrase's gap
    ASSERT_GE ((int) processor->sungNotes.notes.size(), 10) << diagnosis();
    EXPECT_GE (processor->sungNotes.voicedSeconds, 8.0f) << diagnosis();
    // The overlay heard the phrases shouted at, and live states.
    EXPECT_GE (countOf (*stream, "shout"), 5) << stream->received;
    EXPECT_GE (countOf (*stream, "state"), 5);
    EXPECT_EQ (countOf (*stream, "result"), 0);

    // An ad over the end: the video ends while it shows, and nothing happens ...
    evaluate (content, "window.__fixture.setAd (true)");
    ASSERT_TRUE (until ([&] { return content.adPlaying; }, 10000));
    evaluate (content, "window.__fixture.end()");
    bool ended = false;
    for (int i = 0; i < 100 && ! ended; ++i) // one evaluation at a time
        if (! (ended = evaluate (content, "document.querySelector ('video').ended")))
            mireltest::pumpFor (100);
    ASSERT_TRUE (ended);
    until ([] { return false; }, 1500); // a few of the page's reports
    EXPECT_EQ (content.resultView, nullptr);
    EXPECT_EQ (countOf (*stream, "result"), 0);
    EXPECT_EQ (content.library.queue.size(), 1u) << "nor did the next song start";

    // ... until the video has ended without it: the result opens, over the window.
    evaluate (content, "window.__fixture.setAd (false)");
    ASSERT_TRUE (until ([&] { return content.resultView != nullptr; }, 10000));
    EXPECT_TRUE (content.resultView->isShowing());
    EXPECT_TRUE (mireltest::waitUntilPlaced (*content.resultView));
    EXPECT_EQ (content.resultView->getScreenBounds(), window.getScreenBounds());
    EXPECT_EQ (content.currentSongId, id);
    EXPECT_EQ (content.library.queue.size(), 1u);

    // The score is stored in the library file with the earlier one.
    const auto libraryFile = o.dataFolder.getChildFile ("KaraokeLibrary.json");
    float stored = -1.0f;
    ASSERT_TRUE (until ([&] {
        KaraokeLibrary read (libraryFile);
        read.load();
        const auto* song = read.findSong (id);
        if (song == nullptr || song->scores.size() != 2)
            return false;
        for (const auto& s : song->scores)
            if (s.name != "Lan")
                stored = s.total;
        return true;
    }, 10000));
    EXPECT_NEAR (stored, content.shownResult.score.total, 0.05f); // kept to a tenth

    // The overlay sends it once, with the shown total.
    ASSERT_TRUE (until ([&] { return countOf (*stream, "result") == 1; }, 5000));
    for (const auto& [name, data] : stream->events())
        if (name == "result")
        {
            EXPECT_EQ ((int) juce::JSON::parse (juce::String::fromUTF8 (data.c_str())).getProperty ("total", -1),
                       (int) std::lround (content.shownResult.score.total))
                << data;
        }

    // "Next song": closed first, then the queue's head plays.
    content.resultView->onNextSong();
    EXPECT_EQ (content.resultView, nullptr);
    ASSERT_TRUE (until ([&] { return content.currentSongId == "nextA0"; }, 30000));
    EXPECT_TRUE (content.library.queue.empty());
    ASSERT_TRUE (stream->readUntil ([] (const std::string& r) {
        const auto closed = r.find ("event: resultClosed\n");
        return closed != std::string::npos && r.rfind ("event: song\n") > closed;
    })) << stream->received;

    content.stopPage();
    window.removeChildComponent (&content);
}
