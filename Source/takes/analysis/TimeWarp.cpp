/*
 * Moves and stretches sung notes in time while keeping their pitch. Note edits become edited
 * spans, and these become anchors that pair source with edited seconds, with a linear map in
 * between. Where the map isn't the identity, source frames are overlap-added, each picked near its
 * mapped position to continue the one before; the rest is a plain copy. Rendering and change
 * detection share the same regions and margins, so a change to either affects both.
 */
#include "takes/analysis/TimeWarp.h"

#include <algorithm>
#include <cmath>

namespace timestretch
{
namespace
{
// Anchors must rise on both sides for the search to work. Before the first and after the last
// anchor the offset stays constant. With the pairs (1, 1) and (2, 3), source time 1.5 lies halfway
// and maps to 2.0.
double mapThrough (const std::vector<TimeWarp::Anchor>& a, double t, bool fromSource)
{
    if (a.size() < 2)
        return t;
    auto from = [fromSource] (const TimeWarp::Anchor& x) { return fromSource ? x.source : x.edited; };
    auto to = [fromSource] (const TimeWarp::Anchor& x) { return fromSource ? x.edited : x.source; };
    if (t <= from (a.front()))
        return t - from (a.front()) + to (a.front());
    if (t >= from (a.back()))
        return t - from (a.back()) + to (a.back());
    const auto k = (size_t) (std::upper_bound (a.begin(), a.end(), t, [&] (double v, const TimeWarp::Anchor& x) { return v < from (x); })
                             - a.begin());
    const auto& p = a[k - 1];
    const auto& q = a[k];
    const double span = from (q) - from (p);
    const double fraction = span > 0.0 ? (t - from (p)) / span : 0.0;
    return to (p) + (to (q) - to (p)) * fraction;
}

struct Timing
{
    double shift = 0.0, stretch = 1.0;
    bool present = false;
};

// present tells a note with an entry from one without: both can have shift 0 and stretch 1, yet
// editedNoteSpans() fits only the former.
Timing timingOf (const TakeEdit& edit, const pitchanalysis::Note& n)
{
    if (const auto* t = edit.findNoteTime (n.id))
        return { t->shiftMs / 1000.0, (double) t->stretch, true };
    return {};
}

// The gap to keep between neighbours: the source gap, at most 5 ms, and 0 where the notes touch or
// overlap.
double smallGap (double g) { return std::min (std::max (g, 0.0), 0.005); }

// Eight running sums, so that the compiler can keep them in vector registers.
float dotProduct (const float* a, const float* b, int n)
{
    float sums[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            sums[k] += a[i + k] * b[i + k];
    float total = ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
    for (; i < n; ++i)
        total += a[i] * b[i];
    return total;
}

bool onIdentity (const TimeWarp::Anchor& a) { return a.source == a.edited; }

int hopOf (int window) { return window / 2; }
int searchOf (double sr) { return std::max (8, (int) std::lround (0.0125 * sr)); }

struct Frames
{
    juce::int64 first, last; // e0, e_last
};

// Frames start from two windows before the region to just past two windows after it. With W 1440
// and a region of 48000 to 96000, e0 is 45120, steps is 53760 / 720 = 74, and the last frame
// starts at 45120 + 75 x 720 = 99120.
Frames framesOf (const SampleRange& region, int W)
{
    const int H = hopOf (W);
    const juce::int64 e0 = region.start - 2 * (juce::int64) W;
    const juce::int64 steps = (region.end + 2 * (juce::int64) W - e0) / H; // non-negative
    return { e0, e0 + H * (steps + 1) };
}
} // namespace

double TimeWarp::sourceToEdited (double t) const { return mapThrough (anchors, t, true); }
double TimeWarp::editedToSource (double t) const { return mapThrough (anchors, t, false); }

// Places each note where its edit asks, then goes from left to right and fits the edited ones
// between their neighbours. A lead-in moves with its note and isn't stretched.
std::vector<EditedNoteSpan> editedNoteSpans (const Notes& notes, const TakeEdit& edit, double duration)
{
    std::vector<EditedNoteSpan> spans;
    spans.reserve (notes.size());
    for (const auto& n : notes)
    {
        const auto t = timingOf (edit, n);
        EditedNoteSpan s;
        s.editedStart = n.start + t.shift;
        s.editedEnd = s.editedStart + (n.end - n.start) * t.stretch;
        s.editedLeadStart = s.editedStart - n.leadIn;
        spans.push_back (s);
    }
    // A right limit comes from the next note's requested place, a left limit from the previous
    // note's fitted end.
    const std::vector<EditedNoteSpan> planned = spans;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (! timingOf (edit, notes[i]).present)
            continue;
        const auto& n = notes[i];
        auto& s = spans[i];
        const double earliest = i == 0 ? 0.0 : spans[i - 1].editedEnd + smallGap ((n.start - n.leadIn) - notes[i - 1].end);
        if (s.editedLeadStart < earliest)
        {
            const double move = earliest - s.editedLeadStart;
            s.editedLeadStart += move;
            s.editedStart += move;
            s.editedEnd += move;
        }
        const double latest = i + 1 == notes.size()
                                ? duration
                                : planned[i + 1].editedLeadStart - smallGap ((notes[i + 1].start - notes[i + 1].leadIn) - n.end);
        // Take a one-second note asked to sit at 1.5 to 2.5, with the next lead-in at 2.2 and a
        // wide source gap: it ends at 2.195. A quarter of the source length is kept even past the
        // limit; buildTimeWarp() then drops anchors that would run backwards.
        if (s.editedEnd > latest)
            s.editedEnd = std::max (latest, s.editedStart + 0.25 * (n.end - n.start));
    }
    return spans;
}

TimeWarp buildTimeWarp (const Notes& notes, const TakeEdit& edit, double duration)
{
    TimeWarp warp;
    warp.anchors.push_back ({ 0.0, 0.0 });
    if (edit.noteTimes.empty() || ! (duration > 0.0))
    {
        warp.anchors.push_back ({ duration, duration });
        return warp;
    }
    const auto spans = editedNoteSpans (notes, edit, duration);
    // Drops a point that doesn't advance by more than a microsecond in both times, for instance a
    // lead-in starting where the previous note ended. The map thus keeps rising and can be read in
    // either direction.
    auto add = [&] (double source, double edited) {
        const auto& last = warp.anchors.back();
        if (source > last.source + 1e-6 && edited > last.edited + 1e-6 && source < duration - 1e-6 && edited < duration - 1e-6)
            warp.anchors.push_back ({ source, edited });
    };
    // Unedited notes add anchors at their own place too, which keeps a neighbour's edit from
    // spreading past them.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        if (n.leadIn > 0.0)
            add (n.start - n.leadIn, spans[i].editedLeadStart);
        add (n.start, spans[i].editedStart);
        add (n.end, spans[i].editedEnd);
    }
    warp.anchors.push_back ({ duration, duration });
    return warp;
}

