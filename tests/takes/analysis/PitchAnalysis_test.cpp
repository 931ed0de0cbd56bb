/*
 * Tests the pitch analysis in memory, from samples to frames and notes. Whole runs of analysePitch
 * get sines, silence and rendered voices; FrameAnalyser, segmentNotes and measureNote are also
 * called directly. The two note functions mostly get frame tracks made by hand, so that the
 * expected frame numbers follow from the input alone. Frame i stands for the time i * hopSeconds,
 * with a hop of 2.5 ms, and a note's end is the time just after its last frame. The last test
 * measures the result against aubio's yin on known contours.
 */
#include "takes/analysis/PitchAnalysis.h"

#include "support/PitchContour.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace pitchanalysis;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The mean power of such a sine is amp * amp / 2: 0.125 or about -9 dB for the default 0.5, the
// level the tests below expect.
std::vector<float> sine (double hz, double seconds, double rate, float amp = 0.5f)
{
    std::vector<float> x ((size_t) std::lround (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amp * (float) std::sin (twoPi * hz * (double) i / rate);
    return x;
}

Result analyse (const std::vector<float>& x, double rate, const CancelCheck& cancel = {})
{
    return analysePitch (x.data(), (int) x.size(), rate, cancel);
}

// One frame at time 0 and one more for each full hop: one second gives 1 + 400 = 401 at any rate.
int frameCountFor (size_t samples, double rate) { return 1 + (int) ((double) samples / rate / hopSeconds); }

// 100 cents are a semitone and 1200 an octave; the result is positive when a is the higher one.
float centsBetween (double a, double b) { return (float) (1200.0 * std::log2 (a / b)); }

// Voiced frames from `from` to `to` (seconds).
std::vector<Frame> framesBetween (const Result& r, double from, double to)
{
    std::vector<Frame> out;
    // Chosen by time alone, so unvoiced frames come along too and a caller can count them as
    // wrong.
    for (size_t i = 0; i < r.frames.size(); ++i)
        if (i * hopSeconds >= from && i * hopSeconds <= to)
            out.push_back (r.frames[i]);
    return out;
}

// True only for equal bits, a stricter test than ==, which takes -0.0 for 0.0. Notes are compared
// field by field because a struct of doubles, floats and an int may have padding, whose bytes are
// not defined.
bool sameBits (const Result& a, const Result& b)
{
    if (a.sampleRate != b.sampleRate || a.frames.size() != b.frames.size() || a.notes.size() != b.notes.size())
        return false;
    if (! a.frames.empty() && std::memcmp (a.frames.data(), b.frames.data(), a.frames.size() * sizeof (Frame)) != 0)
        return false;
    for (size_t i = 0; i < a.notes.size(); ++i)
    {
        const auto& p = a.notes[i];
        const auto& q = b.notes[i];
        if (std::memcmp (&p.start, &q.start, sizeof (double)) != 0 || std::memcmp (&p.end, &q.end, sizeof (double)) != 0
            || std::memcmp (&p.leadIn, &q.leadIn, sizeof (double)) != 0 || p.id != q.id
            || std::memcmp (&p.centerMidi, &q.centerMidi, sizeof (float)) != 0
            || std::memcmp (&p.driftCents, &q.driftCents, sizeof (float)) != 0
            || std::memcmp (&p.vibratoCents, &q.vibratoCents, sizeof (float)) != 0
            || std::memcmp (&p.vibratoHz, &q.vibratoHz, sizeof (float)) != 0
            || std::memcmp (&p.levelDb, &q.levelDb, sizeof (float)) != 0)
            return false;
    }
    return true;
}

std::vector<float> sungPhrase (double seconds, double rate)
{
    // Three held notes with vibrato and glides between them, breath 20 dB down.
    auto hz = [] (double t) {
        // MIDI 57 until 1 s, then up to 61 within 0.15 s, for example 59 at 1.075 s, and at 2.2 s
        // a step straight to 64.
        const double midi = t < 1.0 ? 57.0 : t < 1.15 ? 57.0 + 4.0 * (t - 1.0) / 0.15 : t < 2.2 ? 61.0 : 64.0;
        // The vibrato swings 0.35 semitones, or 35 cents, to either side 5.5 times a second.
        return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0 + 0.35 / 12.0 * std::sin (twoPi * 5.5 * t));
    };
    return mireltest::renderVoice (hz, (int) std::lround (seconds * rate), rate, false, -20.0);
}
} // namespace

