// The karaoke content without its web view (the page calls it would send are recorded): the start
// address, page reports, commands, markers in force, marker edits, the library's saving, the stop
// of the page, and the drawing and input kit.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/LiveScoreStrip.h"
#include "karaoke/VideoSite.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"

#include "support/InstalledLookAndFeel.h"
#include "support/KaraokeContentTestBase.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// Each test drives the content through its own entry points (page reports, mouse and key events,
// timer ticks, paints) and then reads its fields. What the content would send to the page is
// gathered in `calls`, and time-dependent tests move `now` by hand instead of waiting. One content
// serves a whole test, so state left by one case carries into the next unless the test sets it
// again.
struct KaraokeContentTest : mireltest::KaraokeContentTestBase
{
    KaraokeContentTest() : KaraokeContentTestBase (xserver, "karaoke-content") {}

    // The defaults describe a page that plays its video at 10 s, with no ad and not at its end.
    // `playing`, `ad` and `ended` are plain bools, so arguments given in the wrong order still
    // compile.
    static juce::var report (const juce::String& id, const juce::String& page = "p1", bool playing = true, bool ad = false,
                             double t = 10.0, bool ended = false, const juce::String& path = "/watch")
    {
        return pageReport (id, page, playing, ad, t, ended, path);
    }

    // The count runs over all calls recorded so far, so a test that sends several reports compares
    // with a running total, not with the calls of the last report.
    int styleCalls() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.contains ("window.__mirel.setCss(") ? 1 : 0;
        return n;
    }

    // A song of the library with markers, made current.
    KaraokeSong& currentSongWith (std::vector<KaraokeSong::Marker> markers, double duration = 0.0)
    {
        // The loops below call this again and again with the same id. Title, markers and duration
        // are therefore written outright, so that a case starts from known values whatever the
        // previous one left in the entry.
        auto& song = content->library.songFor ({ "songA", "Title songA", "Channel songA", duration });
        song.title = "Title songA";
        song.markers = std::move (markers);
        song.duration = duration;
        content->currentSongId = "songA";
        content->pageVideoId = "songA";
        // Zero stands for a page that has not told its length. A test that needs the page's length
        // sets it after this call, or it would be wiped here.
        content->songDuration = 0.0;
        return song;
    }

    // The qualified name is needed: inside the struct a plain mouseAt would find this member and
    // not the support function. Points are in the content's own coordinates.
    juce::MouseEvent mouseAt (juce::Point<int> p) const { return mireltest::mouseAt (*content, p); }

};
} // namespace

TEST_F (KaraokeContentTest, StartAddressIsTheRootUnlessTheValueBeginsWithIt)
{
    struct Case
    {
        const char* value;
        const char* expected;
    };
    for (const auto& c : { Case { "", "https://www.youtube.com/" },
                           Case { "https://www.youtube.com/watch?v=abc", "https://www.youtube.com/watch?v=abc" },
                           Case { "https://example.com/", "https://www.youtube.com/" },
                           Case { "HTTPS://WWW.YOUTUBE.COM/", "https://www.youtube.com/" },
                           Case { "https://www.youtube.com.example.test/", "https://www.youtube.com/" },
                           Case { "https://www.youtube.com", "https://www.youtube.com/" } })
        EXPECT_EQ (KaraokeWindow::Content::startAddress (c.value), juce::String (c.expected)) << c.value;

    karaoke::setVideoSiteForTests ("http://127.0.0.1:9", {});
    EXPECT_EQ (KaraokeWindow::Content::startAddress ("http://127.0.0.1:9/results?x"), "http://127.0.0.1:9/results?x");
    EXPECT_EQ (KaraokeWindow::Content::startAddress ("http://127.0.0.1:90/"), "http://127.0.0.1:9/");
    // The site is set for the whole process and not for one content, so it has to be put back
    // before another test runs.
    karaoke::setVideoSiteForTests ({}, {});
    EXPECT_EQ (karaoke::videoSiteRoot(), "https://www.youtube.com/");
}

TEST_F (KaraokeContentTest, PageReportsStyleSongsAndScoring)
{
    // The first report of a document sends the style once; later ones of it do not.
    content->onPageState (report ("songA"));
    content->onPageState (report ("songA"));
    EXPECT_EQ (styleCalls(), 1);
    EXPECT_EQ (content->currentSongId, "songA");

    // A song started by play keeps the page id: nothing is sent.
    content->onPageState (report ("songB"));
    EXPECT_EQ (styleCalls(), 1);
    EXPECT_EQ (content->currentSongId, "songB");
    // A new document.
    content->onPageState (report ("songB", "p2"));
    EXPECT_EQ (styleCalls(), 2);

    // Another id while a result is open changes nothing.
    content->resultView = std::make_unique<karaokescore::ScoreResultView> (lf, content->liveScorer, karaokescore::ScoreResult {});
    // The page id is new as well, so a style call would be counted if the report got past the open
    // result. The view is closed again before the cases below, whose reports have to take effect.
    content->onPageState (report ("songC", "p3", false, true));
    EXPECT_EQ (content->currentSongId, "songB");
    EXPECT_EQ (styleCalls(), 2);
    content->resultView.reset();

    // Scoring pauses with an ad or a pause; the page clock counts only while playing without an ad.
    struct Case
    {
        bool playing, ad, paused, clock;
    };
    // All four combinations of the two flags: the clock counts for playing without an ad, and
    // scoring is paused in the other three, so the two expected values are opposites throughout.
    for (const auto& c : { Case { true, false, false, true }, Case { true, true, true, false },
                           Case { false, false, true, false }, Case { false, true, true, false } })
    {
        content->onPageState (report ("songB", "p2", c.playing, c.ad));
        EXPECT_EQ (processor->sungNotes.paused, c.paused) << c.playing << c.ad;
        EXPECT_EQ (processor->sungNoteFeed.pageClockValid, c.clock) << c.playing << c.ad;
    }
    EXPECT_EQ (processor->controls.webTapKind.load(), 2);
}

