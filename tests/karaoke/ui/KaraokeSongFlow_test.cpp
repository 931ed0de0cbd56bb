// The karaoke content's song flow without a web view: a new song, the challenge, the score tick
// and the overlay, the song's end with its result view, the kept melody, and the key and melody
// range learned while the song plays.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ReferenceMelody.h"
#include "PluginProcessor.h"

#include "support/KaraokeContentTestBase.h"
#include "support/MessagePump.h"
#include "support/PrivateHome.h"
#include "support/SongFlowSupport.h"
#include "support/XServerWithoutWindowManager.h"
#include "I18n.h"

#include <gtest/gtest.h>

namespace
{
using KContent = KaraokeWindow::Content;

// Drives the content by hand: page reports go straight into onPageState, ticks are explicit
// timerCallback calls, and time moves only when a test adds to `now`. What the content sends to
// the page is read back from `calls`, and what the overlay hears from `stream`.
struct KaraokeSongFlowTest : mireltest::KaraokeContentTestBase
{
    KaraokeSongFlowTest() : KaraokeContentTestBase (xserver, "karaoke-flow") {}

    void SetUp() override
    {
        // The melodies live in the application data: a home of this test's own.
        home = mireltest::makePrivateHome ("/tmp/mirel-songflow-XXXXXX");
        // A failed assertion leaves SetUp before the base has built anything, yet gtest still runs
        // TearDown; that is why TearDown checks the processor for null.
        ASSERT_NE (home, juce::File());
        KaraokeContentTestBase::SetUp();
        // A fatal failure inside the base's SetUp returns only from that function, so a content
        // that was never made has to be caught here before it is used.
        if (content == nullptr)
            return;
        // The content and its live scorer hold separate demo flags. Demo mode supplies a record
        // and a result of its own and stores no score, so both are off unless a test turns the
        // content's on.
        content->demoMode = false;
        content->liveScorer.demoMode = false;
        setScoring (true);
    }

    void TearDown() override
    {
        // The client goes first, then the overlay stops while the processor that owns it still
        // exists; only after that may the base take the processor down.
        stream.reset();
        if (processor != nullptr)
            processor->scoreOverlay.stop();
        KaraokeContentTestBase::TearDown();
        // Removed last, so that a file written while the base tears down still lands in this home
        // and goes with it.
        home.deleteRecursively();
    }

    // Changes a copy of the settings and hands it back whole through setScoreSettings, so the
    // other score settings keep their values. It can be called in the middle of a song.
    void setScoring (bool on)
    {
        auto s = processor->scoreSettings;
        s.enabled = on;
        processor->setScoreSettings (s);
    }

    void openOverlay()
    {
        stream = mireltest::openOverlayStream (*processor);
        ASSERT_NE (stream, nullptr);
    }

    // The events other than states, in order.
    std::vector<std::string> eventNames()
    {
        // Takes in what is still on its way before the list is built. The list covers what the
        // client has gathered so far, not just the events since the last call.
        stream->readOnce (300);
        std::vector<std::string> names;
        // States come with the ticks and their number depends on timing; leaving them out gives
        // the other events steady positions, so a test can expect "song" at 0 and "challenge" at
        // 1.
        for (const auto& e : stream->events())
            if (e.first != "state")
                names.push_back (e.first);
        return names;
    }

    // A report of a song playing at 10 s without an ad, unless told otherwise. Mind the order:
    // here the time comes before the flags, while pageReport takes playing and ad first, then the
    // time.
    static juce::var report (const juce::String& id, double t = 10.0, bool playing = true, bool ad = false, bool ended = false)
    {
        return pageReport (id, "p1", playing, ad, t, ended);
    }

    // Counts the calls that contain the text, one per call however often it occurs there. The
    // count runs from the start of the test or the last calls.clear(), so later expectations in a
    // test are running totals.
    int callsWith (const juce::String& text) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.contains (text) ? 1 : 0;
        return n;
    }

    // Lan (s1) is the default singer and Minh (s2) the other one. The active singer is left alone:
    // a test sets activeSingerId itself, and an empty id falls back to the song's own key.
    void addSingers()
    {
        SingerProfile lan, minh;
        lan.id = "s1";
        lan.name = "Lan";
        minh.id = "s2";
        minh.name = "Minh";
        processor->singers.singers = { lan, minh };
        processor->singers.main = "s1";
    }

