#include "takes/analysis/TimeWarp.h"

#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace timestretch;
using pitchanalysis::Note;

namespace
{
Note note (double start, double end, double leadIn = 0.0)
{
    Note n;
    n.start = start;
    n.end = end;
    n.leadIn = leadIn;
    n.id = (int) std::lround (start * 1000.0);
    return n;
}

TakeEdit timed (std::initializer_list<std::tuple<int, float, float>> times)
{
    TakeEdit e;
    for (const auto& [id, shift, stretch] : times)
    {
        TakeEdit::NoteTime t;
        t.id = id;
        t.shiftMs = shift;
        t.stretch = stretch;
        e.noteTimes.push_back (t);
    }
    return e;
}

bool strictlyIncreasing (const TimeWarp& w)
{
    for (size_t i = 1; i < w.anchors.size(); ++i)
        if (! (w.anchors[i].source > w.anchors[i - 1].source && w.anchors[i].edited > w.anchors[i - 1].edited))
            return false;
    return true;
}
} // namespace

TEST (TimeWarp, SpansAnchorsAndShiftLimits)
{
    // No note times: the identity over the take.
    const std::vector<Note> notes { note (0.5, 1.0, 0.05), note (1.003, 1.6, 0.0), note (2.0, 2.5, 0.1) };
    const auto identity = buildTimeWarp (notes, TakeEdit(), 3.0);
    ASSERT_EQ (identity.anchors.size(), 2u);
    EXPECT_EQ (identity.anchors[1].source, 3.0);
    EXPECT_EQ (identity.anchors[1].edited, 3.0);

    // Moved 100 ms later with a 3 ms recorded gap to the next lead-in: the end is pulled back to 3 ms
    // before the next lead-in, but keeps a quarter of its length.
    const auto later = editedNoteSpans (notes, timed ({ { 500, 100.0f, 1.0f } }), 3.0);
    EXPECT_NEAR (later[0].editedStart, 0.6, 1e-12);
    EXPECT_NEAR (later[0].editedEnd, 1.0, 1e-12);
    const auto pushed = editedNoteSpans (notes, timed ({ { 500, 500.0f, 1.0f } }), 3.0);
    EXPECT_NEAR (pushed[0].editedEnd, 1.0 + 0.125, 1e-12); // a quarter of 0.5 s after its new start

    // The first note shifted before its lead-in allows lands with its lead-in at 0.
    const auto early = editedNoteSpans (notes, timed ({ { 500, -800.0f, 1.0f } }), 3.0);
    EXPECT_NEAR (early[0].editedLeadStart, 0.0, 1e-12);
    EXPECT_NEAR (early[0].editedStart, 0.05, 1e-12);

    // A stretched note: its end anchor lies twice as far from its start.
    const auto stretched = buildTimeWarp (notes, timed ({ { 2000, 0.0f, 2.0f } }), 4.0);
    EXPECT_TRUE (strictlyIncreasing (stretched));
    EXPECT_NEAR (stretched.sourceToEdited (2.5), 3.0, 1e-9);
    EXPECT_NEAR (stretched.sourceToEdited (2.25), 2.5, 1e-9);
    EXPECT_NEAR (stretched.sourceToEdited (5.0), 5.0, 1e-9); // 1:1 outside

    struct Clamp
    {
        const char* name;
        int index;
        float request, expected;
    };
    const Clamp clamps[] = {
        { "last note, far later", 2, 5000.0f, 2000.0f },
        { "first note before 0", 0, -900.0f, -450.0f },
        { "middle note into the previous", 1, -400.0f, 0.0f }, // the recorded 3 ms gap is all the room
        { "middle note into the next", 1, 800.0f, 295.0f },     // next lead-in 1.9, less the 5 ms gap, - 1.6
        { "within the room", 1, 50.0f, 50.0f },
        { "an index of no note is the first", 9, -900.0f, -450.0f },
    };
    for (const auto& c : clamps)
        EXPECT_NEAR (clampNoteShift (notes, TakeEdit(), c.index, c.request), c.expected, 1e-3f) << c.name;
}

