/*
 * Checks harmony parts made note by note: the analysis of a take and its edits become one edit per
 * note that shifts it to its harmony, and a render then applies them. The first test compares the
 * fields buildHarmonyEdit returns for hand-made notes. The other two sing a synthetic phrase,
 * analyse it, render it and count how often the render asks whether to cancel. firstPassRanges
 * gives the count one pass would make, so a higher count shows a second analysis. Rendered pitch
 * is read back by a new analysis or, for very low notes, by yinMedian.
 */
#include "takes/analysis/HarmonyByNotes.h"

#include "support/PitchContour.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace noterender;
using pitchanalysis::Note;

namespace
{
// Bit n of the mask stands for n semitones above C: 0x0ab5 sets bits 0, 2, 4, 5, 7, 9 and 11, the
// C major scale. The second value shifts the whole key in semitones, 0.5 in the quarter-tone case
// below.
const KeyScale cMajor { 0x0ab5, 0.0f };

// Notes of 0.7 s with 0.3 s of silence before each and after the last, held with a little vibrato.
std::vector<float> phrase (double rate, const std::vector<double>& hz)
{
    return mireltest::sungPhrase (rate, hz, 10.0, 0.7, 0.3);
}

// Equal temperament around A at MIDI 69: 57 is twelve semitones lower and gives 220 Hz.
double hzOf (double midi)
{
    return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
}

// The median MIDI pitch aubio's yin reads over the middle of a note.
double yinMedian (const std::vector<float>& x, double rate, const Note& note, unsigned window)
{
    auto* pitch = new_aubio_pitch ("yin", window, 256, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    auto* in = new_fvec (256);
    auto* out = new_fvec (1);
    std::vector<double> readings;
    // Samples go in by hops of 256, and a rest shorter than one hop is dropped.
    for (size_t s = 0; s + 256 <= x.size(); s += 256)
    {
        std::copy (x.begin() + (long) s, x.begin() + (long) s + 256, in->data);
        aubio_pitch_do (pitch, in, out);
        const double centre = mireltest::frameCentre ((double) (s + 256), out->data[0], rate, (int) window) / rate;
        // Unvoiced frames read 0 Hz, which would send the log to minus infinity. The 0.15 s cut at
        // both ends keeps the note's edges out and leaves about 0.4 s of a 0.7 s note.
        if (out->data[0] > 20.0 && centre > note.start + 0.15 && centre < note.end - 0.15)
            readings.push_back (69.0 + 12.0 * std::log2 (out->data[0] / 440.0));
    }
    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    // 0 is far from every target pitch used here, so a note without readings fails the caller's
    // check.
    if (readings.empty())
        return 0.0;
    // Only the middle element has to be in its sorted place; an even count takes the upper of the
    // two middle readings.
    std::nth_element (readings.begin(), readings.begin() + (long) readings.size() / 2, readings.end());
    return readings[readings.size() / 2];
}

// An empty std::function throws when called, so the caller has to check an optional change first.
TakeEdit::NoteEdit editOf (int id, std::function<void (TakeEdit::NoteEdit&)> change)
{
    TakeEdit::NoteEdit e;
    e.id = id;
    change (e);
    return e;
}

// Rebuilds the first pass from the same inputs and counts its render ranges, each of which costs
// one cancel question. The limit caps the shift in semitones, and the render tests pass 7.
int firstPassRanges (const pitchanalysis::Result& analysis, const TakeEdit& edit, int interval, int limit, double rate,
                     size_t n)
{
    const auto harmonyEdit = buildHarmonyEdit (analysis, edit, cMajor, interval, limit);
    return (int) buildNoteRenderPlan (analysis, cMajor, rate, (juce::int64) n, harmonyEdit).renderRanges.size();
}
} // namespace

TEST (HarmonyByNotes, HarmonyEditsMoveEachNoteToItsHarmony)
{
    struct Case
    {
        const char* name;
        float centre;
        KeyScale key;
        int interval, limit;
        std::function<void (TakeEdit::NoteEdit&)> own; // the note's own edit, if any
        TakeEdit::NoteEdit expected;
    };
    // Fields not set here keep NoteEdit's defaults, so the cases also expect default glides,
    // formant and gain on an unedited note.
    const auto shifted = [] (float cents, float drift, float vibrato) {
        TakeEdit::NoteEdit e;
        e.pitchShiftCents = cents;
        e.centerCorrection = 100.0f;
        e.driftCorrection = drift;
        e.vibratoScale = vibrato;
        return e;
    };
    // The note's own 200 cents take C to D, whose third is F: 65 - 60 makes 500 cents. Its drift
    // correction of 80 replaces the usual 50, and its vibrato of 2.0 is halved to 1.0.
    auto kept = shifted (500.0f, 80.0f, 1.0f);
    kept.transitionInMs = 40.0f;
    kept.transitionOutMs = 0.0f;
    kept.formantCents = 100.0f;
    kept.gainDb = -3.0f;
    // Interval 0 is a third up, 1 a fifth up, 3 an octave down and 4 an octave up. The shift
    // counts from the semitone, not the sung centre: 60.2 to 64 is 400 cents, not 380, as the full
    // centre correction removes the 0.2. A limit of 7 turns -1200 into -700, and 2400 + 1200 stops
    // at 2400. B to F is six semitones, hence 600.
    const Case cases[] = {
        { "third up of a sharp C", 60.2f, cMajor, 0, 99, nullptr, shifted (400.0f, 50.0f, 0.5f) },
        { "third up of an edited note, its own glides, formant and gain kept", 60.2f, cMajor, 0, 99,
          [] (auto& e) {
              e.pitchShiftCents = 200.0f;
              e.driftCorrection = 80.0f;
              e.vibratoScale = 2.0f;
              e.transitionInMs = 40.0f;
              e.transitionOutMs = 0.0f;
              e.formantCents = 100.0f;
              e.gainDb = -3.0f;
          },
          kept },
        { "octave down, deep limit", 60.0f, cMajor, 3, 7, nullptr, shifted (-700.0f, 50.0f, 0.5f) },
        { "octave down, no limit", 60.0f, cMajor, 3, 99, nullptr, shifted (-1200.0f, 50.0f, 0.5f) },
        { "octave up of a note two octaves up: clamped", 60.0f, cMajor, 4, 99, [] (auto& e) { e.pitchShiftCents = 2400.0f; },
          shifted (2400.0f, 50.0f, 0.5f) },
        { "a key a quarter tone up", 60.5f, KeyScale { 0x0ab5, 0.5f }, 0, 99, nullptr, shifted (400.0f, 50.0f, 0.5f) },
        { "fifth up of B in C major", 59.0f, cMajor, 1, 99, nullptr, shifted (600.0f, 50.0f, 0.5f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pitchanalysis::Result r;
        r.sampleRate = 48000.0;
        r.frames.resize (400);
        Note note;
        note.start = 0.1;
        note.end = 0.9;
        note.id = 100;
        note.centerMidi = c.centre;
        Note other = note;
        other.start = 3.0;
        other.end = 3.5;
        other.id = 3000;
        r.notes = { note, other };
        TakeEdit edit;
        if (c.own)
            edit.setNoteEdit (editOf (note.id, c.own));
        edit.setNoteEdit (editOf (7777, [] (auto& e) { e.gainDb = 1.0f; })); // an edit of no note goes
        edit.setNoteTime ({ note.id, 30.0f, 1.0f });
        const auto h = buildHarmonyEdit (r, edit, c.key, c.interval, c.limit);
        // One edit for each of the two notes, even the one without an edit of its own, and none
        // for id 7777.
        ASSERT_EQ (h.noteEdits.size(), 2u);
        const auto* e = h.findNoteEdit (note.id);
        ASSERT_NE (e, nullptr);
        EXPECT_FLOAT_EQ (e->pitchShiftCents, c.expected.pitchShiftCents);
        EXPECT_FLOAT_EQ (e->centerCorrection, c.expected.centerCorrection);
        EXPECT_FLOAT_EQ (e->driftCorrection, c.expected.driftCorrection);
        EXPECT_FLOAT_EQ (e->vibratoScale, c.expected.vibratoScale);
        EXPECT_FLOAT_EQ (e->transitionInMs, c.expected.transitionInMs);
        EXPECT_FLOAT_EQ (e->transitionOutMs, c.expected.transitionOutMs);
        EXPECT_FLOAT_EQ (e->formantCents, c.expected.formantCents);
        EXPECT_FLOAT_EQ (e->gainDb, c.expected.gainDb);
        EXPECT_EQ (h.noteTimes.size(), 1u);
    }
}

TEST (HarmonyByNotes, EndsOnTheHarmonyOfEachNoteAndIsSilentBetween)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        std::vector<double> hz;
        int interval;
        float secondNoteShift; // cents, an edit of the second note
        bool onePass;
        unsigned yinWindow; // 0: read back by the take's own analysis
    };
    // A third up moves both notes by 3 semitones (57 to 60, 59 to 62), within the first pass's 7.
    // An octave needs 12 and so a second analysis. 98 Hz falls to 49 Hz, of which a 4096-sample
    // window, 85 ms long, holds about four periods.
    const Case cases[] = {
        { "third up", { hzOf (57.0), hzOf (59.0) }, 0, 0.0f, true, 0 },
        { "octave down of a 220 Hz voice", { 220.0, hzOf (59.0) }, 3, 200.0f, false, 0 },
        { "octave down of a 98 Hz voice", { 98.0, hzOf (45.0) }, 3, 0.0f, false, 4096 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto voice = phrase (rate, c.hz);
        const auto analysis = pitchanalysis::analysePitch (voice.data(), (int) voice.size(), rate, {});
        ASSERT_EQ (analysis.notes.size(), c.hz.size());
        TakeEdit edit;
        if (c.secondNoteShift != 0.0f)
            edit.setNoteEdit (editOf (analysis.notes[1].id, [&] (auto& e) { e.pitchShiftCents = c.secondNoteShift; }));

        std::atomic<int> asked { 0 };
        // Filled with 1 so that a sample the render never writes counts as sound in the silence
        // check.
        std::vector<float> harmony (voice.size(), 1.0f);
        ASSERT_TRUE (renderHarmonyByNotes (voice.data(), harmony.data(), (int) voice.size(), rate, analysis, edit, cMajor,
                                           c.interval, [&] { ++asked; return false; }, 1));
        const int ranges = firstPassRanges (analysis, edit, c.interval, 7, rate, voice.size());
        if (c.onePass)
            EXPECT_EQ (asked.load(), ranges); // once per range, and no second analysis
        else
            EXPECT_GT (asked.load(), ranges);

        const auto again = pitchanalysis::analysePitch (harmony.data(), (int) harmony.size(), rate, {});
        const int ramp = (int) (rate * 0.012);
        for (const auto& note : analysis.notes)
        {
            const int target = note.harmonyMidi (edit, cMajor, c.interval);
            if (c.yinWindow > 0)
                EXPECT_NEAR (yinMedian (harmony, rate, note, c.yinWindow), target, 0.1) << note.id;
            else
            {
                const Note* found = nullptr;
                // Matching by the midpoint lets the detected edges differ from the original
                // note's.
                for (const auto& n : again.notes)
                    if (note.start <= 0.5 * (n.start + n.end) && 0.5 * (n.start + n.end) <= note.end)
                        found = &n;
                ASSERT_NE (found, nullptr) << note.id;
                EXPECT_NEAR (found->centerMidi, target, 0.05) << note.id;
            }
        }
        // Silence outside the notes and their ramps.
        int sounding = 0;
        for (size_t i = 0; i < harmony.size(); ++i)
        {
            // The ramp is 576 samples at 48 kHz; one more on either side absorbs the rounding of
            // note times to samples.
            const bool near = std::any_of (analysis.notes.begin(), analysis.notes.end(), [&] (const Note& n) {
                return (double) i > rate * n.start - ramp - 1 && (double) i < rate * n.end + ramp + 1;
            });
            sounding += ! near && harmony[i] != 0.0f ? 1 : 0;
        }
        EXPECT_EQ (sounding, 0);
    }
}

TEST (HarmonyByNotes, ACancelDuringTheSecondAnalysisReturnsFalse)
{
    const double rate = 44100.0;
    const auto voice = phrase (rate, { 220.0, 247.0 });
    const auto analysis = pitchanalysis::analysePitch (voice.data(), (int) voice.size(), rate, {});
    ASSERT_EQ (analysis.notes.size(), 2u);
    const int ranges = firstPassRanges (analysis, {}, 3, 7, rate, voice.size());
    // fetch_add returns the old count: with 4 ranges the first four questions see 0 to 3 and go
    // on, and the fifth sees 4 and cancels.
    std::atomic<int> asked { 0 };
    std::vector<float> harmony (voice.size());
    // The first-pass render asks once per range; the next question comes from the new analysis.
    EXPECT_FALSE (renderHarmonyByNotes (voice.data(), harmony.data(), (int) voice.size(), rate, analysis, {}, cMajor, 3,
                                        [&] { return asked.fetch_add (1) >= ranges; }, 1));
    EXPECT_GE (asked.load(), ranges + 1);
    // At most one more question may follow the one that cancelled.
    EXPECT_LE (asked.load(), ranges + 2);
}
