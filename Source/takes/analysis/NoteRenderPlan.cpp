/*
 * Turns a take's note edits into frame curves for pitch, formant and gain, and into the sample
 * ranges that need rendering. The plan first derives the note list with its splits and merges; the
 * later steps work on that list and look edits up by note id. Pitch shifts vary from frame to
 * frame, while formant and gain start out constant within a note. The three curves all end in the
 * same bridging and smoothing, hold one value per analysis frame and stay 0 away from edited
 * notes.
 */
#include "takes/analysis/NoteRenderPlan.h"
#include "takes/analysis/NoteSplits.h"

#include <algorithm>
#include <cmath>

namespace noterender
{
namespace
{
constexpr double hop = pitchanalysis::hopSeconds;
constexpr double bridgeSeconds = 0.06;
constexpr int driftHalfWidth = 36; // frames: the drift line is +-90 ms wide
constexpr int slopeHalfWidth = 4;
constexpr int glideFrames = 80;

struct FrameSpan
{
    int first = 0, last = 0;
};

// numFrames must be at least 1, or the clamp limits cross; the callers return early when there are
// no frames. The note's end is exclusive, so with 2.5 ms frames a note from 0.1 to 0.2 s takes
// frames 40 to 79. A note shorter than a frame still gets one.
FrameSpan framesOf (const pitchanalysis::Note& note, int numFrames)
{
    const int first = (int) std::clamp (std::lround (note.start / hop), 0L, (long) numFrames - 1);
    const int last = (int) std::clamp (std::lround (note.end / hop) - 1, (long) first, (long) numFrames - 1);
    return { first, last };
}

float smoothstep (double x)
{
    return (float) (x * x * (3.0 - 2.0 * x));
}

// The notes' frames of the first curve, short gaps bridged linearly to the next note's first
// value, then smoothed.
std::vector<float> finishCurve (const std::vector<float>& raw, const Notes& notes)
{
    const int F = (int) raw.size();
    std::vector<float> out ((size_t) F, 0.0f);
    if (F == 0)
        return out;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto span = framesOf (notes[i], F);
        std::copy (raw.begin() + span.first, raw.begin() + span.last + 1, out.begin() + span.first);
        if (i + 1 >= notes.size() || notes[i + 1].start - notes[i].end >= bridgeSeconds)
            continue;
        const int next = (int) std::clamp (std::lround (notes[i + 1].start / hop), 0L, (long) F - 1);
        // The next note's value comes from raw, as out doesn't hold that note yet. From 100 at
        // frame 79 to 0 at frame 84, frames 80 to 83 get 80, 60, 40 and 20.
        const double a = out[(size_t) span.last], b = raw[(size_t) next];
        for (int j = span.last + 1; j < next; ++j)
            out[(size_t) j] = (float) (a + (b - a) * (j - span.last) / (double) (next - span.last));
    }
    return smoothFrames (out);
}

std::vector<float> constantPerNote (int numFrames, const Notes& notes, const TakeEdit& edit,
                                    float TakeEdit::NoteEdit::*field)
{
    std::vector<float> raw ((size_t) std::max (numFrames, 0), 0.0f);
    if (raw.empty())
        return raw;
    for (const auto& note : notes)
        if (const auto* e = edit.findNoteEdit (note.id))
        {
            const auto span = framesOf (note, numFrames);
            std::fill (raw.begin() + span.first, raw.begin() + span.last + 1, e->*field);
        }
    return finishCurve (raw, notes);
}

// One edited note's shifts, frame by frame, into curve[first..last].
void shiftNote (const std::vector<float>& midi, FrameSpan span, float centre, const TakeEdit::NoteEdit& e,
                const KeyScale& key, std::vector<float>& curve)
{
    const int n = span.last - span.first + 1;
    const auto p = [&] (int m) { return midi[(size_t) (span.first + m)]; };
    const auto voiced = [&] (int m) { return p (m) > 0.0f; };

    // Drift line: running sums of the voiced values over the +-36 frames around each frame.
    std::vector<double> sum ((size_t) n + 1, 0.0);
    std::vector<int> count ((size_t) n + 1, 0);
    for (int m = 0; m < n; ++m)
    {
        sum[(size_t) m + 1] = sum[(size_t) m] + (voiced (m) ? p (m) : 0.0);
        count[(size_t) m + 1] = count[(size_t) m] + (voiced (m) ? 1 : 0);
    }
    std::vector<float> s ((size_t) n);
    for (int m = 0; m < n; ++m)
    {
        const int lo = std::max (m - driftHalfWidth, 0), hi = std::min (m + driftHalfWidth, n - 1);
        const int c = count[(size_t) hi + 1] - count[(size_t) lo];
        s[(size_t) m] = c > 0 ? (float) ((sum[(size_t) hi + 1] - sum[(size_t) lo]) / c) : centre;
    }
    const auto slope = [&] (int m) {
        const int hi = std::min (m + slopeHalfWidth, n - 1), lo = std::max (m - slopeHalfWidth, 0);
        if (hi == lo)
            return 0.0;
        return std::abs ((double) s[(size_t) hi] - s[(size_t) lo]) / ((hi - lo) * hop);
    };
    const auto stable = [&] (int m) {
        return voiced (m) && slope (m) < 5.0 && std::abs (p (m) - s[(size_t) m]) <= 1.0f;
    };
    // k becomes the first stable frame and end the last one. Frames before k belong to the glide
    // in and frames after end to the glide out, so the two can't overlap. With no stable frame
    // both are n - 1, and only the glide in remains.
    int k = 0;
    while (k < n - 1 && ! stable (k))
        ++k;
    int end = k;
    for (int m = n - 1; m > k; --m)
        if (stable (m))
        {
            end = m;
            break;
        }

    // Shifts are in cents and pitches in semitones, so a correction of 100 is a full move. A
    // centre of 60.3 that snaps to 60 gives -30 at centerCorrection 100, and a pitchShiftCents of
    // 200 makes J 170.
    const float J = (key.snapToKey (centre) - centre) * e.centerCorrection + e.pitchShiftCents;
    const float a = voiced (0) ? p (0) : 0.0f, b = voiced (n - 1) ? p (n - 1) : 0.0f;
    for (int m = 0; m < n; ++m)
    {
        float& out = curve[(size_t) (span.first + m)];
        if (! voiced (m))
        {
            // Glides follow the sung pitch, which an unvoiced frame lacks: it keeps the base shift.
            out = J;
            continue;
        }
        const float sm = s[(size_t) m], pm = p (m);
        const float L = J - (sm - centre) * e.driftCorrection;
        // vibratoScale acts on the distance from the drift line: at 0.5 a frame 0.4 semitones
        // above it gets -20 cents on top of L.
        out = L + (e.vibratoScale - 1.0f) * 100.0f * (pm - sm);
        // A time below 0 leaves the value above in place. Otherwise the sung pitch is replaced,
        // hence the - pm, by a blend of the drift line and the last sung pitch b, whose weight
        // rises to 1 on the final frame. At 0 ms the weight is 0 and the note keeps to the drift
        // line. At most the last 80 frames are touched.
        if (e.transitionOutMs >= 0.0f && m > std::max (end, n - glideFrames - 1))
        {
            const float from = voiced (n - 1) ? b : sm;
            const double N = e.transitionOutMs / 2.5;
            const float w = N <= 0.0 ? 0.0f : smoothstep (std::clamp (1.0 - (n - m - 1) / N, 0.0, 1.0));
            out = (sm + (from - sm) * w - pm) * 100.0f + L;
        }
        else if (e.transitionInMs >= 0.0f && m < std::min (k, glideFrames))
        {
            const float from = voiced (0) ? a : sm;
            const double K = e.transitionInMs / 2.5;
            // The glide in mirrors the glide out: 50 ms is 20 frames, so at m = 10 the target lies
            // halfway between the first sung pitch and the drift line.
            const float w = K <= 0.0 ? 1.0f : smoothstep (std::clamp (m / K, 0.0, 1.0));
            out = (from + (sm - from) * w - pm) * 100.0f + L;
        }
    }
}
} // namespace