// The rejected inputs and the cancel give an empty result; silence a full track without notes.
TEST (PitchAnalysis, EmptyCancelledAndSilentInputs)
{
    const auto x = sine (220.0, 6.0, 48000.0);
    // A null pointer, a length of 0 and a rate of 8000 are refused. The rate has to lie above
    // 8000: 8001 with 4000 samples is accepted.
    EXPECT_EQ (analysePitch (nullptr, 100, 48000.0, {}).sampleRate, 0.0);
    EXPECT_EQ (analysePitch (x.data(), 0, 48000.0, {}).sampleRate, 0.0);
    EXPECT_EQ (analysePitch (x.data(), (int) x.size(), 8000.0, {}).sampleRate, 0.0);
    EXPECT_GT (analysePitch (x.data(), 4000, 8001.0, {}).sampleRate, 0.0);

    std::vector<int> asked;
    // Stops at the second question. The 2000 frames done by then are dropped, so a cancelled run
    // can't be taken for a short track.
    const auto cancelled = analyse (x, 48000.0, [&asked] (int frame) { asked.push_back (frame); return frame == 2000; });
    EXPECT_EQ (cancelled.sampleRate, 0.0);
    EXPECT_TRUE (cancelled.frames.empty());
    // The callback is asked every 2000 frames, beginning with frame 0. Six seconds make 2401
    // frames, so a full run asks no more often than this cancelled one.
    EXPECT_EQ (asked, (std::vector<int> { 0, 2000 }));

    asked.clear();
    const auto whole = analyse (x, 48000.0, [&asked] (int frame) { asked.push_back (frame); return false; });
    EXPECT_EQ (asked, (std::vector<int> { 0, 2000 }));
    EXPECT_EQ ((int) whole.frames.size(), 2401);

    const std::vector<float> silence (48000, 0.0f);
    const auto quiet = analyse (silence, 48000.0);
    EXPECT_EQ (quiet.sampleRate, 48000.0);
    ASSERT_EQ ((int) quiet.frames.size(), 401);
    // ASSERT ends the test at the first wrong frame instead of reporting up to 401 of them.
    for (const auto& f : quiet.frames)
        ASSERT_EQ (f.f0Hz, 0.0f);
    EXPECT_TRUE (quiet.notes.empty());
}

