/*
 * Renders synthetic sung phrases with note edits and judges the audio by measuring it again. A
 * phrase is analysed, edits are attached to the notes found, the edited phrase is rendered, and
 * the output is analysed a second time or compared with the input sample by sample. Outside the
 * planned ranges the output must equal the input bit for bit, and inside them pitch, harmonic
 * levels and loudness must match the edit. Further tests cover the render window, the number of
 * worker threads and cancelling.
 */
#include "takes/analysis/NoteShifter.h"

#include "support/SungVoice.h"
#include "support/Transients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace noterender;
using pitchanalysis::Note;

namespace
{
// Notes of 0.6 s with 0.35 s of silence before each and after the last.
std::vector<float> phrase (double rate, const std::vector<double>& hz, double vibratoCents = 30.0)
{
    return mireltest::sungPhrase (rate, hz, vibratoCents, 0.6, 0.35);
}

pitchanalysis::Result analyse (const std::vector<float>& x, double rate)
{
    return pitchanalysis::analysePitch (x.data(), (int) x.size(), rate, {});
}

// The note of `found` whose middle lies inside `note`.
const Note* noteAt (const std::vector<Note>& found, const Note& note)
{
    // Matching by the middle tolerates note edges that move a little when rendered audio is
    // analysed again. The pointer refers into `found`, which must outlive it; it is null when no
    // note matches.
    for (const auto& n : found)
        if (note.start <= 0.5 * (n.start + n.end) && 0.5 * (n.start + n.end) <= note.end)
            return &n;
    return nullptr;
}

TakeEdit::NoteEdit editOf (int id, float cents, float formant = 0.0f, float gain = 0.0f)
{
    TakeEdit::NoteEdit e;
    e.id = id;
    e.pitchShiftCents = cents;
    e.formantCents = formant;
    e.gainDb = gain;
    return e;
}

std::vector<float> render (const std::vector<float>& in, double rate, const pitchanalysis::Result& analysis,
                           const TakeEdit& edit, timestretch::SampleRange window = {}, int threads = noteRenderThreads())
{
    // The filler is a value the phrase does not hold, so a sample the renderer fails to write
    // shows up as a difference, even where the input is silent.
    std::vector<float> out (in.size(), 123.0f);
    EXPECT_TRUE (renderNoteEdits (in.data(), out.data(), (int) in.size(), rate, analysis, edit, {}, {}, window, threads));
    return out;
}

// Samples of the output that differ from the input outside the ranges.
int changedOutside (const std::vector<float>& in, const std::vector<float>& out,
                    const std::vector<timestretch::SampleRange>& ranges)
{
    int changed = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const bool inside = std::any_of (ranges.begin(), ranges.end(), [i] (const auto& r) {
            return (juce::int64) i >= r.start && (juce::int64) i < r.end;
        });
        // Comparing bytes is stricter than comparing values: it also tells 0.0f from -0.0f. Ranges
        // are half-open, so the sample at `end` already counts as outside.
        if (! inside && std::memcmp (&in[i], &out[i], sizeof (float)) != 0)
            ++changed;
    }
    return changed;
}

// The power spectrum in dB of the middle of a stretch, averaged over Hann frames of 2048.
std::vector<float> averageLevels (const std::vector<float>& x, double from, double to, double rate)
{
    juce::dsp::FFT fft (11);
    std::vector<double> power (1025, 0.0);
    // JUCE's real-only transform works in place and needs twice the FFT size: 2048 samples go in,
    // interleaved real and imaginary parts come out.
    std::vector<float> frame (4096);
    int frames = 0;
    for (auto s = (juce::int64) (from * rate); s + 2048 <= (juce::int64) (to * rate); s += 512, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int j = 0; j < 2048; ++j)
            frame[(size_t) j] = x[(size_t) (s + j)] * (float) (0.5 - 0.5 * std::cos (6.283185307179586 * j / 2048));
        fft.performRealOnlyForwardTransform (frame.data(), true);
        for (int k = 0; k < 1025; ++k)
            power[(size_t) k] += (double) frame[2 * (size_t) k] * frame[2 * (size_t) k]
                                 + (double) frame[2 * (size_t) k + 1] * frame[2 * (size_t) k + 1];
    }
    std::vector<float> levels (1025);
    // A stretch shorter than 2048 samples yields no frame, so the divisor is held at 1 or more.
    // The floor of 1e-20 turns empty bins into -200 dB, not minus infinity.
    for (int k = 0; k < 1025; ++k)
        levels[(size_t) k] = (float) (10.0 * std::log10 (std::max (power[(size_t) k] / std::max (frames, 1), 1e-20)));
    return levels;
}