    // The 25 phrases become 25 melody notes, enough for the melody to be kept; 19 are too few.
    void singValidSong (int phrases = 25) { mireltest::singValidSong (processor->sungNotes, phrases); }

    juce::File home;
    std::unique_ptr<mireltest::EventStreamClient> stream;
};

TEST_F (KaraokeSongFlowTest, ASongChangeSetsUpTheSongAndAnEmptyIdClearsIt)
{
    addSingers();
    auto& song = content->library.songFor ({ "songA", "Title songA", "", 0.0 });
    song.transpose = 3;
    // Only Minh has a key of her own for this song. The 3 in song.transpose counts for the default
    // singer, so Lan gets it without an entry here.
    song.singerTranspose["s2"] = -2;
    song.originalKey = 9;
    song.originalScale = 1;
    song.melodyLow = 55.0f;
    song.melodyHigh = 70.0f;
    ReferenceMelody stored;
    stored.total = 90.0f;
    for (int i = 0; i < 20; ++i)
        stored.notes.push_back ({ (float) i, 0.5f, 60.0f });
    ASSERT_TRUE (saveMelody ("songA", stored));

    // The song's key for each singer: their own, the song's for the default one (or none), else 0.
    struct Case
    {
        const char* singer;
        int key;
    };
    // The order matters: song.transpose is both the default singer's stored key and the place
    // where the result is read. The s2 case overwrites the 3 with -2, so it has to come last.
    for (const auto& c : { Case { "", 3 }, Case { "s1", 3 }, Case { "s2", -2 } })
    {
        processor->singerState.activeSingerId = c.singer;
        content->songChanged ({});
        content->songChanged ("songA");
        EXPECT_EQ (song.transpose, c.key) << c.singer;
    }
    // Lan is active but no longer the default singer, and her own keys are gone, so neither source
    // applies and the -2 left by the loop must become 0 instead of staying.
    processor->singerState.activeSingerId = "s1";
    song.singerTranspose.clear();
    processor->singers.main = "s2";
    content->songChanged ("songA");
    EXPECT_EQ (song.transpose, 0) << "neither the singer's key nor the default singer";
    // A singer change during the song.
    song.singerTranspose["s2"] = 4;
    processor->singerState.activeSingerId = "s2";
    // The active id was written directly, so the change count is raised as well before the tick
    // that has to pick up the new singer's 4.
    ++processor->singerState.singersChangeCount;
    content->timerCallback();
    EXPECT_EQ (song.transpose, 4);

    EXPECT_EQ (processor->sungNotes.referenceMelody.size(), 20u);
    EXPECT_EQ (processor->keyFit.karaokeSongId, "songA");
    EXPECT_EQ (processor->keyFit.songMelodyLow, 55.0f);
    EXPECT_EQ (processor->keyFit.songKey, 9);
    EXPECT_EQ (content->songStartMs, now);

    // A new song in the page makes its entry; leaving the video pages clears the song's state.
    content->onPageState (report ("songB"));
    ASSERT_NE (content->library.findSong ("songB"), nullptr);
    EXPECT_EQ (processor->keyFit.karaokeSongId, "songB");
    EXPECT_TRUE (processor->sungNotes.referenceMelody.empty());
    // Five seconds of melody are put in so that the zero total expected after the empty id proves
    // a clearing and not a histogram that was empty anyway.
    processor->keyFit.songRangeHistogram.add (60.0f, 5.0f);
    content->onPageState (report (""));
    EXPECT_EQ (content->currentSongId, "");
    EXPECT_EQ (processor->keyFit.karaokeSongId, "");
    EXPECT_EQ (processor->keyFit.songRangeHistogram.getTotal(), 0.0f);
    EXPECT_TRUE (content->challengeText.isEmpty());
    EXPECT_EQ (content->library.findSong (""), nullptr);
}