// Steady tones: where they are reported, at which rate, with which confidence.
TEST (PitchAnalysis, SteadyTonesTable)
{
    struct Case
    {
        const char* name;
        double hz, rate;
        // A function and not a single frequency, since a tone above the range has several right
        // answers.
        std::function<bool (float)> reportedAt; // a voiced frame's f0 is right
        float minConfidence;
    };
    const Case cases[] = {
        { "440 Hz at 48 kHz", 440.0, 48000.0, [] (float f) { return std::abs (centsBetween (f, 440.0)) < 5.0f; }, 0.95f },
        { "440 Hz at 44.1 kHz", 440.0, 44100.0, [] (float f) { return std::abs (centsBetween (f, 440.0)) < 5.0f; }, 0.95f },
        { "440 Hz at 96 kHz", 440.0, 96000.0, [] (float f) { return std::abs (centsBetween (f, 440.0)) < 5.0f; }, 0.95f },
        { "440 Hz at 192 kHz", 440.0, 192000.0, [] (float f) { return std::abs (centsBetween (f, 440.0)) < 5.0f; }, 0.95f },
        // Above the range: a sub-multiple inside it.
        { "1500 Hz at 48 kHz", 1500.0, 48000.0,
          [] (float f) {
              // k tells which sub-multiple was reported: 750 Hz gives 2 and 500 Hz gives 3. k = 1
              // would be the tone itself, which lies outside the range.
              const double k = std::round (1500.0 / f);
              return k >= 2.0 && f >= 70.0f && f <= 1000.0f && std::abs (centsBetween (f, 1500.0 / k)) < 5.0f;
          },
          0.9f },
        { "90 Hz at 48 kHz", 90.0, 48000.0, [] (float f) { return std::abs (centsBetween (f, 90.0)) < 5.0f; }, 0.95f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto x = sine (c.hz, 1.0, c.rate);
        const auto r = analyse (x, c.rate);
        EXPECT_EQ (r.sampleRate, c.rate);
        // Frame times are those of the file at any rate.
        EXPECT_EQ ((int) r.frames.size(), frameCountFor (x.size(), c.rate));
        // The first and last 50 ms are left out, so the start and the end of the tone don't count.
        const auto inside = framesBetween (r, 0.05, 0.95);
        // Counting gives one message for each tone with the number of wrong frames, not one
        // message a frame.
        int wrong = 0;
        for (const auto& f : inside)
            if (f.f0Hz <= 0.0f || ! c.reportedAt (f.f0Hz) || f.confidence < c.minConfidence)
                ++wrong;
        EXPECT_EQ (wrong, 0) << "of " << inside.size();
        // No single pitch is laid down for the 1500 Hz tone, so its notes aren't checked.
        if (c.hz < 1000.0)
        {
            ASSERT_EQ (r.notes.size(), 1u);
            EXPECT_NEAR (r.notes[0].centerMidi, midiOf ((float) c.hz), 0.05f);
            // The id is the start in milliseconds, and this note starts at 0.
            EXPECT_EQ (r.notes[0].id, 0);
            EXPECT_NEAR (r.notes[0].levelDb, 10.0 * std::log10 (0.125), 0.5);
        }
    }
}

// The candidates of one frame: the shorter of two near-equal lags is preferred, at most six, sorted.
TEST (PitchAnalysis, FrameCandidates)
{
    // The test fills inputFrame() with 2048 samples and then calls analyseFrame, which replaces
    // the candidates and returns the level. At 48 kHz that is 4.7 periods of 110 Hz, hence the
    // tolerance on the level.
    FrameAnalyser analyser (48000.0);
    std::vector<Candidate> candidates;
    // A 110 Hz tone: dips at 1, 2, 3... periods; the shortest one is best.
    for (int i = 0; i < 2048; ++i)
        analyser.inputFrame()[i] = 0.5f * (float) std::sin (twoPi * 110.0 * i / 48000.0);
    const float level = analyser.analyseFrame (candidates);
    EXPECT_NEAR (level, 10.0 * std::log10 (0.125), 0.3); // not whole periods
    ASSERT_FALSE (candidates.empty());
    EXPECT_LE (candidates.size(), 6u);
    int best = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (i > 0)
        {
            // Sorted by rising dip. The best candidate needn't be the first, since a shorter lag
            // wins over a slightly deeper dip, so it is found by its flag.
            EXPECT_LE (candidates[i - 1].dip, candidates[i].dip);
        }
        best += candidates[i].best ? 1 : 0;
        if (candidates[i].best)
        {
            EXPECT_NEAR (candidates[i].frequency, 110.0f, 0.5f);
        }
    }
    EXPECT_EQ (best, 1);

    // Quiet frames have no candidates.
    for (int i = 0; i < 2048; ++i)
        analyser.inputFrame()[i] *= 0.001f;
    // The factor 0.001 takes away 60 dB, from about -9 down to -69. The list still holds the
    // tone's candidates, so the call has to empty it.
    EXPECT_LT (analyser.analyseFrame (candidates), -55.0f);
    EXPECT_TRUE (candidates.empty());
}

namespace
{
// A frame track made by hand: f0 in Hz (0 unvoiced) and level per frame.
std::vector<Frame> track (int n, const std::function<double (int)>& midiAt, const std::function<float (int)>& levelAt)
{
    std::vector<Frame> frames ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // midiAt gives a MIDI number, with 0 or less for unvoiced. It is turned into Hz from 69 =
        // 440 Hz, so 57 becomes 220 Hz; unvoiced frames keep the defaults of f0 and confidence.
        const double m = midiAt (i);
        frames[(size_t) i].levelDb = levelAt (i);
        if (m > 0.0)
        {
            frames[(size_t) i].f0Hz = (float) (440.0 * std::pow (2.0, (m - 69.0) / 12.0));
            frames[(size_t) i].confidence = 0.9f;
        }
    }
    return frames;
}

// Turns start times back into frame numbers. Rounding is needed because a product such as 106 *
// 0.0025 may come out just below the whole frame, and a cast would then give 105.
std::vector<int> noteStarts (const std::vector<Note>& notes)
{
    std::vector<int> starts;
    for (const auto& n : notes)
        starts.push_back ((int) std::lround (n.start / hopSeconds));
    return starts;
}
} // namespace