double rmsDb (const std::vector<float>& x, double from, double to, double rate)
{
    double sum = 0.0;
    const auto a = (size_t) (from * rate), b = (size_t) (to * rate);
    for (size_t i = a; i < b; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (b - a));
}

// Power-weighted mean harmonic frequency.
double harmonicCentroid (const std::vector<float>& h, double f0)
{
    // Entry i is the harmonic i + 1. Two equally loud harmonics of 200 Hz give (200 + 400) / 2 =
    // 300 Hz.
    double weighted = 0.0, total = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        const double p = std::pow (10.0, h[i] / 10.0);
        weighted += p * (double) (i + 1) * f0;
        total += p;
    }
    return weighted / total;
}

// One held note without vibrato, its analysis, and the harmonic levels of its middle.
struct HeldNote
{
    std::vector<float> audio;
    pitchanalysis::Result analysis;
    double from = 0.0, to = 0.0;
    float f0 = 0.0f;
    double rate;

    // The order matters: the audio is analysed first, then the note's bounds and fundamental are
    // read from that analysis. Cutting 0.1 s from each end leaves about 0.4 s of steady tone,
    // clear of onset and release. f0 is the measured pitch, not the requested one, so harmonics
    // are looked for where they lie.
    HeldNote (double sampleRate, double hz) : rate (sampleRate)
    {
        audio = phrase (rate, { hz }, 0.0);
        analysis = analyse (audio, rate);
        EXPECT_EQ (analysis.notes.size(), 1u);
        from = note().start + 0.1;
        to = note().end - 0.1;
        f0 = 440.0f * std::exp2 ((note().centerMidi - 69.0f) / 12.0f);
    }

    const Note& note() const { return analysis.notes.at (0); }

    // Measures either the input or a render over the same stretch. `fundamental` must be the pitch
    // that x has, so a transposed render needs its shifted one.
    std::vector<float> harmonics (const std::vector<float>& x, float fundamental) const
    {
        const auto levels = averageLevels (x, from, to, rate);
        return measureHarmonics (levels.data(), fundamental, rate);
    }
};

// Linux lists the process's threads under /proc/self/task, with each name in `comm`. The kernel
// keeps at most 15 characters of a name, so a longer one would not match here.
int threadsNamed (const char* name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        std::getline (comm, line);
        count += line == name ? 1 : 0;
    }
    return count;
}
} // namespace

TEST (NoteShifter, MeasuresHarmonicsAtTheirPeaks)
{
    const double rate = 48000.0;
    // A flat floor with peaks at 10 dB on every multiple of 10 bins (234.375 Hz), one of them
    // between two bins.
    std::vector<float> levels (1025, -60.0f);
    for (int k = 10; k < 1024; k += 10)
        levels[(size_t) k] = 10.0f;
    levels[29] = levels[30] = 4.0f;
    const float f = (float) (10 * rate / 2048);
    const auto h = measureHarmonics (levels.data(), f, rate);
    ASSERT_EQ (h.size(), 34u); // 34 x 234.375 = 7968.75 Hz, the last under 8000 Hz
    EXPECT_FLOAT_EQ (h[0], 10.0f);
    // Equal maxima: the first; the parabola through (-60, 4, 4) peaks above 4 dB.
    EXPECT_GT (h[2], 4.0f);
    // Bins 28 to 30 hold -60, 4 and 4 dB. The parabola through them peaks half a bin above 29, at
    // 4 + 64 / 8 = 12 dB, well within both bounds.
    EXPECT_LT (h[2], 20.0f);
    // The search reaches 40 % of the fundamental to each side.
    levels[20] = -60.0f;
    // The second harmonic belongs at bin 20 and may be found from 16 to 24, so the peak moved to
    // bin 23 still counts. Its neighbours are equal, so the parabola leaves its 0 dB unchanged.
    levels[23] = 0.0f;
    EXPECT_FLOAT_EQ (measureHarmonics (levels.data(), f, rate)[1], 0.0f);
    // At 16 kHz the limit is 0.45 x rate: 7200 Hz.
    EXPECT_EQ (measureHarmonics (levels.data(), 1000.0f, 16000.0).size(), 7u);
    // No harmonics can be counted for a fundamental of 0 Hz, so the list is empty.
    EXPECT_TRUE (measureHarmonics (levels.data(), 0.0f, rate).empty());
}

