/*
 * Builds a PitchEditorView on a rig, feeds it synthetic notes through setAnalysis and compares its
 * geometry, hit areas, status and texts with numbers worked out by hand. The rig holds the state
 * the view works from: the take's length, the visible stretch of time, the beats and the edits.
 * Changes to the time axis or the beats show at the next query, while timing and merge edits are
 * set before setAnalysis or followed by editsReplaced, which bring the notes and spans up to date.
 * Edits and the selection name a note by its start in milliseconds, hit testing by its index.
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "takes/ui/RecordingsBrowser.h"

#include "support/PitchViewRig.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::RollNote;

// Toolbar 40, panel 96 and a gap of 6: the roll is the height less 142.
constexpr int chrome = 142;

class PitchEditorViewTest : public ::testing::Test
{
protected:
    // The language is shared by the whole process and HoverSetsTheCursorAndTheTooltip switches it.
    // Restoring it here also covers a test that leaves early, so the next one still finds English
    // texts.
    ~PitchEditorViewTest() override { i18n::setLanguage (true); }

    // Declared before the rig, which is built from it. Members are destroyed in reverse order, so
    // the rig and its view are gone before the look and feel is.
    ModernLookAndFeel lf;
    mireltest::PitchViewRig rig { lf };
    PitchEditorView& view = *rig.view;

    // Sizes the view first, then hands over the notes. The defaults give a roll of 960 x 300: 1006
    // less the label column of 46, and 442 less the chrome of 142. Edits that should count must be
    // in rig.edit before the call.
    void show (const std::vector<RollNote>& notes, int width = 1006, int height = 442)
    {
        view.setSize (width, height);
        view.setAnalysis (mireltest::rollAnalysis (notes, rig.takeLength), mireltest::aMinor(), "A Minor", false);
    }
};

TEST_F (PitchEditorViewTest, PitchRangeFitsTheNotes)
{
    struct Case
    {
        const char* name;
        std::vector<RollNote> notes;
        // Height in pixels that the pitch range is fitted into: the roll less 34 px kept free at
        // its bottom.
        int usable;
        // Bounds on the height of a semitone row and on the semitones in sight. A 0 in minRow or
        // minVisible leaves that side unchecked.
        float low, high, minRow, maxRow, minVisible;
    };
    // A lone note at 60 gets 7 semitones on either side, 53 to 67. Notes at 40 and 80 are already
    // far apart and get 3 on either side, 37 to 83. Those 46 semitones would need rows of 5.8 px
    // in 266, so rows stay at 9 px and about 29.6 semitones are in sight. At 484 px, 14 semitones
    // would give 34.6 px rows, and the cap of 22 holds.
    const Case cases[] = {
        { "no notes", {}, 266, 54, 72, 0, 22, 0 },
        { "one note widened to 14", { { 1.0, 2.0, 60.0f } }, 266, 53, 67, 0, 22, 0 },
        { "usable 484: rows at most 22", { { 1.0, 2.0, 60.0f } }, 484, 53, 67, 22, 22, 0 },
        { "usable 600: at least 22 semitones", { { 1.0, 2.0, 60.0f } }, 600, 53, 67, 0, 600.0f / 22.0f, 22 },
        { "too wide: 9 px rows", { { 1.0, 2.0, 40.0f }, { 3.0, 4.0, 80.0f } }, 266, 37, 83, 9, 9, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Turns the usable height back into a view height: 266 + 34 + 142 = 442. The assertion
        // below stops the case if the chrome no longer adds up, since the later numbers would mean
        // nothing.
        show (c.notes, 1006, c.usable + 34 + chrome);
        ASSERT_EQ (view.roll.getHeight(), c.usable + 34);
        EXPECT_FLOAT_EQ (view.lowPitch, c.low);
        EXPECT_FLOAT_EQ (view.highPitch, c.high);
        EXPECT_GE (view.pixelsPerSemitone, c.minRow - 1.0e-4f);
        EXPECT_LE (view.pixelsPerSemitone, c.maxRow + 1.0e-4f);
        // Semitones that fit the usable height at the chosen row height. It can be less or more
        // than the range, so the centre is compared and not the ends.
        const float visible = (float) c.usable / view.pixelsPerSemitone;
        EXPECT_GE (visible, c.minVisible - 1.0e-3f);
        // Centred on the range.
        EXPECT_NEAR (view.topPitch - visible / 2.0f, (c.low + c.high) / 2.0f, 1.0e-3f);
    }
}

TEST_F (PitchEditorViewTest, EditedCentresWidenTheRangeAndTheRowsFollowTheAxis)
{
    view.setSize (1006, 442);
    const auto analysis = mireltest::rollAnalysis ({ { 1.0, 2.0, 60.2f } }, rig.takeLength);
    // Up 1200 cents with a 50 % pull towards the target pitch. It is set before setAnalysis so
    // that the range below is computed with the edit in place.
    rig.edit.setNoteEdit ({ 1000, 1200.0f, 50.0f });
    view.setAnalysis (analysis, mireltest::aMinor(), "A Minor", false);
    // 60.2 + 12 + (60 - 60.2) / 2 = 72.1.
    EXPECT_NEAR (view.editedCentre (view.notes[0]), 72.1f, 1.0e-4f);
    // The range holds both the sung and the edited pitch: 60.2 - 3 = 57.2 goes down to 57, and
    // 72.1 + 3 = 75.1 goes up to 76. From the edited pitch alone the low end would lie much
    // higher.
    EXPECT_FLOAT_EQ (view.lowPitch, 57.0f);
    EXPECT_FLOAT_EQ (view.highPitch, 76.0f);
    EXPECT_FLOAT_EQ (view.pitchToY (view.topPitch), (float) view.roll.getY());
    EXPECT_FLOAT_EQ (view.pitchToY (view.topPitch - 2.0f), (float) view.roll.getY() + 2.0f * view.pixelsPerSemitone);
}

TEST_F (PitchEditorViewTest, TimeAxisMapsTheEditedTimeline)
{
    view.setSize (1006, 442);
    // The x values in the table are built from 46 and 960, so a different layout has to stop the
    // test here.
    ASSERT_EQ (view.roll.getX(), 46);
    ASSERT_EQ (view.roll.getWidth(), 960);
    struct Case
    {
        const char* name;
        double length, start, visible;
        int width;
        double t;
        float x;
        // What xToTime gives for x. It differs from t where the time lies outside the take,
        // because timeToX does not clamp and xToTime does.
        double back;
    };
    // Scrolled to 2 s with 4 s in sight, 3.0 s lies a quarter of the way in: 960 / 4 = 240 px from
    // the roll's left edge. With nothing in sight there is no scale to divide by, so times land on
    // the left edge and x maps back to the start, 3.0.
    const Case cases[] = {
        { "whole take", 10, 0, 10, 1006, 5.0, 46 + 480, 5.0 },
        { "scrolled", 10, 2, 4, 1006, 3.0, 46 + 240, 3.0 },
        { "before the take clamps to 0", 10, -2, 4, 1006, -1.0, 46 + 240, 0.0 },
        { "past the end clamps", 10, 8, 4, 1006, 11.0, 46 + 720, 10.0 },
        { "take of length 0", 0, 0, 10, 1006, 5.0, 46 + 480, 0.0 },
        { "nothing visible", 10, 3, 0, 1006, 5.0, 46, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.takeLength = c.length;
        rig.viewStart = c.start;
        rig.visibleSeconds = c.visible;
        view.setSize (c.width, 442);
        EXPECT_NEAR (view.timeToX (c.t), c.x, 1.0e-3f);
        EXPECT_NEAR (view.xToTime (c.x), c.back, 1.0e-9);
    }
    // A roll under 1 px maps everything to 0.
    rig.takeLength = 10.0;
    rig.visibleSeconds = 10.0;
    // As wide as the label column alone, which leaves the roll a width of 0.
    view.setSize (46, 442);
    EXPECT_EQ (view.xToTime (46.0f), 0.0);
}

TEST_F (PitchEditorViewTest, RebuildNotesFollowsTheTimingEditsAndTheTakeLength)
{
    rig.takeLength = 12.0;
    // Start moved by 100 ms, length times 1.5: 1.0 to 2.0 becomes 1.1 to 2.6. It must precede
    // show, which builds the spans.
    rig.edit.setNoteTime ({ 1000, 100.0f, 1.5f });
    show ({ { 1.0, 2.0, 60.0f }, { 4.0, 5.0, 62.0f } });
    ASSERT_EQ (view.notes.size(), 2u);
    ASSERT_EQ (view.spans.size(), 2u);
    // Moved 100 ms and made 1.5 times as long.
    EXPECT_NEAR (view.spans[0].start, 1.1, 1.0e-6);
    EXPECT_NEAR (view.spans[0].end, 2.6, 1.0e-6);
    // The second note has no edit and keeps its place, although the first now ends later.
    EXPECT_NEAR (view.spans[1].start, 4.0, 1.0e-6);
    // The warp covers the take's length, which is longer than the frames.
    EXPECT_NEAR (view.warp.editedToSource (11.5), 11.5, 1.0e-6);
}

TEST_F (PitchEditorViewTest, EditsReplacedDropsVanishedNotesFromTheSelectionInOrder)
{
    show ({ { 1.0, 2.0, 60.0f }, { 3.0, 4.0, 62.0f }, { 5.0, 6.0, 64.0f } });
    // Deliberately not in time order: what is left afterwards must keep the order of selection,
    // not be sorted.
    view.selection = { 5000, 1000, 3000 };
    // Joins the note at 3.0 s to the one before it, so the id 3000 no longer names a note. The
    // selection still holds it until editsReplaced runs.
    rig.edit.toggleMergeWithPrevious (*view.analysis, 3000);
    view.editsReplaced();
    EXPECT_EQ (view.notes.size(), 2u);
    EXPECT_EQ (view.selection, (std::vector<int> { 5000, 1000 }));
    EXPECT_TRUE (view.sliders[0].isVisible());

    // Belongs to 5000, which stands first in the selection. The sliders show its values although
    // 1000, also selected, has no edit. The 0.5 stored here appears as 50 on the third slider.
    rig.edit.setNoteEdit ({ 5000, 0.0f, 40.0f, 10.0f, 0.5f, -1.0f, -1.0f, 120.0f, -3.5f });
    view.refreshSliders();
    const double expected[] = { 40.0, 10.0, 50.0, -10.0, 120.0, -3.5 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (view.sliders[i].getValue(), expected[i]) << i;

    view.selection.clear();
    view.refreshSliders();
    EXPECT_FALSE (view.sliders[0].isVisible());
}

TEST_F (PitchEditorViewTest, UnusableAnalysisGivesNoNotes)
{
    view.setSize (1006, 442);
    auto empty = mireltest::rollAnalysis ({ { 1.0, 2.0, 60.0f } }, 10.0);
    // The note is still in the analysis, but a sample rate of 0 makes the whole of it unusable.
    // The view then behaves as with no notes, down to the default low pitch of 54.
    empty->sampleRate = 0.0;
    view.setAnalysis (empty, mireltest::aMinor(), {}, false);
    EXPECT_FALSE (view.hasUsableAnalysis());
    EXPECT_TRUE (view.notes.empty());
    EXPECT_TRUE (view.spans.empty());
    EXPECT_EQ (view.noteAt (500.0f, 200.0f), -1);
    EXPECT_FLOAT_EQ (view.lowPitch, 54.0f);
}

TEST_F (PitchEditorViewTest, SameStatusDoesNotRepaint)
{
    view.setSize (1006, 442);
    view.setStatus ("Rendering", 0.5f, false);
    // Attached after the first status, so its count starts at 0 for the call that should change
    // nothing.
    auto& repaints = mireltest::watchRepaints (view);
    view.setStatus ("Rendering", 0.504f, false);
    EXPECT_EQ (repaints.requests, 0);
    // The ignored progress is not stored either. Later values are therefore compared with the one
    // on screen, and many tiny steps can't slip by unseen.
    EXPECT_FLOAT_EQ (view.statusProgress, 0.5f);

    struct Case
    {
        const char* text;
        float progress;
        bool error;
    };
    // The order matters: every entry differs from the status before it in one thing, first the
    // progress, then the error flag, then the text. Each of the three must be enough for a
    // repaint.
    for (const Case& c : { Case { "Rendering", 0.51f, false }, Case { "Rendering", 0.51f, true }, Case { "Failed", 0.51f, true } })
    {
        SCOPED_TRACE (c.text);
        const int before = repaints.requests;
        view.setStatus (c.text, c.progress, c.error);
        EXPECT_GT (repaints.requests, before);
        EXPECT_EQ (view.status, c.text);
        EXPECT_EQ (view.statusIsError, c.error);
    }
}

// Laid out at 1006 x 442 with 100 px a second from x = 46.
class PitchEditorHitTest : public PitchEditorViewTest
{
protected:
    // 9.6 s over 960 px puts second t at x = 46 + 100 t. The notes cover x 146 to 159, 246 to 266,
    // 446 to 496 and 486 to 536. The assertion guards those numbers, and when it fails gtest skips
    // the test body.
    void SetUp() override
    {
        rig.visibleSeconds = 9.6;
        // 13 px, 20 px, and two overlapping notes.
        show ({ { 1.0, 1.13, 60.0f }, { 2.0, 2.2, 62.0f }, { 4.0, 4.5, 64.0f }, { 4.4, 4.9, 64.0f } });
        ASSERT_EQ (view.roll, juce::Rectangle<int> (46, 40, 960, 300));
    }
    float rowY (float midi) const { return view.pitchToY (midi); }
};

TEST_F (PitchEditorHitTest, LayoutPlacesTheToolbarRollAndPanel)
{
    const auto chip = [] (const char* text) { return RecordingsBrowser::chipWidthFor (TRANS (text)); };
    EXPECT_EQ (view.fixArea, juce::Rectangle<int> (0, 5, chip ("Fix off-pitch notes"), 30));
    EXPECT_EQ (view.levelArea.getX(), view.fixArea.getRight() + 8);
    EXPECT_EQ (view.levelArea.getWidth(), RecordingsBrowser::chipWidthFor ("Level: Studio") + 14);
    EXPECT_EQ (view.snapArea.getX(), view.levelArea.getRight() + 14);
    EXPECT_EQ (view.semitoneArea.getX(), view.snapArea.getRight());
    // Both segments share one width, taken from the wider text, so the pair stays even in any
    // language.
    EXPECT_EQ (view.snapArea.getWidth(), juce::jmax (chip ("Snap to key"), chip ("Semitones")) - 14);
    EXPECT_EQ (view.alignArea.getX(), view.semitoneArea.getRight() + 14);
    EXPECT_EQ (view.statusArea.getX(), view.alignArea.getRight() + 14);
    EXPECT_EQ (view.statusArea.getRight(), 1006);
    EXPECT_EQ (view.labelColumn, juce::Rectangle<int> (0, 40, 46, 300));
    EXPECT_EQ (view.bottomPanel, juce::Rectangle<int> (0, 346, 1006, 96));
    // The panel's 96 px less 8 above and below leave 80, and the column ends 12 px before the
    // right edge. Sliders fill three columns 259 px apart in two rows 40 px apart, so index 5 is
    // the third column of the second row.
    EXPECT_EQ (view.buttonColumn, juce::Rectangle<int> (804, 354, 190, 80));
    EXPECT_EQ (view.sliderLabelCells[0], juce::Rectangle<int> (18, 354, 247, 16));
    EXPECT_EQ (view.sliderLabelCells[5], juce::Rectangle<int> (18 + 2 * 259, 394, 247, 16));
    EXPECT_EQ (view.sliders[4].getBounds(), juce::Rectangle<int> (18 + 259, 412, 247, 22));
    EXPECT_EQ (view.splitArea, juce::Rectangle<int> (804, 354, 190, 24));
    EXPECT_EQ (view.asSungArea, juce::Rectangle<int> (804, 410, 190, 24));

    // Too narrow and too low: everything stays inside, nothing negative.
    for (const auto& size : { juce::Point<int> (180, 442), juce::Point<int> (600, 30), juce::Point<int> (20, 60) })
    {
        SCOPED_TRACE (size.toString());
        // Each size starves something else: 180 is too narrow for the toolbar, 30 is lower than
        // the toolbar's 40, and 20 x 60 is narrower than the label column and lower than the
        // chrome.
        view.setSize (size.x, size.y);
        for (const auto& r : { view.fixArea, view.levelArea, view.snapArea, view.semitoneArea, view.alignArea, view.statusArea,
                               view.roll, view.labelColumn, view.bottomPanel, view.splitArea, view.sliderLabelCells[5] })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
            EXPECT_LE (r.getRight(), size.x);
        }
    }
}

TEST_F (PitchEditorHitTest, PartsAndNotesUnderThePointer)
{
    using P = PitchEditorView;
    // Distance above or below a note's pitch that still hits it. With 19 px rows it is 11.4 px;
    // below 10 px rows the 6 px minimum takes over, so flat rows stay easy to hit.
    const float reach = juce::jmax (0.6f * view.pixelsPerSemitone, 6.0f);
    struct Case
    {
        const char* name;
        float x, y;
        // Selects the note at 2.0 s. The split, join and as-sung buttons answer to the pointer
        // only while something is selected.
        bool selected;
        int part, note;
    };
    const auto mid = [] (juce::Rectangle<int> r) { return r.toFloat().getCentre(); };
    // The edge zone of the 20 px note, which ends at 266, runs from 261 to 270; the body begins 2
    // px early, at 244. The 13 px note has no edge zone, so it can still be grabbed to move it. At
    // x = 491 the earlier note's own edge zone would apply, 5 px before its end at 496, yet the
    // later note's body wins.
    const Case cases[] = {
        { "fix", mid (view.fixArea).x, 20, false, P::fixButton, -1 },
        { "level", mid (view.levelArea).x, 20, false, P::levelButton, -1 },
        { "snap", mid (view.snapArea).x, 20, false, P::snapSegment, -1 },
        { "semitones", mid (view.semitoneArea).x, 20, false, P::semitoneSegment, -1 },
        { "align", mid (view.alignArea).x, 20, false, P::alignButton, -1 },
        { "status area", mid (view.statusArea).x, 20, false, P::nothing, -1 },
        { "split without a selection", mid (view.splitArea).x, mid (view.splitArea).y, false, P::nothing, -1 },
        { "split", mid (view.splitArea).x, mid (view.splitArea).y, true, P::splitButton, -1 },
        { "join", mid (view.joinArea).x, mid (view.joinArea).y, true, P::joinButton, -1 },
        { "as sung", mid (view.asSungArea).x, mid (view.asSungArea).y, true, P::asSungButton, -1 },
        { "13 px note, middle", 152, rowY (60), false, P::noteBody, 0 },
        { "13 px note, at its right end", 158, rowY (60), false, P::noteBody, 0 },
        { "20 px note, 2 px from its end", 264, rowY (62), false, P::noteEdge, 1 },
        { "20 px note, 5 px from its end", 261, rowY (62), false, P::noteEdge, 1 },
        { "20 px note, 6 px from its end", 260, rowY (62), false, P::noteBody, 1 },
        { "20 px note, 4 px past its end", 270, rowY (62), false, P::noteEdge, 1 },
        { "20 px note, 5 px past its end", 271, rowY (62), false, P::emptyRoll, -1 },
        { "2 px before a note", 244, rowY (62), false, P::noteBody, 1 },
        { "3 px before a note", 243, rowY (62), false, P::emptyRoll, -1 },
        { "within the pitch reach", 250, rowY (62) - reach + 0.5f, false, P::noteBody, 1 },
        { "beyond the pitch reach", 250, rowY (62) - reach - 1.0f, false, P::emptyRoll, -1 },
        { "overlapping notes: the later", 46 + 445, rowY (64), false, P::noteBody, 3 },
        { "the earlier where only it lies", 46 + 420, rowY (64), false, P::noteBody, 2 },
        { "empty roll", 600, 100, false, P::emptyRoll, -1 },
        { "label column", 20, 100, false, P::nothing, -1 },
        { "outside", 1100, 100, false, P::nothing, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        view.selection = c.selected ? std::vector<int> { 2000 } : std::vector<int> {};
        EXPECT_EQ (view.partAt (c.x, c.y), c.part);
        EXPECT_EQ (view.noteAt (c.x, c.y), c.note);
    }
}

TEST_F (PitchEditorHitTest, BeatsCountFromFourTimesAndAPeriod)
{
    struct Case
    {
        const char* name;
        bool present;
        int count;
        double period;
        bool valid;
    };
    for (const auto& c : { Case { "none", false, 8, 0.5, false }, Case { "three beats", true, 3, 0.5, false },
                           Case { "no period", true, 8, 0.0, false }, Case { "four beats", true, 4, 0.5, true } })
    {
        SCOPED_TRACE (c.name);
        rig.hasBeats = c.present;
        // The end lies half an interval after the last beat wanted, so rounding can't add or lose
        // one: for four beats it is 1.75, after 1.5 and before 2.0.
        rig.beats = mireltest::evenBeats (0.5, c.count * 0.5 - 0.25);
        rig.beats.period = c.period;
        ASSERT_EQ ((int) rig.beats.times.size(), c.count);
        EXPECT_EQ (view.validBeats() != nullptr, c.valid);
    }
}

TEST_F (PitchEditorHitTest, HoverSetsTheCursorAndTheTooltip)
{
    // A3 exactly, C4 7 cents low, and C4 moved up 112 cents and in time.
    rig.edit.setNoteEdit ({ 4400, 112.0f });
    rig.edit.setNoteTime ({ 4400, 40.0f, 1.25f });
    const auto analysis = mireltest::rollAnalysis ({ { 1.0, 1.5, 57.0f }, { 2.0, 2.5, 59.93f }, { 4.4, 4.9, 60.0f } }, 10.0);
    view.setAnalysis (analysis, mireltest::aMinor(), "A Minor", false);
    EXPECT_EQ (view.noteTooltip (0), "A3  +0 cents");
    EXPECT_EQ (view.noteTooltip (1), "C4  -7 cents");
    EXPECT_EQ (view.noteTooltip (2), "D4  -88 cents\nMoved +40 ms, length 125 %");
    // The same view answers in the other language at once, without a new analysis. English is set
    // again before the table.
    i18n::setLanguage (false);
    EXPECT_EQ (view.noteTooltip (2), juce::String::fromUTF8 ("D4  -88 cents\nD\xe1\xbb\x9di +40 ms, \xc4\x91\xe1\xbb\x99 d\xc3\xa0i 125 %"));
    i18n::setLanguage (true);

    struct Case
    {
        const char* name;
        float x, y;
        int part, note;
        juce::MouseCursor::StandardCursorType cursor;
        juce::String tooltip;
    };
    const float x1 = view.timeToX (view.spans[1].end);
    // Built after setAnalysis, because the new notes change the pitch range and with it the y of
    // every row. The body comes first, so the edge case also proves that the hovered note and its
    // tooltip are cleared again.
    const Case cases[] = {
        { "note body", view.timeToX (1.2), rowY (57), PitchEditorView::noteBody, 0, juce::MouseCursor::DraggingHandCursor, "A3  +0 cents" },
        { "right edge", x1 - 1.0f, rowY (59.93f), PitchEditorView::noteEdge, -1, juce::MouseCursor::LeftRightResizeCursor, {} },
        { "button", view.levelArea.toFloat().getCentreX(), 20, PitchEditorView::levelButton, -1, juce::MouseCursor::PointingHandCursor, {} },
        { "empty roll", 700, 60, PitchEditorView::emptyRoll, -1, juce::MouseCursor::NormalCursor, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        view.mouseMove (mireltest::mouseEventAt (view, { c.x, c.y }));
        EXPECT_EQ (view.hoverPart, c.part);
        EXPECT_EQ (view.hoverNote, c.note);
        EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (c.cursor));
        EXPECT_EQ (view.getTooltip(), c.tooltip);
    }
    view.mouseExit (mireltest::mouseEventAt (view, { 700.0f, 60.0f }));
    EXPECT_EQ (view.hoverPart, PitchEditorView::nothing);
    EXPECT_EQ (view.hoverNote, -1);
}

TEST_F (PitchEditorViewTest, NoteLabelsUseTheOneTable)
{
    struct Case
    {
        int note;
        const char* label;
    };
    // Octaves start at C and 60 is C4, so the octave is note / 12 - 1: 11 is still in octave -1,
    // and 127 gives 10 - 1 = 9.
    for (const auto& c : { Case { 60, "C4" }, Case { 57, "A3" }, Case { 69, "A4" }, Case { 61, "C#4" }, Case { 0, "C-1" },
                           Case { 127, "G9" }, Case { 11, "B-1" } })
        EXPECT_EQ (PitchEditorView::noteLabel (c.note), c.label) << c.note;
}
} // namespace