// Runs, pitch and level splits, measurements and lead-ins on frame tracks made by hand.
TEST (PitchAnalysis, NoteSegmentationTable)
{
    auto flat = [] (int) { return -20.0f; };
    // Both ends are included. The values are captured by copy because the returned lambda outlives
    // the parameters.
    auto held = [] (double midi, int from, int to) { return [=] (int i) { return i >= from && i <= to ? midi : 0.0; }; };
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int> starts, ends; // first and last frame of each note
    };
    std::vector<Case> cases;
    cases.push_back ({ "one held note", track (200, held (57.0, 0, 199), flat), { 0 }, { 199 } });
    // Up to 5 unvoiced frames, 12.5 ms, are bridged; the next row shows that a sixth ends the
    // note.
    cases.push_back ({ "gap of 5 bridged",
                       track (200, [] (int i) { return i >= 100 && i < 105 ? 0.0 : 57.0; }, flat), { 0 }, { 199 } });
    cases.push_back ({ "gap of 6 ends the run",
                       track (200, [] (int i) { return i >= 100 && i < 106 ? 0.0 : 57.0; }, flat), { 0, 106 }, { 99, 199 } });
    // A glide of one semitone between two stable stretches splits where it crosses the midpoint.
    cases.push_back ({ "glide up",
                       track (240, [] (int i) { return i < 100 ? 57.0 : i < 120 ? 57.0 + (i - 100) / 20.0 : 58.0; }, flat),
                       { 0, 110 }, { 109, 239 } });
    // The pitch falls from 62 to 61 between frames 100 and 120 and passes 61.5 at frame 110, the
    // first frame of the second note.
    cases.push_back ({ "glide down",
                       track (240, [] (int i) { return i < 100 ? 62.0 : i < 120 ? 62.0 - (i - 100) / 20.0 : 61.0; }, flat),
                       { 0, 110 }, { 109, 239 } });
    // The steps are a quarter of a semitone in all, too little for a new note although both ends
    // are stable.
    cases.push_back ({ "a quarter tone is no split",
                       track (240, [] (int i) { return i < 100 ? 57.0 : i < 120 ? 57.0 + (i - 100) / 80.0 : 57.25; }, flat),
                       { 0 }, { 239 } });
    // The new note begins on the quiet frame itself. With the 8 dB row below, the limit is held
    // between 8 and 10 dB.
    cases.push_back ({ "10 dB level dip", track (200, held (57.0, 0, 199), [] (int i) { return i == 100 ? -30.0f : -20.0f; }),
                       { 0, 100 }, { 99, 199 } });
    cases.push_back ({ "8 dB dip is none", track (200, held (57.0, 0, 199), [] (int i) { return i == 100 ? -28.0f : -20.0f; }),
                       { 0 }, { 199 } });
    // The second dip comes 25 ms after the first split and makes no further note, so a quick
    // double dip doesn't leave a tiny one.
    cases.push_back ({ "two dips 10 frames apart",
                       track (300, held (57.0, 0, 299), [] (int i) { return i == 100 || i == 110 ? -30.0f : -20.0f; }),
                       { 0, 100 }, { 99, 299 } });
    // The dip falls on unvoiced frame 102. The split moves to the edges of the gap: the first note
    // ends at 99 and the second starts at 105, so neither holds unvoiced frames at the seam.
    cases.push_back ({ "a dip inside a bridged gap",
                       track (200, [] (int i) { return i >= 100 && i < 105 ? 0.0 : 57.0; },
                              [] (int i) { return i == 102 ? -30.0f : -20.0f; }),
                       { 0, 105 }, { 99, 199 } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = segmentNotes (c.frames);
        std::vector<int> ends;
        // The end time lies one hop after the last frame, hence the minus 1.
        for (const auto& n : notes)
            ends.push_back ((int) std::lround (n.end / hopSeconds) - 1);
        EXPECT_EQ (noteStarts (notes), c.starts);
        EXPECT_EQ (ends, c.ends);
        // The id follows from the start: frame 106 is 0.265 s and gives 265.
        for (const auto& n : notes)
            EXPECT_EQ (n.id, (int) std::lround (n.start * 1000.0));
    }
}

