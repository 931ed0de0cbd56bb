/*
 * Renders a harmony voice by shifting each note of a take to its harmony note and silencing what
 * lies between the notes. When a note has to go more than seven semitones down, the work is split.
 * A first pass stops at that limit, its output is analysed again, and a second pass shifts it the
 * rest of the way. The first pass's targets and pitch curve serve to check the new analysis and to
 * replace it where it can't be used.
 */
#include "takes/analysis/HarmonyByNotes.h"
#include "takes/analysis/NoteSplits.h"

#include <algorithm>
#include <cmath>

namespace noterender
{
namespace
{
// In semitones, and for downward moves only.
constexpr int deepLimit = 7;

float editedCentre (const pitchanalysis::Note& note, const TakeEdit& edit, const KeyScale& key)
{
    const float c = note.centerMidi;
    // A centre of 60.4 that snaps to 60, with a shift of 200 cents and a correction of 50, ends at
    // 60.4 + 2 - 0.2 = 62.2.
    if (const auto* e = edit.findNoteEdit (note.id))
        return c + e->pitchShiftCents / 100.0f + e->centerCorrection / 100.0f * (key.snapToKey (c) - c);
    return c;
}

// The key-relative whole MIDI note the first pass moves the note to.
int firstPassTarget (const pitchanalysis::Note& note, const TakeEdit& edit, const KeyScale& key, int interval, int limit)
{
    const int e = (int) std::lroundf (editedCentre (note, edit, key) - key.offset);
    // The limit holds downwards only. With the edited centre at 60 and a limit of 7, a harmony at
    // 48 stops at 53, while one at 64 stays there.
    return std::max (note.harmonyMidi (edit, key, interval), e - limit);
}

float shiftToTarget (float targetMidi, float centre, const KeyScale& key)
{
    // Measured from the snapped centre, because the edits using this shift also correct the centre
    // fully. A note at 60.4 that snaps to 60 needs -700 cents to reach 53; from the raw centre the
    // 40 cents would be counted twice.
    return std::clamp ((targetMidi - key.snapToKey (centre)) * 100.0f, -2400.0f, 2400.0f);
}

// The vibrato scale is left at its default, as the first pass has already applied the note's own.
TakeEdit::NoteEdit secondPassEdit (int id, float cents)
{
    TakeEdit::NoteEdit e;
    e.id = id;
    e.pitchShiftCents = cents;
    e.centerCorrection = 100.0f;
    e.driftCorrection = 50.0f;
    return e;
}

bool overlaps (const pitchanalysis::Note& a, const pitchanalysis::Note& b)
{
    return a.start < b.end && b.start < a.end;
}

// The analysis the second pass shifts from. Each note of the take takes the notes the new analysis
// found in it when their centres lie within a semitone of where the first pass put it; otherwise
// (a voice moved under the analyser's floor, or read an octave off) the note is measured again on
// the first analysis's frames moved by the first pass's pitch curve.
pitchanalysis::Result secondPassAnalysis (const pitchanalysis::Result& first, const pitchanalysis::Result& again,
                                          const std::vector<pitchanalysis::Note>& notes, const std::vector<float>& expected,
                                          const std::vector<float>& firstPassCurve, std::vector<int>& owner)
{
    const int F = (int) first.frames.size();
    pitchanalysis::Result known;
    known.sampleRate = first.sampleRate;
    known.frames = again.frames;
    // Gives the frames the first analysis's length, so its indices are valid in the loops below.
    known.frames.resize ((size_t) F);

    std::vector<int> found (again.notes.size(), -1);
    std::vector<bool> usable (notes.size(), false), off (notes.size(), false);
    for (size_t k = 0; k < again.notes.size(); ++k)
    {
        const auto& nn = again.notes[k];
        // A new note belongs to the first take note whose span, lead-in included, holds its
        // midpoint.
        const double mid = 0.5 * (nn.start + nn.end);
        for (size_t j = 0; j < notes.size(); ++j)
            if (notes[j].start - notes[j].leadIn <= mid && mid <= notes[j].end)
            {
                found[k] = (int) j;
                if (std::abs (nn.centerMidi - expected[j]) > 1.0f)
                    off[j] = true;
                else
                    usable[j] = true;
                break;
            }
    }

    std::vector<pitchanalysis::Note> list;
    std::vector<int> listOwner;
    std::vector<pitchanalysis::Note> remeasured;
    for (size_t j = 0; j < notes.size(); ++j)
    {
        // One piece that is off spoils the note: if 53 was expected and the pieces read 53.2 and
        // 65.1, the whole note is measured again.
        if (usable[j] && ! off[j])
            continue;
        const int a = (int) std::clamp (std::lround (notes[j].start / pitchanalysis::hopSeconds), 0L, (long) F - 1);
        // The last frame is inclusive and never before a, so a very short note still has one
        // frame. The clamps need F to be at least 1, which the caller ensures.
        const int b = (int) std::clamp (std::lround (notes[j].end / pitchanalysis::hopSeconds) - 1, (long) a, (long) F - 1);
        for (int i = a; i <= b; ++i)
        {
            auto frame = first.frames[(size_t) i];
            // Unvoiced frames stay at 0. For the others the curve is in cents, so -700 multiplies
            // the frequency by about 0.667.
            if (frame.f0Hz > 0.0f)
                frame.f0Hz *= std::clamp (std::exp2 (firstPassCurve[(size_t) i] / 1200.0f), 0.5f, 2.0f);
            known.frames[(size_t) i] = frame;
        }
        auto note = pitchanalysis::measureNote (known.frames, a, b, 0.0);
        note.leadIn = notes[j].leadIn;
        remeasured.push_back (note);
        list.push_back (note);
        listOwner.push_back ((int) j);
    }
    for (size_t k = 0; k < again.notes.size(); ++k)
    {
        const auto& nn = again.notes[k];
        const int j = found[k];
        // Pieces of a note that was measured again are dropped, or that note would appear twice.
        // Pieces outside the take's notes stay with owner -1 unless they overlap a measured one.
        if (j >= 0 && ! (usable[(size_t) j] && ! off[(size_t) j]))
            continue;
        if (std::any_of (remeasured.begin(), remeasured.end(), [&] (const auto& m) { return overlaps (m, nn); }))
            continue;
        list.push_back (nn);
        listOwner.push_back (j);
    }

    std::vector<size_t> order (list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted rather than notes, so that each note and its owner stay paired.
    std::stable_sort (order.begin(), order.end(), [&] (size_t x, size_t y) { return list[x].start < list[y].start; });
    owner.clear();
    for (size_t i : order)
    {
        known.notes.push_back (list[i]);
        owner.push_back (listOwner[i]);
    }
    return known;
}

// Multiplies the harmony by 1 on every note, ramps of 12 ms on both sides, 0 elsewhere.
void gateToNotes (float* harmony, int n, double r, const std::vector<pitchanalysis::Note>& notes)
{
    std::vector<float> gate ((size_t) n, 0.0f);
    // At 48000 Hz this is 576 samples: the gate climbs from 0 to 575/576 before the note and falls
    // from 575/576 to 0 after it.
    const int ramp = std::max ((int) (r * 0.012), 1);
    const auto raise = [&] (juce::int64 i, float v) {
        // The larger value wins, so the ramp of one note can't lower the gate inside a neighbour.
        if (i >= 0 && i < n)
            gate[(size_t) i] = std::max (gate[(size_t) i], v);
    };
    for (const auto& note : notes)
    {
        const auto s = std::clamp ((juce::int64) std::llround (r * note.start), (juce::int64) 0, (juce::int64) n);
        const auto e = std::clamp ((juce::int64) std::llround (r * note.end), s, (juce::int64) n);
        for (int k = 0; k < ramp; ++k)
        {
            raise (s - ramp + k, (float) k / ramp);
            raise (e + k, 1.0f - (float) (k + 1) / ramp);
        }
        for (auto i = s; i < e; ++i)
            gate[(size_t) i] = 1.0f;
    }
    for (int i = 0; i < n; ++i)
        harmony[i] *= gate[(size_t) i];
}
} // namespace

TakeEdit buildHarmonyEdit (const pitchanalysis::Result& analysis, const TakeEdit& edit, const KeyScale& key, int interval,
                           int limit)
{
    TakeEdit out = edit;
    out.noteEdits.clear();
    for (const auto& note : pitchanalysis::applyNoteSplitsAndMerges (analysis, edit))
    {
        TakeEdit::NoteEdit e;
        if (const auto* own = edit.findNoteEdit (note.id))
            e = *own;
        // Set after the copy, because a note without an edit of its own starts from a default one.
        e.id = note.id;
        const int target = firstPassTarget (note, edit, key, interval, limit);
        e.centerCorrection = 100.0f;
        // The target is an absolute note, so this replaces the note's own shift instead of adding
        // to it.
        e.pitchShiftCents = shiftToTarget ((float) target + key.offset, note.centerMidi, key);
        e.driftCorrection = std::max (e.driftCorrection, 50.0f);
        e.vibratoScale *= 0.5f;
        out.setNoteEdit (e);
    }
    return out;
}

bool renderHarmonyByNotes (const float* voice, float* harmony, int n, double r, const pitchanalysis::Result& analysis,
                           const TakeEdit& edit, const KeyScale& key, int interval, const std::function<bool()>& cancelled,
                           int threads)
{
    if (n < 1 || voice == nullptr || harmony == nullptr)
        return true;
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    const auto notes = pitchanalysis::applyNoteSplitsAndMerges (analysis, edit);
    const bool deep = std::any_of (notes.begin(), notes.end(), [&] (const auto& note) {
        // With the edited centre at 60, a harmony at 52 needs the second pass and one at 53 does
        // not.
        return note.harmonyMidi (edit, key, interval) < std::lroundf (editedCentre (note, edit, key) - key.offset) - deepLimit;
    });
    // 99 puts the limit out of reach, so a single pass makes the whole move.
    const int limit = deep ? deepLimit : 99;
    const auto firstEdit = buildHarmonyEdit (analysis, edit, key, interval, limit);
    if (! renderNoteEdits (voice, harmony, n, r, analysis, firstEdit, cancelled, key, {}, threads))
        return false;

    if (deep && ! analysis.frames.empty())
    {
        std::vector<float> firstPass (harmony, harmony + n);
        const auto again = pitchanalysis::analysePitch (firstPass.data(), n, r, [&] (int) { return isCancelled(); });
        // Asked again here, before the result of an analysis that may have been broken off is
        // used.
        if (isCancelled())
            return false;

        std::vector<float> expected;
        for (const auto& note : notes)
            expected.push_back ((float) firstPassTarget (note, edit, key, interval, limit) + key.offset);
        // Built from the same edit as the first pass, to get the pitch curve for
        // secondPassAnalysis.
        const auto firstPlan = buildNoteRenderPlan (analysis, key, r, n, firstEdit);
        std::vector<int> owner;
        const auto known = secondPassAnalysis (analysis, again, notes, expected, firstPlan.pitchCurve, owner);

        TakeEdit second;
        for (size_t i = 0; i < known.notes.size(); ++i)
            if (owner[i] >= 0)
            {
                const auto& takeNote = notes[(size_t) owner[i]];
                // The real harmony note this time, without the limit: a note left at 53 with its
                // harmony at 48 gets -500 cents. Notes without an owner get no edit.
                const float target = (float) takeNote.harmonyMidi (edit, key, interval) + key.offset;
                second.setNoteEdit (secondPassEdit (known.notes[i].id, shiftToTarget (target, known.notes[i].centerMidi, key)));
            }
        if (! renderNoteEdits (firstPass.data(), harmony, n, r, known, second, cancelled, key, {}, threads))
            return false;
    }

    // Gated by the take's own notes, not by those found in the second analysis.
    gateToNotes (harmony, n, r, notes);
    return true;
}
} // namespace noterender