TEST_F (KaraokeSongFlowTest, TheChallengeRecordAndWhenItShows)
{
    addSingers();
    const auto recordToBeat = TRANS ("Record to beat");
    struct Case
    {
        const char* name;
        std::vector<KaraokeSong::ScoreEntry> scores;
        bool demo;
        juce::String label, holder; // empty label: no challenge
    };
    // The label shows the rounded total: 91.2 gives 91 and 88.6 gives 89. Of two equal totals
    // Lan's, listed first, is the record. The demo's 98 stands in only while the song has no
    // score: a stored 50 replaces it although it is lower.
    const std::vector<Case> cases {
        { "equal totals", { { "s1", "Lan", 91.2f, 4, 2 }, { "s2", "Minh", 91.2f, 4, 1 } }, false, recordToBeat + " 91", "Lan" },
        { "highest", { { "s1", "Lan", 70.0f, 2, 2 }, { "s2", "Minh", 88.6f, 4, 1 } }, false, recordToBeat + " 89", "Minh" },
        { "demo record", {}, true, recordToBeat + " 98", "Kiri" },
        { "a score before the demo", { { "s2", "Minh", 50.0f, 1, 1 } }, true, recordToBeat + " 50", "Minh" },
        { "none", {}, false, "", "" },
    };
    for (const auto& c : cases)
    {
        auto& song = content->library.songFor ({ "songA", "", "", 0.0 });
        song.scores = c.scores;
        content->demoMode = c.demo;
        content->songChanged ("songA");
        EXPECT_EQ (content->challengeLabel, c.label) << c.name;
        EXPECT_EQ (content->challengeText.isEmpty(), c.label.isEmpty()) << c.name;
        EXPECT_EQ (content->liveScorer.challengeText, content->challengeText) << c.name;
        // An empty name is contained in any text, so the check would prove nothing for the case
        // without a challenge.
        if (c.holder.isNotEmpty())
        {
            EXPECT_TRUE (content->challengeText.contains (c.holder)) << c.name << ": " << content->challengeText;
        }
    }

    // Shown once per song after a second of play, not during an ad; sing again prepares it anew.
    content->demoMode = true;
    content->library.findSong ("songA")->scores.clear();
    content->onPageState (report ("songA", 0.5));
    content->songChanged ("songA");
    content->timerCallback();
    EXPECT_EQ (callsWith ("\"challenge\""), 0) << "before 1 s";
    content->onPageState (report ("songA", 2.0, true, true));
    content->timerCallback();
    EXPECT_EQ (callsWith ("\"challenge\""), 0) << "during an ad";
    content->onPageState (report ("songA", 2.0));
    content->timerCallback();
    // A second tick at the same position: the count must stay at 1, which shows that the challenge
    // is not sent again with the next tick.
    content->timerCallback();
    EXPECT_EQ (callsWith ("\"challenge\""), 1);
    EXPECT_EQ (callsWith ("Kiri"), 1);
    EXPECT_EQ (callsWith ("\"" + recordToBeat + " 98\""), 1);
    EXPECT_EQ (callsWith ("7000"), 1);
    const auto startedAt = content->songStartMs;
    // The clock moves on so that a repeated song change would show: it would set songStartMs to
    // the new time, 5000 ms after the first start.
    now += 5000.0;
    content->singAgain();
    EXPECT_EQ (content->currentSongId, "songA");
    EXPECT_EQ (content->songStartMs, startedAt) << "no song-change steps";
    content->timerCallback();
    EXPECT_EQ (callsWith ("\"challenge\""), 2);
    EXPECT_EQ (callsWith ("window.__mirel.restart()"), 1);
}