TEST (PitchAnalysis, NoteMeasurements)
{
    auto flat = [] (int) { return -20.0f; };
    // Vibrato of 50 cents at 5 Hz.
    const auto sung = track (
        400, [] (int i) { const double t = i * hopSeconds; return 60.0 + 0.5 * std::sin (twoPi * 5.0 * t); }, flat);
    // Takes the first and the last frame, both included, and the end of the previous note in
    // seconds. These 400 frames are one second, or five turns of the vibrato.
    const auto n = measureNote (sung, 0, 399, 0.0);
    EXPECT_NEAR (n.centerMidi, 60.0f, 0.15f);
    EXPECT_NEAR (n.vibratoHz, 5.0f, 0.5f);
    EXPECT_NEAR (n.vibratoCents, 50.0f, 12.0f);
    EXPECT_NEAR (n.levelDb, -20.0f, 1e-3f);
    // A drift of +40 cents over 1 s: the first and the last fifth lie about 0.8 s apart.
    const auto drifting = measureNote (track (400, [] (int i) { return 60.0 + 0.4 * i * hopSeconds; }, flat), 0, 399, 0.0);
    EXPECT_NEAR (drifting.driftCents, 32.0f, 5.0f);
    // A steady slope never swings back, so it must not count as vibrato.
    EXPECT_EQ (drifting.vibratoHz, 0.0f);
    // Quieter frames count less in the power mean.
    const auto mixed = measureNote (track (100, [] (int) { return 60.0; }, [] (int i) { return i < 50 ? -20.0f : -120.0f; }), 0, 99, 0.0);
    // Half of the frames have almost no power, so the mean power halves: -20 - 3.01 dB. An average
    // of the dB values would give -70.
    EXPECT_NEAR (mixed.levelDb, -20.0f - 10.0f * std::log10 (2.0f), 1e-3f);

    // Fewer than 10 stable frames: no drift, depth or rate.
    const auto shortNote = measureNote (sung, 0, 7, 0.0);
    EXPECT_EQ (shortNote.driftCents, 0.0f);
    EXPECT_EQ (shortNote.vibratoCents, 0.0f);
    EXPECT_EQ (shortNote.vibratoHz, 0.0f);
    EXPECT_GT (shortNote.centerMidi, 59.0f);

    // Clamping: a range past the end and one backwards.
    EXPECT_EQ (measureNote (sung, 390, 1000, 0.0).end, 400 * hopSeconds);
    // With its last frame before its first, the range becomes the first frame alone: 50 to 50,
    // ending at frame 51. In the line above, 1000 is cut to the last frame, 399.
    EXPECT_EQ (measureNote (sung, 50, 10, 0.0).end, 51 * hopSeconds);

    // Lead-in: audible unvoiced frames before the start, never before the previous note's end, at most 0.25 s.
    auto leadInOf = [&] (int gapFrames, float gapLevel, double previousEnd) {
        // The track has 50 voiced frames, the gap at its own level, and then the measured note of
        // 100 frames.
        const int start = 50 + gapFrames;
        const auto frames = track (start + 100, [=] (int i) { return i < 50 || i >= start ? 57.0 : 0.0; },
                                   [=] (int i) { return i < 50 || i >= start ? -20.0f : gapLevel; });
        return measureNote (frames, start, start + 99, previousEnd).leadIn;
    };
    EXPECT_NEAR (leadInOf (40, -30.0f, 50 * hopSeconds), 40 * hopSeconds, 1e-12);
    // The note starts at frame 90 and the previous one is said to end at 70, so 20 of the 40 gap
    // frames are left.
    EXPECT_NEAR (leadInOf (40, -30.0f, 70 * hopSeconds), 20 * hopSeconds, 1e-12);
    // The gap of 200 frames lasts 0.5 s and is cut to the limit of 0.25 s.
    EXPECT_NEAR (leadInOf (200, -30.0f, 0.0), 0.25, 1e-12);
    EXPECT_EQ (leadInOf (40, -60.0f, 0.0), 0.0);
    // In a segmented track the bound is the previous note's end.
    const auto two = segmentNotes (track (300, [] (int i) { return i < 100 || i >= 140 ? 57.0 : 0.0; },
                                          [] (int i) { return i < 100 || i >= 140 ? -20.0f : -30.0f; }));
    ASSERT_EQ (two.size(), 2u);
    EXPECT_NEAR (two[1].leadIn, two[1].start - two[0].end, 1e-12);
}

