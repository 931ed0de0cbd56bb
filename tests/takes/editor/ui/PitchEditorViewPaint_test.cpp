/*
 * Paints the pitch view into an off-screen image and checks single pixels, so no window or X
 * server is needed. A palette of well separated colours lets small predicates tell from a pixel's
 * channels which element was drawn there. Most tests hand notes to show(), which fixes the scale,
 * then call paint() and read the result through at(); the beat grid and status tests paint without
 * an analysis. The last test compares whole images to prove that the cached roll never goes stale
 * after the changes it lists.
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "ui/Theme.h"

#include "support/PitchViewRig.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::RollNote;

// Distinct opaque colours for the tokens the roll uses.
ThemePalette paintPalette()
{
    ThemePalette p;
    p.isDark = true;
    const auto grey = juce::Colour (40, 40, 40);
// Both lists apply this macro to each of their names, which turns those tokens grey. The distinct
// colours have to be set after that, or the expansion would overwrite them. An element drawn in a
// grey token has equal channels and so matches none of the colour predicates below.
#define MIREL_PAINT_GREY(name) p.name = grey;
    MIREL_THEME_TOKENS (MIREL_PAINT_GREY)
    MIREL_THEME_HUES (MIREL_PAINT_GREY)
#undef MIREL_PAINT_GREY
    p.comboBg = grey;
    p.windowBgBottom = juce::Colour (0, 0, 0);
    p.comboBorder = juce::Colour (200, 200, 200);
    p.accentCyan = juce::Colour (0, 255, 255);
    p.accentAmber = juce::Colour (255, 160, 0);
    p.accentBlue = juce::Colour (0, 0, 255);
    p.accentGreen = juce::Colour (0, 255, 0);
    p.accentRed = juce::Colour (255, 0, 0);
    p.textPrimary = juce::Colour (255, 255, 255);
    p.textSecondary = juce::Colour (255, 0, 255);
    return p;
}

class PitchPaintTest : public ::testing::Test
{
protected:
    PitchPaintTest() { lf.applyPalette (paintPalette()); }

    // 100 px a second on a 960 px roll from x = 46; rows of 22 px (a usable height of 484).
    void show (const std::vector<RollNote>& notes, const std::function<void (pitchanalysis::Result&)>& change = {})
    {
        // These three values fix the scale that the pixel offsets in the tests rely on. The
        // assertion after them catches a changed layout, but it returns only from show(), so the
        // calling test still runs on.
        rig.visibleSeconds = 9.6;
        view.setSize (1006, 660);
        auto analysis = mireltest::rollAnalysis (notes, rig.takeLength);
        // The hook edits the analysis before the view receives it, so what the view derives from
        // the frames already includes the change.
        if (change)
            change (*analysis);
        view.setAnalysis (analysis, mireltest::aMinor(), {}, false);
        ASSERT_FLOAT_EQ (view.pixelsPerSemitone, 22.0f);
    }

    // Returns a reference to the member, which the next call replaces. A test that compares two
    // paints must copy the first one, as the last test does.
    const juce::Image& paint()
    {
        image = juce::Image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }

    juce::Colour at (float x, float y) const { return image.getPixelAt ((int) x, (int) y); }
    // The predicates compare channels with a margin instead of testing for exact colours, because
    // edges and translucent fills blend with what lies behind. Magenta (255, 0, 255) passes only
    // sungCurve, and cyan fails editedCurve through its blue.
    static bool cyanish (juce::Colour c) { return c.getGreen() > c.getRed() + 40 && c.getBlue() > c.getRed() + 40; }
    static bool amberish (juce::Colour c) { return c.getRed() > c.getBlue() + 40 && c.getGreen() > c.getBlue() + 20; }
    static bool sungCurve (juce::Colour c) { return c.getRed() > 80 && c.getBlue() > 80 && c.getGreen() < 60; }
    static bool editedCurve (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 90 && c.getBlue() < 90; }

    float noteX (double t) const { return view.timeToX (t); }
    // A curve of the kind crosses the pixel or the ones above and below it.
    bool curveNear (bool (*kind) (juce::Colour), float x, float y) const
    {
        return kind (at (x, y - 1.0f)) || kind (at (x, y)) || kind (at (x, y + 1.0f));
    }

    // The order matters: rig is built with lf and view refers into rig. The palette is applied in
    // the constructor body, after the view exists, so the view has to take its colours from lf
    // later than its own construction.
    ModernLookAndFeel lf;
    mireltest::PitchViewRig rig { lf };
    PitchEditorView& view = *rig.view;
    juce::Image image;
};

TEST_F (PitchPaintTest, OffKeyColourAndDeviationLabelTurnAbove25Cents)
{
    // 25 cents above C4, 25.1 above D4, both 0.8 s (80 px) wide.
    show ({ { 1.0, 1.8, 60.25f }, { 3.0, 3.8, 62.251f } });
    paint();
    const float h = 0.95f * 22.0f;
    struct Case
    {
        const char* name;
        double start;
        float midi;
        bool amber;
    };
    for (const auto& c : { Case { "25 cents", 1.0, 60.25f, false }, Case { "25.1 cents", 3.0, 62.251f, true } })
    {
        SCOPED_TRACE (c.name);
        const float y = view.pitchToY (c.midi);
        // 60 px in is right of the label, and a quarter of the height below the centre is clear of
        // the curve, so this reads the plain fill.
        const auto fill = at (noteX (c.start) + 60.0f, y + h / 4.0f);
        EXPECT_EQ (amberish (fill), c.amber) << fill.toString();
        EXPECT_EQ (cyanish (fill), ! c.amber) << fill.toString();
        // The label "+25" in textPrimary at the left of the box.
        int white = 0;
        // Low saturation keeps the cyan and amber fills out of the count, leaving the near-white
        // text.
        for (float x = noteX (c.start) + 4.0f; x < noteX (c.start) + 30.0f; x += 1.0f)
            for (float dy = -h / 2.0f + 1.0f; dy < h / 2.0f - 1.0f; dy += 1.0f)
                white += at (x, y + dy).getBrightness() > 0.9f && at (x, y + dy).getSaturation() < 0.2f;
        EXPECT_EQ (white > 8, c.amber) << white;
    }
}

TEST_F (PitchPaintTest, NoteHeightFollowsTheLevelUnderTheLoudest)
{
    show ({ { 1.0, 1.8, 60.0f, 0.0f }, { 3.0, 3.8, 60.0f, -10.0f }, { 5.0, 5.8, 60.0f, -25.0f }, { 7.0, 7.8, 60.0f, -40.0f } });
    paint();
    const float y = view.pitchToY (60.0f);
    struct Case
    {
        double start;
        float share;
    };
    // The share falls by 0.02 per unit of level: 10 under the loudest gives 0.95 - 0.2 = 0.75, and
    // 25 under gives 0.45. That is the floor, since 40 under would otherwise give 0.15. In pixels
    // the boxes are 20.9, 16.5 and 9.9 high.
    for (const auto& c : { Case { 1.0, 0.95f }, Case { 3.0, 0.75f }, Case { 5.0, 0.45f }, Case { 7.0, 0.45f } })
    {
        SCOPED_TRACE (c.start);
        int top = -1, bottom = -1;
        for (int py = (int) (y - 22.0f); py <= (int) (y + 22.0f); ++py)
            if (cyanish (at (noteX (c.start) + 40.0f, (float) py)))
            {
                top = top < 0 ? py : top;
                bottom = py;
            }
        EXPECT_NEAR (bottom - top + 1, c.share * 22.0f, 1.5f);
    }
}

TEST_F (PitchPaintTest, BeatGridDependsOnThePixelsPerBeat)
{
    rig.beats = mireltest::evenBeats (0.5, 100.0);
    rig.hasBeats = true;
    struct Case
    {
        double visible;
        int beatLines, quarterLines;
    };
    // Beats are 0.5 s apart on 960 px. At 10 s a beat is 48 px, at 20 s 24 px and at 100 s 4.8 px,
    // so first the quarter lines go and then the beat lines. The scan skips the line at 0 s and
    // ends before the right edge: 10 s shows the beats from 0.5 to 9.5 s, which is 19, and three
    // quarter lines in each of 20 beats, which is 60.
    for (const auto& c : { Case { 10.0, 19, 60 }, Case { 20.0, 39, 0 }, Case { 100.0, 0, 0 } })
    {
        SCOPED_TRACE (c.visible);
        view.setSize (1006, 442);
        rig.visibleSeconds = c.visible;
        paint();
        // A row's middle, clear of the status text and the playhead at x = 46.
        const float y = view.pitchToY (71.0f);
        int strong = 0, faint = 0;
        for (int x = view.roll.getX() + 3; x < view.roll.getRight(); ++x)
        {
            const int level = at ((float) x, y).getRed();
            // The palette's grey of 40 stays under both limits, so the background counts as
            // neither kind of line.
            strong += level > 120;
            faint += level > 45 && level <= 120;
        }
        EXPECT_EQ (strong, c.beatLines);
        EXPECT_EQ (faint, c.quarterLines);
    }
}

TEST_F (PitchPaintTest, CurvesBreakAtUnvoicedFramesAndSkipTinyShifts)
{
    // One second across the roll: a frame is 2.4 px.
    rig.edit.setNoteEdit ({ 1000, 200.0f });
    rig.edit.setNoteEdit ({ 2000, 0.4f });
    // Frames are 0.0025 s apart, so 1.4 s is frame 560. Silencing it opens a gap of two frames,
    // 4.8 px, between its neighbours. The probes 6 px to either side therefore still meet the
    // curve, while the one at the middle must not.
    show ({ { 1.0, 1.8, 60.0f }, { 2.0, 2.8, 64.0f } }, [] (pitchanalysis::Result& r) { r.frames[(size_t) (1.4 / 0.0025)].f0Hz = 0.0f; });
    rig.viewStart = 0.9;
    rig.visibleSeconds = 1.0;
    paint();
    const float gapX = view.timeToX (1.4);
    const float sungY = view.pitchToY (60.0f), editedY = view.pitchToY (62.0f);
    for (const float dx : { -6.0f, 6.0f })
    {
        EXPECT_TRUE (curveNear (sungCurve, gapX + dx, sungY)) << dx;
        EXPECT_TRUE (curveNear (editedCurve, gapX + dx, editedY)) << dx;
    }
    EXPECT_FALSE (curveNear (sungCurve, gapX, sungY)) << at (gapX, sungY).toString();
    EXPECT_FALSE (curveNear (editedCurve, gapX, editedY)) << at (gapX, editedY).toString();

    // The note shifted 0.4 cents: no edited curve.
    rig.viewStart = 1.9;
    // The roll now covers 1.9 to 2.9 s. The first note ended at 1.8 s, so its edited curve can't
    // add green pixels.
    paint();
    int green = 0;
    for (int x = view.roll.getX(); x < view.roll.getRight(); ++x)
        for (int y = view.roll.getY(); y < view.roll.getBottom(); ++y)
            green += editedCurve (at ((float) x, (float) y));
    EXPECT_EQ (green, 0);
}

TEST_F (PitchPaintTest, NarrowNotesAreDrawnThreePixelsWide)
{
    // 0.01 s is 1 px.
    show ({ { 1.0, 1.01, 60.0f }, { 3.0, 3.8, 62.0f } });
    struct Case
    {
        const char* name;
        bool selected;
        int fewest, most;
    };
    // Picked, its 2 px outline covers the box and half a pixel around it.
    for (const auto& c : { Case { "plain", false, 3, 4 }, Case { "picked", true, 4, 5 } })
    {
        SCOPED_TRACE (c.name);
        view.selection = c.selected ? std::vector<int> { view.notes[0].id } : std::vector<int> {};
        paint();
        // 5 px below the centre is still inside the box but away from the pitch curve, which would
        // hide the fill.
        const float y = view.pitchToY (60.0f) + 5.0f;
        int columns = 0;
        for (int x = (int) noteX (1.0) - 3; x < (int) noteX (1.0) + 8; ++x)
        {
            const auto px = at ((float) x, y);
            // The outline is told from the cyan fill by its lack of green. The upper bounds allow
            // for a box that straddles one more pixel column.
            columns += c.selected ? px.getBlue() > 120 && px.getGreen() < 60 : cyanish (px);
        }
        EXPECT_GE (columns, c.fewest);
        EXPECT_LE (columns, c.most);
    }
}

TEST_F (PitchPaintTest, WithoutAnalysisTheRollShowsTheStatus)
{
    view.setSize (1006, 442);
    struct Case
    {
        const char* text;
        bool error;
    };
    for (const auto& c : { Case { "Reading the pitch of the dry voice...", false }, Case { "Can't read the pitch of this take", true } })
    {
        SCOPED_TRACE (c.text);
        view.setStatus (c.text, -1.0f, c.error);
        paint();
        int red = 0, magenta = 0;
        const auto middle = view.roll.withSizeKeepingCentre (400, 30);
        for (int x = middle.getX(); x < middle.getRight(); ++x)
            for (int y = middle.getY(); y < middle.getBottom(); ++y)
            {
                const auto px = at ((float) x, (float) y);
                red += px.getRed() > 150 && px.getBlue() < 60;
                // sungCurve serves here as a test for magenta, the colour of textSecondary. No
                // analysis is set, so there is no curve to confuse it with. The red test rejects
                // magenta by its blue.
                magenta += sungCurve (px);
            }
        EXPECT_EQ (red > 20, c.error);
        EXPECT_EQ (magenta > 20, ! c.error);
    }
}
// The roll is kept as a picture between paints: after each change of what it shows, a paint shows
// the same as one with the picture dropped.
TEST_F (PitchPaintTest, TheKeptRollFollowsEveryChangeOfWhatItShows)
{
    mireltest::BackingStrip backing { rig.takeLength };
    show (mireltest::aMinorTune (16));
    rig.beats = mireltest::evenBeats (0.5, rig.takeLength);
    rig.hasBeats = true;
    const int id = view.notes[3].id;
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    auto otherPalette = paintPalette();
    otherPalette.accentCyan = juce::Colour (0, 128, 255);
    // The changes add up: each one is applied on top of those before it, so their order counts.
    // For example, the beats are moved while they still show, and only then switched off.
    const Change changes[] = {
        { "backing given", [&] { rig.backing = &backing.thumbnail; } },
        { "a note picked", [&] { view.selection = { id }; } },
        { "a note moved", [&] {
              rig.edit.setNoteEdit ({ id, 150.0f, 0.0f, 0.0f });
              view.rebuildNotes();
          } },
        { "a note moved in time", [&] {
              rig.edit.setNoteTime ({ id, 120.0f, 1.3f });
              view.rebuildNotes();
          } },
        { "a note left as sung", [&] { view.leftAsSung = { id }; } },
        { "the edited curve", [&] { std::fill (view.editedCurve.begin(), view.editedCurve.end(), 80.0f); } },
        { "scrolled", [&] { rig.viewStart += 0.37; } },
        { "zoomed", [&] { rig.visibleSeconds *= 0.5; } },
        { "rows moved", [&] { view.topPitch += 1.5f; } },
        { "another key", [&] { view.key.offset = 2.0f; } },
        { "beats moved in place", [&] { rig.beats = mireltest::evenBeats (0.37, rig.takeLength); } },
        { "no beats", [&] { rig.hasBeats = false; } },
        { "another palette", [&] { lf.applyPalette (otherPalette); } },
        { "resized", [&] { view.setSize (900, 600); } },
    };
    // Fills the picture first, so that even the first change meets a kept one.
    paint();
    for (const auto& c : changes)
    {
        c.apply();
        const auto kept = paint().createCopy();
        // Drops the kept picture, so the next paint draws the roll anew. The paint before it had
        // to notice the change without this call.
        view.backingChanged();
        const auto& fresh = paint();
        int differing = 0;
        for (int y = 0; y < fresh.getHeight(); ++y)
            for (int x = 0; x < fresh.getWidth(); ++x)
                differing += kept.getPixelAt (x, y) != fresh.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << c.what;
    }
}
} // namespace
