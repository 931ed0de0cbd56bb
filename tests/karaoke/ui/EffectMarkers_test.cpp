// Effect markers on the song panel's track, on the content without a web view: names and value
// texts, the hit test and drags with their clamps, the order after a drag, the key shift in
// force, adding from the menu, markers of unknown types and menu choices that come too late.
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
using Content = KaraokeWindow::Content;

// Each test sets its markers through currentSong, paints once so that the track has its place on
// screen, and then acts with mouse events made from track times or by calling the content
// directly. Results are read back from the library's song and the content's own state, so the
// order of song, paint and pointer matters.
struct EffectMarkersTest : mireltest::SongPanelTestBase
{
    EffectMarkersTest() : SongPanelTestBase (xserver, "effect-markers") {}

    int cy() const { return content->markerTrackBounds.getCentreY(); }
    // A time becomes a whole pixel on the track's middle line. The result depends on the current
    // song's length and the painted track, so points are worked out after both are set.
    juce::Point<int> at (double seconds) { return { juce::roundToInt (content->xForTime (seconds)), cy() }; }

    // Press, a drag in small steps, release.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        press (from);
        const int steps = 8;
        // Multiplying before dividing makes the eighth step land exactly on the target x, while
        // steps between are cut to whole pixels: over 20 px the first two are at 2 and 5. The
        // height jumps to the target's at once.
        for (int i = 1; i <= steps; ++i)
            dragTo ({ from.x + (to.x - from.x) * i / steps, to.y }, from);
        release (to, from);
    }

    // Counts the recorded calls that mention a seek. The record also holds what came before, so
    // tests compare the count before and after an action.
    int seeks() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.contains ("seek") ? 1 : 0;
        return n;
    }
};

// A key change's value is shown halved, in tones and with a sign: 2 gives +1 and -3 gives -1.5.
// Other types show seconds with at most one decimal, so 4.04 gives 4. Type 7 has no name but still
// gets a seconds text.
TEST_F (EffectMarkersTest, NamesAndValueTexts)
{
    struct Case
    {
        int type;
        float value;
        const char *name, *text, *n;
    };
    const Case cases[] = {
        { 0, 2.0f, "Key change", "%n% tone", "+1" }, { 0, 1.0f, "Key change", "%n% tone", "+0.5" },
        { 0, -3.0f, "Key change", "%n% tone", "-1.5" }, { 1, 3.0f, "Vibrato ending", "%n% s", "3" },
        { 2, 0.5f, "Lofi", "%n% s", "0.5" }, { 3, 4.04f, "Big reverb", "%n% s", "4" }, { 4, 20.0f, "Harmony", "%n% s", "20" },
        { 7, 2.5f, "", "%n% s", "2.5" },
    };
    for (const auto& c : cases)
    {
        // The expected texts go through the same translation as the real ones, so the test does
        // not depend on the language in force. An empty name is kept out of the lookup.
        EXPECT_EQ (markerTypeName (c.type), juce::String (c.name).isEmpty() ? juce::String() : TRANS (c.name)) << c.type;
        EXPECT_EQ (markerValueText (c.type, c.value), TRANS (c.text).replace ("%n%", c.n)) << c.type << " " << c.value;
    }
}