TEST_F (KaraokeContentTest, LibraryEntriesFollowThePageOnlyWithoutAnAd)
{
    auto& song = currentSongWith ({}, 199.5);
    song.saved = true;
    // The var refers to one shared object, so the properties set below change this same report.
    // Each later call sends it again with a single field different.
    auto r = report ("songA", "p1", true, true);
    r.getDynamicObject()->setProperty ("title", "Changed");
    content->onPageState (r);
    EXPECT_EQ (song.title, "Title songA");
    EXPECT_FALSE (content->libraryDirty);

    r.getDynamicObject()->setProperty ("ad", false);
    content->onPageState (r);
    EXPECT_EQ (song.title, "Changed");
    EXPECT_EQ (song.duration, 199.5); // 200 is within 1 s
    EXPECT_TRUE (content->libraryDirty);
    // The new length is measured against the stored 199.5, not against the last report: 200 was
    // 0.5 s away and left it alone, 201 is 1.5 s away and replaces it.
    r.getDynamicObject()->setProperty ("dur", 201.0);
    content->onPageState (r);
    EXPECT_EQ (song.duration, 201.0);
}

TEST_F (KaraokeContentTest, TheEndIsHandledOncePerEnd)
{
    content->onPageState (report ("songA"));
    // Repeated reports of the end leave the flag set. The single false in the middle stands for
    // the video running again; it clears the flag, so the true after it counts as a new end.
    for (const auto ended : { true, true, true, false, true, true })
    {
        content->onPageState (report ("songA", "p1", ! ended, false, 10.0, ended));
        EXPECT_EQ (content->endHandled, ended);
    }
    // An end during an ad is not the song's end.
    content->onPageState (report ("songA"));
    // The plain report just before clears the flag that the loop's last value left set. Without it
    // the flag would still be true here whatever the ad did.
    content->onPageState (report ("songA", "p1", false, true, 10.0, true));
    EXPECT_FALSE (content->endHandled);
}

TEST_F (KaraokeContentTest, SeekAndTheInterpolatedSongTime)
{
    content->seekTo (20.0);
    EXPECT_TRUE (calls.isEmpty()) << "no video, no seek";
    content->onPageState (report ("songA", "p1", true, false, 30.0));
    // Learning of the song has already sent calls such as the style, so the list is emptied to
    // make the seek its first entry.
    calls.clear();
    content->seekTo (75.456);
    // The page gets the time rounded to hundredths, 75.456 as 75.46, while the content keeps the
    // full value. The leading test makes the call do nothing on a page that has no __mirel object.
    EXPECT_EQ (calls[0], "window.__mirel && window.__mirel.seek(75.46)");
    EXPECT_EQ (content->songTime, 75.456);

    struct Case
    {
        double afterMs;
        bool playing, ad;
        double expected;
    };
    // Between reports the time runs on with the clock, but only for less than 400 ms: 399 ms after
    // a report of 30.0 it is 30.399, and at 400 ms it falls back to the reported 30.0. Paused or
    // during an ad it stays at the reported value from the start.
    for (const auto& c : { Case { 0.0, true, false, 30.0 }, Case { 250.0, true, false, 30.25 }, Case { 399.0, true, false, 30.399 },
                           Case { 400.0, true, false, 30.0 }, Case { 5000.0, true, false, 30.0 }, Case { 250.0, false, false, 30.0 },
                           Case { 250.0, true, true, 30.0 } })
    {
        // Each report sets a new base, both the song time and the moment it arrived, so the waits
        // of earlier cases do not add up.
        content->onPageState (report ("songA", "p1", c.playing, c.ad, 30.0));
        now += c.afterMs;
        EXPECT_NEAR (content->songTimeNow(), c.expected, 1e-9) << c.afterMs << c.playing << c.ad;
    }
}

