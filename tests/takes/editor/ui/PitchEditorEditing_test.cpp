/*
 * Drives PitchEditorView with synthetic presses, drags, keys and wheel moves, and reads the
 * outcome from the TakeEdit, the selection, the undo count and the play position. The fixture owns
 * a rig with the view; show() gives it an analysis, from which the view derives its notes and,
 * with the edit, their spans on the edited timeline. Notes are named by id, the start in
 * milliseconds, so a note at 1.5 s is 1500. Cases in a table share one view, so they reset the
 * edit first and load the notes again, and a test that changes the edit behind the view calls
 * rebuildNotes().
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "takes/analysis/TimeWarp.h"
#include "ui/StudioToast.h"

#include "support/PitchViewRig.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using mireltest::RollNote;
using Mods = juce::ModifierKeys;

// 1006 x 442 with 100 px a second from x = 46; the roll runs from y = 40 to 340.
class PitchEditingTest : public ::testing::Test
{
public:
    // Some tests switch to Vietnamese and do not switch back themselves. The language outlives the
    // fixture, so it is restored here, also after a failed ASSERT.
    ~PitchEditingTest() override { i18n::setLanguage (true); }

    ModernLookAndFeel lf;
    // The order of these members matters: the rig is built with `lf`, and `view` is bound to the
    // view that the rig has already made.
    mireltest::PitchViewRig rig { lf };
    PitchEditorView& view = *rig.view;

    void show (const std::vector<RollNote>& notes, KeyScale key = mireltest::aMinor())
    {
        // 9.6 s at 100 px a second plus the 46 px left of the roll make the width of 1006. The
        // pixel offsets in the tests rely on this scale: 10 px are 100 ms.
        rig.visibleSeconds = 9.6;
        view.setSize (1006, 442);
        view.setAnalysis (mireltest::rollAnalysis (notes, rig.takeLength), key, "C Major", false);
    }

    // Four notes: C4 1.0-1.4, E4 1.5-1.9, G4 3.0-3.4, D4 5.0-5.4.
    void showFour() { show ({ { 1.0, 1.4, 60.0f }, { 1.5, 1.9, 64.0f }, { 3.0, 3.4, 67.0f }, { 5.0, 5.4, 62.0f } }); }

    // Takes an index into the notes, not an id. It uses the edited span and the edited pitch, so
    // it finds a note where it is now drawn, even after a move.
    juce::Point<float> centreOf (int index) const
    {
        const auto& s = view.spans[(size_t) index];
        return { view.timeToX ((s.start + s.end) / 2.0), view.pitchToY (view.editedCentre (view.notes[(size_t) index])) };
    }

    // Lies 1 px inside the right end, so the press still lands on the note but close enough to its
    // edge to stretch it.
    juce::Point<float> edgeOf (int index) const { return { view.timeToX (view.spans[(size_t) index].end) - 1.0f, centreOf (index).y }; }

    // A press at `from`, moves to each offset in turn and a release at the last one.
    void gesture (juce::Point<float> from, std::vector<juce::Point<float>> moves, Mods mods = {})
    {
        // Offsets count from the press and do not add up: { 50, 0 } followed by { 30, 1 } ends 30
        // px to the right. With no moves the release is sent as a click that did not move.
        view.mouseDown (mireltest::mouseEventAt (view, from, mods));
        auto at = from;
        for (const auto& m : moves)
        {
            at = from + m;
            view.mouseDrag (mireltest::mouseEventAt (view, at, mods, from, true));
        }
        view.mouseUp (mireltest::mouseEventAt (view, at, mods, from, ! moves.empty()));
    }

    float shiftOf (int id) const
    {
        // A note without an entry is as sung, so a missing entry reads as 0 cents.
        const auto* e = rig.edit.findNoteEdit (id);
        return e != nullptr ? e->pitchShiftCents : 0.0f;
    }
    TakeEdit::NoteTime timeOf (int id) const
    {
        // The same for timing: no entry means a shift of 0 ms and a stretch of 1.
        const auto* t = rig.edit.findNoteTime (id);
        return t != nullptr ? *t : TakeEdit::NoteTime { id, 0.0f, 1.0f };
    }
};

TEST_F (PitchEditingTest, GesturesPickAndMoveNotes)
{
    struct Case
    {
        const char* name;
        std::vector<int> selectionBefore;
        // 0 is Snap to key and 1 is Semitones. Alt during the drag turns snapping off.
        int dragStep;
        bool beats;
        std::function<void (PitchEditingTest&)> act;
        std::vector<int> selection;
        std::function<void (PitchEditingTest&)> check;
        int undoSteps;
    };
    // Turns rows of the roll into a y offset, negative because up is towards smaller y. The row
    // height is read when the gesture runs, after the notes are loaded, since it belongs to the
    // layout of that moment.
    const auto rows = [] (float r) { return [r] (PitchEditingTest& t) { return -r * t.view.pixelsPerSemitone; }; };
    const auto noEdits = [] (PitchEditingTest& t) {
        EXPECT_TRUE (t.rig.edit.noteEdits.empty());
        EXPECT_TRUE (t.rig.edit.noteTimes.empty());
    };
    // Numbers behind the timing cases: beats 0.5 s apart make a quarter beat of 125 ms, so 14 px
    // or 140 ms snap to 125. The right edge of note 1000 is held 5 ms before the next start at
    // 1.5, which gives a length of 0.495 s and a stretch of 1.2375. Dragging the end of the 0.4 s
    // note 3000 back by 350 ms would leave 0.125 of its length, so it stops at 0.5.
    const Case cases[] = {
        { "press, 3 px move and release only picks", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 3, 0 }, { 3, 3 } }); }, { 1000 }, noEdits, 0 },
        { "the same on a group member reduces the selection", { 1000, 1500 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 3, 0 } }); }, { 1000 }, noEdits, 0 },
        { "with Shift it toggles the member off", { 1000, 1500 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 3, 0 } }, Mods::shiftModifier); }, { 1500 }, noEdits, 0 },
        { "with Ctrl a note is added", { 1500 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), {}, Mods::ctrlModifier); }, { 1500, 1000 }, noEdits, 0 },
        { "an exact diagonal is a pitch drag", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 20, -20 } }, Mods::altModifier); }, { 1000 },
          [] (PitchEditingTest& t) {
              // 20 px up is 20 / pixelsPerSemitone rows, or 2000 / pixelsPerSemitone cents. Equal
              // distances both ways count as vertical, so no time entry may appear.
              EXPECT_NEAR (t.shiftOf (1000), std::round (2000.0f / t.view.pixelsPerSemitone), 0.6f);
              EXPECT_TRUE (t.rig.edit.noteTimes.empty());
          }, 1 },
        { "1.4 rows in Semitones lands on a semitone", {}, 1, false,
          [rows] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 0, 5 }, { 0, rows (1.4f) (t) } }); }, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1000), 100.0f, 0.01f); }, 1 },
        { "1.4 rows in Snap to key lands on a key note", {}, 0, false,
          [rows] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 0, rows (1.4f) (t) } }); }, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1000), 200.0f, 0.01f); }, 1 },
        { "1.4 rows with Alt: whole cents", {}, 0, false,
          [rows] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 0, rows (1.4f) (t) } }, Mods::altModifier); }, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1000), 140.0f, 0.01f); }, 1 },
        { "several notes dragged up snap separately", { 1000, 1500 }, 0, false,
          [rows] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 0, rows (1.4f) (t) } }); }, { 1000, 1500 },
          [] (PitchEditingTest& t) {
              EXPECT_NEAR (t.shiftOf (1000), 200.0f, 0.01f); // 61.4 -> D4
              EXPECT_NEAR (t.shiftOf (1500), 100.0f, 0.01f); // 65.4 -> F4
          }, 1 },
        { "a drag of 30 semitones stops at the shifter's octave", {}, 0, false,
          [rows] (PitchEditingTest& t) { t.gesture (t.centreOf (2), { { 0, rows (30.0f) (t) } }, Mods::altModifier); }, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_FLOAT_EQ (t.shiftOf (3000), 1200.0f); }, 1 },
        { "a note dragged right stops at its neighbour", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 30, 0 } }); }, { 1000 },
          [] (PitchEditingTest& t) {
              // The drag asks for 300 ms, but the gap from 1.4 to the next start at 1.5 is 100 ms,
              // so the shift ends just short of that.
              const float shift = t.timeOf (1000).shiftMs;
              EXPECT_GT (shift, 50.0f);
              EXPECT_LT (shift, 101.0f);
              EXPECT_LE (t.view.spans[0].end, t.view.spans[1].start + 1.0e-6);
              EXPECT_TRUE (t.rig.edit.noteEdits.empty());
          }, 1 },
        { "a group dragged right moves as a block", { 1000, 1500 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (0), { { 50, 0 }, { 30, 1 } }); }, { 1000, 1500 },
          [] (PitchEditingTest& t) {
              // The last offset of 30 px decides, hence 300 ms and not 500. The gap between the
              // two notes does not hold them back, because both move.
              EXPECT_NEAR (t.timeOf (1000).shiftMs, 300.0f, 0.5f);
              EXPECT_NEAR (t.timeOf (1500).shiftMs, 300.0f, 0.5f);
          }, 1 },
        { "a time move snaps the pressed note to the quarter beat", {}, 0, true,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (2), { { 14, 0 } }); }, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (3000).shiftMs, 125.0f, 0.01f); }, 1 },
        { "with Alt it does not snap", {}, 0, true,
          [] (PitchEditingTest& t) { t.gesture (t.centreOf (2), { { 14, 0 } }, Mods::altModifier); }, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (3000).shiftMs, 140.0f, 0.5f); }, 1 },
        { "a right edge dragged past twice the length stops at 2", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.edgeOf (2), { { 60, 0 } }); }, { 3000 },
          [] (PitchEditingTest& t) {
              // The edge is pulled 600 ms to the right, which would make the 0.4 s note 1.0 s
              // long, a stretch of 2.5. At 2 it ends at 3.8, well before the next note at 5.0, so
              // the limit comes from the stretch and not from a neighbour.
              EXPECT_FLOAT_EQ (t.timeOf (3000).stretch, 2.0f);
              EXPECT_FLOAT_EQ (t.timeOf (3000).shiftMs, 0.0f);
          }, 1 },
        { "towards its start it stops at 0.5", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.edgeOf (2), { { -35, 0 } }); }, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_FLOAT_EQ (t.timeOf (3000).stretch, 0.5f); }, 1 },
        { "an edge is held by the next note's start", {}, 0, false,
          [] (PitchEditingTest& t) { t.gesture (t.edgeOf (0), { { 30, 0 } }); }, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (1000).stretch, (1.5 - 0.005 - 1.0) / 0.4, 1.0e-4); }, 1 },
        { "a vertical-only drag on the empty roll is a click", { 1000 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture ({ 600, 60 }, { { 3, 100 } }); }, {},
          [noEdits] (PitchEditingTest& t) {
              // The seek goes to where the mouse was released: x = 603 is (603 - 46) / 100 = 5.57
              // s. The 100 px of vertical movement do not turn the click into a band.
              EXPECT_NEAR (t.rig.playPosition, t.view.xToTime (603.0f), 1.0e-9);
              noEdits (t);
          }, 0 },
        { "a band picks the overlapping notes in order", { 5000 }, 0, false,
          [] (PitchEditingTest& t) { t.gesture ({ 420, 60 }, { { -10, 0 }, { -280, 3 } }); }, { 1000, 1500, 3000 },
          [noEdits] (PitchEditingTest& t) {
              // The band runs from x = 420 back to 140, or 3.74 s to 0.94 s. It reaches the notes
              // at 1.0, 1.5 and 3.0, replaces the earlier pick of 5000, and does not seek.
              EXPECT_DOUBLE_EQ (t.rig.playPosition, 0.0);
              noEdits (t);
          }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.edit = {};
        rig.undoSteps = 0;
        rig.playPosition = 0.0;
        rig.hasBeats = c.beats;
        rig.beats = mireltest::evenBeats (0.5, 10.0);
        // Loaded after the edit is cleared, so that the spans no longer carry the moves of the
        // case before. The drag step and the selection are set afterwards, on the fresh notes.
        showFour();
        view.dragStep = c.dragStep;
        view.selection = c.selectionBefore;
        c.act (*this);
        EXPECT_EQ (view.selection, c.selection);
        EXPECT_EQ (rig.undoSteps, c.undoSteps);
        // Each gesture must leave the view idle after the release, or the next case would begin in
        // the middle of a drag.
        EXPECT_EQ (view.dragMode, PitchEditorView::noDrag);
        c.check (*this);
    }
}

TEST_F (PitchEditingTest, OneUndoStepPerGesture)
{
    showFour();
    // A pitch drag over 200 moves.
    std::vector<juce::Point<float>> moves;
    // Half a pixel per move, 100 px in the end. The first moves are smaller than the 3 px that
    // still count as a click, so the undo step has to come once, when the drag really begins.
    for (int i = 1; i <= 200; ++i)
        moves.push_back ({ 0.0f, -0.5f * (float) i });
    gesture (centreOf (0), moves);
    EXPECT_EQ (rig.undoSteps, 1);
    EXPECT_GT (rig.changes, 0);

    // A press without movement.
    gesture (centreOf (1), {});
    EXPECT_EQ (rig.undoSteps, 1);

    // A slider gesture, then a value change outside one.
    view.selection = { 1500 };
    // The selection was set directly, so the sliders are told to take up the values of the new
    // note.
    view.refreshSliders();
    auto& centre = view.sliders[PitchEditorView::centreSlider];
    // Calls the hooks a JUCE slider runs at the start and end of a mouse drag. The three values
    // between them share one undo step, while the volume change below comes without a gesture and
    // gets its own.
    centre.onDragStart();
    for (const double v : { 10.0, 20.0, 35.0 })
        centre.setValue (v, juce::sendNotificationSync);
    centre.onDragEnd();
    EXPECT_EQ (rig.undoSteps, 2);
    view.sliders[PitchEditorView::volumeSlider].setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.undoSteps, 3);

    // An arrow key.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (rig.undoSteps, 4);
}

TEST_F (PitchEditingTest, SlidersWriteEveryPickedNote)
{
    struct Case
    {
        int slider;
        double value;
        std::function<void (const TakeEdit::NoteEdit&)> check;
        const char* label;
    };
    // Each row gives a slider position, the field it ends up in and the label it shows. The
    // vibrato is a percentage on the slider and a factor in the edit, so 150 becomes 1.5. A glide
    // of 0 is a real value, written to both the in and the out transition.
    const Case cases[] = {
        { PitchEditorView::centreSlider, 40, [] (const auto& e) { EXPECT_FLOAT_EQ (e.centerCorrection, 40.0f); }, "Centre  40 %" },
        { PitchEditorView::driftSlider, 25, [] (const auto& e) { EXPECT_FLOAT_EQ (e.driftCorrection, 25.0f); }, "Drift  25 %" },
        { PitchEditorView::vibratoSlider, 150, [] (const auto& e) { EXPECT_FLOAT_EQ (e.vibratoScale, 1.5f); }, "Vibrato  150 %" },
        { PitchEditorView::glideSlider, 0,
          [] (const auto& e) {
              EXPECT_FLOAT_EQ (e.transitionInMs, 0.0f);
              EXPECT_FLOAT_EQ (e.transitionOutMs, 0.0f);
          }, "Glide  0 ms" },
        { PitchEditorView::glideSlider, 120, [] (const auto& e) { EXPECT_FLOAT_EQ (e.transitionOutMs, 120.0f); }, "Glide  120 ms" },
        { PitchEditorView::formantSlider, 50, [] (const auto& e) { EXPECT_FLOAT_EQ (e.formantCents, 50.0f); }, "Formant  +50 cents" },
        { PitchEditorView::volumeSlider, -2.5, [] (const auto& e) { EXPECT_FLOAT_EQ (e.gainDb, -2.5f); }, "Volume  -2.5 dB" },
    };
    showFour();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        rig.edit = {};
        // One of the two picked notes starts with a hand move of 300 cents and the other with no
        // entry at all, so both updating an entry and creating one are covered.
        rig.edit.setNoteEdit ({ 1500, 300.0f });
        // The edit was changed without the view's knowledge, so its notes are rebuilt before the
        // sliders read them.
        view.rebuildNotes();
        view.selection = { 1000, 1500 };
        view.refreshSliders();
        view.sliders[(size_t) c.slider].setValue (c.value, juce::sendNotificationSync);
        for (const int id : { 1000, 1500 })
        {
            const auto* e = rig.edit.findNoteEdit (id);
            ASSERT_NE (e, nullptr) << id;
            c.check (*e);
        }
        // A hand pitch move stays.
        EXPECT_FLOAT_EQ (rig.edit.findNoteEdit (1500)->pitchShiftCents, 300.0f);
        // Note 3000 is not picked and must not get an entry.
        EXPECT_EQ (rig.edit.findNoteEdit (3000), nullptr);
        EXPECT_EQ (view.sliderLabel (c.slider), c.label);
    }
    // Glide back to its leftmost value is as sung: the entry of an unmoved note goes away.
    rig.edit = {};
    view.selection = { 1000 };
    view.sliders[PitchEditorView::glideSlider].setValue (100.0, juce::sendNotificationSync);
    // At -10 the slider stands for no value of its own, unlike 0, which is a glide of 0 ms. With
    // nothing else set the entry would hold only defaults, so it is removed instead of kept.
    view.sliders[PitchEditorView::glideSlider].setValue (-10.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.edit.findNoteEdit (1000), nullptr);
    EXPECT_EQ (view.sliderLabel (PitchEditorView::glideSlider), "Glide  as sung");

    EXPECT_EQ (view.sliders[PitchEditorView::volumeSlider].getTooltip(), "Volume of this note\nDouble-click: as sung");
    i18n::setLanguage (false);
    EXPECT_TRUE (PitchEditorView::sliderTooltip (PitchEditorView::volumeSlider).endsWith (TRANS ("Double-click: as sung")));
    // Makes sure that a translation exists. Without it the check above would also pass on the
    // untranslated English text.
    EXPECT_NE (TRANS ("Double-click: as sung"), "Double-click: as sung");
}

TEST_F (PitchEditingTest, KeysStepNudgeResetAndPick)
{
    using K = juce::KeyPress;
    struct Case
    {
        const char* name;
        std::vector<int> selectionBefore;
        bool beats;
        K key;
        // What keyPressed returns: false leaves the key to the components above the view, so it
        // must go with an untouched edit.
        bool used;
        std::vector<int> selection;
        std::function<void (PitchEditingTest&)> check;
    };
    const auto untouched = [] (PitchEditingTest& t) {
        EXPECT_TRUE (t.rig.edit.noteEdits.empty());
        EXPECT_TRUE (t.rig.edit.noteTimes.empty());
    };
    // In A minor the key note above C is D, hence 200 cents for Up, and the one below E is D,
    // hence -200. Shift steps by one semitone whatever the key. Left and Right move by a quarter
    // beat, 125 ms with these beats, or by 20 ms when there are none; Alt makes it 5 ms.
    const Case cases[] = {
        { "Up with no note picked goes to the editor", {}, false, K (K::upKey), false, {}, untouched },
        { "Down with no note picked goes to the editor", {}, false, K (K::downKey), false, {}, untouched },
        { "Up: the next key note", { 1000 }, false, K (K::upKey), true, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1000), 200.0f, 0.01f); } },
        { "Down from E: D", { 1500 }, false, K (K::downKey), true, { 1500 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1500), -200.0f, 0.01f); } },
        { "Shift+Up: one semitone", { 1000 }, false, K (K::upKey, Mods::shiftModifier, 0), true, { 1000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1000), 100.0f, 0.01f); } },
        { "Shift+Down: one semitone down", { 1500 }, false, K (K::downKey, Mods::shiftModifier, 0), true, { 1500 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.shiftOf (1500), -100.0f, 0.01f); } },
        { "Ctrl+Down is not used", { 1500 }, false, K (K::downKey, Mods::ctrlModifier, 0), false, { 1500 }, untouched },
        { "Right: 20 ms without beats", { 3000 }, false, K (K::rightKey), true, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (3000).shiftMs, 20.0f, 0.01f); } },
        { "Left: a quarter beat", { 3000 }, true, K (K::leftKey), true, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (3000).shiftMs, -125.0f, 0.01f); } },
        { "Alt+Right: 5 ms", { 3000 }, true, K (K::rightKey, Mods::altModifier, 0), true, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_NEAR (t.timeOf (3000).shiftMs, 5.0f, 0.01f); } },
        { "Right with nothing picked", {}, false, K (K::rightKey), false, {}, untouched },
        { "Delete: as sung", { 5000 }, false, K (K::deleteKey), true, { 5000 },
          [] (PitchEditingTest& t) {
              EXPECT_EQ (t.rig.edit.findNoteEdit (5000), nullptr);
              EXPECT_EQ (t.rig.edit.findNoteTime (5000), nullptr);
              EXPECT_NE (t.rig.edit.findNoteEdit (3000), nullptr);
          } },
        { "Backspace: as sung", { 3000 }, false, K (K::backspaceKey), true, { 3000 },
          [] (PitchEditingTest& t) { EXPECT_EQ (t.rig.edit.findNoteEdit (3000), nullptr); } },
        { "Escape clears the selection", { 3000, 1000 }, false, K (K::escapeKey), true, {}, [] (PitchEditingTest&) {} },
        { "Escape with nothing picked", {}, false, K (K::escapeKey), false, {}, [] (PitchEditingTest&) {} },
        { "Ctrl+A picks every note", { 3000 }, false, K ('a', Mods::ctrlModifier, 0), true, { 1000, 1500, 3000, 5000 },
          [] (PitchEditingTest&) {} },
        { "another key", { 3000 }, false, K ('x'), false, { 3000 }, [] (PitchEditingTest&) {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.edit = {};
        rig.hasBeats = c.beats;
        rig.beats = mireltest::evenBeats (0.5, 10.0);
        showFour();
        // Deleting needs something to delete, so two notes get both a pitch and a time entry. The
        // one that is not picked shows that the reset stays within the selection.
        if (c.key.getKeyCode() == K::deleteKey || c.key.getKeyCode() == K::backspaceKey)
        {
            for (const int id : { 3000, 5000 })
            {
                rig.edit.setNoteEdit ({ id, 150.0f, 20.0f });
                rig.edit.setNoteTime ({ id, 30.0f, 1.2f });
            }
            view.rebuildNotes();
        }
        // Set after the notes are loaded and rebuilt, so the key meets exactly the selection of
        // the case.
        view.selection = c.selectionBefore;
        EXPECT_EQ (view.keyPressed (c.key), c.used);
        // The order counts as well: Ctrl+A has to return the ids in the order of the notes,
        // whatever was picked before.
        EXPECT_EQ (view.selection, c.selection);
        c.check (*this);
    }
}

TEST_F (PitchEditingTest, SplitJoinAndAsSung)
{
    // Split with the playhead 20 ms after the start: in the middle; 100 ms after: there.
    for (const auto& [play, at] : { std::pair { 3.02, 3.2 }, std::pair { 3.1, 3.1 } })
    {
        SCOPED_TRACE (play);
        rig.edit = {};
        showFour();
        rig.playPosition = play;
        view.selection = { 3000 };
        view.splitSelectedNote();
        ASSERT_EQ (rig.edit.noteSplits.size(), 1u);
        EXPECT_NEAR (rig.edit.noteSplits[0], at, 1.0e-9);
        EXPECT_EQ (view.notes.size(), 5u);
        // The picked note no longer exists as it was, so nothing stays selected after a split.
        EXPECT_TRUE (view.selection.empty());
    }
    // Two picked notes: no split, no undo step.
    rig.edit = {};
    rig.undoSteps = 0;
    showFour();
    view.selection = { 1000, 3000 };
    // A split needs exactly one picked note. With two the call returns without touching the edit.
    view.splitSelectedNote();
    EXPECT_TRUE (rig.edit.noteSplits.empty());
    EXPECT_EQ (rig.undoSteps, 0);

    struct Case
    {
        std::vector<int> picked;
        size_t notes;
        std::vector<int> selection;
        double joinedEnd;
    };
    // Six notes 0.38 s long on the half second from 0.6.
    for (const auto& c : { Case { { 1600, 2100, 1100 }, 4, { 1100 }, 2.48 }, Case { { 2600, 1100 }, 5, { 1100 }, 1.48 },
                           Case { { 2600 }, 5, { 2100 }, 2.98 }, Case { { 600 }, 6, { 600 }, 0.98 } })
    {
        SCOPED_TRACE (c.picked.front());
        rig.edit = {};
        show (mireltest::aMinorTune (6));
        view.selection = c.picked;
        view.joinSelectedToPrevious();
        EXPECT_EQ (view.notes.size(), c.notes);
        EXPECT_EQ (view.selection, c.selection);
        if (! view.selection.empty())
        {
            // Looks the joined note up by id, since joining shifts the indices. The id has to
            // exist, because the iterator is used without a check.
            const auto& n = view.notes[(size_t) std::distance (view.notes.begin(),
                                                               std::find_if (view.notes.begin(), view.notes.end(),
                                                                             [&] (const auto& x) { return x.id == c.selection[0]; }))];
            EXPECT_NEAR (n.end, c.joinedEnd, 1.0e-6);
        }
    }
    // With 2 and 5 picked, 2 is not joined to 1.
    rig.edit = {};
    show (mireltest::aMinorTune (6));
    view.selection = { 1100, 2600 };
    view.joinSelectedToPrevious();
    // If 1100 had been joined to 600, index 1 would hold 1600. The end at 1.48 shows that it did
    // not grow to the right either.
    EXPECT_EQ (view.notes[1].id, 1100);
    EXPECT_NEAR (view.notes[1].end, 1.48, 1.0e-6);
}

TEST_F (PitchEditingTest, WheelPinchAndDoubleClick)
{
    // Notes two octaves apart: the pitch range does not fit.
    mireltest::PitchViewRig zoomRig (lf);
    auto& v = *zoomRig.view;
    zoomRig.visibleSeconds = 4.0;
    v.setSize (1006, 442);
    v.setAnalysis (mireltest::rollAnalysis ({ { 1.0, 1.4, 60.0f }, { 3.0, 3.4, 84.0f } }, 10.0), mireltest::aMinor(), {}, false);
    // A precondition of the scroll checks: if the whole range fitted, topPitch would have nowhere
    // to go and the clamp below would prove nothing.
    ASSERT_LT ((v.roll.getHeight() - 34) / v.pixelsPerSemitone, v.highPitch - v.lowPitch);

    const auto wheel = [&v] (juce::Point<float> at, float dx, float dy, Mods mods = {}, bool inertial = false) {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        d.isInertial = inertial;
        v.mouseWheelMove (mireltest::mouseEventAt (v, at, mods), d);
    };
    // Vertical scroll of the pitch range, clamped at the top.
    const float top = v.topPitch;
    // A delta of 0.25 scrolls two semitones, or fewer when the top of the range comes first.
    wheel ({ 500, 100 }, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ (v.topPitch, juce::jmin (top + 2.0f, v.highPitch));
    // x = 20 lies in the label column, left of the roll. Scrolling works there too, and the huge
    // delta has to stop at highPitch.
    wheel ({ 20, 100 }, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ (v.topPitch, v.highPitch);
    // Shift: horizontal, inertial at half speed.
    zoomRig.viewStart = 2.0;
    // Horizontal scrolling goes by the visible length: 0.25 of 4 s is 1 s, from 2.0 back to 1.0.
    wheel ({ 500, 100 }, 0.0f, 0.25f, Mods::shiftModifier);
    EXPECT_NEAR (zoomRig.viewStart, 1.0, 1.0e-9);
    // No Shift this time: the horizontal delta is larger than the vertical one, which makes the
    // scroll horizontal. 0.25 of 4 s at half speed is 0.5 s, from 1.0 to 1.5.
    wheel ({ 500, 100 }, -0.25f, 0.1f, {}, true);
    EXPECT_NEAR (zoomRig.viewStart, 1.5, 1.0e-9);
    EXPECT_DOUBLE_EQ (zoomRig.visibleSeconds, 4.0);
    // Outside the roll and the label column: nothing here.
    wheel ({ 500, 20 }, 0.0f, 0.25f, Mods::shiftModifier);
    EXPECT_NEAR (zoomRig.viewStart, 1.5, 1.0e-9);
    // The whole take visible: no horizontal scroll.
    zoomRig.visibleSeconds = 10.0;
    wheel ({ 500, 100 }, -0.25f, 0.0f);
    EXPECT_NEAR (zoomRig.viewStart, 1.5, 1.0e-9);

    // Double-click seeks 0.1 s before the note's lead-in, never before 0.
    zoomRig.viewStart = 0.0;
    // 1.2 s is the middle of the first note. The x is worked out after viewStart goes back to 0,
    // because the mapping depends on it.
    const auto mid = v.timeToX (1.2);
    v.mouseDoubleClick (mireltest::mouseEventAt (v, { mid, v.pitchToY (60.0f) }));
    EXPECT_NEAR (zoomRig.playPosition, v.spans[0].leadStart - 0.1, 1.0e-9);
    zoomRig.playPosition = 7.0;
    // There is no note at this point, so the double-click leaves the play position alone.
    v.mouseDoubleClick (mireltest::mouseEventAt (v, { 900.0f, 60.0f }));
    EXPECT_DOUBLE_EQ (zoomRig.playPosition, 7.0);
}

TEST_F (PitchEditingTest, ZoomWithCtrlAndPinch)
{
    std::vector<std::pair<double, double>> zooms;
    // Just the hooks this test needs are filled in. zoomAt records the time under the mouse and
    // the factor instead of changing the view, so each call is judged at the same scale of 10 s
    // over 960 px.
    PitchEditorView::Callbacks hooks;
    TakeEdit edit;
    hooks.takeLength = [] { return 10.0; };
    hooks.viewStart = [] { return 0.0; };
    hooks.visibleSeconds = [] { return 10.0; };
    hooks.zoomAt = [&zooms] (double t, double f) { zooms.push_back ({ t, f }); };
    PitchEditorView v (lf, edit, std::move (hooks));
    v.setSize (1006, 442);
    juce::MouseWheelDetails d {};
    d.deltaY = 0.5f;
    // x = 526 is 480 px into the roll, half of 960, so the time is 5.0. The factor is 2 to the
    // power of twice the delta: 0.5 gives 2, and -0.25 gives 0.707.
    v.mouseWheelMove (mireltest::mouseEventAt (v, { 526.0f, 100.0f }, Mods::ctrlModifier), d);
    // With no vertical delta the horizontal one is used for the zoom.
    d.deltaY = 0.0f;
    d.deltaX = -0.25f;
    v.mouseWheelMove (mireltest::mouseEventAt (v, { 526.0f, 100.0f }, Mods::ctrlModifier), d);
    v.mouseMagnify (mireltest::mouseEventAt (v, { 286.0f, 100.0f }), 1.5f);
    // A pinch factor of 0 is dropped, which is why four events leave three entries.
    v.mouseMagnify (mireltest::mouseEventAt (v, { 286.0f, 100.0f }), 0.0f);
    ASSERT_EQ (zooms.size(), 3u);
    // The time stays the same for both wheel events, as the mouse did not move; the pinch at x =
    // 286 is 240 px in, or 2.5 s.
    EXPECT_NEAR (zooms[0].first, 5.0, 1.0e-9);
    EXPECT_NEAR (zooms[0].second, 2.0, 1.0e-9);
    EXPECT_NEAR (zooms[1].second, std::pow (2.0, -0.5), 1.0e-9);
    EXPECT_NEAR (zooms[2].first, 2.5, 1.0e-9);
    EXPECT_NEAR (zooms[2].second, 1.5, 1.0e-9);
}
// A note close to a semitone outside the key counts as sung on purpose: 61.1 is 0.1 from C# and
// 63.2 is 0.2 from D#, so both are left. 61.4 is 0.4 from C#, too far for that, and is pulled to
// D. With no selection every note is looked at, otherwise just the picked ones.
TEST_F (PitchEditingTest, FixPullsNotesTowardsTheKeyAndLeavesOutOfKeyNotes)
{
    // C major: 61.1 is C# sung on purpose, 61.4 goes to D, 60.3 to C.
    const std::vector<RollNote> tune = { { 1.0, 1.4, 61.1f }, { 2.0, 2.4, 61.4f }, { 3.0, 3.4, 60.3f }, { 4.0, 4.4, 63.2f },
                                         { 5.0, 5.4, 64.0f } };
    // Ten notes of C major, each a little off its key note.
    const std::vector<RollNote> ten = { { 1.0, 1.3, 60.2f }, { 1.5, 1.8, 62.3f }, { 2.0, 2.3, 63.8f }, { 2.5, 2.8, 65.1f },
                                        { 3.0, 3.3, 66.8f }, { 3.5, 3.8, 69.2f }, { 4.0, 4.3, 71.3f }, { 4.5, 4.8, 71.8f },
                                        { 5.0, 5.3, 62.2f }, { 5.5, 5.8, 64.3f } };
    struct Case
    {
        const char* name;
        std::vector<int> picked;
        std::vector<int> levels;
        KeyScale key;
        std::vector<int> pulled, left;
        float centre, drift;
        const char* message;
        const std::vector<RollNote>* notes = nullptr; // the five notes above when none
    };
    KeyScale cMajor; // C D E F G A B
    // One bit for each pitch class, with C in bit 0. An empty mask means no key and gives the same
    // result as all twelve: no note counts as outside.
    cMajor.mask = 0x0ab5;
    KeyScale chromatic;
    chromatic.mask = 0x0fff;
    KeyScale none;
    none.mask = 0;
    // Level 0 is Gentle with 50 and 15, 1 is Medium with 80 and 30, 2 is Studio with 100 and 60
    // for centre and drift. Another number, such as 7, falls back to Medium.
    const Case cases[] = {
        { "every note at Medium", {}, { 1 }, cMajor, { 2000, 3000, 5000 }, { 1000, 4000 }, 80, 30,
          "3 notes pulled towards the key (Medium). 2 notes sung outside the key were left as sung and are outlined in red: "
          "listen and move them if they are wrong." },
        { "two picked", { 3000, 1000 }, { 2 }, cMajor, { 3000 }, { 1000 }, 100, 60,
          "1 notes pulled towards the key (Studio). 1 notes sung outside the key were left as sung and are outlined in red: "
          "listen and move them if they are wrong." },
        { "two of ten picked", { 4000, 1500 }, { 1 }, cMajor, { 1500, 4000 }, {}, 80, 30,
          "2 notes pulled towards the key (Medium).", &ten },
        { "Gentle then Studio", { 2000, 3000 }, { 0, 2 }, cMajor, { 2000, 3000 }, {}, 100, 60,
          "2 notes pulled towards the key (Studio)." },
        { "an unknown level is Medium", { 5000 }, { 7 }, cMajor, { 5000 }, {}, 80, 30,
          "1 notes pulled towards the key (Medium)." },
        { "all twelve classes", {}, { 0 }, chromatic, { 1000, 2000, 3000, 4000, 5000 }, {}, 50, 15,
          "5 notes pulled towards the key (Gentle)." },
        { "no key", {}, { 0 }, none, { 1000, 2000, 3000, 4000, 5000 }, {}, 50, 15, "5 notes pulled towards the key (Gentle)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rig.edit = {};
        rig.undoSteps = 0;
        // A hand pitch move survives.
        rig.edit.setNoteEdit ({ 3000, -250.0f });
        show (c.notes != nullptr ? *c.notes : tune, c.key);
        // A stale id from an earlier run: each fix must replace this list, even when it leaves no
        // note out.
        view.leftAsSung = { 42 };
        view.selection = c.picked;
        // The levels run one after the other on the same notes. The last one overwrites the values
        // of the one before instead of adding to them, and each run takes one undo step.
        for (const int level : c.levels)
        {
            view.level = level;
            view.fixOffPitchNotes();
        }
        EXPECT_EQ (rig.undoSteps, (int) c.levels.size());
        EXPECT_EQ (view.leftAsSung, c.left);
        for (const auto& note : view.notes)
        {
            SCOPED_TRACE (note.id);
            const auto* e = rig.edit.findNoteEdit (note.id);
            if (std::find (c.pulled.begin(), c.pulled.end(), note.id) != c.pulled.end())
            {
                ASSERT_NE (e, nullptr);
                EXPECT_FLOAT_EQ (e->centerCorrection, c.centre);
                EXPECT_FLOAT_EQ (e->driftCorrection, c.drift);
            }
            else if (e != nullptr)
            {
                // Note 3000 has an entry from its hand move even where it is not picked, so an
                // existing entry alone does not mean that the note was pulled.
                EXPECT_FLOAT_EQ (e->centerCorrection, 0.0f);
            }
        }
        EXPECT_FLOAT_EQ (rig.edit.findNoteEdit (3000)->pitchShiftCents, -250.0f);
        // The toast is shared state and holds the message of the last fix, so it is read right
        // after the run.
        const auto& toast = StudioToast::state().current;
        EXPECT_EQ (toast.kind, StudioToast::done);
        EXPECT_EQ (toast.title, "Fix off-pitch notes");
        EXPECT_EQ (toast.message, c.message);
        EXPECT_EQ (toast.durationMs, 5000);
    }
    // 61.4 at Studio is centred on D.
    rig.edit = {};
    show (tune);
    view.level = 2;
    view.fixOffPitchNotes();
    // A correction of 100 % puts the centre exactly on the key note, so 61.4 becomes 62.
    EXPECT_NEAR (view.editedCentre (view.notes[1]), 62.0f, 1.0e-4f);

    // Vietnamese: the level's name and both sentences translated.
    i18n::setLanguage (false);
    view.fixOffPitchNotes();
    EXPECT_TRUE (StudioToast::state().current.message.contains (TRANS ("Studio")));
    // Looking for the translated level alone would not show that the sentence around it was
    // translated, so a word of the English text must be gone as well.
    EXPECT_FALSE (StudioToast::state().current.message.contains ("pulled"));

    // Nothing to fix: no undo step.
    rig.undoSteps = 0;
    show ({});
    // An empty analysis gives no notes to change, so the undo step must not be asked for in
    // advance.
    view.fixOffPitchNotes();
    EXPECT_EQ (rig.undoSteps, 0);
}

TEST_F (PitchEditingTest, AlignMovesPickedStartsToTheQuarterBeat)
{
    rig.hasBeats = true;
    rig.beats = {};
    rig.beats.period = 0.5;
    // Beats from 0.5 to 8.5, so the quarter-beat grid has steps of 0.125 s: 1.04 goes to 1.0, and
    // 2.31 to 2.25, which is 60 ms away, rather than to 2.375 at 65 ms.
    for (double t = 0.5; t < 9.0; t += 0.5)
        rig.beats.times.push_back (t);
    // 0.3 lies before the first beat; 3.31 would snap to 3.25, past the end of the note before (3.28).
    show ({ { 0.3, 0.45, 60.0f }, { 1.04, 1.3, 62.0f }, { 2.31, 2.6, 64.0f }, { 2.9, 3.28, 65.0f }, { 3.31, 3.6, 67.0f },
            { 6.0, 6.3, 69.0f } });
    view.selection = { 300, 1040, 2310, 3310 };
    view.alignSelectedToBeat();
    // Four notes are picked and aligned in one step. The note before the first beat has no grid to
    // snap to and gets no entry.
    EXPECT_EQ (rig.undoSteps, 1);
    EXPECT_EQ (rig.edit.findNoteTime (300), nullptr);
    EXPECT_NEAR (timeOf (1040).shiftMs, -40.0f, 0.01f);
    EXPECT_NEAR (timeOf (2310).shiftMs, -60.0f, 0.01f);
    EXPECT_NEAR (view.spans[1].start, 1.0, 1.0e-6);
    EXPECT_NEAR (view.spans[2].start, 2.25, 1.0e-6);
    // Held by its neighbour: moved towards the beat but not onto it.
    const float held = timeOf (3310).shiftMs;
    EXPECT_LT (held, 0.0f);
    EXPECT_GT (held, -60.0f);
    // Index 4 is note 3310. The limit is taken from the same clamp that the time edits use, so the
    // test does not fix its exact distance to the neighbour.
    EXPECT_FLOAT_EQ (held, timestretch::clampNoteShift (view.notes, rig.edit, 4, -60.0f));
    EXPECT_EQ (rig.edit.findNoteTime (6000), nullptr);

    // An existing shift counts: the start on the edited timeline is snapped.
    rig.edit = {};
    rig.edit.setNoteTime ({ 6000, 30.0f, 1.1f });
    view.rebuildNotes();
    view.selection = { 6000 };
    view.alignSelectedToBeat();
    // With its 30 ms shift the note starts at 6.03 and snaps back to 6.0, which brings the shift
    // to 0. The entry stays because it still carries the stretch.
    EXPECT_NEAR (timeOf (6000).shiftMs, 0.0f, 0.01f);
    EXPECT_FLOAT_EQ (timeOf (6000).stretch, 1.1f);

    // Without valid beats nothing happens.
    rig.undoSteps = 0;
    // Three beat times are too few to count as valid beats, even though hasBeats is still set.
    rig.beats.times.resize (3);
    view.selection = { 1040 };
    view.alignSelectedToBeat();
    EXPECT_EQ (rig.undoSteps, 0);
    EXPECT_EQ (rig.edit.findNoteTime (1040), nullptr);
}
} // namespace