// Random note times over random notes: anchors strictly increasing, both maps inverse to each other.
TEST (TimeWarp, RandomEditsGiveMonotonicInvertibleWarps)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<Note> notes;
        double t = 0.05 + 0.3 * unit (rng);
        for (int i = 0; i < 12; ++i)
        {
            const double lead = unit (rng) < 0.5 ? 0.0 : 0.1 * unit (rng);
            t += lead;
            const double length = 0.05 + 0.6 * unit (rng);
            notes.push_back (note (std::round (t / 0.0025) * 0.0025, std::round ((t + length) / 0.0025) * 0.0025, lead));
            t = notes.back().end + 0.004 * unit (rng) + (unit (rng) < 0.5 ? 0.3 * unit (rng) : 0.0);
        }
        TakeEdit edit;
        for (const auto& n : notes)
            if (unit (rng) < 0.6)
            {
                TakeEdit::NoteTime nt;
                nt.id = n.id;
                nt.shiftMs = (float) (clampNoteShift (notes, edit, (int) (&n - notes.data()), (float) (600.0 * (unit (rng) - 0.5))));
                nt.stretch = (float) (0.5 + 1.5 * unit (rng));
                edit.noteTimes.push_back (nt);
            }
        const double duration = t + 0.5;
        const auto warp = buildTimeWarp (notes, edit, duration);
        ASSERT_TRUE (strictlyIncreasing (warp)) << round;
        for (double x = -0.5; x < duration + 0.5; x += 0.0137)
            ASSERT_NEAR (warp.sourceToEdited (warp.editedToSource (x)), x, 1e-9) << round;
    }
}

namespace
{
constexpr double rate = 48000.0;

// Sung notes (start and end in seconds) with silence between them, over 3 s.
const std::vector<std::pair<double, double>> sungSpans { { 0.2, 0.6 }, { 0.8, 1.1 }, { 1.6, 2.0 }, { 2.2, 2.6 } };

std::vector<float> fourNotes()
{
    auto x = mireltest::renderVoice ([] (double t) { return 220.0 * std::pow (2.0, 0.2 / 12.0 * std::sin (6.0 * t)); },
                                     (int) (3.0 * rate), rate, false, -30.0);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        double gain = 0.0;
        for (const auto& [a, b] : sungSpans)
            if (t >= a && t < b)
                gain = std::min ({ 1.0, (t - a) / 0.01, (b - t) / 0.01 });
        x[i] *= (float) gain;
    }
    return x;
}

std::vector<Note> fourNoteList()
{
    std::vector<Note> notes;
    for (const auto& [a, b] : sungSpans)
        notes.push_back (note (a, b));
    return notes;
}

float largestStep (const std::vector<float>& x, size_t from = 1)
{
    float m = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        m = std::max (m, std::abs (x[i] - x[i - 1]));
    return m;
}

std::vector<float> warped (const std::vector<float>& x, const TimeWarp& w, const SampleRange& dirty = {},
                           const std::function<bool()>& cancel = {}, bool* finished = nullptr)
{
    std::vector<float> out (x.size());
    const bool done = applyTimeWarp (x.data(), out.data(), (int) x.size(), rate, w, dirty, cancel);
    if (finished != nullptr)
        *finished = done;
    return out;
}

float medianF0 (const std::vector<float>& x, double from, double to)
{
    const auto r = pitchanalysis::analysePitch (x.data(), (int) x.size(), rate, {});
    std::vector<float> f;
    for (size_t i = 0; i < r.frames.size(); ++i)
        if (i * pitchanalysis::hopSeconds >= from && i * pitchanalysis::hopSeconds <= to && r.frames[i].f0Hz > 0.0f)
            f.push_back (r.frames[i].f0Hz);
    if (f.empty())
        return 0.0f;
    std::nth_element (f.begin(), f.begin() + (long) f.size() / 2, f.end());
    return f[f.size() / 2];
}

// The voiced stretch of the output around a time: its start and end (seconds).
std::pair<double, double> voicedAround (const std::vector<float>& x, double t)
{
    const auto r = pitchanalysis::analysePitch (x.data(), (int) x.size(), rate, {});
    for (const auto& n : r.notes)
        if (n.start <= t && t < n.end)
            return { n.start, n.end };
    return { 0.0, 0.0 };
}
} // namespace