TEST_F (EffectMarkersTest, HitTestPrefersEndEdgesThenRangesLastToFirst)
{
    currentSong (1000.0, { { 100.0, 2, 0.0f }, { 300.0, 0, 1.0f }, { 300.0, 4, 50.0f }, { 600.0, 3, 60.0f } });
    auto& song = *content->library.findSong ("songA");
    paintOnce();
    // Seconds per pixel, known once the track has been painted. With a track 500 px wide it would
    // be 2 s, and the first marker would get a length of 4 s.
    const double perPixel = 1000.0 / content->markerTrackBounds.getWidth();
    song.markers[0].value = (float) (2.0 * perPixel); // 2 px on screen
    struct Case
    {
        // The point tested is dx pixels away from time t. An index of -1 with part 0 means no
        // marker; part 1 is the body or a key change, 2 the start edge and 3 the end edge.
        double t;
        int dx, index, part;
    };
    const Case cases[] = {
        { 100.0, 1, 0, 3 },   // a 2 px range: its end edge
        { 100.0, 4, 0, 3 },   // drawn 4 px wide
        { 300.0, 2, 2, 2 },   // the harmony's start edge before the key change on it
        { 300.0, -7, 1, 1 },  // the key change, 8 px around it
        { 325.0, 0, 2, 1 },   // the body
        { 350.0, 0, 2, 3 },
        { 450.0, 0, -1, 0 },
    };
    for (const auto& c : cases)
    {
        const auto hit = content->markerAt (at (c.t) + juce::Point<int> (c.dx, 0));
        EXPECT_EQ (hit.index, c.index) << c.t << " " << c.dx;
        EXPECT_EQ (hit.part, c.part) << c.t << " " << c.dx;
    }
    // Painted again because the first marker's length was changed after the first paint.
    const auto image = paintOnce();
    const auto pink = lf.palette.pink;
    // The fourth pixel from the start lies outside the true 2 px length, so it is pink only if the
    // minimum width is drawn.
    EXPECT_TRUE (near (image.getPixelAt (at (100.0).x + 3, cy()), pink, 200)) << "drawn 4 px wide";
    EXPECT_FALSE (near (image.getPixelAt (content->markerTrackBounds.getX() + 2, content->markerTrackBounds.getY() - 30), pink, 10));
    // The same x is inside the harmony's body, so the miss comes from the height alone, 2 px above
    // the track.
    EXPECT_EQ (content->markerAt ({ at (325.0).x, content->markerTrackBounds.getY() - 2 }).index, -1) << "only on the track";
}

TEST_F (EffectMarkersTest, TheCursorOverMarkersAndTheTrack)
{
    using C = juce::MouseCursor;
    currentSong (100.0, { { 10.0, 4, 20.0f }, { 50.0, 0, 1.0f }, { 70.0, 2, 0.0f } });
    paintOnce();
    struct Case
    {
        const char* what;
        juce::Point<int> at;
        C::StandardCursorType cursor;
    };
    const auto panel = content->songPanelBounds;
    const Case cases[] = {
        { "a range's start edge", at (10.0) + juce::Point<int> (1, 0), C::LeftRightResizeCursor },
        { "its end edge", at (30.0) + juce::Point<int> (-1, 0), C::LeftRightResizeCursor },
        { "its body", at (20.0), C::DraggingHandCursor },
        { "a key change", at (50.0) + juce::Point<int> (3, 0), C::DraggingHandCursor },
        { "a range of no length (its end edge)", at (70.0), C::LeftRightResizeCursor },
        { "the empty track", at (85.0), C::PointingHandCursor },
        { "the panel's empty corner", { panel.getRight() - 4, panel.getBottom() - 4 }, C::NormalCursor },
    };
    for (const auto& c : cases)
    {
        // The hover is updated directly with a point, so no real pointer takes part.
        content->updateHover (c.at);
        EXPECT_EQ (content->getMouseCursor(), C (c.cursor)) << c.what;
    }
}

// With a 100 s song, a 20 s range can start at 80 s at the latest. An edge drag keeps the other
// edge in place and leaves at least 0.5 s: the start of [10, 13) stops at 12.5, and its end at
// 10.5.
TEST_F (EffectMarkersTest, DragsStopAtTheirClamps)
{
    struct Case
    {
        KaraokeSong::Marker marker;
        double pressAt, releaseAt;
        double t;
        float value;
    };
    const Case cases[] = {
        { { 30.0, 4, 20.0f }, 40.0, 200.0, 80.0, 20.0f },  // body: the end stays in the song
        { { 30.0, 0, 2.0f }, 30.0, 200.0, 100.0, 2.0f },   // a key change to the end
        { { 30.0, 4, 20.0f }, 40.0, -50.0, 0.0, 20.0f },
        { { 10.0, 1, 3.0f }, 10.0, 50.0, 12.5, 0.5f },     // start edge of [10, 13)
        { { 10.0, 1, 3.0f }, 13.0, 0.0, 10.0, 0.5f },      // end edge
        { { 10.0, 1, 3.0f }, 13.0, 150.0, 10.0, 90.0f },   // end edge to the song's end
        { { 7, 7, 3.0f }, 8.5, 30.0, 28.5, 3.0f },         // an unknown type moves like a range
    };
    for (const auto& c : cases)
    {
        // The song is set up afresh for each case, so no drag starts from the result of the one
        // before.
        currentSong (100.0, { c.marker });
        paintOnce();
        drag (at (c.pressAt), at (c.releaseAt));
        const auto& m = content->library.findSong ("songA")->markers.front();
        EXPECT_NEAR (m.t, c.t, 1e-9) << c.marker.t << " " << c.pressAt << " -> " << c.releaseAt;
        EXPECT_NEAR (m.value, c.value, 1e-4) << c.marker.t << " " << c.pressAt << " -> " << c.releaseAt;
        EXPECT_EQ (content->selectedMarker, 0);
        EXPECT_EQ (content->markerDrag, Content::noDrag);
    }
}