// The same samples give the same bits: twice in one process and four at once on threads.
TEST (PitchAnalysis, SameSamplesSameBits)
{
    const auto x = sungPhrase (3.0, 48000.0);
    const auto first = analyse (x, 48000.0);
    // With fewer than two notes, the comparison would hardly test the note fields.
    ASSERT_GT (first.notes.size(), 1u);
    EXPECT_TRUE (sameBits (first, analyse (x, 48000.0)));

    // Sized before the threads start, so each thread's reference stays valid and each writes to
    // its own element; x is shared but just read.
    std::vector<Result> results (4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back ([&x, &r] { r = analyse (x, 48000.0); });
    // All threads must be joined before the results are read.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_TRUE (sameBits (first, r));
}

// Sung voices on known contours, against aubio's yin on the same samples: as many frames within
// 20 cents and no octave errors on the steady parts.
TEST (PitchAnalysis, SungVoicesAgainstAubioYin)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        std::function<double (double)> hzAt;
        double breathDb;
    };
    // Builds a contour that swings 50 cents to either side of f0; the inner lambda keeps its own
    // copy of f0.
    auto vibrato = [] (double f0) {
        return [f0] (double t) { return f0 * std::pow (2.0, 0.5 / 12.0 * std::sin (twoPi * 5.5 * t)); };
    };
    // The glide rises evenly in cents: t = 1 s is halfway, at 200 * sqrt (1.5), about 245 Hz. In
    // the clean case the breath at -200 dB is practically absent.
    const Case cases[] = {
        { "80 Hz", vibrato (80.0), -20.0 },
        { "150 Hz", vibrato (150.0), -20.0 },
        { "220 Hz", vibrato (220.0), -20.0 },
        { "440 Hz", vibrato (440.0), -20.0 },
        { "880 Hz", vibrato (880.0), -20.0 },
        { "glide 200 to 300 Hz", [] (double t) { return 200.0 * std::pow (1.5, std::clamp ((t - 0.5) / 1.0, 0.0, 1.0)); }, -20.0 },
        { "clean 330 Hz", vibrato (330.0), -200.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto x = mireltest::renderVoice (c.hzAt, (int) (2.0 * rate), rate, false, c.breathDb);
        const auto ours = analyse (x, rate);
        int ourGood = 0, ourCount = 0, octaves = 0;
        for (size_t i = 0; i < ours.frames.size(); ++i)
        {
            const double t = (double) i * hopSeconds;
            if (t < 0.1 || t > 1.9)
                continue;
            ++ourCount;
            const float f = ours.frames[i].f0Hz;
            // An unvoiced frame gets a huge distance, so it lowers the share of good frames but,
            // by the f > 0 test below, isn't counted as an octave error.
            const float cents = f > 0.0f ? std::abs (centsBetween (f, c.hzAt (t))) : 1e9f;
            ourGood += cents <= 20.0f ? 1 : 0;
            // More than 600 cents off is nearer to an octave than to the true pitch.
            octaves += f > 0.0f && cents > 600.0f ? 1 : 0;
        }
        // A hop of 120 samples is 2.5 ms at 48 kHz, the same spacing as our frames.
        const auto yin = mireltest::aubioYinContour (x, rate, 2048, 120);
        int yinGood = 0, yinCount = 0;
        for (const auto& p : yin)
        {
            // The time of a yin point is in samples.
            const double t = p.time / rate;
            if (t < 0.1 || t > 1.9)
                continue;
            ++yinCount;
            yinGood += p.hz > 0.0 && std::abs (centsBetween (p.hz, c.hzAt (t))) <= 20.0f ? 1 : 0;
        }
        ASSERT_GT (ourCount, 0);
        ASSERT_GT (yinCount, 0);
        // Shares are compared and not counts, since the two methods may give different numbers of
        // frames.
        const double ourShare = (double) ourGood / ourCount, yinShare = (double) yinGood / yinCount;
        EXPECT_GE (ourShare + 1e-9, yinShare) << "ours " << ourShare << ", yin " << yinShare;
        // A bound of its own, so a poor yin result on some voice doesn't lower what is asked of
        // the analysis.
        EXPECT_GT (ourShare, 0.9);
        EXPECT_EQ (octaves, 0);
    }
}