TEST_F (KaraokeContentTest, MarkersInForce)
{
    // The first marker is of type 0 and carries a transposition of 2; the second is of type 2 and
    // its value is a length of 5 s.
    auto& song = currentSongWith ({ { 30.1, 0, 2.0f }, { 40.0, 2, 5.0f } });
    song.transpose = 1;
    struct Case
    {
        double t;
        int transpose;
        bool lofi;
    };
    // The marker's 2 adds to the song's own 1, giving 3, and it holds from then on. It is in force
    // slightly ahead of its time: at 29.95, 0.15 s early, but not yet at 29.9. The effect marker
    // has no such lead. It starts at exactly 40.0 and its end is exclusive, so 44.99 is still
    // inside and 45.0 is not.
    for (const auto& c : { Case { 29.9, 1, false }, Case { 29.95, 3, false }, Case { 39.99, 3, false }, Case { 40.0, 3, true },
                           Case { 44.99, 3, true }, Case { 45.0, 3, false } })
    {
        // While not playing, the song time is taken as it stands, with no time added since the
        // last report. That is what makes values as close as 39.99 and 40.0 exact.
        content->playing = false;
        content->songTime = c.t;
        content->applySongMix();
        EXPECT_EQ (content->songMix.appliedTranspose, c.transpose) << c.t;
        EXPECT_EQ (content->songMix.effectOn (1), c.lofi) << c.t; // lofi, marker type 2
    }
}

TEST_F (KaraokeContentTest, EditingTheSelectedMarker)
{
    struct Case
    {
        KaraokeSong::Marker marker;
        // The song's length is known from two places, the page and the library entry. The cases
        // give them separately to show which one limits a move.
        double songDuration, libraryDuration, secondsDelta;
        float valueDelta;
        double t;
        float value;
    };
    // A transposition steps over 0, so 1 down gives -1 and -1 up gives 1, and it stops at 6. An
    // effect's length stays within 0.5 and 300 s. Times snap to tenths: 10.04 goes back to 10.0,
    // 10.06 becomes 10.1. A move stops at 0 and at the song's end, which is the page's length if
    // known, else the library's (150), else 36000 s.
    const Case cases[] = {
        { { 10.0, 0, 1.0f }, 200.0, 0.0, 0.0, -1.0f, 10.0, -1.0f },
        { { 10.0, 0, -1.0f }, 200.0, 0.0, 0.0, 1.0f, 10.0, 1.0f },
        { { 10.0, 0, 5.0f }, 200.0, 0.0, 0.0, 3.0f, 10.0, 6.0f },
        { { 10.0, 2, 0.6f }, 200.0, 0.0, 0.0, -0.5f, 10.0, 0.5f },
        { { 10.0, 2, 299.0f }, 200.0, 0.0, 0.0, 5.0f, 10.0, 300.0f },
        { { 10.0, 2, 5.0f }, 200.0, 0.0, 0.04, 0.0f, 10.0, 5.0f },
        { { 10.0, 2, 5.0f }, 200.0, 0.0, 0.06, 0.0f, 10.1, 5.0f },
        { { 190.0, 1, 5.0f }, 200.0, 0.0, 50.0, 0.0f, 200.0, 5.0f },
        { { 190.0, 1, 5.0f }, 0.0, 150.0, 50.0, 0.0f, 150.0, 5.0f },
        { { 10.0, 3, 5.0f }, 0.0, 0.0, 50000.0, 0.0f, 36000.0, 5.0f },
        { { 10.0, 3, 5.0f }, 200.0, 0.0, -20.0, 0.0f, 0.0, 5.0f },
    };
    for (const auto& c : cases)
    {
        // The edited marker sits between two others, at index 1. Moves to 200, 150, 36000 or 0
        // carry it past a neighbour, so the list has to be sorted again. The neighbours are of
        // type 4, which no case uses, so the type check below notices a selection that ended on
        // the wrong marker.
        auto& song = currentSongWith ({ { 5.0, 4, 1.0f }, c.marker, { 100.0, 4, 1.0f } }, c.libraryDuration);
        content->songDuration = c.songDuration;
        content->selectedMarker = 1;
        content->editSelectedMarker (c.secondsDelta, c.valueDelta);
        // An assertion and not an expectation, because -1 cast to size_t on the next line would
        // index far outside the list.
        ASSERT_GE (content->selectedMarker, 0) << c.marker.t << " " << c.valueDelta;
        const auto& m = song.markers[(size_t) content->selectedMarker];
        EXPECT_NEAR (m.t, c.t, 1e-9) << c.marker.t << " " << c.secondsDelta;
        EXPECT_FLOAT_EQ (m.value, c.value) << c.marker.value << " " << c.valueDelta;
        EXPECT_EQ (m.type, c.marker.type);
        for (size_t i = 1; i < song.markers.size(); ++i)
            EXPECT_LE (song.markers[i - 1].t, song.markers[i].t);
        EXPECT_TRUE (content->libraryDirty);
    }
}