// Limits a requested shift so that the note stays clear of its neighbours as now edited, and
// within 2 s either way. An index out of range means note 0. If the previous note ends at 1.0 and
// this lead-in starts at 1.2, lo is 1.005 - 1.2 = -0.195, so -500 ms becomes -195.
float clampNoteShift (const Notes& notes, const TakeEdit& edit, int noteIndex, float requestedMs)
{
    if (notes.empty())
        return 0.0f;
    const size_t i = noteIndex >= 0 && (size_t) noteIndex < notes.size() ? (size_t) noteIndex : 0;
    const auto& n = notes[i];
    const double f = timingOf (edit, n).stretch;

    double lo;
    if (i == 0)
        lo = -(n.start - n.leadIn);
    else
    {
        const auto& p = notes[i - 1];
        const auto pt = timingOf (edit, p);
        const double g = juce::jlimit (0.0, 0.005, (n.start - n.leadIn) - p.end);
        lo = (p.start + pt.shift + (p.end - p.start) * pt.stretch + g) - (n.start - n.leadIn);
    }
    double hi = 1e9;
    if (i + 1 < notes.size())
    {
        const auto& q = notes[i + 1];
        const double g = juce::jlimit (0.0, 0.005, (q.start - q.leadIn) - n.end);
        hi = (q.start + timingOf (edit, q).shift - q.leadIn - g) - (n.start + (n.end - n.start) * f);
    }
    const double r = requestedMs / 1000.0;
    // With no room for the note (hi below lo) the left limit wins, and the overlap falls on the
    // next note.
    const double allowed = r < lo ? lo : std::min (r, std::max (hi, lo));
    return (float) juce::jlimit (-2000.0, 2000.0, allowed * 1000.0);
}

// Twice a rounded half, so W is even and two hops make exactly one window: 1440 samples at 48000
// Hz.
int warpWindow (double sampleRate) { return std::max (64, 2 * (int) std::lround (0.015 * sampleRate)); }