// The 0.35 s of silence between notes is longer than the 0.2 s that would group them, so four
// edited notes give four ranges. An octave down takes the last note from 262 to 131 Hz, and the
// second analysis has to find each target within 5 cents.
TEST (NoteShifter, ShiftedNotesReadBackAtTheirTargets)
{
    const float shifts[] = { 100.0f, -300.0f, 700.0f, -1200.0f };
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto in = phrase (rate, { 220.0, 196.0, 247.0, 262.0 }, 10.0);
        const auto analysis = analyse (in, rate);
        ASSERT_EQ (analysis.notes.size(), 4u);
        TakeEdit edit;
        for (size_t k = 0; k < 4; ++k)
            edit.setNoteEdit (editOf (analysis.notes[k].id, shifts[k]));
        const auto out = render (in, rate, analysis, edit);
        const auto plan = buildNoteRenderPlan (analysis, {}, rate, (juce::int64) in.size(), edit);
        ASSERT_EQ (plan.renderRanges.size(), 4u);
        EXPECT_EQ (changedOutside (in, out, plan.renderRanges), 0);

        const auto again = analyse (out, rate);
        for (size_t k = 0; k < 4; ++k)
        {
            const auto& note = analysis.notes[k];
            const auto* shifted = noteAt (again.notes, note);
            ASSERT_NE (shifted, nullptr) << k;
            EXPECT_NEAR (shifted->centerMidi, note.centerMidi + shifts[k] / 100.0f, 0.05f) << k;
        }
    }
}

// Breath and air above the harmonics come through a shift whole: the grains of a lowered or
// raised voice would cut them into bursts at the pitch rate, heard as clicks above 16 kHz.
TEST (NoteShifter, AirAboveTheHarmonicsIsNotCutIntoBursts)
{
    constexpr double rate = 48000.0;
    std::vector<float> in;
    for (const double hz : { 110.0, 147.0, 196.0, 131.0 })
    {
        mireltest::SungVoice voice;
        voice.f0 = hz;
        voice.vibratoCents = 20.0;
        voice.breathDb = -40.0;
        // Seeding with the pitch gives each note its own noise but the same noise on every run.
        auto x = voice.render ((int) (1.2 * rate), rate, (unsigned) hz);
        mireltest::fadeEnds (x, (int) (0.03 * rate)); // the voice itself has no clicks
        in.insert (in.end(), x.begin(), x.end());
        in.insert (in.end(), (size_t) (0.3 * rate), 0.0f);
    }
    const auto analysis = analyse (in, rate);
    ASSERT_EQ (analysis.notes.size(), 4u);
    for (const float cents : { -700.0f, -300.0f, 300.0f })
    {
        SCOPED_TRACE (cents);
        TakeEdit edit;
        for (const auto& note : analysis.notes)
            edit.setNoteEdit (editOf (note.id, cents));
        const auto out = render (in, rate, analysis, edit);
        const auto plan = buildNoteRenderPlan (analysis, {}, rate, (juce::int64) in.size(), edit);
        std::vector<mireltest::SampleSpan> spans;
        for (const auto& r : plan.renderRanges)
            spans.push_back ({ r.start, r.end });
        const auto n = (int64_t) in.size();
        // The input must count zero in the same spans first; after that, a transient found in the
        // output can only come from rendering.
        ASSERT_EQ (mireltest::countTransients (in.data(), n, rate, spans).count, 0);
        EXPECT_EQ (mireltest::countTransients (out.data(), n, rate, spans).count, 0);
    }
}