TEST_F (KaraokeContentTest, ABurstOfChangesIsSavedOnceThirtyTicksAfterTheLast)
{
    const auto file = folder.folder.getChildFile ("KaraokeLibrary.json");
    currentSongWith ({ { 10.0, 2, 5.0f } }).saved = true;
    // Each change is followed by one tick, 20 in all. That is fewer than 30, so no file may appear
    // yet, whether or not a change restarts the countdown; the count below decides that.
    for (int i = 0; i < 20; ++i)
    {
        content->markLibraryChanged();
        content->timerCallback();
        ASSERT_FALSE (file.existsAsFile()) << i;
    }
    // Starts at 1 because the loop's last tick already came after the last change. If the
    // countdown ran from the first change instead, the file would appear at a count of 11.
    int ticksAfterTheLast = 1;
    // The bound of 100 turns a save that never comes into a failed comparison instead of an
    // endless loop.
    while (! file.existsAsFile() && ticksAfterTheLast < 100)
    {
        content->timerCallback();
        ++ticksAfterTheLast;
    }
    EXPECT_EQ (ticksAfterTheLast, 30);
    EXPECT_FALSE (content->libraryDirty);
    const auto written = file.getLastModificationTime();
    // Set back by an hour, so that a second save would show in the time stamp even if it came
    // within the same moment as the first. The 60 ticks that follow are twice the countdown.
    file.setLastModificationTime (written - juce::RelativeTime::hours (1));
    for (int i = 0; i < 60; ++i)
        content->timerCallback();
    EXPECT_EQ (file.getLastModificationTime(), written - juce::RelativeTime::hours (1)) << "saved once";
}

TEST_F (KaraokeContentTest, StoppingThePageClearsTheProcessorSavesAndUnloadsTheMedia)
{
    const auto file = folder.folder.getChildFile ("KaraokeLibrary.json");
    // The flags are raised by hand first, so that finding them false afterwards is the work of
    // stopPage and not their initial state.
    processor->controls.karaokeActive.store (true);
    processor->controls.karaokeScoring.store (true);
    processor->sungNotes.paused = true;
    processor->reportPageSongTime (12.0);
    currentSongWith ({}).saved = true;
    content->markLibraryChanged();
    // No tick has run since the change, so the countdown is still open. The file found below shows
    // that stopping saves at once instead of leaving the change to a timer.
    content->stopPage();
    EXPECT_FALSE (processor->controls.karaokeActive.load());
    EXPECT_FALSE (processor->controls.karaokeScoring.load());
    EXPECT_FALSE (processor->sungNotes.paused);
    EXPECT_FALSE (processor->sungNoteFeed.pageClockValid);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (content->libraryDirty);
    ASSERT_FALSE (calls.isEmpty());
    // The last recorded call is the one examined: the media is unloaded after anything else
    // stopPage sends.
    EXPECT_TRUE (calls[calls.size() - 1].startsWith ("document.querySelectorAll('video, audio')"));
}

TEST_F (KaraokeContentTest, TimeTexts)
{
    struct Case
    {
        double seconds;
        const char* whole;
        const char* tenths;
    };
    // Whole seconds are cut off and tenths are rounded, so 59.96 reads 0:59 in one form and
    // carries over to 1:00.0 in the other. Minutes are not turned into hours: 4500 s is 75:00.
    // Negative times and NaN read as zero.
    for (const auto& c : { Case { 0.0, "0:00", "0:00.0" }, Case { 5.0, "0:05", "0:05.0" }, Case { 83.44, "1:23", "1:23.4" },
                           Case { 59.96, "0:59", "1:00.0" }, Case { 760.0, "12:40", "12:40.0" }, Case { 3599.9, "59:59", "59:59.9" },
                           Case { 3600.0, "60:00", "60:00.0" }, Case { 4500.0, "75:00", "75:00.0" }, Case { -4.0, "0:00", "0:00.0" },
                           Case { std::nan (""), "0:00", "0:00.0" } })
    {
        EXPECT_EQ (formatMinutesSeconds (c.seconds), c.whole) << c.seconds;
        EXPECT_EQ (formatMinutesSecondsTenths (c.seconds), c.tenths) << c.seconds;
    }
    const juce::Font font (14.0f);
    const int width = timeFieldWidth (font, "Time");
    // The field must hold the label with its colon and at least four digits. The next check shows
    // that the label counts towards the width.
    EXPECT_GE (width, (int) font.getStringWidthFloat ("Time:") + (int) font.getStringWidthFloat ("8888"));
    EXPECT_LT (timeFieldWidth (font, ""), width);
}

TEST_F (KaraokeContentTest, HotspotsPressesAndTooltips)
{
    struct Case
    {
        juce::Point<int> at;
        const char* ran;
        const char* tooltip;
    };
    // Each hotspot appends its letter, so an action that ran twice for one press would show as
    // "aa".
    juce::String ran;
    content->hotspots.clear();
    content->addHotspot ({ 100, 100, 100, 40 }, [&] { ran << "a"; }, "first");
    content->addHotspot ({ 150, 110, 100, 40 }, [&] { ran << "b"; });
    content->addHotspot ({ 400, 100, 50, 40 }, [&] { ran << "c"; }, "third");
    content->markerTrackBounds = { 390, 90, 200, 20 };
    content->seekBarBounds = { 0, 300, 600, 4 };
    content->addHotspot ({ 0, 290, 600, 30 }, [&] { ran << "d"; }, "under the seek bar");
    // Where a and b overlap, the one added later wins, and its empty tooltip hides "first" as
    // well. At (420, 105) the press belongs to the marker track, which ends at y 110, though the
    // tooltip is still the hotspot's. The seek bar is only 4 px high, from y 300, but takes
    // presses at 297 and 309 too; at 311 the hotspot beneath gets them.
    const Case cases[] = {
        { { 120, 120 }, "a", "first" }, { { 160, 120 }, "b", "" }, { { 240, 145 }, "b", "" },
        { { 420, 115 }, "c", "third" }, { { 420, 105 }, "", "third" }, { { 10, 297 }, "", "under the seek bar" },
        { { 10, 309 }, "", "under the seek bar" }, { { 10, 311 }, "d", "under the seek bar" }, { { 700, 700 }, "", "" },
    };
    for (const auto& c : cases)
    {
        ran.clear();
        // The tooltip is looked up at the stored mouse position, not at the position of a press,
        // so it has to be set for each case.
        content->mousePos = c.at;
        EXPECT_EQ (content->getTooltip(), c.tooltip) << c.at.toString();
        content->mouseDown (mouseAt (c.at));
        content->mouseUp (mouseAt (c.at));
        EXPECT_EQ (ran, c.ran) << c.at.toString();
    }
}

