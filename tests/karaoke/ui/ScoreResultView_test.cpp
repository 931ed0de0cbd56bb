// The end-of-song result view: its rows and tags, the count down, keys and closing, and the
// share panel's sizes, singer name, saving and showing in the file manager.
#include "karaoke/ui/ScoreResultView.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "karaoke/ui/ScoreCard.h"

#include "ProcessorHarness.h"
#include "support/FileManagerStub.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/NoFileManager.h"
#include "support/NoFileWrites.h"
#include "support/PrivateHome.h"
#include "support/SyntheticMouse.h"
#include "support/ToastState.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using karaokescore::ScoreResult;
using karaokescore::ScoreResultView;

// The baseline that the tests vary. The corrected total equals the total, so there is no Autotune
// tag, and melody and timing keep their defaults, which gives four metric rows. The total and the
// song name come back in the saved file names, such as mirel-86-S-song.png.
ScoreResult sampleResult (bool nextSong = false, bool waitForClose = false, bool shareOnly = false)
{
    ScoreResult r;
    r.score.valid = true;
    r.score.total = 86.0f;
    r.score.gradeIndex = 3;
    r.score.pitch = 80.0f;
    r.score.stability = 70.0f;
    r.score.expression = 60.0f;
    r.score.coverage = 90.0f;
    r.score.correctedTotal = 86.0f;
    r.score.maxCombo = 9;
    r.singer = "Lan";
    r.song = "Song";
    r.nameOnImage = "Lan";
    r.hasNextSong = nextSong;
    r.waitForClose = waitForClose;
    r.shareOnly = shareOnly;
    return r;
}

karaokescore::ScoreMoment comboMoment()
{
    karaokescore::ScoreMoment m;
    m.kind = 1;
    m.combo = 14;
    m.song = "Song";
    m.singer = "Lan";
    m.date = "18/12/2026";
    return m;
}

// Holds a view that is in no window: tests call its mouse, key and timer handlers directly and
// count the callbacks it makes.
class ScoreResultViewTest : public mireltest::InstalledLookAndFeel
{
public:
    // Can be called again within a test: the counts and names start afresh and a new view replaces
    // the old one. The paint comes last, once the view has its size, because tests read labels()
    // straight after this.
    void make (ScoreResult result, int moments = 0)
    {
        singAgain = nextSong = closed = 0;
        names.clear();
        processor = ProcessorHarness::make();
        scorer = std::make_unique<karaokescore::LiveScorer> (*processor);
        scorer->demoMode = false;
        for (int i = 0; i < moments; ++i)
            scorer->moments.push_back (comboMoment());
        view = std::make_unique<ScoreResultView> (lf, *scorer, std::move (result));
        view->onSingAgain = [this] { ++singAgain; };
        view->onNextSong = [this] { ++nextSong; };
        view->onClose = [this] { ++closed; };
        view->onSingerNameChanged = [this] (bool on) { names.push_back (on); };
        view->fixedSeconds = 2.0;
        view->setBounds (0, 0, 1000, 760);
        paint();
    }

