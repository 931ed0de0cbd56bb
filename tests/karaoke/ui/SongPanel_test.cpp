// The song panel and its collapsed bar on the content without a web view: the key row's texts and
// buttons, AI Key from the key chip, the suggestion, the time scale, the cursor label, and what
// the collapsed bar keeps as it narrows.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SongPanelDrawing.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"

#include "support/MenuWindows.h"
#include "support/SongPanelTestBase.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// Checks the song panel by writing state straight into the content's library, page ids and
// durations and into the processor, painting once, and then reading back texts, pixels, bounds and
// clickable hotspots. Painting comes after each change of state, since the checks look at what the
// last paint produced. The fixture repeats the panel's own geometry, so new margins or button
// sizes in the panel have to be carried over here too. Transposition is stored in semitones and
// shown in whole tones. Tests of the collapsed bar set its flag directly and then lay the content
// out again through resized or setSize.
struct SongPanelTest : mireltest::SongPanelTestBase
{
    SongPanelTest() : SongPanelTestBase (xserver, "song-panel") {}

    void setAiKey (bool on)
    {
        // Goes through the parameter and not a field, so listeners and the host are told as well;
        // a test that records changes has to add its listener after this call.
        auto* p = processor->parameters.getParameter ("AI_KEY");
        p->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // The key row's rectangle as the panel places it.
    juce::Rectangle<int> keyRow (const KaraokeSong* song)
    {
        const auto b = content->songPanelBounds;
        // The panel keeps 16 pixels free at each side, hence 32 off its width. The row is
        // right-aligned to that inner width: with a panel 632 wide and a row of 200, it starts 16
        // + 600 - 200 = 416 from the panel's left. Its top lies 12 + 30 + 8 = 50 below the panel's
        // top.
        const int w = content->keyRowWidth (song), W = b.getWidth() - 32;
        return { b.getX() + 16 + W - w, b.getY() + 12 + 30 + 8, w, 30 };
    }
};

TEST_F (SongPanelTest, KeyRowTextsAndButtons)
{
    struct Case
    {
        // False leaves the song null, the state of a video the library does not know; key, scale
        // and transpose are then not used.
        bool entry;
        int key, scale, transpose;
        bool ai;
        int status;
        const char *keyText, *main, *side;
        bool minus, plus;
    };
    // Keys count semitones from C = 0, so A is 9; scale 1 is minor. In the first row 9 + 3 = 12
    // wraps round to 0, which gives "C Minor", and 3 semitones read as "+1.5" whole tones. At 12
    // and -12 the button leading further out is gone. With key -1 there is no key to name, so the
    // shift itself moves to the main text, and the key text depends on AI Key and the analysis
    // status.
    const Case cases[] = {
        { true, 9, 1, 3, false, 0, "A Minor", "C Minor", "+1.5", true, true },
        { true, 0, 0, 12, false, 0, "C Major", "C Major", "+6", true, false },
        { true, 0, 0, -12, false, 0, "C Major", "C Major", "-6", false, true },
        { true, -1, 0, 0, false, 0, "Turn on AI Key", "Original key", "", true, true },
        { true, -1, 0, -3, true, 1, "Listening...", "-1.5", "", true, true },
        { true, -1, 0, 0, true, 2, "Waiting...", "Original key", "", true, true },
        { false, -1, 0, 0, false, 0, "Turn on AI Key", "Original key", "", true, true },
    };
    for (const auto& c : cases)
    {
        // Each row starts from an empty library, so that no key or shift of the row before is left
        // over.
        content->library.songs.clear();
        KaraokeSong* song = nullptr;
        content->pageVideoId = "songA";
        content->currentSongId = "songA";
        if (c.entry)
        {
            song = &currentSong();
            song->originalKey = c.key;
            song->originalScale = c.scale;
            song->transpose = c.transpose;
        }
        setAiKey (c.ai);
        processor->keyAnalysis.keyStatus = c.status;
        const auto texts = content->keyRowTexts (song);
        EXPECT_EQ (texts.key, TRANS (c.keyText)) << c.transpose;
        EXPECT_EQ (texts.main, TRANS (c.main)) << c.transpose;
        EXPECT_EQ (texts.side, c.side) << c.transpose;

        paintOnce();
        const auto row = keyRow (song);
        // The chip is as wide as its text in this very font plus 46, so the "-" button moves with
        // the text. A text 60 wide makes a chip of 106, and the centre of "-" is 106 + 10 + 15 =
        // 131 from the row's left: a gap of 10 and half of a 30 wide button. The "+" button is
        // measured from the right end instead.
        const int chip = juce::Font (13.5f, juce::Font::bold).getStringWidth (texts.key) + 46;
        const juce::Point<int> minus (row.getX() + chip + 10 + 15, row.getCentreY());
        const juce::Point<int> plus (row.getRight() - 15, row.getCentreY());
        EXPECT_EQ (hasHotspotAt (minus), c.minus) << c.transpose;
        EXPECT_EQ (hasHotspotAt (plus), c.plus) << c.transpose;
    }
}

TEST_F (SongPanelTest, MinusCreatesTheEntryOfThePageVideo)
{
    content->pageVideoId = content->currentSongId = "songB";
    content->songDuration = 100.0;
    paintOnce();
    // Neither layout nor painting may add an entry; only the press below does.
    ASSERT_EQ (content->library.findSong ("songB"), nullptr);
    const auto row = keyRow (nullptr);
    const int chip = juce::Font (13.5f, juce::Font::bold).getStringWidth (content->keyRowTexts (nullptr).key) + 46;
    const juce::Point<int> minus (row.getX() + chip + 10 + 15, row.getCentreY());
    press (minus);
    const auto* song = content->library.findSong ("songB");
    ASSERT_NE (song, nullptr);
    // One press is one semitone, down from the 0 of a new entry.
    EXPECT_EQ (song->transpose, -1);
}

// Records the values a parameter reports, in order. The parameter keeps only a pointer to the
// listener, so it has to be removed before the recorder goes out of scope.
struct ParameterChanges : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};