TEST_F (KaraokeContentTest, ButtonsAndChips)
{
    juce::Image image (juce::Image::ARGB, 400, 100, true);
    juce::Graphics g (image);
    content->hotspots.clear();
    int presses = 0;
    content->paintTextButton (g, { 0, 0, 100, 30 }, "Off", juce::Colours::cyan, 0, [&] { ++presses; }, false);
    EXPECT_TRUE (content->hotspots.empty()) << "a disabled button cannot be pressed";
    content->paintTextButton (g, { 0, 0, 100, 30 }, "On", juce::Colours::cyan, 1, [&] { ++presses; }, true);
    EXPECT_EQ (content->hotspots.size(), 1u);
    // Enabled, but with an empty action: the button is drawn and adds no hotspot, so the count
    // stays at 1.
    content->paintTextButton (g, { 0, 40, 100, 30 }, "No action", juce::Colours::cyan, 2, {}, true);
    EXPECT_EQ (content->hotspots.size(), 1u);

    const juce::Font bold (11.5f, juce::Font::bold);
    struct Case
    {
        int rowWidth;
        int icon;
        bool drawn;
    };
    // A chip is its text rounded up plus 14 px, and an icon adds 18. The cases go down to a single
    // pixel, so the font above has to match the one the chip is drawn with.
    const int plain = (int) std::ceil (bold.getStringWidthFloat ("Saved")) + 14;
    const int withIcon = plain + 18;
    // A row one pixel too narrow gets no chip at all rather than a cut one; a row of exactly the
    // chip's width does.
    for (const auto& c : { Case { plain - 1, -1, false }, Case { plain, -1, true }, Case { plain + 3, -1, true },
                           Case { plain + 40, -1, true }, Case { withIcon - 1, 96, false }, Case { withIcon + 40, 96, true } })
    {
        juce::Rectangle<int> row (10, 20, c.rowWidth, 30);
        const auto before = row;
        EXPECT_EQ (content->paintChip (g, row, "Saved", juce::Colours::orange, true, c.icon), c.drawn) << c.rowWidth;
        const int width = c.icon >= 0 ? withIcon : plain;
        // paintChip moves the row's left edge past the chip and a 5 px gap, ready for the next
        // chip. With 3 px to spare the gap does not fit, and the row ends up empty, not negative.
        // A chip that is not drawn leaves the row as it was.
        EXPECT_EQ (row, c.drawn ? before.withTrimmedLeft (juce::jmin (before.getWidth(), width + 5)) : before) << c.rowWidth;
    }
}

TEST_F (KaraokeContentTest, TheSplitterStopsAtItsLimitsAndKeepsTheLaidOutWidth)
{
    struct Case
    {
        int windowWidth, dragX, stored;
    };
    // On a wide window the drag stops at 640 and at 300, and in between the panel follows the
    // mouse: 1440 less 1000 less 18 is 422. On narrow windows the layout gives less than was asked
    // for, down to 276 in a window of 300.
    for (const auto& c : { Case { 1440, 10, 640 }, Case { 1440, 1400, 300 }, Case { 1440, 1000, 422 }, Case { 500, 10, 300 },
                           Case { 300, 10, 276 } })
    {
        content->setSize (c.windowWidth, 936);
        // Read after setSize, since the splitter moves with the layout, and also with the width
        // the previous case stored.
        const auto grip = content->splitterBounds.getCentre();
        content->mouseDown (mouseAt (grip));
        ASSERT_TRUE (content->sideDragging) << c.windowWidth;
        content->mouseDrag (mouseAt ({ c.dragX, grip.y }));
        // The limits of 300 and 640 hold during the drag. Only the release replaces the value with
        // the width really laid out, which is how 276 can be stored although it lies below the
        // lower limit.
        EXPECT_GE (content->library.sideWidth, 300);
        EXPECT_LE (content->library.sideWidth, 640);
        content->mouseUp (mouseAt ({ c.dragX, grip.y }));
        EXPECT_EQ (content->library.sideWidth, c.stored) << c.windowWidth << " " << c.dragX;
        EXPECT_EQ (content->library.sideWidth, content->sidePanelBounds.getWidth());
        EXPECT_TRUE (content->libraryDirty);
    }
}