// A press on the body released 2 px away counts as a click. The seek goes to the marker's start at
// 60 s, not to the pressed 65 s.
TEST_F (EffectMarkersTest, AShortMoveSeeksAndSelectsWithoutMoving)
{
    currentSong (100.0, { { 20.0, 3, 10.0f }, { 60.0, 1, 10.0f } });
    paintOnce();
    const auto from = at (65.0);
    press (from);
    dragTo (from + juce::Point<int> (2, 0), from);
    release (from + juce::Point<int> (2, 0), from);
    const auto& m = content->library.findSong ("songA")->markers[1];
    EXPECT_DOUBLE_EQ (m.t, 60.0);
    EXPECT_EQ (content->selectedMarker, 1);
    EXPECT_NEAR (content->songTime, 60.0, 1e-9) << "sought to the marker";
    const int before = seeks();
    press (at (60.0)); // the start edge: selects without seeking
    release (at (60.0), at (60.0));
    EXPECT_EQ (seeks(), before);
    EXPECT_EQ (content->selectedMarker, 1);
}

TEST_F (EffectMarkersTest, EqualTimesKeepTheirOrderAfterADrag)
{
    currentSong (100.0, { { 20.0, 1, 5.0f }, { 40.0, 2, 5.0f }, { 60.0, 3, 5.0f } });
    paintOnce();
    // The range is grabbed 2 s after its start, and that distance is kept: released at 42 s, it
    // starts at 40 s.
    drag (at (22.0), at (42.0)); // the first to 40 s, beside the second
    const auto& markers = content->library.findSong ("songA")->markers;
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_EQ (markers[0].type, 1);
    EXPECT_EQ (markers[1].type, 2);
    EXPECT_DOUBLE_EQ (markers[0].t, 40.0);
    EXPECT_EQ (content->selectedMarker, 0) << "the moved marker stays selected";
    EXPECT_TRUE (content->libraryDirty);
}

// Key changes add up: after 60 s the shift is 2 - 1 = 1. Each takes hold slightly early, already
// at 29.85 s for the one at 30 s but not at 29.8 s. The song's own transpose is added and the sum
// stops at 12, so 11 + 3 gives 12.
TEST_F (EffectMarkersTest, KeyChangesInForce)
{
    struct Case
    {
        int transpose;
        double t;
        int expected;
    };
    const Case cases[] = { { 0, 29.8, 0 }, { 0, 29.85, 2 }, { 0, 59.8, 2 }, { 0, 59.85, 1 }, { 0, 10.0, 0 }, { 11, 70.0, 12 } };
    for (const auto& c : cases)
    {
        auto& song = currentSong (100.0, { { 30.0, 0, 2.0f }, { 60.0, 0, -1.0f } });
        if (c.transpose == 11)
            song.markers = { { 30.0, 0, 3.0f } };
        // Must be set before the seek, which applies the shift itself; the test makes no separate
        // call for that.
        song.transpose = c.transpose;
        content->seekTo (c.t);
        EXPECT_EQ (content->songMix.appliedTranspose, c.expected) << c.t;
    }
}