    // The view was given the scorer and the look and feel, and the scorer the processor, so each
    // goes before what it refers to.
    void TearDown() override
    {
        view.reset();
        scorer.reset();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // The image is thrown away; painting is done for its effect on the view's click regions.
    void paint()
    {
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }

    juce::StringArray labels() const
    {
        juce::StringArray all;
        for (const auto& r : view->clickRegions())
            all.add (r.label);
        return all;
    }

    // Paints first so that the regions match the view's present state, then presses at the centre
    // of the first region with this label. Returns false if there is none. It returns right after
    // the press, since the handler may change the regions being looped over.
    bool click (const juce::String& label)
    {
        paint();
        for (const auto& r : view->clickRegions())
            if (r.label == label)
            {
                view->mouseDown (mireltest::mouseAt (*view, { r.x + r.w / 2, r.y + r.h / 2 }));
                return true;
            }
        return false;
    }

    void hover (juce::Point<int> p) { view->mouseMove (mireltest::mouseAt (*view, p)); }
    bool key (int code) { return view->keyPressed (juce::KeyPress (code)); }
    // Closing callbacks come from posted messages, so their counts are read after this.
    void settle() { mireltest::pumpFor (30); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<karaokescore::LiveScorer> scorer;
    std::unique_ptr<ScoreResultView> view;
    int singAgain = 0, nextSong = 0, closed = 0;
    std::vector<bool> names;
};

TEST (ScoreResultRows, MetricRowsAndTags)
{
    auto score = sampleResult().score;
    juce::StringArray four;
    for (const auto& [label, value] : karaokescore::scoreMetricRows (score))
        four.add (label);
    EXPECT_EQ (four.joinIntoString ("|"),
               TRANS ("Pitch") + "|" + TRANS ("Steadiness") + "|" + TRANS ("Expression") + "|" + TRANS ("Coverage"));
    // A melody of zero still gets its row; only the default value leaves it out.
    score.melody = 0.0f;
    score.timing = 55.0f;
    const auto six = karaokescore::scoreMetricRows (score);
    ASSERT_EQ (six.size(), 6u);
    EXPECT_EQ (six[1].first, TRANS ("Melody"));
    EXPECT_EQ (six[5].first, TRANS ("Timing"));
    EXPECT_EQ (six[5].second, 55.0f);

    // A previous best of -1 gives no tag, and 80.4 is shown as 80. A new best replaces the old
    // figure. A corrected total 0.4 above the total adds nothing, 0.6 above gives "+1", and a
    // lower one gives no tag. The order of the tags counts.
    const struct
    {
        bool newBest;
        float previousBest, corrected;
        juce::StringArray expected;
    } cases[] = {
        { false, -1.0f, 86.0f, { "Combo x9" } },
        { false, 80.4f, 86.0f, { TRANS ("Best") + " 80", "Combo x9" } },
        { true, 80.0f, 86.4f, { TRANS ("New best!"), "Combo x9" } },
        { false, -1.0f, 86.6f, { "Autotune +1", "Combo x9" } },
        { false, -1.0f, 85.0f, { "Combo x9" } },
    };
    for (const auto& c : cases)
    {
        auto r = sampleResult();
        r.newBest = c.newBest;
        r.previousBest = c.previousBest;
        r.score.correctedTotal = c.corrected;
        juce::StringArray got;
        for (const auto& tag : karaokescore::scoreResultTags (r))
            got.add (tag.label);
        EXPECT_EQ (got, c.expected) << c.expected.joinIntoString ("|");
    }
}

TEST_F (ScoreResultViewTest, MomentsAddTheirRowAndShareTheirCard)
{
    make (sampleResult());
    const int without = view->contentHeight (620);
    EXPECT_TRUE (view->momentThumbnails().empty());
    make (sampleResult(), 2);
    // The two heights come from separate views at the same content width, so the difference is the
    // moments row alone.
    EXPECT_EQ (view->contentHeight (620), without + 118);
    ASSERT_EQ (view->momentThumbnails().size(), 2u);
    EXPECT_EQ (view->momentThumbnails()[0].getWidth(), 140);
    EXPECT_EQ (view->momentThumbnails()[0].getHeight(), 175);
    EXPECT_TRUE (labels().contains ("moment 1"));
    ASSERT_TRUE (click ("moment 1"));
    EXPECT_TRUE (view->isShareOpen());
    // Both moments hold the same values, so this shows that a moment's card was opened, not which
    // of the two.
    EXPECT_EQ (view->currentCard().kind, 1);
    EXPECT_EQ (view->currentCard().combo, 14);
}

TEST_F (ScoreResultViewTest, CountDownRunsOutOnThe451stTick)
{
    make (sampleResult (true));
    EXPECT_TRUE (labels().contains ("Hold"));
    // Ticks are called by hand and no messages are pumped in between, so the count is exact and
    // the test does not wait in real time.
    for (int tick = 0; tick < 450; ++tick)
        view->timerCallback();
    EXPECT_GT (view->countDownLeft(), 0.0);
    EXPECT_FALSE (view->isClosing());
    view->timerCallback();
    EXPECT_TRUE (view->isClosing());
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (nextSong, 0) << "the callback runs from a posted message";
    settle();
    EXPECT_EQ (nextSong, 1);
    // Once closing, a further tick does nothing and Escape is still taken but makes no second
    // callback.
    view->timerCallback();
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (nextSong, 1);
    EXPECT_EQ (closed, 0);
}

TEST_F (ScoreResultViewTest, HoldAndTheMouseOverTheCardPause)
{
    make (sampleResult (true));
    // The pointer over the card stops the count down, so after ten ticks it still equals its start
    // value exactly.
    hover (view->cardBounds().getCentre());
    for (int tick = 0; tick < 10; ++tick)
        view->timerCallback();
    EXPECT_EQ (view->countDownLeft(), ScoreResultView::countDownSeconds);
    // The regions date from the last paint, so they are refreshed before the labels are read.
    paint();
    EXPECT_TRUE (labels().contains (TRANS ("Next song")));
    view->mouseExit (mireltest::mouseAt (*view, { -1, -1 }));
    view->timerCallback();
    EXPECT_LT (view->countDownLeft(), ScoreResultView::countDownSeconds);
    const auto left = view->countDownLeft();
    ASSERT_TRUE (click ("Hold"));
    // Takes the pointer off the card, so that only Hold can be what keeps the time still.
    view->mouseExit (mireltest::mouseAt (*view, { -1, -1 }));
    view->timerCallback();
    EXPECT_EQ (view->countDownLeft(), left);

    // Waiting for the close: no count down, no Hold.
    make (sampleResult (true, true));
    EXPECT_FALSE (labels().contains ("Hold"));
    EXPECT_TRUE (labels().contains (TRANS ("Next song")));
    // 600 ticks are well past the 451 that would otherwise close the view.
    for (int tick = 0; tick < 600; ++tick)
        view->timerCallback();
    EXPECT_FALSE (view->isClosing());
    ASSERT_TRUE (key (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (nextSong, 1);
}

TEST_F (ScoreResultViewTest, KeysAndButtonsCloseOnce)
{
    // The last three numbers are the expected calls of sing again, next song and close. A
    // share-only view closes on Return even when there is a next song. An ASSERT inside one of
    // these lambdas leaves only the lambda, so the counts are still checked afterwards.
    const struct
    {
        const char* what;
        bool nextSong, shareOnly;
        std::function<void (ScoreResultViewTest&)> act;
        int singAgain, next, closed;
    } cases[] = {
        { "share only, Escape", false, true, [] (ScoreResultViewTest& t) { t.key (juce::KeyPress::escapeKey); }, 0, 0, 1 },
        { "share only, Return", true, true, [] (ScoreResultViewTest& t) { t.key (juce::KeyPress::returnKey); }, 0, 0, 1 },
        { "share only, Close", false, true, [] (ScoreResultViewTest& t) { ASSERT_TRUE (t.click (TRANS ("Close"))); }, 0, 0, 1 },
        { "Escape without a next song", false, false, [] (ScoreResultViewTest& t) { t.key (juce::KeyPress::escapeKey); }, 0, 0, 1 },
        { "Return with a next song", true, false, [] (ScoreResultViewTest& t) { t.key (juce::KeyPress::returnKey); }, 0, 1, 0 },
        { "Sing again, then Escape", true, false,
          [] (ScoreResultViewTest& t) {
              // The first choice wins: the Escape and the click that follow must not add a
              // callback. The last click's result is ignored because its region need not be there
              // any more.
              ASSERT_TRUE (t.click (TRANS ("Sing again")));
              t.key (juce::KeyPress::escapeKey);
              t.click (TRANS ("Next song"));
          },
          1, 0, 0 },
        { "Close the score twice", false, false,
          [] (ScoreResultViewTest& t) {
              ASSERT_TRUE (t.click (TRANS ("Close the score")));
              t.view->timerCallback();
              t.key (juce::KeyPress::returnKey);
          },
          0, 0, 1 },
    };
    for (const auto& c : cases)
    {
        make (sampleResult (c.nextSong, false, c.shareOnly));
        // The shareOnly flag alone is not relied on to open the panel; it is opened here before
        // the case acts.
        if (c.shareOnly)
            view->shareResult();
        c.act (*this);
        settle();
        EXPECT_EQ (singAgain, c.singAgain) << c.what;
        EXPECT_EQ (nextSong, c.next) << c.what;
        EXPECT_EQ (closed, c.closed) << c.what;
    }

    // Escape in the share panel goes back to the result card; modified keys are not taken.
    make (sampleResult());
    view->shareResult();
    // Shift+Escape must leave the panel open, or the plain Escape after it would have nothing to
    // go back from.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (view->isShareOpen());
    EXPECT_FALSE (key ('a'));
    settle();
    EXPECT_EQ (closed, 0);
}

TEST_F (ScoreResultViewTest, SizesAndTheSingerName)
{
    make (sampleResult(), 1);
    // A juce::Image copy shares its pixels, so a deep copy is needed to notice a later change to
    // the thumbnail.
    const auto thumbnail = view->momentThumbnails()[0].createCopy();
    view->shareResult();
    EXPECT_EQ (view->currentCard().singer, "Lan");
    // The preview is always 940 high and its width follows the shape: 940 x 9 / 16 = 528.75, so
    // 529, and 940 x 4 / 5 = 752. Portrait comes last because it stays selected for the comparison
    // below.
    const struct
    {
        juce::String chip;
        int width, height;
    } sizes[] = { { TRANS ("Square 1:1"), 940, 1080 }, { TRANS ("Story 9:16"), 529, 1920 }, { TRANS ("Portrait 4:5"), 752, 1350 } };
    for (const auto& s : sizes)
    {
        ASSERT_TRUE (click (s.chip)) << s.chip;
        EXPECT_EQ (view->previewImage().getWidth(), s.width) << s.chip;
        EXPECT_EQ (view->previewImage().getHeight(), 940);
        EXPECT_EQ (view->shareImage().getHeight(), s.height);
        EXPECT_EQ (view->currentCard().singer, "Lan") << "the card is kept";
    }

    ASSERT_TRUE (click ("singer name"));
    EXPECT_EQ (names, std::vector<bool> { false });
    // The expected image is rendered from a copy of the card with the singer cleared. Bounds are
    // compared first, then every third pixel each way, stopping at the first difference.
    auto nameless = view->currentCard();
    nameless.singer.clear();
    const auto expected = karaokescore::renderScoreCard (nameless, 0, 1.0f);
    const auto& shared = view->shareImage();
    bool same = shared.getBounds() == expected.getBounds();
    for (int y = 0; same && y < shared.getHeight(); y += 3)
        for (int x = 0; same && x < shared.getWidth(); x += 3)
            same = shared.getPixelAt (x, y) == expected.getPixelAt (x, y);
    EXPECT_TRUE (same) << "the share image is drawn without the singer";
    const auto& kept = view->momentThumbnails()[0];
    for (int y = 0; y < kept.getHeight(); y += 5)
        for (int x = 0; x < kept.getWidth(); x += 5)
            ASSERT_EQ (kept.getPixelAt (x, y), thumbnail.getPixelAt (x, y)) << "thumbnails keep their state";
}

TEST_F (ScoreResultViewTest, SavingAndShowingInTheFolder)
{
    // The pictures folder is looked for under this private home, so the file names start without a
    // number.
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-resultsave-XXXXXX");
    ASSERT_NE (home, juce::File());
    mireltest::FileManagerStub fileManager (home);
    make (sampleResult());
    view->shareResult();
    const auto folder = home.getChildFile ("Pictures/Mirel Studio");

    ASSERT_TRUE (click (TRANS ("Save image")));
    EXPECT_EQ (view->statusText(), TRANS ("Saved to Pictures / Mirel Studio."));
    // A second save keeps the first file and adds a 2 to the name.
    ASSERT_TRUE (click (TRANS ("Save image")));
    EXPECT_TRUE (folder.getChildFile ("mirel-86-S-song.png").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("mirel-86-S-song2.png").existsAsFile());

    ASSERT_TRUE (fileManager.isRunning());
    // Showing saves an image of its own, which is why the item shown is the third file.
    ASSERT_TRUE (click (TRANS ("Show in folder")));
    ASSERT_TRUE (fileManager.waitForShown (1));
    EXPECT_EQ (fileManager.shownItems(), juce::StringArray (juce::URL (folder.getChildFile ("mirel-86-S-song3.png")).toString (false)));

    // Mode 0555 lets the folder be read but not written, so the next save fails. Write permission
    // is given back afterwards, which the clean-up at the end needs.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    {
        mireltest::NoFileWrites noWrites (::geteuid() == 0); // root writes a read-only folder anyway
        ASSERT_TRUE (click (TRANS ("Save image")));
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (view->statusText(), TRANS ("The image could not be saved."));
    EXPECT_FALSE (view->isClosing());

    // With no file manager to answer, a toast says so and where the image is.
    {
        mireltest::NoFileManager desktop (home);
        ASSERT_TRUE (desktop.isReady());
        // Empties the toast so that the wait below ends on a new one: " | " is the separator with
        // no text on either side.
        mireltest::clearToast();
        ASSERT_TRUE (click (TRANS ("Show in folder")));
        ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::toastText() != " | "; }, 15000));
        EXPECT_EQ (mireltest::toastText(), TRANS ("Can't open the folder") + " | "
                                               + TRANS ("No file manager was found to show it. It is here: %path%")
                                                     .replace ("%path%", folder.getFullPathName()));
    }
    home.deleteRecursively();
}
} // namespace