TEST_F (KaraokeContentTest, DeleteAndEscapeWorkOnTheSelectedMarker)
{
    struct Case
    {
        int selected;
        int key;
        juce::ModifierKeys mods;
        bool consumed;
        size_t markersLeft;
        int selectedAfter;
    };
    // Delete and Backspace remove the selected marker and clear the selection; Escape only clears
    // it. With a modifier held, or with nothing selected, the key is not consumed, so it stays
    // available to other components, and markers and selection are left alone.
    const Case cases[] = {
        { 1, juce::KeyPress::deleteKey, {}, true, 2, -1 },
        { 0, juce::KeyPress::backspaceKey, {}, true, 2, -1 },
        { -1, juce::KeyPress::deleteKey, {}, false, 3, -1 },
        { 1, juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, false, 3, 1 },
        { 1, juce::KeyPress::escapeKey, {}, true, 3, -1 },
        { -1, juce::KeyPress::escapeKey, {}, false, 3, -1 },
        { 1, juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, false, 3, 1 },
        { 1, 'a', {}, false, 3, 1 },
    };
    for (const auto& c : cases)
    {
        // Filled anew for each case, because a case may have deleted a marker.
        auto& song = currentSongWith ({ { 5.0, 2, 1.0f }, { 10.0, 0, 1.0f }, { 20.0, 3, 1.0f } });
        content->selectedMarker = c.selected;
        EXPECT_EQ (content->keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.consumed) << c.key;
        EXPECT_EQ (song.markers.size(), c.markersLeft) << c.key;
        EXPECT_EQ (content->selectedMarker, c.selectedAfter) << c.key;
    }
}

TEST_F (KaraokeContentTest, PageOptionRowsFlipTheirOptionAndSendTheStyle)
{
    content->pageOptionsOpen = true;
    juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
    {
        juce::Graphics g (image);
        // The rows become pressable by being drawn, as paintTextButton adds its hotspot while it
        // paints, so the section is opened and painted before the press.
        content->paint (g);
    }
    const auto before = content->library.hideComments;
    const auto area = content->sidePanelBounds;
    // The fourth row of the section: 36 px from its top, rows of 30. The section follows the
    // search box, tabs and toolbar bands: 12 + 48 + 38 + 8 + 28 + 8 px.
    const auto sectionTop = area.getY() + 142;
    // The middle of the row: 36 for the heading, three rows of 30 and half a row make 141, which
    // is 283 px below the panel's top.
    const juce::Point<int> fourth { area.getX() + 40, sectionTop + 36 + 3 * 30 + 15 };
    // There is no release here: the option flips on the press itself.
    content->mouseDown (mouseAt (fourth));
    EXPECT_EQ (content->library.hideComments, ! before);
    EXPECT_EQ (styleCalls(), 1);
    EXPECT_TRUE (content->libraryDirty);
    // The style sent must already carry the new value. The selector for comments is in it exactly
    // when hiding is now on.
    EXPECT_EQ (calls[0].contains ("#comments, ytd-comments"), ! before);
}

TEST_F (KaraokeContentTest, TheViewKeepsToTheSiteAndItsSignInPages)
{
    using N = mirel::platform::WebView::Navigation;
    struct Case
    {
        const char* url;
        N expected;
    };
    // Scheme and host both have to match, so the site over plain http counts as another site.
    // Other web addresses may go to the outside browser, while file and javascript addresses go
    // nowhere.
    for (const auto& c : { Case { "https://www.youtube.com/watch?v=abc", N::allow }, Case { "about:blank", N::allow },
                           Case { "https://accounts.google.com/signin", N::allow }, Case { "https://consent.youtube.com/m", N::allow },
                           Case { "https://www.youtube.com.example.test/", N::openOutside },
                           Case { "https://example.com/", N::openOutside }, Case { "http://www.youtube.com/", N::openOutside },
                           Case { "file:///etc/passwd", N::refuse }, Case { "javascript:alert(1)", N::refuse } })
        EXPECT_EQ (KaraokeWindow::Content::navigationFor (c.url), c.expected) << c.url;

    // The third argument replaces the list of sign-in pages instead of adding to it, which is why
    // accounts.google.com is now an outside address.
    karaoke::setVideoSiteForTests ("http://127.0.0.1:9/", {}, { "http://localhost:9/" });
    for (const auto& c : { Case { "http://127.0.0.1:9/watch", N::allow }, Case { "http://localhost:9/login", N::allow },
                           Case { "https://accounts.google.com/signin", N::openOutside },
                           Case { "https://www.youtube.com/", N::openOutside } })
        EXPECT_EQ (KaraokeWindow::Content::navigationFor (c.url), c.expected) << c.url;
    karaoke::setVideoSiteForTests ({}, {});
    // Shows that the reset brings back the sign-in pages along with the site.
    EXPECT_EQ (KaraokeWindow::Content::navigationFor ("https://accounts.google.com/"), N::allow);
}