TEST_F (KaraokeSongFlowTest, TheOverlayHearsTheSongItsChallengeStatesAndTheClosing)
{
    openOverlay();
    auto& song = content->library.songFor ({ "songA", "", "", 0.0 });
    song.scores = { { "", "Lan", 80.4f, 3, 1 } };
    content->onPageState (report ("songA", 3.0));
    for (int i = 0; i < 4; ++i)
        content->timerCallback();
    EXPECT_TRUE (processor->controls.karaokeScoring.load());
    ASSERT_TRUE (stream->readUntilContains ("\"holder\""));
    const auto names = eventNames();
    ASSERT_GE (names.size(), 2u);
    EXPECT_EQ (names[0], "song");
    EXPECT_EQ (names[1], "challenge");
    EXPECT_NE (stream->received.find ("\"best\": 80"), std::string::npos) << stream->received;
    EXPECT_NE (stream->received.find ("event: state"), std::string::npos);

    // A held high note: the overlay hears the shout and the flash, the page shows both.
    processor->sungNotes.events.push_back ({ 1, 1.0f, 0, 0.0f, 72.0f, 0 });
    content->timerCallback();
    ASSERT_TRUE (stream->readUntilContains ("event: flash"));
    EXPECT_NE (stream->received.find ("\"ms\": 4000"), std::string::npos);
    EXPECT_EQ (callsWith ("shout(\"high\""), 1);
    EXPECT_EQ (callsWith ("window.__mirelScore.flash("), 1);

    // An ad in a scored song: the overlay is told the song is inactive.
    stream->received.clear();
    content->onPageState (report ("songA", 3.0, true, true));
    for (int i = 0; i < 2; ++i)
        content->timerCallback();
    // An ad makes the overlay inactive but leaves the scoring flag set; switching scoring off,
    // further down, must clear both.
    EXPECT_TRUE (processor->controls.karaokeScoring.load());
    ASSERT_TRUE (stream->readUntilContains ("\"active\": false")) << stream->received;

    // Scoring off: the window stands aside and leaves the overlay idle, not on the live score.
    content->onPageState (report ("songA", 3.5));
    for (int i = 0; i < 2; ++i)
        content->timerCallback();
    // The song has to be seen active again first; otherwise the inactive state below could still
    // be the one from the ad.
    ASSERT_TRUE (stream->readUntilContains ("\"active\": true"));
    stream->received.clear();
    setScoring (false);
    content->timerCallback();
    EXPECT_FALSE (processor->controls.karaokeScoring.load());
    EXPECT_TRUE (stream->readUntilContains ("\"active\": false")) << stream->received;

    setScoring (true);
    content->onPageState (report ("songA", 4.0));
    for (int i = 0; i < 2; ++i)
        content->timerCallback();
    ASSERT_TRUE (stream->readUntilContains ("\"active\": true"));
    stream->received.clear();
    // The processor and the stream outlive the content, so the inactive state has to be sent while
    // the content is being destroyed.
    content.reset(); // the window closed
    ASSERT_TRUE (stream->readUntilContains ("\"active\": false")) << stream->received;
}