TEST_F (SongPanelTest, TheKeyChipTurnsAiKeyOnOnlyWhileItIsOff)
{
    currentSong();
    setAiKey (false);
    paintOnce();
    const auto row = keyRow (content->library.findSong ("songA"));
    const juce::Point<int> chip (row.getX() + 20, row.getCentreY());
    // The leftmost pixel column of the chip, where its outline is drawn; the cyan there is what
    // tells hovering from not hovering.
    const juce::Point<int> edge (row.getX(), row.getCentreY());
    content->mousePos = { 5, 5 };
    const auto away = paintOnce().getPixelAt (edge.x, edge.y);
    content->mousePos = chip;
    const auto over = paintOnce().getPixelAt (edge.x, edge.y);
    const auto cyan = lf.palette.accentCyan;
    EXPECT_TRUE (near (over, cyan, 90)) << over.toDisplayString (true);
    EXPECT_FALSE (near (away, cyan, 90)) << away.toDisplayString (true);

    // Added only after AI Key was switched off above, so the recorded values come from the press
    // alone.
    ParameterChanges changes;
    auto* p = processor->parameters.getParameter ("AI_KEY");
    p->addListener (&changes);
    press (chip);
    p->removeListener (&changes);
    ASSERT_FALSE (changes.values.empty()) << "the host hears of it";
    EXPECT_FLOAT_EQ (changes.values.back(), 1.0f);
    EXPECT_GE (processor->parameters.getRawParameterValue ("AI_KEY")->load(), 0.5f);

    paintOnce();
    EXPECT_FALSE (hasHotspotAt (chip)) << "no longer clickable";
}

TEST_F (SongPanelTest, TheSuggestionNeedsAValidShiftAnEntryAndNoAd)
{
    struct Case
    {
        bool valid, entry, ad;
        const char* text;
    };
    // The first row meets all the conditions, and each other row breaks just one of them. The
    // shift is -2 semitones in every row, shown as "-1" whole tone.
    for (const auto& c : { Case { true, true, false, "-1" }, Case { false, true, false, "" },
                           Case { true, false, false, "" }, Case { true, true, true, "" } })
    {
        content->library.songs.clear();
        if (c.entry)
            currentSong();
        else
            content->currentSongId = content->pageVideoId = "songA";
        content->adPlaying = c.ad;
        processor->keyFit.suggestion = { c.valid, -2 };
        const juce::String expected (c.text);
        EXPECT_EQ (content->suggestedKeyText(), expected.isEmpty() ? expected : TRANS ("Suggested") + " " + expected)
            << c.valid << c.entry << c.ad;
    }
}

TEST_F (SongPanelTest, TimeScaleSteps)
{
    struct Case
    {
        double seconds;
        int width, major, minor;
    };
    // The function takes pixels per second and returns the labelled and the small step in seconds,
    // 0 for no small steps. 600 pixels for 200 s are 3 per second: labels every 30 s are 90 pixels
    // apart and small marks every 5 s are 15 apart. At 4 per second, in the last row, 15 s already
    // gives 60 pixels and is enough.
    for (const auto& c : { Case { 200.0, 600, 30, 5 }, Case { 2.0, 600, 1, 0 }, Case { 36000.0, 600, 600, 0 },
                           Case { 100.0, 1000, 10, 1 }, Case { 150.0, 600, 15, 5 } })
    {
        const auto steps = timeScaleSteps ((double) c.width / c.seconds);
        EXPECT_EQ (steps.first, c.major) << c.seconds;
        EXPECT_EQ (steps.second, c.minor) << c.seconds;
    }
}