TEST_F (KaraokeContentTest, OnlyAClickOpensAnotherSiteOutsideAtMostOnceASecond)
{
    using N = mirel::platform::WebView::Navigation;
    using R = mirel::platform::WebView::NavigationRequest;
    const juce::String away = "https://example.com/page";
    // Asked before the window exists: even a click is refused while the content is not showing.
    EXPECT_EQ (content->navigationDecision ({ away, false, true }), N::refuse) << "not on the screen";
    mireltest::TestWindow window (*content, { 20, 20, 1100, 700 });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return content->isShowing(); }, 5000));
    struct Step
    {
        const char* what;
        double atMs;
        R request;
        N expected;
    };
    // The interval runs from the last address actually opened. The click at 20 ms opens, the one
    // at 900 is 880 ms later and is refused, and the one at 1020 is exactly 1000 ms after the
    // first and opens. A refused request does not restart the interval, or the one at 900 would
    // have blocked the one at 1020. The site itself needs no click.
    const Step steps[] = {
        { "a script's navigation", 0.0, { away, false, false }, N::refuse },
        { "a script's new window", 10.0, { away, true, false }, N::refuse },
        { "a click", 20.0, { away, false, true }, N::openOutside },
        { "another click within the second", 900.0, { away, true, true }, N::refuse },
        { "a click a second later", 1020.0, { away, true, true }, N::openOutside },
        { "the site without a click", 1030.0, { karaoke::videoSiteRoot() + "watch?v=abc", false, false }, N::allow },
        { "another scheme with a click", 3000.0, { "file:///etc/passwd", false, true }, N::refuse },
    };
    const double start = now;
    for (const auto& step : steps)
    {
        now = start + step.atMs;
        EXPECT_EQ (content->navigationDecision (step.request), step.expected) << step.what;
    }
    content->setVisible (false);
    // Far past the last opening, so the refusal comes from being hidden and not from the interval.
    // Shown again at the same instant, the same request opens.
    now = start + 5000.0;
    EXPECT_EQ (content->navigationDecision ({ away, false, true }), N::refuse) << "hidden";
    content->setVisible (true);
    EXPECT_EQ (content->navigationDecision ({ away, false, true }), N::openOutside);
}

TEST_F (KaraokeContentTest, PacketsFeedWhileMinimisedAndAreDroppedWhenHidden)
{
    juce::Component window;
    window.setSize (1440, 936);
    window.addAndMakeVisible (*content);
    // A packet of 1024 frames.
    juce::MemoryBlock bytes (4096, true);
    // The var below takes shared ownership of the object, so it is not deleted by hand.
    auto* o = new juce::DynamicObject();
    o->setProperty ("rate", 48000);
    o->setProperty ("d", juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
    const juce::var packet (o);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool feeds;
    };
    // The steps build on one another: each changes the window as the one before left it, so their
    // order matters. Minimised still feeds; a hidden window, or hidden content in a shown one,
    // does not.
    const Step steps[] = {
        { "not on the desktop", [] {}, false },
        { "on the desktop", [&] { window.addToDesktop (juce::ComponentPeer::windowHasTitleBar); window.setVisible (true); }, true },
        { "minimised", [&] { window.getPeer()->setMinimised (true); }, true },
        { "hidden", [&] { window.setVisible (false); }, false },
        { "the content hidden in a shown window", [&] { window.setVisible (true); content->setVisible (false); }, false },
        { "shown again", [&] { content->setVisible (true); }, true },
    };
    for (const auto& s : steps)
    {
        s.change();
        // Stopping clears karaokeActive, so the flag read below can only have been raised by this
        // step's packet.
        content->stopPage();
        content->onPcmPacket (packet);
        EXPECT_EQ (processor->controls.karaokeActive.load(), s.feeds) << s.name;
    }
    window.removeChildComponent (content.get());
}