TEST_F (KaraokeSongFlowTest, ASongsEndStoresTheScoreHoldsTheSongAndTheResultLeadsOn)
{
    openOverlay();
    addSingers();
    processor->singerState.activeSingerId = "s2";
    // Two entries, so that one remains after "Next song" has taken the head. The remaining one
    // later shows that closing the view, or calling an old callback, takes nothing from the queue.
    content->library.queue = { { "nextSong01", "Next", "", 100.0 }, { "thirdSong1", "Third", "", 100.0 } };
    content->onPageState (report ("songA"));
    singValidSong();
    content->onPageState (report ("songA", 200.0, false, false, true));
    ASSERT_NE (content->resultView, nullptr);
    EXPECT_EQ (callsWith ("holdSong(\"songA\")"), 1);
    auto* song = content->library.findSong ("songA");
    ASSERT_EQ (song->scores.size(), 1u);
    EXPECT_EQ (song->scores[0].singer, "s2");
    EXPECT_EQ (song->scores[0].name, "Minh");
    EXPECT_TRUE (content->shownResult.newBest);
    EXPECT_TRUE (content->shownResult.hasNextSong);
    EXPECT_EQ (loadMelody ("songA").notes.size(), 25u);

    // Saved whole a second later.
    for (int i = 0; i < 31; ++i)
        content->timerCallback();
    // A second library object reads the file, so the check sees what reached the disk and not the
    // content's own memory.
    KaraokeLibrary readBack (folder.folder.getChildFile ("KaraokeLibrary.json"));
    readBack.load();
    ASSERT_NE (readBack.findSong ("songA"), nullptr);
    EXPECT_EQ (readBack.findSong ("songA")->scores.size(), 1u);

    // The page holds the song: another video's report changes nothing while the result is up.
    content->onPageState (report ("nextSong01"));
    EXPECT_EQ (content->currentSongId, "songA");

    // The view's next song: closed first, then the queue's head plays.
    content->resultView->onNextSong();
    EXPECT_EQ (content->resultView, nullptr);
    EXPECT_EQ (callsWith ("holdSong(\"\")"), 1);
    EXPECT_EQ (callsWith ("nextSong01"), 1);
    ASSERT_EQ (content->library.queue.size(), 1u);
    ASSERT_TRUE (stream->readUntilContains ("event: resultClosed"));
    const auto names = eventNames();
    // The index of the first event with this name, or the list's size if there is none. A missing
    // "result" would thus fail the second comparison: its index would be the size, which cannot be
    // below another index.
    const auto at = [&] (const char* n) { return std::find (names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT (at ("song"), at ("result"));
    EXPECT_LT (at ("result"), at ("resultClosed"));

    // An end while the video shows an ad waits for the video's own end.
    content->onPageState (report ("thirdSong1"));
    content->onPageState (report ("thirdSong1", 200.0, false, true, true));
    EXPECT_EQ (content->resultView, nullptr);
    singValidSong();
    content->onPageState (report ("thirdSong1", 200.0, false, false, true));
    ASSERT_NE (content->resultView, nullptr);
    EXPECT_TRUE (content->shownResult.newBest);
    EXPECT_EQ (content->shownResult.previousBest, -1.0f);
    content->resultClosed();
    EXPECT_EQ (content->library.queue.size(), 1u) << "closing plays nothing";

    // A callback of a view that is gone does nothing.
    content->onPageState (report ("songA", 200.0, false, false, false));
    singValidSong();
    content->onPageState (report ("songA", 200.0, false, false, true));
    ASSERT_NE (content->resultView, nullptr);
    EXPECT_EQ (content->shownResult.previousBest, song->scores.back().total) << "the singer's earlier score";
    // Copied out because resultClosed destroys the view that holds the callback. The copy can
    // still be called, and must then leave the queue's one entry where it is.
    auto stale = content->resultView->onNextSong;
    content->resultClosed();
    stale();
    EXPECT_EQ (content->library.queue.size(), 1u);
}

TEST_F (KaraokeSongFlowTest, ANewPlayOfTheSameSongIsScoredAfresh)
{
    // The page shows the same video again, so it reports no new song: the last performance must
    // not be scored (and stored) a second time without singing.
    struct Case
    {
        const char* name;
        bool fromList, midSong;
    };
    // The cases share one entry, so its scores add up: 0 to 1 in the first case, 1 to 2 in the
    // second, and still 2 after the third, whose singing is cut off before the song ends.
    for (const auto& c : { Case { "from the list after the end", true, false }, Case { "the page's replay after the end", false, false },
                           Case { "from the list during the song", true, true } })
    {
        content->onPageState (report ("songA", 10.0));
        // The song may be the same as in the case before, in which case the report above is no
        // song change; the scoring is therefore reset explicitly before the singing.
        content->resetSongScoring();
        singValidSong();
        auto* song = content->library.findSong ("songA");
        ASSERT_NE (song, nullptr);
        const auto stored = song->scores.size();
        if (! c.midSong)
        {
            content->onPageState (report ("songA", 200.0, false, false, true));
            ASSERT_NE (content->resultView, nullptr) << c.name;
            content->resultClosed();
            ASSERT_EQ (song->scores.size(), stored + 1) << c.name;
        }
        if (c.fromList)
            content->playSong ("songA");
        // The position is back near the start with the same id. For the page's own replay this
        // report is the only sign of a new play, and the notes of the last performance must be
        // gone after it.
        content->onPageState (report ("songA", 0.5));
        EXPECT_TRUE (content->processor.sungNotes.notes.empty()) << c.name;
        content->onPageState (report ("songA", 200.0, false, false, true));
        EXPECT_TRUE (content->resultView == nullptr) << c.name << ": nothing was sung";
        EXPECT_EQ (song->scores.size(), stored + (c.midSong ? 0 : 1)) << c.name;
        content->resultClosed();
        // Leaves the ended state behind, so that the next case starts from a video that has not
        // ended.
        content->onPageState (report ("songA", 0.0));
    }
}

TEST_F (KaraokeSongFlowTest, EndsWithoutAResult)
{
    content->library.queue = { { "nextSong01", "Next", "", 100.0 } };
    struct Case
    {
        const char* name;
        bool scoring, sung, demo, result;
    };
    // Without a result the queue's head plays at once; with one the view stays up and nothing
    // plays yet. The demo shows its result though nothing was sung, and stores no score.
    for (const auto& c : { Case { "scoring off", false, true, false, false }, Case { "not valid", true, false, false, false },
                           Case { "demo", true, false, true, true } })
    {
        calls.clear();
        setScoring (c.scoring);
        content->demoMode = c.demo;
        content->onPageState (report ("songA", 10.0));
        content->resetSongScoring();
        if (c.sung)
            singValidSong();
        content->onPageState (report ("songA", 200.0, false, false, true));
        EXPECT_EQ (content->resultView != nullptr, c.result) << c.name;
        EXPECT_EQ (callsWith ("nextSong01"), c.result ? 0 : 1) << c.name;
        EXPECT_TRUE (content->library.findSong ("songA")->scores.empty()) << c.name;
        // A case that moved on has taken the head from the queue, so it is filled again for the
        // next one.
        content->library.queue = { { "nextSong01", "Next", "", 100.0 } };
        if (c.demo)
        {
            EXPECT_FLOAT_EQ (content->shownResult.score.total, 86.4f);
            EXPECT_EQ (content->shownResult.score.maxCombo, 7);
            EXPECT_FALSE (content->shownResult.newBest);
        }
        content->resultClosed();
    }

    // An empty queue leaves the page as it is.
    setScoring (false);
    content->library.queue.clear();
    calls.clear();
    content->onPageState (report ("songA", 10.0));
    content->onPageState (report ("songA", 200.0, false, false, true));
    EXPECT_EQ (callsWith ("play"), 0);
}

TEST_F (KaraokeSongFlowTest, TheSungMelodyIsKeptWhenItIsGoodEnough)
{
    auto& song = content->library.songFor ({ "songA", "", "", 0.0 });
    struct Case
    {
        const char* name;
        int notes;
        float pitch, total;
        bool kept;
    };
    // The stored melody has a total of 85. Each refused case breaks one condition alone: a total
    // of 80, a pitch of 69, or 19 notes. The last case meets them together with 86, 72 and 25.
    for (const auto& c : { Case { "lower than stored", 25, 72.0f, 80.0f, false }, Case { "pitch 69", 25, 69.0f, 95.0f, false },
                           Case { "19 notes", 19, 72.0f, 95.0f, false }, Case { "better", 25, 72.0f, 86.0f, true } })
    {
        ReferenceMelody stored;
        stored.total = 85.0f;
        for (int i = 0; i < 20; ++i)
            stored.notes.push_back ({ (float) i, 0.5f, 50.0f });
        ASSERT_TRUE (saveMelody ("songA", stored));
        processor->sungNotes.reset();
        singValidSong (c.notes);
        auto early = mireltest::sungPhrase (0.0f, 1.0f, 60.0f); // before the song's clock: left out
        // Put at the front to keep the notes in time order. With it the "19 notes" case holds 20,
        // so that case also shows that the notes are counted after the early one is dropped.
        processor->sungNotes.notes.insert (processor->sungNotes.notes.begin(), early);
        karaokescore::SongScore score;
        score.pitch = c.pitch;
        score.total = c.total;
        content->learnReferenceMelody (song, score, "Lan");
        // This `now` is the melody read back from disk and hides the fixture's clock inside the
        // loop.
        const auto now = loadMelody ("songA");
        EXPECT_EQ (now.total, c.kept ? c.total : 85.0f) << c.name;
        EXPECT_EQ (now.notes.size(), c.kept ? (size_t) c.notes : 20u) << c.name;
        if (c.kept)
        {
            EXPECT_EQ (now.singer, "Lan");
            EXPECT_FLOAT_EQ (now.notes[0].start, 5.0f);
        }
    }
    // The kept melody is the reference at the next start.
    content->songChanged ("songA");
    EXPECT_EQ (processor->sungNotes.referenceMelody.size(), 25u);
}

TEST_F (KaraokeSongFlowTest, TheSongsKeyIsLearnedWithoutTheFollowedTranspose)
{
    auto& song = content->library.songFor ({ "songA", "", "", 0.0 });
    content->onPageState (report ("songA"));
    auto& k = processor->keyAnalysis;
    struct Case
    {
        const char* name;
        int followed;
        float confidence;
        int known; // the entry's key before
        double waitedMs;
        int expected;
    };
    // The song's key is the heard key minus the followed transpose, within 0 to 11. With 2 heard,
    // +3 gives -1 and so 11, -2 gives 4, and 0 leaves 2. The waits are tested on both sides of
    // their limits: 999 and 1000 ms, 14999 and 15000 ms.
    const std::vector<Case> cases {
        { "+3", 3, 0.8f, -1, 1000.0, 11 },
        { "-2", -2, 0.8f, -1, 1000.0, 4 },
        { "heard directly", 0, 0.8f, -1, 1000.0, 2 },
        { "unknown key waits 1 s", 3, 0.8f, -1, 999.0, -1 },
        { "known key waits 15 s", 3, 0.8f, 5, 14999.0, 5 },
        { "known key after 15 s", 3, 0.8f, 5, 15000.0, 11 },
        { "confidence 0.49", 3, 0.49f, -1, 5000.0, -1 },
    };
    // The parameter stays at +3 while the followed transpose varies. If the key were worked out
    // from the parameter, the "-2" and "heard directly" cases would give 11 too. The host call
    // takes a value from 0 to 1, hence the conversion.
    processor->parameters.getParameter ("MUSIC_TRANSPOSE")->setValueNotifyingHost (
        processor->parameters.getParameterRange ("MUSIC_TRANSPOSE").convertTo0to1 (3.0f));
    for (const auto& c : cases)
    {
        song.originalKey = c.known;
        song.originalScale = 0;
        // Starts the wait at the current `now`, so waitedMs added below is exactly the time that
        // learnSongKey sees as passed.
        content->restartSongKey();
        k.keyStatus = 2;
        k.detectedKey = 2;
        k.detectedScale = 1;
        k.keyConfidence = c.confidence;
        processor->stateFollow.followedTranspose = c.followed;
        now += c.waitedMs;
        content->learnSongKey();
        EXPECT_EQ (song.originalKey, c.expected) << c.name;
        // The scale is learned along with the key, from 0 to 1, so it is checked only where the
        // key was expected to change.
        if (c.expected != c.known)
        {
            EXPECT_EQ (song.originalScale, 1) << c.name;
        }
    }

    // An ad's end restarts the wait.
    song.originalKey = -1;
    k.keyConfidence = 0.8f;
    content->restartSongKey();
    // Long enough to learn the key, had the ad not come. Counted from the ad's end, 500 ms is too
    // short and the second 500 ms completes the 1000 ms.
    now += 5000.0;
    content->onPageState (report ("songA", 10.0, true, true));
    content->onPageState (report ("songA", 10.0));
    now += 500.0;
    content->learnSongKey();
    EXPECT_EQ (song.originalKey, -1);
    now += 500.0;
    content->learnSongKey();
    EXPECT_EQ (song.originalKey, 11);
}

TEST_F (KaraokeSongFlowTest, TheMelodyRangeIsLearnedFromTwentySeconds)
{
    auto& song = content->library.songFor ({ "songA", "", "", 0.0 });
    content->onPageState (report ("songA"));
    // Held by reference through the song change below, which empties this histogram in place, so
    // the same `h` shows the cleared total.
    auto& h = processor->keyFit.songRangeHistogram;
    // One second on each note from 50 to 68 makes 19 s, just short of the limit; the second on 69
    // completes the 20.
    for (int i = 0; i < 19; ++i)
        h.add (50.0f + (float) i, 1.0f);
    content->learnMelodyRange();
    EXPECT_EQ (song.melodySeconds, 0.0f) << "19 s";
    h.add (69.0f, 1.0f);
    content->learnMelodyRange();
    EXPECT_EQ (song.melodySeconds, 20.0f);
    EXPECT_FLOAT_EQ (song.melodyLow, h.noteAtFraction (0.10f));
    EXPECT_FLOAT_EQ (song.melodyHigh, h.noteAtFraction (0.95f));
    EXPECT_LT (song.melodyLow, song.melodyHigh);
    // The total is now 29.9 s, less than 10 s above the 20 already learned from, so the entry
    // stays as it is until the last 0.1 s makes it 30.
    h.add (80.0f, 9.9f);
    content->learnMelodyRange();
    EXPECT_EQ (song.melodySeconds, 20.0f) << "needs 10 s more";
    h.add (80.0f, 0.1f);
    content->learnMelodyRange();
    EXPECT_FLOAT_EQ (song.melodySeconds, 30.0f);

    // The measurement takes the learned range; a song change clears what it measured.
    content->syncMelodyRange();
    EXPECT_EQ (processor->keyFit.songMelodyLow, song.melodyLow);
    // Switched on by hand, so that finding it off after the song change proves that it was
    // cleared.
    processor->keyFit.suggestion.on = true;
    content->onPageState (report ("songB"));
    EXPECT_EQ (h.getTotal(), 0.0f);
    EXPECT_FALSE (processor->keyFit.suggestion.on);
    // The current song loses its entry, so the sync has no range to take over and must clear the
    // song id. After this line `song` no longer refers to an entry and must not be used.
    content->library.songs.clear();
    content->syncMelodyRange();
    EXPECT_EQ (processor->keyFit.karaokeSongId, "");
}
} // namespace
