/*
 * Checks how split and merge times stored in a take edit reshape the analysed notes, and how a
 * note's distance from the key is measured. The analysis itself stays unchanged: the toggles alter
 * the edit, and the notes and frame ranges are derived from both. Note ids are start times in
 * milliseconds, so moving a boundary can create or remove an id, and the edits attached to it must
 * follow.
 */
#include "takes/analysis/NoteSplits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pitchanalysis;

namespace
{
// Two held notes: frames 0..399 (0 to 1 s) at C4, 420..599 at D4; frames 400..419 unvoiced.
Result twoNotes()
{
    Result r;
    r.sampleRate = 48000.0;
    r.frames.resize (600);
    for (int i = 0; i < 600; ++i)
    {
        auto& f = r.frames[(size_t) i];
        f.levelDb = -20.0f;
        if (i < 400 || i >= 420)
        {
            // The pitches are MIDI 60 and 62. The second note starts at frame 420, which is 1.05
            // s, and so gets the id 1050.
            f.f0Hz = i < 400 ? 261.63f : 293.66f;
            f.confidence = 0.9f;
        }
    }
    r.notes = segmentNotes (r.frames);
    return r;
}

std::vector<int> ids (const std::vector<Note>& notes)
{
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back (n.id);
    return out;
}

TakeEdit::NoteEdit editFor (int id, float correction = 0.0f)
{
    TakeEdit::NoteEdit e;
    e.id = id;
    e.centerCorrection = correction;
    e.gainDb = 1.0f;
    return e;
}
} // namespace

TEST (NoteSplits, SplitsMergesAndTheirToggles)
{
    const auto analysis = twoNotes();
    ASSERT_EQ (ids (analysis.notes), (std::vector<int> { 0, 1050 }));

    struct Step
    {
        const char* name;
        std::function<void (TakeEdit&)> action;
        std::vector<double> splits, merges;
        std::vector<int> notes;
    };
    // The steps share one edit and run in order, each starting from what the last one left. 0.5012
    // s is 200.48 frames and lands on frame 200, or 0.5 s. 1.0545 s is 4.5 ms from the merge at
    // 1.05 s, so it undoes that merge.
    const Step steps[] = {
        { "split at 0.5012 lands on the grid", [&] (TakeEdit& e) { e.toggleSplitAt (analysis, 0.5012); }, { 0.5 }, {}, { 0, 500, 1050 } },
        { "a split on the split changes nothing", [&] (TakeEdit& e) { e.toggleSplitAt (analysis, 0.5); }, { 0.5 }, {}, { 0, 500, 1050 } },
        { "within 6 ms of a note's start, outside every other note", [&] (TakeEdit& e) { e.toggleSplitAt (analysis, 1.054); },
          { 0.5 }, {}, { 0, 500, 1050 } },
        { "in the gap between notes", [&] (TakeEdit& e) { e.toggleSplitAt (analysis, 1.02); }, { 0.5 }, {}, { 0, 500, 1050 } },
        { "merging the second part removes the split", [&] (TakeEdit& e) { e.toggleMergeWithPrevious (analysis, 500); }, {}, {},
          { 0, 1050 } },
        { "merge the second note", [&] (TakeEdit& e) { e.toggleMergeWithPrevious (analysis, 1050); }, {}, { 1.05 }, { 0 } },
        { "the first note has nothing before it", [&] (TakeEdit& e) { e.toggleMergeWithPrevious (analysis, 0); }, {}, { 1.05 }, { 0 } },
        { "an id of no note", [&] (TakeEdit& e) { e.toggleMergeWithPrevious (analysis, 777); }, {}, { 1.05 }, { 0 } },
        { "a split within 6 ms of the merge removes it", [&] (TakeEdit& e) { e.toggleSplitAt (analysis, 1.0545); }, {}, {}, { 0, 1050 } },
    };
    TakeEdit edit;
    // Both notes start with edits so that the loop can check, after each step, that no edit refers
    // to a note that is gone. Undoing the merge later does not bring the dropped edits back.
    edit.noteEdits = { editFor (0), editFor (1050) };
    TakeEdit::NoteTime time;
    time.id = 1050;
    time.shiftMs = 12.0f;
    edit.noteTimes = { time };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.action (edit);
        EXPECT_EQ (edit.noteSplits, s.splits);
        EXPECT_EQ (edit.noteMerges, s.merges);
        const auto notes = applyNoteSplitsAndMerges (analysis, edit);
        EXPECT_EQ (ids (notes), s.notes);
        for (const auto& e : edit.noteEdits)
            EXPECT_NE (std::find (s.notes.begin(), s.notes.end(), e.id), s.notes.end()) << e.id;
    }
    // After the merge the second note's edits went; the first note's stay.
    EXPECT_EQ (edit.noteEdits.size(), 1u);
    EXPECT_EQ (edit.noteEdits[0].id, 0);
    EXPECT_TRUE (edit.noteTimes.empty());
}

