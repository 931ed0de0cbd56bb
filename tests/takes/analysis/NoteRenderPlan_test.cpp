/*
 * Checks how note edits turn into a render plan: pitch, formant and gain curves with one value per
 * analysis frame, and the sample ranges to render. Most tests build a pitch track and notes by
 * hand, attach edits to the notes by id, and compare the result with values worked out from the
 * sung pitch. The last test runs the chain as a whole, from segmentation through a split to the
 * finished plan.
 */
#include "takes/analysis/NoteRenderPlan.h"
#include "takes/analysis/NoteSplits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>

using namespace noterender;
using pitchanalysis::Note;
using pitchanalysis::Result;

namespace
{
constexpr double hop = pitchanalysis::hopSeconds;
constexpr double pi = 3.14159265358979323846;

// A pitch track of MIDI values (0: unvoiced) at 48 kHz.
Result track (const std::vector<float>& midi)
{
    Result r;
    r.sampleRate = 48000.0;
    for (float m : midi)
    {
        pitchanalysis::Frame f;
        f.f0Hz = m > 0.0f ? (float) (440.0 * std::pow (2.0, (m - 69.0) / 12.0)) : 0.0f;
        f.confidence = m > 0.0f ? 0.9f : 0.0f;
        f.levelDb = -20.0f;
        r.frames.push_back (f);
    }
    return r;
}

Note noteOver (int first, int last, float centre, double leadIn = 0.0)
{
    Note n;
    n.start = first * hop;
    n.end = (last + 1) * hop;
    // The id is the start rounded to whole milliseconds, so frame 40 gives 100. Notes of one test
    // must start at different milliseconds, or an edit would match more than one.
    n.id = (int) std::lround (n.start * 1000.0);
    n.leadIn = leadIn;
    n.centerMidi = centre;
    return n;
}

TakeEdit::NoteEdit editOf (const Note& note, std::function<void (TakeEdit::NoteEdit&)> change)
{
    TakeEdit::NoteEdit e;
    e.id = note.id;
    change (e);
    return e;
}

// The edited pitch (MIDI) of a frame.
float edited (const Result& r, const std::vector<float>& curve, int i)
{
    // The curve is a shift in cents relative to the sung pitch. Frame i must be voiced, since 0 Hz
    // has no MIDI value.
    return pitchanalysis::midiOf (r.frames[(size_t) i].f0Hz) + curve[(size_t) i] / 100.0f;
}

// The mean of the voiced MIDI values within +-36 frames of i inside [first, last].
float driftLine (const std::vector<float>& midi, int first, int last, int i)
{
    // A slow, independent drift line for the expected values. Near the note's ends the window is
    // cut, not moved: frame `first` averages itself and the 36 after it. The window must hold a
    // voiced frame, or count stays 0.
    double sum = 0.0;
    int count = 0;
    for (int j = std::max (first, i - 36); j <= std::min (last, i + 36); ++j)
        if (midi[(size_t) j] > 0.0f)
        {
            sum += midi[(size_t) j];
            ++count;
        }
    return (float) (sum / count);
}
} // namespace