TEST (TimeWarp, ReTimedAudio)
{
    const auto x = fourNotes();
    const auto notes = fourNoteList();
    const double duration = x.size() / rate;

    // No note times: a bit-identical copy.
    EXPECT_EQ (warped (x, buildTimeWarp (notes, TakeEdit(), duration)), x);

    // The second note stretched by 2, the fourth moved 80 ms later.
    const auto edit = timed ({ { 800, 0.0f, 2.0f }, { 2200, 80.0f, 1.0f } });
    const auto warp = buildTimeWarp (notes, edit, duration);
    const auto out = warped (x, warp);
    const auto regions = warpedRegions (warp, rate, (juce::int64) x.size());
    ASSERT_FALSE (regions.empty());
    // Outside every render range the source stands as it was.
    std::vector<bool> rendered (x.size(), false);
    for (const auto& r : regions)
    {
        const auto range = regionRenderRange (r, rate, (juce::int64) x.size());
        for (auto i = range.start; i < range.end; ++i)
            rendered[(size_t) i] = true;
    }
    int differing = 0;
    for (size_t i = 0; i < x.size(); ++i)
        differing += ! rendered[i] && out[i] != x[i] ? 1 : 0;
    EXPECT_EQ (differing, 0);
    // The stretched note keeps its pitch and lasts twice as long; the moved one starts 80 ms later.
    // Both read by the pitch analysis, of the source and of the output: the edges of a note within
    // two hops of the overlap-add (the continuation search moves a fading end by up to 12.5 ms).
    const float sourceHz = medianF0 (x, 0.85, 1.05), stretchedHz = medianF0 (out, 0.85, 1.35);
    ASSERT_GT (sourceHz, 0.0f);
    EXPECT_LT (std::abs (1200.0f * std::log2 (stretchedHz / sourceHz)), 5.0f);
    const double hop = warpWindow (rate) / 2 / rate;
    const double edge = 2.0 * hop;
    const auto [b0, b1] = voicedAround (x, 0.9);
    const auto [s0, s1] = voicedAround (out, 0.9);
    EXPECT_NEAR (s1 - s0, 2.0 * (b1 - b0), edge);
    EXPECT_NEAR (s0, b0, hop);
    const auto [d0, d1] = voicedAround (x, 2.3);
    const auto [m0, m1] = voicedAround (out, 2.38);
    EXPECT_NEAR (m0 - d0, 0.08, hop);
    EXPECT_NEAR (m1 - m0, d1 - d0, edge);
    // No click at the region edges.
    EXPECT_LE (largestStep (out), 1.5f * largestStep (x));
}

TEST (TimeWarp, ChangedRangeAndCancel)
{
    const auto x = fourNotes();
    const auto notes = fourNoteList();
    const double duration = x.size() / rate;
    const auto length = (juce::int64) x.size();
    const auto before = buildTimeWarp (notes, timed ({ { 200, 50.0f, 1.0f }, { 1600, 80.0f, 1.0f } }), duration);
    const auto after = buildTimeWarp (notes, timed ({ { 200, 50.0f, 1.0f }, { 1600, 120.0f, 1.0f } }), duration);

    EXPECT_EQ (changedWarpRange (before, before, rate, length), (SampleRange { 0, 0 }));
    const auto regions = warpedRegions (after, rate, length);
    ASSERT_EQ (regions.size(), 2u);
    const auto changed = changedWarpRange (after, before, rate, length);
    EXPECT_EQ (changed, regionRenderRange (regions[1], rate, length));

    // Rendering only the changed range into the previous output gives the full render.
    auto previous = warped (x, before);
    for (const auto& r : regions)
    {
        const auto range = regionRenderRange (r, rate, length);
        if (changed.start < std::max (range.start, range.end) && range.start < changed.end)
            renderWarpedRegion (x.data(), previous.data(), (int) length, rate, after, r);
    }
    const auto full = warped (x, after);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (previous[i], full[i], 1e-6f) << i;
    // applyTimeWarp with the dirty range renders that region alone (the first stays the source).
    const auto partial = warped (x, after, changed);
    const auto first = regionRenderRange (regions[0], rate, length);
    EXPECT_TRUE (std::equal (partial.begin() + first.start, partial.begin() + first.end, x.begin() + first.start));
    EXPECT_TRUE (std::equal (partial.begin() + changed.start, partial.begin() + changed.end, full.begin() + changed.start));

    // A cancel before the second region: false, the first region rendered.
    int asked = 0;
    bool finished = true;
    const auto cancelled = warped (x, after, {}, [&asked] { return ++asked == 2; }, &finished);
    EXPECT_FALSE (finished);
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (std::equal (cancelled.begin() + first.start, cancelled.begin() + first.end, full.begin() + first.start));
    EXPECT_TRUE (std::equal (cancelled.begin() + changed.start, cancelled.begin() + changed.end, x.begin() + changed.start));
}