std::vector<float> smoothFrames (const std::vector<float>& x)
{
    const int F = (int) x.size();
    std::vector<double> sum ((size_t) F + 1, 0.0);
    for (int i = 0; i < F; ++i)
        sum[(size_t) i + 1] = sum[(size_t) i] + x[(size_t) i];
    std::vector<float> y ((size_t) F);
    for (int i = 0; i < F; ++i)
    {
        // A centred mean over 9 frames, fewer at the ends, divided by the actual count so that a
        // constant curve stays constant. A step from 0 to 90 becomes a ramp of 10 per frame.
        const int lo = std::max (i - 4, 0), hi = std::min (i + 4, F - 1);
        y[(size_t) i] = (float) ((sum[(size_t) hi + 1] - sum[(size_t) lo]) / (hi - lo + 1));
    }
    return y;
}

std::vector<float> buildEditedPitchCurve (const pitchanalysis::Result& analysis, const Notes& notes, const TakeEdit& edit,
                                          const KeyScale& key)
{
    const int F = (int) analysis.frames.size();
    std::vector<float> raw ((size_t) F, 0.0f);
    if (F == 0)
        return raw;
    std::vector<float> midi ((size_t) F, 0.0f);
    for (int i = 0; i < F; ++i)
    {
        const float f0 = analysis.frames[(size_t) i].f0Hz;
        midi[(size_t) i] = f0 > 0.0f ? pitchanalysis::midiOf (f0) : 0.0f;
    }
    for (const auto& note : notes)
        if (const auto* e = edit.findNoteEdit (note.id))
            shiftNote (midi, framesOf (note, F), note.centerMidi, *e, key, raw);
    return finishCurve (raw, notes);
}