TEST (NoteShifter, FormantAndGainEditsKeepThePitch)
{
    const double rate = 48000.0;
    const HeldNote held (rate, 196.0);
    const auto& note = held.note();
    const auto inHarmonics = held.harmonics (held.audio, held.f0);

    struct Case
    {
        float formant, gain;
        double centroidRatioMin, centroidRatioMax;
    };
    // A formant shift of 300 cents scales the resonances by 2^(300 / 1200) = 1.19, and -300 cents
    // by 0.84. The bounds are wide around these because the centroid depends on which harmonics
    // meet the moved resonances. Gain alone changes all harmonics equally, so its ratio stays near
    // 1.
    for (const Case c : { Case { 300.0f, 0.0f, 1.08, 1.35 }, Case { 0.0f, -6.0f, 0.98, 1.02 }, Case { -300.0f, 0.0f, 0.7, 0.93 } })
    {
        SCOPED_TRACE (testing::Message() << c.formant << " cents, " << c.gain << " dB");
        TakeEdit edit;
        edit.setNoteEdit (editOf (note.id, 0.0f, c.formant, c.gain));
        const auto out = render (held.audio, rate, held.analysis, edit);
        const auto again = analyse (out, rate);
        const auto* shifted = noteAt (again.notes, note);
        ASSERT_NE (shifted, nullptr);
        EXPECT_NEAR (shifted->centerMidi, note.centerMidi, 0.05f);

        // Both spectra are read at the same fundamental, which is valid because these edits leave
        // the pitch alone.
        const double ratio = harmonicCentroid (held.harmonics (out, held.f0), held.f0) / harmonicCentroid (inHarmonics, held.f0);
        EXPECT_GT (ratio, c.centroidRatioMin);
        EXPECT_LT (ratio, c.centroidRatioMax);
        if (c.gain != 0.0f) // a formant shift moves the resonances, and the level with them
        {
            EXPECT_NEAR (rmsDb (out, held.from, held.to, rate) - rmsDb (held.audio, held.from, held.to, rate), c.gain, 0.2);
        }
    }
}

TEST (NoteShifter, TransposedNotesKeepTheVoicesHarmonicEnvelope)
{
    const double rate = 48000.0;
    struct Case
    {
        double hz;
        float cents;
        bool corrected; // false: under 3 x 48000 / 2048 Hz, the spectral stage leaves it
    };
    // The limit is 70.3 Hz. The first note goes from 330 to about 247 Hz and stays above it; the
    // second goes from 100 to 50 Hz and falls below, although its sung pitch does not.
    for (const Case c : { Case { 330.0, -500.0f, true }, Case { 100.0, -1200.0f, false } })
    {
        SCOPED_TRACE (c.hz);
        const HeldNote held (rate, c.hz);
        TakeEdit edit;
        edit.setNoteEdit (editOf (held.note().id, c.cents));
        const auto plan = buildNoteRenderPlan (held.analysis, {}, rate, (juce::int64) held.audio.size(), edit);
        ASSERT_EQ (plan.renderRanges.size(), 1u);

        const float G = held.f0, H = G * std::exp2 (c.cents / 1200.0f);
        const auto hO = held.harmonics (held.audio, G);
        const auto shifted = [&] (bool spectral) {
            // Starts as a copy of the input because shiftNoteRange is called directly for one
            // range here, so the samples outside it need their values beforehand. The context
            // holds pointers to the plan, the analysis and both buffers, which must all outlive
            // the call.
            std::vector<float> out (held.audio);
            RenderContext ctx;
            ctx.sampleRate = rate;
            ctx.length = (juce::int64) out.size();
            ctx.frames = &held.analysis.frames;
            ctx.pitchCurve = &plan.pitchCurve;
            ctx.formantCurve = &plan.formantCurve;
            ctx.gainCurve = &plan.gainCurve;
            ctx.input = held.audio.data();
            ctx.output = out.data();
            ctx.edgeFade = (int) (rate * 0.008);
            ctx.spectralStage = spectral;
            shiftNoteRange (ctx, plan.renderRanges[0]);
            return out;
        };
        // The worst distance below 4 kHz of the shifted harmonics from the input's envelope
        // (linear between its harmonics).
        const auto worstDb = [&] (const std::vector<float>& out) {
            const auto hS = held.harmonics (out, H);
            double worst = 0.0;
            for (size_t i = 0; i < hS.size() && (double) (i + 1) * H <= 4000.0; ++i)
            {
                // P is the place of the shifted harmonic on the input's harmonic list. With H / G
                // = 0.749 the fourth one lies at 4 x 0.749 - 1 = 1.997, almost at hO[2]. The first
                // gives -0.251 and is clamped to hO[0], as the envelope has no point below the
                // input's fundamental.
                const double P = (double) (i + 1) * H / G - 1.0;
                const int q = std::clamp ((int) P, 0, (int) hO.size() - 2);
                const double envelope = hO[(size_t) q] + (hO[(size_t) q + 1] - hO[(size_t) q]) * std::clamp (P - q, 0.0, 1.0);
                worst = std::max (worst, std::abs (hS[i] - envelope));
            }
            return worst;
        };
        const auto with = shifted (true), without = shifted (false);
        if (c.corrected)
        {
            // The second check shows that the first means something: without the spectral stage
            // the same shift misses the envelope by more than 3 dB.
            EXPECT_LT (worstDb (with), 3.0);
            EXPECT_GT (worstDb (without), 3.0);
        }
        else
        {
            EXPECT_EQ (std::memcmp (with.data(), without.data(), with.size() * sizeof (float)), 0);
        }
    }
}