TEST_F (KaraokeContentTest, WithoutAHomeNothingIsSavedAndTheViewHasNoDataFolder)
{
    using Content = KaraokeWindow::Content;
    Content::Options o;
    {
        // Empty for this block only. The options are worked out inside it and used after the
        // variables are back, so the content built later still has no folders.
        mireltest::ScopedEnvironmentVariable home ("HOME", ""), config ("XDG_CONFIG_HOME", ""), data ("XDG_DATA_HOME", "");
        EXPECT_EQ (Content::karaokeDataFolder(), juce::File());
        o = Content::defaultOptions();
    }
    EXPECT_EQ (o.dataFolder, juce::File());
    EXPECT_EQ (o.cacheFolder, juce::File());
    EXPECT_TRUE (o.withWebView);

    // A helper that writes down the first line it is sent (its set-up) and ends.
    const auto setUpLine = folder.folder.getChildFile ("set-up.json");
    const auto helper = folder.folder.getChildFile ("helper");
    // The line ending is given because JUCE would otherwise write "\r\n", and the system would
    // then look for an interpreter whose name ends in a carriage return.
    ASSERT_TRUE (helper.replaceWithText ("#!/bin/sh\nexec head -n 1 <&3 > '" + setUpLine.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (helper.setExecutePermission (true));
    o.webViewHelper = helper;
    content = std::make_unique<Content> (*processor, lf, o);
    content->setSize (1440, 936);
    EXPECT_EQ (content->library.file, juce::File());
    ASSERT_NE (content->webView, nullptr);
    // Whole once it ends its line: head may write a long line in more than one piece.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return setUpLine.loadFileAsString().endsWithChar ('\n'); }, 10000));
    const auto setUp = juce::JSON::parse (setUpLine.loadFileAsString());
    EXPECT_EQ (setUp.getProperty ("type", {}).toString(), "init");
    EXPECT_TRUE (setUp.hasProperty ("dataFolder"));
    // The fallback "?" tells a missing property from an empty one: the folder must be sent, and
    // sent as empty text.
    EXPECT_EQ (setUp.getProperty ("dataFolder", "?").toString(), "");
    EXPECT_EQ (setUp.getProperty ("cacheFolder", "?").toString(), "");

    // Changes run out their countdown without a file; the page goes and the content with it.
    content->library.songFor ({ "songA", "Title songA", "Channel songA", 200.0 }).saved = true;
    content->markLibraryChanged();
    // One tick more than the countdown of 30. The change counts as dealt with even though there is
    // no file to write, so it is not tried again on later ticks.
    for (int i = 0; i < 31; ++i)
        content->timerCallback();
    EXPECT_FALSE (content->libraryDirty);
    // Marked again so that stopPage, too, meets a pending change without a file.
    content->markLibraryChanged();
    content->stopPage();
    content.reset();
    // The two are the helper script and the line it wrote down, so neither a library nor a view
    // folder has appeared beside them.
    EXPECT_EQ (folder.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 2);
}

TEST_F (KaraokeContentTest, TheScoreStripIsPaintedFromTheLiveScorerWhileScoringIsOn)
{
    const auto paintContent = [&] {
        juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
        juce::Graphics g (image);
        content->paint (g);
        return image;
    };
    auto settings = processor->scoreSettings;
    settings.enabled = true;
    processor->setScoreSettings (settings);
    // The strip gets its place on a timer tick after the setting changes, so its bounds are read
    // only after this call.
    content->timerCallback();
    const auto strip = content->scoreStripBounds;
    ASSERT_EQ (strip.getHeight(), 52);
    ASSERT_EQ (strip.getBottom() + 12, content->songPanelBounds.getY());

    // With and without a remark of the scorer's: the strip as its painter draws it.
    for (const char* remark : { "", "Ổn áp!" })
    {
        // The remark has letters outside ASCII, so its bytes have to be named as UTF-8.
        content->liveScorer.challengeText = juce::String (juce::CharPointer_UTF8 (remark));
        const auto image = paintContent();
        juce::Image expected (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
        {
            juce::Graphics g (expected);
            // The background comes first, as in the content, so that pixels the card does not
            // fully cover agree too. The image has the content's full size, which lets the strip
            // keep its own coordinates.
            g.fillAll (lf.palette.windowBgBottom);
            karaokescore::drawLiveScoreStrip (g, strip, lf, content->liveScorer, *processor);
        }
        int differing = 0;
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << remark;
        // Two strips that both drew nothing would agree as well. A pixel 4 px in from the right
        // edge, at half height, has to differ from the background.
        EXPECT_NE (image.getPixelAt (strip.getRight() - 4, strip.getCentreY()), lf.palette.windowBgBottom) << "the card";
    }

    settings.enabled = false;
    processor->setScoreSettings (settings);
    content->timerCallback();
    EXPECT_TRUE (content->scoreStripBounds.isEmpty());
}

TEST_F (KaraokeContentTest, TheCardsSearchButtonShowsTheSidePanelAndRepaintsTheTitleBar)
{
    // The content under a 38 px title bar, as in the karaoke window.
    struct TitleBar : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // A repaint confined to the content below does not count, since its clip area starts
            // at y 38.
            if (g.getClipBounds().intersects (juce::Rectangle<int> (0, 0, getWidth(), 38)))
                ++titlePaints;
        }
        int titlePaints = 0;
    } window;
    window.setSize (1440, 974);
    window.addAndMakeVisible (*content);
    content->setBounds (0, 38, 1440, 936);
    content->library.sideHidden = true;
    // The flag alone does not move anything, so the layout is run again to take the panel away.
    content->resized();
    window.addToDesktop (0);
    window.setVisible (true);
    // Hotspots exist only once the content has been painted, so the wait is for both the title bar
    // and them.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return window.titlePaints > 0 && ! content->hotspots.empty(); }, 10000));
    // Lets repaints still under way from opening the window finish, so that they are not counted
    // after the reset to zero below.
    mireltest::pumpFor (200);

    // The card's left button.
    const KaraokeWindow::Content::Hotspot* search = nullptr;
    // Of the hotspots lying wholly in the web area, the leftmost is taken.
    for (const auto& h : content->hotspots)
        if (content->webArea.contains (h.bounds) && (search == nullptr || h.bounds.getX() < search->bounds.getX()))
            search = &h;
    ASSERT_NE (search, nullptr);
    // The point is copied because `search` refers into the hotspot list, which may be rebuilt once
    // the press changes the layout.
    const auto press = search->bounds.getCentre();
    window.titlePaints = 0;
    content->mouseDown (mouseAt (press));
    content->mouseUp (mouseAt (press));
    EXPECT_FALSE (content->library.sideHidden);
    EXPECT_FALSE (content->sidePanelBounds.isEmpty());
    EXPECT_TRUE (content->libraryDirty);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return window.titlePaints > 0; }, 3000)) << "the title bar's song-panel button follows";
    window.removeChildComponent (content.get());
}