TEST_F (EffectMarkersTest, AddingSavesSelectsAndOpensTheEditor)
{
    auto& song = currentSong (100.0);
    ASSERT_FALSE (song.saved);
    // Menu choices count from 1, since 0 stands for a dismissed menu, so choice 5 adds type 4. The
    // time is rounded to a tenth of a second.
    content->addMarkerChosen (12.34, 5);
    ASSERT_EQ (song.markers.size(), 1u);
    EXPECT_DOUBLE_EQ (song.markers[0].t, 12.3);
    EXPECT_EQ (song.markers[0].type, 4);
    EXPECT_FLOAT_EQ (song.markers[0].value, KaraokeSong::defaultMarkerValue (4));
    EXPECT_TRUE (song.saved);
    EXPECT_GT (song.savedAt, 0);
    EXPECT_EQ (content->selectedMarker, 0);
    paintOnce();
    int editorButtons = 0;
    for (const auto& h : panelHotspots())
        editorButtons += h.bounds.getY() > content->seekBarBounds.getBottom() ? 1 : 0;
    EXPECT_EQ (editorButtons, 6) << "the editor's four steps and two buttons";

    content->addMarkerChosen (20.0, 0);
    EXPECT_EQ (song.markers.size(), 1u) << "a dismissed menu adds nothing";
    content->adPlaying = true;
    content->addMarkerChosen (20.0, 1);
    EXPECT_EQ (song.markers.size(), 1u) << "nor a choice during an ad";
    // The ad is ended first, so that the missing video alone can be the reason for the next
    // refusal.
    content->adPlaying = false;
    content->pageVideoId = {};
    content->addMarkerChosen (20.0, 1);
    EXPECT_EQ (song.markers.size(), 1u) << "nor one after the video left";
}

TEST_F (EffectMarkersTest, APressOnTheTrackOpensTheAddMenuUnlessAnAdPlays)
{
    content->setVisible (true);
    content->addToDesktop (0);
    for (const bool ad : { true, false })
    {
        currentSong (100.0);
        paintOnce();
        content->adPlaying = ad;
        press (at (50.0));
        release (at (50.0) + juce::Point<int> (2, 0), at (50.0));
        // During the ad the wait is expected to run out, so it is kept to 300 ms; otherwise it
        // ends as soon as the menu is open.
        mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, ad ? 300 : 3000);
        EXPECT_EQ (mireltest::openMenuWindow() != nullptr, ! ad);
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets the dismissed menu's window go away before the next pass looks for one.
        mireltest::runMessageLoopFor (50);
    }
}

TEST_F (EffectMarkersTest, AnUnknownTypeIsDrawnHitAndEditedWithoutEffect)
{
    auto& song = currentSong (100.0, { { 40.0, 7, 10.0f } });
    // 45 s is inside [40, 50), where a known range type would have its effect on.
    content->seekTo (45.0);
    const auto image = paintOnce();
    EXPECT_TRUE (near (image.getPixelAt (at (40.0).x + 1, cy()), lf.palette.textSecondary, 60));
    const auto hit = content->markerAt (at (45.0));
    EXPECT_EQ (hit.index, 0);
    EXPECT_EQ (hit.part, 1);
    content->selectedMarker = 0;
    content->editSelectedMarker (0.0, 0.5f);
    EXPECT_FLOAT_EQ (song.markers[0].value, 10.5f);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_FALSE (content->songMix.effectOn (kind)) << kind;
}

TEST_F (EffectMarkersTest, AMenuAnsweredAfterItsMarkerChangedDoesNothing)
{
    auto& song = currentSong (100.0, { { 20.0, 1, 5.0f }, { 40.0, 2, 5.0f } });
    // A copy, as the menu would hold it. After the deletion, index 0 belongs to the other marker,
    // so a choice matched by index would hit the wrong one.
    const auto first = song.markers[0];
    content->deleteMarker (0);
    content->markerMenuChosen (first, 2);
    ASSERT_EQ (song.markers.size(), 1u) << "the other marker stays";
    const int before = seeks();
    content->markerMenuChosen (first, 1);
    EXPECT_EQ (seeks(), before);
    // The same choice with a marker that still exists does delete it, so the refusal above was due
    // to the outdated marker.
    content->markerMenuChosen (song.markers[0], 2);
    EXPECT_TRUE (song.markers.empty());
}
} // namespace