TEST (NoteShifter, WindowsChooseTheRanges)
{
    const double rate = 48000.0;
    const auto in = phrase (rate, { 220.0, 247.0, 262.0 });
    const auto analysis = analyse (in, rate);
    ASSERT_EQ (analysis.notes.size(), 3u);
    TakeEdit edit;
    for (const auto& n : analysis.notes)
        edit.setNoteEdit (editOf (n.id, 200.0f));
    const auto ranges = buildNoteRenderPlan (analysis, {}, rate, (juce::int64) in.size(), edit).renderRanges;
    ASSERT_EQ (ranges.size(), 3u);

    struct Case
    {
        const char* name;
        TakeEdit edit;
        timestretch::SampleRange window;
        std::vector<timestretch::SampleRange> rendered;
    };
    // Windows are half-open and select whole ranges. One that starts at a range's end and stops at
    // the next one's start touches neither, while a single shared sample is enough to render a
    // range in full. With nothing selected the output still has to be a full copy of the input.
    const Case cases[] = {
        { "no note edits", TakeEdit {}, {}, {} },
        { "an empty window: every range", edit, {}, ranges },
        { "a window between two ranges", edit, { ranges[0].end, ranges[1].start }, {} },
        { "a window touching the second range", edit, { ranges[1].start + 10, ranges[1].start + 11 }, { ranges[1] } },
        { "a window over the last two", edit, { ranges[1].end - 1, (juce::int64) in.size() }, { ranges[1], ranges[2] } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = render (in, rate, analysis, c.edit, c.window);
        EXPECT_EQ (changedOutside (in, out, c.rendered), 0);
        for (const auto& r : c.rendered)
        {
            int changed = 0;
            for (auto i = r.start; i < r.end; ++i)
                changed += in[(size_t) i] != out[(size_t) i] ? 1 : 0;
            // Some rendered samples may happen to equal the input, for instance in silence, so
            // more than half must differ, not all.
            EXPECT_GT (changed, (int) (r.end - r.start) / 2);
        }
    }
}

TEST (NoteShifter, WorkerCountsGiveTheSameBitsAndACancelStopsThemAll)
{
    const double rate = 44100.0;
    const auto in = phrase (rate, { 200.0, 230.0, 260.0, 180.0, 300.0, 210.0 });
    const auto analysis = analyse (in, rate);
    ASSERT_EQ (analysis.notes.size(), 6u);
    TakeEdit edit;
    // Mixes shifts up and down with one formant and one gain edit, so the workers get ranges with
    // different kinds of work.
    for (size_t k = 0; k < analysis.notes.size(); ++k)
        edit.setNoteEdit (editOf (analysis.notes[k].id, k % 2 == 0 ? 300.0f : -400.0f, k == 2 ? 200.0f : 0.0f,
                                  k == 3 ? -3.0f : 0.0f));
    const auto one = render (in, rate, analysis, edit, {}, 1);
    for (int threads : { 4, 8 })
    {
        const auto many = render (in, rate, analysis, edit, {}, threads);
        EXPECT_EQ (std::memcmp (one.data(), many.data(), one.size() * sizeof (float)), 0) << threads;
    }

    // A cancel after the third range has been handed out: ranges already started finish.
    for (int threads : { 1, 4 })
    {
        // Atomic because several workers may ask at the same time.
        std::atomic<int> asked { 0 };
        std::vector<float> out (in.size());
        const bool done = renderNoteEdits (in.data(), out.data(), (int) in.size(), rate, analysis, edit,
                                           [&] { return asked.fetch_add (1) >= 3; }, {}, {}, threads);
        EXPECT_FALSE (done) << threads;
        // Workers must have ended by the time the call returns, not merely been told to stop.
        EXPECT_EQ (threadsNamed ("Note render"), 0);
        // The first three questions (0, 1, 2) are answered no. After that each worker may ask once
        // more, hear yes and stop, so one thread asks at most 4 times and four threads at most 7.
        EXPECT_LE (asked.load(), 3 + threads) << threads;
    }
}