// Frame i averages frames i - 4 to i + 4 and divides by the frames that exist. In the last case
// frame 0 sees five frames and gives 5 / 5 = 1, frame 1 sees six and gives 5 / 6, and frame 4 sees
// all eight.
TEST (NoteRenderPlan, SmoothingIsACentredNineFrameMeanShorterAtTheEnds)
{
    struct Case
    {
        std::vector<float> in, out;
    };
    const Case cases[] = {
        { {}, {} },
        { { 9.0f }, { 9.0f } },
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
          { 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 } },
        { { 5, 0, 0, 0, 0, 0, 0, 0 }, { 1, 5.0f / 6, 5.0f / 7, 5.0f / 8, 5.0f / 8, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto y = smoothFrames (c.in);
        ASSERT_EQ (y.size(), c.out.size());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR (y[i], c.out[i], 1e-6) << i;
    }
    // Long runs keep their sums exactly: a large offset does not swamp a small step.
    std::vector<float> big (200000, 1.0e6f);
    // A running sum has reached 1e11 by this frame, where neighbouring floats lie 8192 apart, so a
    // step of 9 would vanish in single precision.
    big[100000] = 1.0e6f + 9.0f;
    const auto y = smoothFrames (big);
    EXPECT_FLOAT_EQ (y[199990] - 1.0e6f, 0.0f);
    EXPECT_FLOAT_EQ (y[100002] - 1.0e6f, 1.0f);
}

TEST (NoteRenderPlan, PitchCurveFollowsEachEdit)
{
    // 1 s notes at C4 (frames 40..439) with a neighbour far away; the key is C major.
    const int F = 800, first = 40, last = 439;
    // One bit per semitone with C as bit 0: 0x0ab5 sets 0, 2, 4, 5, 7, 9 and 11. The key note
    // nearest 59.7 is therefore 60.
    const KeyScale cMajor { 0x0ab5, 0.0f };
    struct Case
    {
        const char* name;
        std::function<float (int)> sung; // MIDI at frame m of the note
        std::function<void (TakeEdit::NoteEdit&)> change;
        // Checked on every frame from `from` to `to` of the note: what the edited pitch should be.
        int from, to;
        std::function<float (int m, float sung, float drift)> expected;
        float tolerance; // semitones
    };
    const auto flatAt = [] (float v) { return [v] (int) { return v; }; };
    const auto drifting = [] (int m) { return 59.5f + (float) m / 400.0f; }; // one semitone a second
    // One period is 1 / (5.48 x 0.0025 s) = 73 frames, exactly the width of the drift window (36 +
    // 1 + 36). The swing averages out and the drift line stays near 60; other rates can leave a
    // ripple in it.
    const auto vibrato = [] (int m) { return 60.0f + 0.5f * (float) std::sin (2.0 * pi * 5.48 * m * hop); };
    const auto scoop = [] (int m) { return m < 40 ? 58.0f + 2.0f * (float) m / 40.0f : 60.0f; };
    const auto fall = [] (int m) { return m >= 360 ? 60.0f - 2.0f * (float) (m - 359) / 40.0f : 60.0f; };
    // The frame ranges leave out what a formula does not describe. 5..394 skips the frames at each
    // end where smoothing mixes in values from outside the note. 40..360 also skips the stretch
    // where the drift window is cut, because the one-sided mean of a slope is not the pitch at its
    // frame.
    const Case cases[] = {
        { "a shift of 100 cents", flatAt (60.0f), [] (auto& e) { e.pitchShiftCents = 100.0f; }, 5, 394,
          [] (int, float s, float) { return s + 1.0f; }, 0.001f },
        { "full centre correction of a note 30 cents flat", flatAt (59.7f), [] (auto& e) { e.centerCorrection = 100.0f; },
          5, 394, [] (int, float, float) { return 60.0f; }, 0.001f },
        { "half centre correction of a note 30 cents flat", flatAt (59.7f), [] (auto& e) { e.centerCorrection = 50.0f; },
          5, 394, [] (int, float, float) { return 59.85f; }, 0.001f },
        { "drift kept", drifting, [] (auto& e) { e.pitchShiftCents = 1.0f; }, 40, 360,
          [] (int, float s, float) { return s + 0.01f; }, 0.002f },
        { "drift flattened onto the centre", drifting, [] (auto& e) { e.driftCorrection = 100.0f; }, 40, 360,
          [] (int, float, float) { return 60.0f; }, 0.01f },
        { "vibrato flattened onto the drift line", vibrato, [] (auto& e) { e.vibratoScale = 0.0f; }, 40, 360,
          [] (int, float, float d) { return d; }, 0.03f },
        { "vibrato doubled", vibrato, [] (auto& e) { e.vibratoScale = 2.0f; }, 40, 360,
          [] (int, float s, float d) { return d + 2.0f * (s - d); }, 0.03f },
        { "sung onset kept", scoop, [] (auto& e) { e.pitchShiftCents = 100.0f; }, 5, 60,
          [] (int, float s, float) { return s + 1.0f; }, 0.001f },
        { "onset glide of 0 ms takes the drift line at once", scoop, [] (auto& e) { e.transitionInMs = 0.0f; }, 5, 12,
          [] (int, float, float d) { return d; }, 0.02f },
        { "ending glide of 0 ms holds the drift line to the end", fall, [] (auto& e) { e.transitionOutMs = 0.0f; }, 390, 394,
          [] (int, float, float d) { return d; }, 0.02f },
        { "sung ending kept", fall, [] (auto& e) { e.transitionInMs = 0.0f; }, 370, 394,
          [] (int, float s, float) { return s; }, 0.001f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> midi ((size_t) F, 0.0f);
        for (int m = 0; m <= last - first; ++m)
            midi[(size_t) (first + m)] = c.sung (m);
        for (int i = 600; i < 700; ++i)
            midi[(size_t) i] = 64.0f;
        const auto r = track (midi);
        // The centre is the pitch at frame 200: 59.7 for the flat notes, 60 for the drift. For the
        // vibrato it lands near 59.5, but those expectations do not use the centre.
        const std::vector<Note> notes { noteOver (first, last, c.sung (200)), noteOver (600, 699, 64.0f) };
        TakeEdit edit;
        edit.setNoteEdit (editOf (notes[0], c.change));
        const auto curve = buildEditedPitchCurve (r, notes, edit, cMajor);
        ASSERT_EQ ((int) curve.size(), F);
        for (int m = c.from; m <= c.to; ++m)
        {
            const int i = first + m;
            const float sung = pitchanalysis::midiOf (r.frames[(size_t) i].f0Hz);
            EXPECT_NEAR (edited (r, curve, i), c.expected (m, sung, driftLine (midi, first, last, i)), c.tolerance) << m;
        }
        // Nothing outside the note but the smoothing's reach; the unedited neighbour stays.
        for (int i = 0; i < F; ++i)
        {
            // Smoothing carries the edit four frames past each end, so outside frames 36 to 443
            // the curve must be exactly 0, not merely small.
            if (i < first - 4 || i > last + 4)
            {
                EXPECT_EQ (curve[(size_t) i], 0.0f) << i;
            }
        }
    }
}

TEST (NoteRenderPlan, GlidesLeaveUnvoicedFramesAtTheBaseShift)
{
    // A scooped onset with three unvoiced frames inside the glide, and one before the ending.
    const int first = 20, last = 219;
    std::vector<float> midi (260, 0.0f);
    for (int m = 0; m <= last - first; ++m)
        midi[(size_t) (first + m)] = m < 40 ? 57.0f + 3.0f * (float) m / 40.0f : 60.0f - (m > 170 ? 0.05f * (m - 170) : 0.0f);
    // At 2.5 ms a frame, the 60 ms onset glide covers 24 frames and so 6 to 8; the 80 ms ending
    // glide covers the last 32, from 168, and so 190.
    for (int m : { 6, 7, 8, 190 })
        midi[(size_t) (first + m)] = 0.0f;
    const auto r = track (midi);
    const std::vector<Note> notes { noteOver (first, last, 60.0f) };
    for (float shift : { 0.0f, 200.0f })
    {
        TakeEdit edit;
        edit.setNoteEdit (editOf (notes[0], [shift] (auto& e) {
            e.pitchShiftCents = shift;
            e.transitionInMs = 60.0f;
            e.transitionOutMs = 80.0f;
        }));
        const auto curve = buildEditedPitchCurve (r, notes, edit, {});
        // The glides' own span: from the sung onset and ending to the drift line, plus the shift.
        const float lo = shift - 300.0f, hi = shift + 300.0f;
        for (int i = first; i <= last; ++i)
        {
            EXPECT_GE (curve[(size_t) i], lo) << i;
            EXPECT_LE (curve[(size_t) i], hi) << i;
        }
    }
}

TEST (NoteRenderPlan, GapsUnderSixtyMillisecondsAreBridged)
{
    struct Case
    {
        int gapFrames;
        // Only whether it is above 0 counts: that picks an expected middle of 200 cents, halfway
        // from 100 to 300, or of 0.
        float middle; // pitch, formant and gain curves in the middle of the gap
    };
    for (const Case c : { Case { 20, 0.5f }, Case { 28, 0.0f } })
    {
        SCOPED_TRACE (c.gapFrames);
        const int a0 = 10, a1 = 109, b0 = a1 + 1 + c.gapFrames, b1 = b0 + 99;
        std::vector<float> midi ((size_t) b1 + 20, 0.0f);
        for (int i = a0; i <= a1; ++i)
            midi[(size_t) i] = 60.0f;
        for (int i = b0; i <= b1; ++i)
            midi[(size_t) i] = 62.0f;
        const auto r = track (midi);
        const std::vector<Note> notes { noteOver (a0, a1, 60.0f), noteOver (b0, b1, 62.0f) };
        TakeEdit edit;
        edit.setNoteEdit (editOf (notes[0], [] (auto& e) { e.pitchShiftCents = 100.0f; e.formantCents = 100.0f; e.gainDb = -6.0f; }));
        edit.setNoteEdit (editOf (notes[1], [] (auto& e) { e.pitchShiftCents = 300.0f; e.formantCents = 300.0f; e.gainDb = 6.0f; }));
        const int F = (int) midi.size();
        const auto pitch = buildEditedPitchCurve (r, notes, edit, {});
        const auto formant = buildFormantCurve (F, notes, edit);
        const auto gain = buildGainCurve (F, notes, edit);
        // For the 20-frame gap this is (109 + 130) / 2 = 119, half a frame before the true middle.
        // The ramp climbs about 200 / 21 = 9.5 cents a frame, so 12 cents of tolerance covers the
        // rounding.
        const int middle = (a1 + b0) / 2;
        const float expectedPitch = c.middle > 0.0f ? 200.0f : 0.0f;
        EXPECT_NEAR (pitch[(size_t) middle], expectedPitch, 12.0f);
        EXPECT_NEAR (formant[(size_t) middle], expectedPitch, 12.0f);
        // Both cases expect 0 dB here, since 0 is also halfway from -6 to 6; the loops below tell
        // them apart.
        EXPECT_NEAR (gain[(size_t) middle], 0.0f, 0.7f);
        // Smoothing carries each note's values four frames into the gap, so exact zeros start at
        // the fifth frame.
        if (c.middle == 0.0f)
            for (int i = a1 + 5; i < b0 - 4; ++i)
            {
                EXPECT_EQ (pitch[(size_t) i], 0.0f) << i;
                EXPECT_EQ (formant[(size_t) i], 0.0f) << i;
                EXPECT_EQ (gain[(size_t) i], 0.0f) << i;
            }
        else
            for (int i = a1; i < b0; ++i)
            {
                EXPECT_LE (pitch[(size_t) i], pitch[(size_t) i + 1] + 1e-3f) << i; // a ramp, no dip to 0
                EXPECT_LE (gain[(size_t) i], gain[(size_t) i + 1] + 1e-4f) << i;
            }
        // Interiors carry the note's own values.
        EXPECT_FLOAT_EQ (formant[(size_t) a0 + 50], 100.0f);
        EXPECT_FLOAT_EQ (gain[(size_t) b0 + 50], 6.0f);
        EXPECT_FLOAT_EQ (formant[0], 0.0f);
    }
}

// A range runs from 60 ms before the first note's lead-in to 80 ms after the last note's end. Gaps
// are measured up to the next note's lead-in, and one edited note brings its whole group into the
// range.
TEST (NoteRenderPlan, RenderRangesGroupNotesAndMerge)
{
    const double rate = 48000.0;
    // Notes (start, end, leadIn) in seconds and which are edited.
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 3>> notes;
        std::vector<int> editedNotes;
        juce::int64 length;
        std::vector<timestretch::SampleRange> ranges;
    };
    // The cast truncates, so a last-bit difference in the time could move a bound by one sample.
    // That is why the expected starts keep the order start - leadIn - 0.06, even with a lead-in of
    // 0.0.
    const auto s = [rate] (double t) { return (juce::int64) (t * rate); };
    // In the second case the gaps are 2.15 - 0.05 - 2.0 = 0.1 s and 3.19 - 3.0 = 0.19 s, so all
    // three notes join. In the third, the lead-in shrinks a gap of 0.5 s to 0.15 s. Unclamped, the
    // fifth would start at -0.04 s and end at 10.07 s.
    const Case cases[] = {
        { "no edits", { { 1.0, 2.0, 0.0 } }, {}, s (10.0), {} },
        { "one edited note among neighbours within 0.2 s: the whole group",
          { { 1.0, 2.0, 0.1 }, { 2.15, 3.0, 0.05 }, { 3.19, 4.0, 0.0 } }, { 1 }, s (10.0),
          { { s (1.0 - 0.1 - 0.06), s (4.0 + 0.08) } } },
        { "a neighbour's lead-in joins it to the group",
          { { 1.0, 2.0, 0.0 }, { 2.5, 3.0, 0.35 } }, { 0 }, s (10.0), { { s (1.0 - 0.0 - 0.06), s (3.0 + 0.08) } } },
        { "groups apart: only the edited ones",
          { { 1.0, 2.0, 0.0 }, { 2.5, 3.0, 0.0 }, { 3.5, 4.0, 0.0 } }, { 0, 2 }, s (10.0),
          { { s (1.0 - 0.0 - 0.06), s (2.0 + 0.08) }, { s (3.5 - 0.0 - 0.06), s (4.0 + 0.08) } } },
        { "clamped to the voice", { { 0.02, 1.0, 0.0 }, { 9.5, 9.99, 0.0 } }, { 0, 1 }, s (10.0),
          { { 0, s (1.0 + 0.08) }, { s (9.5 - 0.0 - 0.06), s (10.0) } } },
        { "a range past the end is dropped", { { 12.0, 13.0, 0.0 } }, { 0 }, s (10.0), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Note> notes;
        for (const auto& n : c.notes)
        {
            Note note;
            note.start = n[0];
            note.end = n[1];
            note.leadIn = n[2];
            note.id = (int) std::lround (n[0] * 1000.0);
            note.centerMidi = 60.0f;
            notes.push_back (note);
        }
        TakeEdit edit;
        for (int i : c.editedNotes)
            edit.setNoteEdit (editOf (notes[(size_t) i], [] (auto& e) { e.gainDb = -3.0f; }));
        EXPECT_EQ (findNoteRenderRanges (notes, edit, rate, c.length), c.ranges);
    }
}

TEST (NoteRenderPlan, PlanIsEmptyWithoutNoteEditsAndFullOtherwise)
{
    std::vector<float> midi (400, 0.0f);
    for (int i = 40; i < 360; ++i)
        midi[(size_t) i] = 60.0f;
    auto r = track (midi);
    r.notes = pitchanalysis::segmentNotes (r.frames);
    ASSERT_EQ (r.notes.size(), 1u);
    TakeEdit edit;
    edit.noteSplits = { 0.5 };
    EXPECT_TRUE (buildNoteRenderPlan (r, {}, 48000.0, 48000, edit).empty());

    // After the split the second half is its own note; its edit shifts only it.
    const auto halves = pitchanalysis::applyNoteSplitsAndMerges (r, edit);
    ASSERT_EQ (halves.size(), 2u);
    // The edit must carry the id the second half has after the split; the analysed note's id stays
    // with the first half.
    edit.setNoteEdit (editOf (halves[1], [] (auto& e) { e.pitchShiftCents = -200.0f; }));
    const auto plan = buildNoteRenderPlan (r, {}, 48000.0, 48000, edit);
    ASSERT_EQ (plan.notes.size(), 2u);
    ASSERT_EQ (plan.pitchCurve.size(), 400u);
    ASSERT_EQ (plan.formantCurve.size(), 400u);
    ASSERT_EQ (plan.gainCurve.size(), 400u);
    EXPECT_FLOAT_EQ (plan.pitchCurve[100], 0.0f);
    EXPECT_FLOAT_EQ (plan.pitchCurve[300], -200.0f);
    // The halves touch, so they form one group and the range covers the unedited first half too.
    ASSERT_EQ (plan.renderRanges.size(), 1u);
    EXPECT_EQ (plan.renderRanges[0].start,
               std::max ((juce::int64) 0, (juce::int64) ((plan.notes[0].start - plan.notes[0].leadIn - 0.06) * 48000.0)));
    EXPECT_EQ (plan.renderRanges[0].end, (juce::int64) ((plan.notes[1].end + 0.08) * 48000.0));
}