TEST (NoteSplits, FrameRangesAndEditedNotes)
{
    const auto analysis = twoNotes();
    TakeEdit edit;
    edit.noteSplits = { 0.5 };
    auto ranges = noteFrameRanges (analysis, edit);
    // Both ends are inclusive, and the split frame 200 opens the second part. The unvoiced frames
    // 400 to 419 belong to no note.
    EXPECT_EQ (ranges, (std::vector<std::pair<int, int>> { { 0, 199 }, { 200, 399 }, { 420, 599 } }));
    const auto notes = applyNoteSplitsAndMerges (analysis, edit);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[1].start, 0.5);
    EXPECT_EQ (notes[1].id, 500);
    EXPECT_NEAR (notes[1].centerMidi, 60.0f, 0.02f);
    // The second note's lead-in stops at the first's end.
    EXPECT_EQ (notes[1].leadIn, 0.0);

    // A merge joins across the unvoiced frames; the joined note keeps the first id.
    edit.noteSplits.clear();
    // 2 ms from the second note's start at 1.05 s, so still within the 6 ms that a merge time may
    // be off.
    edit.noteMerges = { 1.052 };
    ranges = noteFrameRanges (analysis, edit);
    EXPECT_EQ (ranges, (std::vector<std::pair<int, int>> { { 0, 599 } }));
    const auto merged = applyNoteSplitsAndMerges (analysis, edit);
    ASSERT_EQ (merged.size(), 1u);
    EXPECT_EQ (merged[0].id, 0);
    EXPECT_EQ (merged[0].end, 1.5);

    // A merge time more than 6 ms from a note start does nothing; no edits return the notes as analysed.
    edit.noteMerges = { 1.057 };
    EXPECT_EQ (noteFrameRanges (analysis, edit).size(), 2u);
    EXPECT_EQ (ids (applyNoteSplitsAndMerges (analysis, TakeEdit())), ids (analysis.notes));
    // A split inside the unvoiced gap's range end trims to voiced frames: no empty note.
    Result gapOnly = analysis;
    gapOnly.notes = { measureNote (analysis.frames, 0, 599, 0.0) };
    TakeEdit inGap;
    // The splits fall on frames 404 and 416. The piece between them is wholly unvoiced and
    // disappears, and the last piece is trimmed to start at frame 420, which gives the id 1050.
    inGap.noteSplits = { 1.01, 1.04 };
    EXPECT_EQ (ids (applyNoteSplitsAndMerges (gapOnly, inGap)), (std::vector<int> { 0, 1050 }));
}

TEST (NoteSplits, KeyScaleAndOffKeyCents)
{
    KeyScale cMajor;
    cMajor.mask = 0b101010110101;
    EXPECT_FALSE (cMajor.classify (61.0f));
    EXPECT_TRUE (cMajor.classify (60.4f));
    EXPECT_TRUE (cMajor.classify (71.0f));
    // -11 is 12 below 1. The remainder of a negative number is negative in C++, so the semitone
    // has to be wrapped into 0..11 before it picks a bit.
    EXPECT_FALSE (cMajor.classify (-11.0f)); // C# below MIDI 0
    EXPECT_EQ (cMajor.snapToKey (61.0f), 60.0f); // tie goes down
    EXPECT_EQ (cMajor.snapToKey (61.2f), 62.0f);
    EXPECT_EQ (cMajor.snapToKey (66.0f), 65.0f);

    KeyScale shifted = cMajor;
    shifted.offset = 0.3f;
    // The offset moves the whole key grid up, so its C lies at 60.3.
    EXPECT_FLOAT_EQ (shifted.snapToKey (60.2f), 60.3f);

    const KeyScale all;
    EXPECT_TRUE (all.classify (61.4f));
    EXPECT_EQ (all.snapToKey (61.4f), 61.0f);
    KeyScale none;
    // A mask without any of its twelve semitones acts like the full one, so snapping still has a
    // note to find.
    none.mask = 0xf000; // only the unused bits: no key
    EXPECT_TRUE (none.classify (61.0f));
    EXPECT_EQ (none.snapToKey (61.6f), 62.0f);

    Note note;
    note.centerMidi = 60.3f;
    EXPECT_NEAR (note.offKeyCents (nullptr, cMajor), 30.0f, 1e-3f);
    const auto corrected = editFor (0, 100.0f);
    EXPECT_NEAR (note.offKeyCents (&corrected, cMajor), 0.0f, 1e-3f);
    auto shiftedUp = editFor (0, 0.0f);
    shiftedUp.pitchShiftCents = 100.0f; // 61.3: nearest key note 62
    // The sign gives the direction: 61.3 is 70 cents below 62 and 130 above 60, so the nearer note
    // gives -70.
    EXPECT_NEAR (note.offKeyCents (&shiftedUp, cMajor), -70.0f, 1e-3f);
}