TEST_F (SongPanelTest, TimeAndPositionFollowTheTrack)
{
    currentSong (200.0);
    paintOnce();
    const auto track = content->markerTrackBounds;
    ASSERT_GT (track.getWidth(), 0);
    // The middle may fall between two pixels, hence the tolerance; points outside the track are
    // held to its ends.
    EXPECT_NEAR (content->timeAtX (track.getX() + track.getWidth() / 2), 100.0, 0.5);
    EXPECT_DOUBLE_EQ (content->timeAtX (track.getX() - 50), 0.0);
    EXPECT_DOUBLE_EQ (content->timeAtX (track.getRight() + 50), 200.0);
    EXPECT_FLOAT_EQ (content->xForTime (500.0), (float) track.getRight());
    // The length can come from the page or from the stored entry, so both have to be 0 to leave
    // the song without one. Time and position then stay at the start instead of dividing by zero.
    content->songDuration = 0.0;
    content->library.findSong ("songA")->duration = 0.0;
    EXPECT_DOUBLE_EQ (content->timeAtX (track.getRight()), 0.0);
    EXPECT_FLOAT_EQ (content->xForTime (10.0), (float) track.getX());
}

TEST_F (SongPanelTest, TheCursorLabelStaysInsideTheTrack)
{
    currentSong (200.0);
    const auto before = paintOnce();
    const auto track = content->markerTrackBounds;
    // Two pixels from the end, a label centred on the cursor would stick out, so it has to be
    // pushed back to the left.
    content->mousePos = { track.getRight() - 2, track.getCentreY() };
    const auto image = paintOnce();
    // Halfway into the 10 pixel gap between the key row and the track, which is where the label is
    // drawn.
    const int labelY = track.getY() - 5;
    const auto cyan = lf.palette.accentCyan;
    EXPECT_TRUE (near (image.getPixelAt (track.getRight() - 3, labelY), cyan)) << "the label ends at the track's end";
    EXPECT_FALSE (near (image.getPixelAt (track.getRight() + 3, labelY), cyan)) << "and no further";

    // It leaves the key row above it (its "+" at the right end) as it was.
    const auto row = keyRow (content->library.findSong ("songA"));
    ASSERT_EQ (row.getBottom(), track.getY() - 10);
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < row.getRight(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), before.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (SongPanelTest, TheCollapsedBarKeepsTimeSaveAndExpandAsItNarrows)
{
    auto& song = currentSong();
    song.originalKey = 9;
    content->library.timelineCollapsed = true;
    bool sawBoth = false, sawRecordOnly = false, sawNeither = false;
    // Narrows in small steps so that each stage of the bar is met, not just its two ends.
    for (int width = 1440; width >= 420; width -= 10)
    {
        content->setSize (width, 936);
        paintOnce();
        EXPECT_TRUE (content->markerTrackBounds.isEmpty() && content->timelineBounds.isEmpty());
        int small = 0;
        bool record = false, save = false;
        for (const auto& h : panelHotspots())
        {
            small += h.bounds.getWidth() == 30 ? 1 : 0;
            record = record || h.tooltip == TRANS ("Make a video from the take you just sang");
            save = save || (h.bounds.getWidth() > 60 && h.tooltip.isEmpty() && ! record);
        }
        // This counts on both shift buttons being clickable; a song shifted to 12 or -12 would
        // lose one of them and look like a bar without the key row.
        const bool key = small == 3; // expand, "-" and "+"
        EXPECT_GE (small, 1) << width << ": the expand button stays";
        EXPECT_FALSE (key && ! record) << width << ": the key row goes first";
        sawBoth = sawBoth || (key && record);
        sawRecordOnly = sawRecordOnly || (! key && record);
        sawNeither = sawNeither || (! key && ! record);
    }
    // The checks in the loop also hold when nothing is ever drawn or dropped. This makes sure the
    // sweep really passed through all three stages.
    EXPECT_TRUE (sawBoth && sawRecordOnly && sawNeither);
}

TEST_F (SongPanelTest, WithASongTheRecordingControlStaysAndTheTitleAndSaveGiveWayFirst)
{
    currentSong();
    // 12 times 18 characters, far more than the header can show, so the title competes with the
    // buttons for room at each width.
    content->pageTitle = juce::String::repeatedString ("A long song title ", 12);
    content->library.sideHidden = false; // as the window opens
    bool recordGone = false, sawBoth = false, sawRecordOnly = false;
    for (int width = 1440; width >= 600; width -= 20)
    {
        content->setSize (width, 762);
        paintOnce();
        // The key row starts 50 below the panel's top, so hotspots above this line belong to the
        // header.
        const auto headerTop = content->songPanelBounds.getY() + 50;
        // Found in a loop of its own, so that the search for the save button does not depend on
        // the order of the hotspots. When the control is absent, -1 lets any wide header button
        // count as save, and the order check below can still fail.
        int videoCellX = -1;
        for (const auto& h : panelHotspots())
            if (h.tooltip == TRANS ("Make a video from the take you just sang"))
                videoCellX = h.bounds.getX();
        const bool record = videoCellX >= 0;
        bool save = false;
        // The save button: a wide header button without a tooltip, right of the recording control.
        for (const auto& h : panelHotspots())
            save = save || (h.bounds.getY() < headerTop && h.tooltip.isEmpty() && h.bounds.getWidth() > 60 && h.bounds.getX() > videoCellX);
        if (width == 1280)
            EXPECT_TRUE (record) << "the window's opening width (1280 x 800 screens)";
        // Once gone, the control must not come back at a smaller width.
        EXPECT_FALSE (record && recordGone) << width;
        EXPECT_FALSE (save && ! record) << width << ": the save button goes before the recording control";
        recordGone = recordGone || ! record;
        sawBoth = sawBoth || (record && save);
        sawRecordOnly = sawRecordOnly || (record && ! save);
    }
    EXPECT_TRUE (sawBoth && sawRecordOnly && recordGone);
}

TEST_F (SongPanelTest, TheCollapsedBarWithoutAVideo)
{
    content->library.timelineCollapsed = true;
    // Setting the flag does not lay anything out by itself, so this is done by hand; the press on
    // expand below has to do it on its own.
    content->resized();
    paintOnce();
    const auto hotspots = panelHotspots();
    ASSERT_EQ (hotspots.size(), 5u) << "the recording controls' four and expand";
    press (hotspots.front().bounds.getCentre()); // expand, drawn first
    EXPECT_FALSE (content->library.timelineCollapsed);
    EXPECT_EQ (content->songPanelBounds.getHeight(), 236);
}

TEST_F (SongPanelTest, TheCollapsedProgressBar)
{
    struct Case
    {
        double page, stored, t;
        float filled; // share of the bar
    };
    // The stored length stands in when the page gives none: 50 of 100 s fill half. 150 s of 100
    // are held to a full bar, and without any length the bar stays empty.
    for (const auto& c : { Case { 0.0, 100.0, 50.0, 0.5f }, Case { 100.0, 0.0, 150.0, 1.0f }, Case { 0.0, 0.0, 50.0, 0.0f } })
    {
        currentSong (c.stored);
        content->songDuration = c.page;
        content->songTime = c.t;
        content->library.timelineCollapsed = true;
        content->resized();
        const auto image = paintOnce();
        const auto bar = content->seekBarBounds;
        const auto cyan = lf.palette.accentCyan;
        const int y = bar.getCentreY();
        // Where the filled part should end. The colour is probed 3 pixels to either side, which
        // leaves room for rounding and soft edges; for a full bar the outer probe lies beyond the
        // bar itself.
        const int end = bar.getX() + juce::roundToInt ((float) bar.getWidth() * c.filled);
        if (c.filled > 0.0f)
        {
            EXPECT_TRUE (near (image.getPixelAt (end - 3, y), cyan)) << c.page << " " << c.stored;
        }
        EXPECT_FALSE (near (image.getPixelAt (juce::jmin (end + 3, bar.getRight() + 3), y), cyan)) << c.page << " " << c.stored;
    }
}

TEST_F (SongPanelTest, TrackPressesCannotStartWhileCollapsed)
{
    currentSong (100.0, { { 50.0, 4, 20.0f } });
    paintOnce();
    // Taken while the track is still there, because the collapsed bar leaves its bounds empty. The
    // same point is pressed again after collapsing. The marker is set at 50 s and is still hit at
    // 55 s.
    const auto at = juce::Point<int> ((int) content->xForTime (55.0), content->markerTrackBounds.getCentreY());
    EXPECT_EQ (content->markerAt (at).index, 0);
    content->library.timelineCollapsed = true;
    content->resized();
    paintOnce();
    EXPECT_EQ (content->markerAt (at).index, -1);
    press (at);
    EXPECT_EQ (content->markerDrag, KaraokeWindow::Content::noDrag);
    release (at, at);
    // Gives a menu that opens by way of a posted message the time to appear before the check that
    // there is none.
    mireltest::runMessageLoopFor (50);
    EXPECT_EQ (mireltest::openMenuWindow(), nullptr);
}
} // namespace