std::vector<SampleRange> warpedRegions (const TimeWarp& warp, double sr, juce::int64 length)
{
    std::vector<SampleRange> regions;
    const juce::int64 W = warpWindow (sr);
    const auto& a = warp.anchors;
    for (size_t i = 1; i < a.size(); ++i)
    {
        if (onIdentity (a[i - 1]) && onIdentity (a[i]))
            continue;
        SampleRange r { juce::jlimit ((juce::int64) 0, length, (juce::int64) std::floor (a[i - 1].edited * sr)),
                        juce::jlimit ((juce::int64) 0, length, (juce::int64) std::ceil (a[i].edited * sr)) };
        if (r.isEmpty())
            continue;
        // Rendering reaches 1.5 windows before a region and up to 3 after it, so regions less than
        // four windows apart are joined and rendered in one pass.
        if (! regions.empty() && r.start < regions.back().end + 4 * W)
            regions.back().end = std::max (regions.back().end, r.end);
        else
            regions.push_back (r);
    }
    return regions;
}

// The samples renderWarpedRegion() writes; its last loop must keep the same limits. The outermost
// half windows are left out, because only one frame covers them and its fade would be heard.
SampleRange regionRenderRange (const SampleRange& region, double sr, juce::int64 length)
{
    const int W = warpWindow (sr);
    const auto f = framesOf (region, W);
    const auto clamp = [length] (juce::int64 v) { return juce::jlimit ((juce::int64) 0, length, v); };
    const juce::int64 start = clamp (f.first + hopOf (W));
    return { start, std::max (start, clamp (f.last + hopOf (W))) };
}

void renderWarpedRegion (const float* x, float* output, int length, double sr, const TimeWarp& warp, const SampleRange& region)
{
    const int W = warpWindow (sr), H = hopOf (W), T = searchOf (sr);
    const auto frames = framesOf (region, W);
    const juce::int64 e0 = frames.first;
    std::vector<float> scratch ((size_t) (frames.last + W - e0), 0.0f);
    // Overlapping halves of this window add up to 1 at a hop of W / 2, so the sum needs no
    // scaling.
    std::vector<float> window ((size_t) W);
    for (int j = 0; j < W; ++j)
        window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * j / W));

    auto at = [x, length] (juce::int64 i) { return i >= 0 && i < length ? x[i] : 0.0f; };

    // The coarse search reads every fourth sample: contiguous copies of those of the continuation
    // and of the searched stretch.
    const int coarseCount = (W + 3) / 4;
    const int coarseSteps = T / 4;
    std::vector<float> wanted ((size_t) coarseCount), stretch ((size_t) (coarseCount + 2 * coarseSteps));
    std::vector<double> energy (stretch.size() + 1);
    std::vector<float> wantedFull ((size_t) W);

    juce::int64 previous = 0;
    bool first = true;
    for (juce::int64 e = e0; e <= frames.last; e += H)
    {
        // Maps the middle of the frame, not its start, so that the stretch around the middle sits
        // at the right time.
        const juce::int64 n = std::llround (warp.editedToSource ((double) (e + H) / sr) * sr - H);
        juce::int64 p = n;
        // Frames clear of the region keep the mapped position. The map is the identity there, so
        // the margins repeat the source and join it without a step.
        if (! first && region.start < e + W && e < region.end)
        {
            // What followed the previous frame in the source. The search looks for the stretch
            // most like it, so that the overlapping halves add up in phase.
            const juce::int64 c = previous + H;
            double cEnergy = 0.0;
            for (int j = 0; j < W; ++j)
            {
                wantedFull[(size_t) j] = at (c + j);
                cEnergy += (double) wantedFull[(size_t) j] * wantedFull[(size_t) j];
            }
            // At a mean square of 1e-12 or less there is too little sound to match, and the mapped
            // position stays.
            if (cEnergy > W * 1e-12)
            {
                for (int m = 0; m < coarseCount; ++m)
                    wanted[(size_t) m] = wantedFull[(size_t) (4 * m)];
                // Running sums give a candidate's energy by one subtraction. At 48000 Hz T is 600,
                // so 150 steps each way need 360 + 300 samples.
                const juce::int64 base = n - 4 * (juce::int64) coarseSteps;
                for (size_t q = 0; q < stretch.size(); ++q)
                {
                    stretch[q] = at (base + 4 * (juce::int64) q);
                    energy[q + 1] = energy[q] + (double) stretch[q] * stretch[q];
                }
                double best = 0.0;
                int bestK = 0;
                bool any = false;
                // Offsets are tried from the centre outwards, and a later one must win by a
                // relative 1e-9, so a tie or rounding noise leaves the smaller offset.
                auto consider = [&] (int k, double score) {
                    if (! any || score > best + std::abs (best) * 1e-9)
                    {
                        best = score;
                        bestK = k;
                        any = true;
                    }
                };
                auto coarse = [&] (int k) {
                    const int offset = k / 4 + coarseSteps;
                    const float dot = dotProduct (wanted.data(), stretch.data() + offset, coarseCount);
                    const double e2 = energy[(size_t) (offset + coarseCount)] - energy[(size_t) offset];
                    consider (k, dot / std::sqrt (std::max (0.0, e2) + 1e-20));
                };
                coarse (0);
                for (int k = 4; k <= T; k += 4)
                {
                    coarse (k);
                    coarse (-k);
                }
                const int centre = bestK;
                // Scores over every fourth sample don't compare with full ones, so the fine pass
                // starts afresh around the coarse winner.
                any = false;
                auto fine = [&] (int k) {
                    if (std::abs (k) > T)
                        return;
                    double dot = 0.0, e2 = 0.0;
                    for (int j = 0; j < W; ++j)
                    {
                        const float v = at (n + k + j);
                        dot += (double) wantedFull[(size_t) j] * v;
                        e2 += (double) v * v;
                    }
                    consider (k, dot / std::sqrt (e2 + 1e-20));
                };
                fine (centre);
                for (int d = 1; d <= 4; ++d)
                {
                    fine (centre + d);
                    fine (centre - d);
                }
                p = n + bestK;
            }
        }
        float* out = scratch.data() + (e - e0);
        for (int j = 0; j < W; ++j)
            out[j] += at (p + j) * window[(size_t) j];
        previous = p;
        first = false;
    }

    const juce::int64 from = std::max ((juce::int64) 0, e0 + H), to = std::min ((juce::int64) length, frames.last + H);
    for (juce::int64 i = from; i < to; ++i)
        output[i] = scratch[(size_t) (i - e0)];
}

