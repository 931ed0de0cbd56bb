// The score hub and the processor's scoring state: demo mode as a process reads it from its
// environment (each case in a child of its own), and a strictness chosen from the menu clearing
// the tracker's melody comparison.
#include "karaoke/ui/ScoreHub.h"

#include "OverlayClient.h"
#include "ProcessorHarness.h"
#include "ScoredSongs.h"
#include "TempFolder.h"
#include "karaoke/SongScore.h"
#include "karaoke/ui/FloatingScoreWindow.h"
#include "support/ChildProcesses.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
using karaokescore::ScoreHub;

class ScoreHubTracker : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        processor = ProcessorHarness::make();
        i18n::applyTranslation (true);
        {
            auto held = mireltest::holdPortRun (karaoke::ScoreOverlayServer::portsTried, basePort);
        }
        ASSERT_GT (basePort, 0);
        auto s = processor->scoreSettings;
        s.enabled = true;
        s.overlayOn = false;
        s.overlayPort = basePort;
        processor->setScoreSettings (s);
        window.setBounds (100, 100, 600, 400);
    }

    void TearDown() override
    {
        hub.reset();
        if (processor != nullptr)
            processor->scoreOverlay.stop();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // The hub on the test's clocks, its demo mode left as the process set it.
    void makeHub()
    {
        hub = std::make_unique<ScoreHub> (*processor, lf, window);
        hub->clock = [this] { return nowMs; };
        hub->liveScorer.clock = hub->clock;
        hub->wallClockSeconds = [this] { return wallSeconds; };
        hub->tick();
    }

    // 100 ms steps with the processor's music on or off.
    void steps (int count, bool music)
    {
        std::vector<float> block (480, music ? 0.5f : 0.0f);
        for (int i = 0; i < count; ++i)
        {
            for (int b = 0; b < (music ? 4 : 30); ++b)
                processor->writeMusicInput (block.data(), block.data(), (int) block.size(), 48000.0);
            nowMs += 100.0;
            wallSeconds += 0.1;
            hub->tick();
        }
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::Component window;
    std::unique_ptr<ScoreHub> hub;
    int basePort = 0;
    double nowMs = 1000000.0, wallSeconds = 3700.0 * 37.0; // the demo's music plays from here for 30 s
};
} // namespace

// Run by DemoModeComesFromTheProcessEnvironment with MIREL_SCORE_DEMO set for the child.
TEST_F (ScoreHubTracker, ChildScoresAShortSongAsItsDemoModeSays)
{
    const auto expect = juce::SystemStats::getEnvironmentVariable ("MIREL_DEMO_EXPECT", {});
    if (expect.isEmpty())
        GTEST_SKIP() << "runs only as the child of DemoModeComesFromTheProcessEnvironment";
    const bool demo = expect == "on";
    makeHub();
    EXPECT_EQ (hub->liveScorer.demoMode, demo);
    // Demo mode serves the overlay without "Score for OBS".
    ASSERT_EQ (processor->scoreOverlay.isRunning(), demo);
    std::unique_ptr<mireltest::EventStreamClient> stream;
    if (demo)
    {
        stream = std::make_unique<mireltest::EventStreamClient> (processor->scoreOverlay.port());
        ASSERT_TRUE (stream->readUntilContains ("retry: 1000\n\n"));
    }

    // Five seconds of music and nothing sung, then the silence that ends the song.
    steps (50, true);
    ASSERT_TRUE (hub->isSongRunning());
    ASSERT_NE (hub->card(), nullptr);
    EXPECT_EQ (hub->card()->shout.kind.isNotEmpty(), demo) << "the demo's own events shout";
    wallSeconds = 3700.0 * 37.0 + 30.0; // the demo's music pauses for 7 s of every 37
    steps (60, false);
    EXPECT_FALSE (hub->isSongRunning());
    EXPECT_EQ (hub->card()->isVisible(), demo);
    EXPECT_EQ (hub->card()->isShowingResult(), demo);
    if (! demo)
        return;
    const auto& score = hub->card()->score;
    EXPECT_TRUE (score.valid);
    EXPECT_NEAR (score.total, 84.2f, 1.0e-4f);
    EXPECT_EQ (karaokescore::gradeName (score.gradeIndex), "A");
    ASSERT_TRUE (stream->readUntilContains ("event: result\n"));
    const auto events = stream->events();
    const auto result = std::find_if (events.begin(), events.end(), [] (const auto& e) { return e.first == "result"; });
    ASSERT_NE (result, events.end());
    const auto sent = juce::JSON::parse (juce::String::fromUTF8 (result->second.c_str()));
    EXPECT_EQ ((int) sent.getProperty ("total", -1), 84) << result->second;
    EXPECT_EQ (sent.getProperty ("grade", {}).toString(), "A");
    EXPECT_EQ ((int) sent["metrics"].getProperty ("pitch", -1), 82);
}

TEST (ScoreHubDemoMode, DemoModeComesFromTheProcessEnvironment)
{
    mireltest::ScopedTempFolder folder ("score-hub-demo");
    struct Case
    {
        const char* value;
        bool on;
    };
    for (const auto& c : { Case { "1", true }, Case { "0", false } })
    {
        SCOPED_TRACE (c.value);
        const auto log = folder.folder.getNonexistentChildFile ("child", ".txt");
        const int status = mireltest::runTestCaseInChild (
            "ScoreHubTracker.ChildScoresAShortSongAsItsDemoModeSays",
            { juce::String ("MIREL_SCORE_DEMO=") + c.value, juce::String ("MIREL_DEMO_EXPECT=") + (c.on ? "on" : "off") }, log,
            120000);
        EXPECT_EQ (status, 0) << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().contains ("[  PASSED  ] 1 test")) << log.loadFileAsString();
    }
}

// The melody comparison is kept between phrases; a strictness chosen from the menu drops it, and
// so the next score compares again.
TEST_F (ScoreHubTracker, AStrictnessChoiceClearsTheMelodyComparison)
{
    makeHub();
    hub->liveScorer.demoMode = false;
    auto& tracker = processor->sungNotes;
    juce::Random random (7);
    tracker.setReferenceMelody (mireltest::randomMelody (random, 30.0));
    tracker.songTimeFirst = 0.0;
    tracker.songTimeLast = 40.0;
    mireltest::singBack (tracker, tracker.referenceMelody, 0, 0.0f);
    tracker.voicedSeconds = 30.0f;

    for (const int item : { (int) ScoreHub::strictnessFirst + 2, (int) ScoreHub::strictnessFirst, (int) ScoreHub::strictnessFirst + 1 })
    {
        SCOPED_TRACE (item);
        EXPECT_EQ (karaokescore::computeSongScore (tracker, false).melody, 100.0f);
        ASSERT_TRUE (tracker.melodyCacheValid);
        hub->handleMenuChoice (item, &window);
        EXPECT_EQ (processor->scoreSettings.strictness, item - ScoreHub::strictnessFirst);
        EXPECT_EQ (tracker.strictness, item - ScoreHub::strictnessFirst);
        EXPECT_FALSE (tracker.melodyCacheValid);
        EXPECT_EQ (tracker.melodyCacheNoteCount, 0u);
    }
    // The strictness already chosen: nothing changes, the comparison stays.
    karaokescore::computeSongScore (tracker, false);
    hub->handleMenuChoice (ScoreHub::strictnessFirst + 1, &window);
    EXPECT_TRUE (tracker.melodyCacheValid);
}