std::vector<float> buildFormantCurve (int numFrames, const Notes& notes, const TakeEdit& edit)
{
    return constantPerNote (numFrames, notes, edit, &TakeEdit::NoteEdit::formantCents);
}

std::vector<float> buildGainCurve (int numFrames, const Notes& notes, const TakeEdit& edit)
{
    return constantPerNote (numFrames, notes, edit, &TakeEdit::NoteEdit::gainDb);
}

std::vector<timestretch::SampleRange> findNoteRenderRanges (const Notes& notes, const TakeEdit& edit, double sampleRate,
                                                            juce::int64 length)
{
    std::vector<timestretch::SampleRange> ranges;
    const auto toSample = [&] (double seconds) {
        return std::clamp ((juce::int64) (seconds * sampleRate), (juce::int64) 0, std::max (length, (juce::int64) 0));
    };
    for (size_t first = 0; first < notes.size();)
    {
        size_t last = first;
        bool edited = edit.findNoteEdit (notes[first].id) != nullptr;
        // Notes less than 0.2 s apart, measured to the next lead-in, form one group that is
        // rendered whole if one of them is edited. The lookup must stand before || edited: the
        // other way round, a true edited would skip ++last and the loop would never end.
        while (last + 1 < notes.size() && notes[last + 1].start - notes[last + 1].leadIn < notes[last].end + 0.2)
            edited = edit.findNoteEdit (notes[++last].id) != nullptr || edited;
        if (edited)
        {
            const timestretch::SampleRange r { toSample (notes[first].start - notes[first].leadIn - 0.06),
                                               toSample (notes[last].end + 0.08) };
            // A range that touches the previous one extends it, so the ranges stay apart. One that
            // clamping has emptied, such as that of a group past length, is dropped.
            if (! ranges.empty() && ranges.back().end >= r.start)
                ranges.back().end = std::max (ranges.back().end, r.end);
            else if (r.start < r.end)
                ranges.push_back (r);
        }
        first = last + 1;
    }
    return ranges;
}

NoteRenderPlan buildNoteRenderPlan (const pitchanalysis::Result& analysis, const KeyScale& key, double sampleRate,
                                    juce::int64 length, const TakeEdit& edit)
{
    NoteRenderPlan plan;
    // Without note edits the curves stay empty, which curveAt reads as 0.
    if (edit.noteEdits.empty())
        return plan;
    plan.notes = pitchanalysis::applyNoteSplitsAndMerges (analysis, edit);
    const int F = (int) analysis.frames.size();
    plan.pitchCurve = buildEditedPitchCurve (analysis, plan.notes, edit, key);
    plan.formantCurve = buildFormantCurve (F, plan.notes, edit);
    plan.gainCurve = buildGainCurve (F, plan.notes, edit);
    plan.renderRanges = findNoteRenderRanges (plan.notes, edit, sampleRate, length);
    return plan;
}

float curveAt (const std::vector<float>& curve, double frame)
{
    if (curve.empty())
        return 0.0f;
    const int last = (int) curve.size() - 1;
    const double floorFrame = std::floor (frame);
    // Past the last frame i and j are both last, so the curve holds its final value. In between,
    // frame 2.25 with 10 at frame 2 and 20 at frame 3 gives 12.5.
    const int i = (int) std::clamp (floorFrame, 0.0, (double) last);
    const int j = std::min (i + 1, last);
    const double x = std::clamp (frame - floorFrame, 0.0, 1.0);
    return (float) (curve[(size_t) i] + (curve[(size_t) j] - curve[(size_t) i]) * x);
}
} // namespace noterender