// source and output must be separate buffers, since later regions still read the source after
// earlier ones are written. After a cancel the output holds the regions done so far over a plain
// copy.
bool applyTimeWarp (const float* source, float* output, int length, double sr, const TimeWarp& warp,
                    const SampleRange& dirty, const std::function<bool()>& cancelled)
{
    if (length <= 0)
        return true;
    std::copy (source, source + length, output);
    if (std::all_of (warp.anchors.begin(), warp.anchors.end(), onIdentity))
        return true;
    for (const auto& region : warpedRegions (warp, sr, length))
    {
        if (cancelled && cancelled())
            return false;
        const auto r = regionRenderRange (region, sr, length);
        // An empty dirty range renders every region. Otherwise a region that misses it stays a
        // plain copy of the source, so output outside dirty may lack the warp.
        if (dirty.isEmpty() || (dirty.start < std::max (r.start, r.end) && r.start < dirty.end))
            renderWarpedRegion (source, output, length, sr, warp, region);
    }
    return true;
}

// One range spanning the regions whose anchors differ between the two maps, including unchanged
// sound in between; empty when none differs. Regions of both maps count, since a note moved back
// leaves its old place to be rendered again.
SampleRange changedWarpRange (const TimeWarp& now, const TimeWarp& before, double sr, juce::int64 length)
{
    const juce::int64 W = warpWindow (sr);
    auto regions = warpedRegions (now, sr, length);
    const auto older = warpedRegions (before, sr, length);
    regions.insert (regions.end(), older.begin(), older.end());
    std::sort (regions.begin(), regions.end(), [] (const SampleRange& a, const SampleRange& b) { return a.start < b.start; });
    std::vector<SampleRange> merged;
    for (const auto& r : regions)
    {
        if (! merged.empty() && r.start <= merged.back().end + 4 * W)
            merged.back().end = std::max (merged.back().end, r.end);
        else
            merged.push_back (r);
    }

    SampleRange result;
    bool any = false;
    for (const auto& m : merged)
    {
        // Anchors up to four windows away are compared, which is further than the render margins
        // reach.
        const double lo = (double) (m.start - 4 * W - 1), hi = (double) (std::max (m.start - 4 * W, m.end + 4 * W) + 1);
        auto inside = [&] (const TimeWarp& w) {
            std::vector<TimeWarp::Anchor> out;
            for (const auto& a : w.anchors)
                if (a.edited * sr >= lo && a.edited * sr <= hi)
                    out.push_back (a);
            return out;
        };
        if (inside (now) == inside (before))
            continue;
        const auto r = regionRenderRange (m, sr, length);
        if (! any)
            result = r;
        else
            result = { std::min (result.start, r.start), std::max (result.end, r.end) };
        any = true;
    }
    return result;
}
} // namespace timestretch
