#include "takes/analysis/NoteShifter.h"

#include "../tests/support/SungVoice.h"
#include "../tests/support/Transients.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

// The note shifter on a 3-minute take at 48 kHz (sung notes of 1.2 s from 110 to 440 Hz with
// vibrato and breath noise, 0.3 s of silence between), every note shifted by +300 or -300 cents
// in turn, beside Rubber Band (offline, high-quality pitch, formants preserved) shifting the same
// render ranges by the same amounts. Each run reports the wall time per second of audio and the
// pitch error of the shifted notes, read back by the take's analysis, against their targets.
// BM_NoteShifterTransients counts the clicks inside the shifted notes of a 60 s segment (every note
// moved by -7, -3, -1, +1, +3 or +7 semitones) in the render, in the render without its spectral
// stage and in Rubber Band's, beside those of the unshifted voice in the same places.
namespace
{
constexpr double rate = 48000.0;

struct Take
{
    std::vector<float> audio;
    pitchanalysis::Result analysis;
    TakeEdit edit;
    std::vector<timestretch::SampleRange> ranges;
    std::vector<float> rangeCents;
};

// Sung notes of 1.2 s from 110 to 440 Hz with vibrato and breath noise, 0.3 s of silence after
// each, `seconds` long; with softEnds every note fades in and out over 30 ms.
std::vector<float> sungNotes (double seconds, unsigned drawSeed, unsigned voiceSeed, double breathDb, bool softEnds)
{
    std::vector<float> audio;
    std::mt19937 rng (drawSeed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int index = 0; audio.size() < (size_t) (seconds * rate); ++index)
    {
        mireltest::SungVoice voice;
        voice.f0 = 110.0 * std::pow (4.0, unit (rng));
        voice.vibratoCents = 10.0 + 20.0 * unit (rng);
        voice.vibratoHz = 5.0 + unit (rng);
        voice.breathDb = breathDb;
        voice.openVowel = index % 2 == 1;
        auto x = voice.render ((int) (1.2 * rate), rate, voiceSeed + (unsigned) index);
        if (softEnds)
            mireltest::fadeEnds (x, (int) (0.03 * rate));
        audio.insert (audio.end(), x.begin(), x.end());
        audio.insert (audio.end(), (size_t) (0.3 * rate), 0.0f);
    }
    audio.resize ((size_t) (seconds * rate));
    return audio;
}

// Rubber Band (offline, formants preserved, with the engine `options` name) shifting each range
// by its cents; the audio elsewhere as it is.
std::vector<float> shiftWithRubberBand (const std::vector<float>& audio, const std::vector<timestretch::SampleRange>& ranges,
                                        const std::vector<float>& cents, int options)
{
    using S = RubberBand::RubberBandStretcher;
    std::vector<float> out = audio;
    for (size_t k = 0; k < ranges.size(); ++k)
    {
        const auto& r = ranges[k];
        const size_t len = (size_t) (r.end - r.start);
        S stretcher ((size_t) rate, 1, S::OptionProcessOffline | S::OptionFormantPreserved | options, 1.0,
                     std::exp2 (cents[k] / 1200.0));
        stretcher.setExpectedInputDuration (len);
        const float* in[] = { audio.data() + r.start };
        stretcher.study (in, len, true);
        stretcher.process (in, len, true);
        size_t got = 0;
        std::vector<float> block (len);
        while (got < len && stretcher.available() > 0)
        {
            float* dest[] = { block.data() + got };
            got += stretcher.retrieve (dest, std::min ((size_t) stretcher.available(), len - got));
        }
        std::copy (block.begin(), block.begin() + (long) got, out.begin() + r.start);
    }
    return out;
}

const Take& take()
{
    static const Take t = [] {
        Take s;
        s.audio = sungNotes (180.0, 5, 50, -30.0, false);
        s.analysis = pitchanalysis::analysePitch (s.audio.data(), (int) s.audio.size(), rate, {});
        for (size_t k = 0; k < s.analysis.notes.size(); ++k)
        {
            TakeEdit::NoteEdit e;
            e.id = s.analysis.notes[k].id;
            e.pitchShiftCents = k % 2 == 0 ? 300.0f : -300.0f;
            s.edit.setNoteEdit (e);
        }
        const auto plan = noterender::buildNoteRenderPlan (s.analysis, {}, rate, (juce::int64) s.audio.size(), s.edit);
        s.ranges = plan.renderRanges;
        for (const auto& r : s.ranges)
        {
            // The shift of the range's notes (each range holds one note here).
            const auto mid = (size_t) ((r.start + r.end) / 2);
            s.rangeCents.push_back (plan.pitchCurve[std::min (mid * 400 / (size_t) rate, plan.pitchCurve.size() - 1)]);
        }
        return s;
    }();
    return t;
}

// Median and 90th percentile of |cents| between each shifted note and its target.
void reportPitchError (benchmark::State& state, const std::vector<float>& out)
{
    const auto& t = take();
    const auto again = pitchanalysis::analysePitch (out.data(), (int) out.size(), rate, {});
    std::vector<double> errors;
    int missing = 0;
    for (const auto& note : t.analysis.notes)
    {
        const auto* e = t.edit.findNoteEdit (note.id);
        const pitchanalysis::Note* found = nullptr;
        for (const auto& n : again.notes)
            if (note.start <= 0.5 * (n.start + n.end) && 0.5 * (n.start + n.end) <= note.end)
                found = &n;
        if (found == nullptr)
            ++missing;
        else
            errors.push_back (std::abs (100.0 * (found->centerMidi - note.centerMidi) - e->pitchShiftCents));
    }
    std::sort (errors.begin(), errors.end());
    if (! errors.empty())
    {
        state.counters["median_cents_error"] = errors[errors.size() / 2];
        state.counters["p90_cents_error"] = errors[errors.size() * 9 / 10];
    }
    state.counters["notes"] = (double) t.analysis.notes.size();
    state.counters["notes_missed"] = missing;
}

void setTimePerSecond (benchmark::State& state, double seconds)
{
    state.counters["ms_per_audio_s"] = 1000.0 * seconds / (double) state.iterations() / (take().audio.size() / rate);
}
} // namespace

static void BM_NoteShifter (benchmark::State& state)
{
    const auto& t = take();
    const int threads = state.range (0) == 0 ? noterender::noteRenderThreads() : (int) state.range (0);
    std::vector<float> out (t.audio.size());
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        noterender::renderNoteEdits (t.audio.data(), out.data(), (int) out.size(), rate, t.analysis, t.edit, {}, {}, {},
                                     threads);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (out.data());
    }
    setTimePerSecond (state, seconds);
    state.counters["threads"] = threads;
    reportPitchError (state, out);
}
// 0: the render's own thread count.
BENCHMARK (BM_NoteShifter)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

static void BM_NoteShifterRubberBand (benchmark::State& state)
{
    const auto& t = take();
    std::vector<float> out (t.audio.size());
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        out = shiftWithRubberBand (t.audio, t.ranges, t.rangeCents, RubberBand::RubberBandStretcher::OptionPitchHighQuality);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (out.data());
    }
    setTimePerSecond (state, seconds);
    reportPitchError (state, out);
}
BENCHMARK (BM_NoteShifterRubberBand)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

namespace
{
struct Segment
{
    std::vector<float> audio;
    pitchanalysis::Result analysis;
};

const Segment& segment()
{
    static const Segment s = [] {
        Segment g;
        g.audio = sungNotes (60.0, 11, 90, -40.0, true);
        g.analysis = pitchanalysis::analysePitch (g.audio.data(), (int) g.audio.size(), rate, {});
        return g;
    }();
    return s;
}

// Every note of the segment moved by `cents`: 0 the render, 1 the render without its spectral
// stage, 2 Rubber Band R3 (offline, formants preserved) over the same ranges.
std::vector<float> shiftedSegment (int cents, int mode, std::vector<mireltest::SampleSpan>& spans)
{
    const auto& g = segment();
    const auto n = (int) g.audio.size();
    TakeEdit edit;
    for (const auto& note : g.analysis.notes)
    {
        TakeEdit::NoteEdit e;
        e.id = note.id;
        e.pitchShiftCents = (float) cents;
        edit.setNoteEdit (e);
    }
    const auto plan = noterender::buildNoteRenderPlan (g.analysis, {}, rate, n, edit);
    spans.clear();
    for (const auto& r : plan.renderRanges)
        spans.push_back ({ r.start, r.end });
    if (mode == 2)
        return shiftWithRubberBand (g.audio, plan.renderRanges, std::vector<float> (plan.renderRanges.size(), (float) cents),
                                    RubberBand::RubberBandStretcher::OptionEngineFiner);
    noterender::RenderContext ctx;
    ctx.sampleRate = rate;
    ctx.length = n;
    ctx.frames = &g.analysis.frames;
    ctx.pitchCurve = &plan.pitchCurve;
    ctx.formantCurve = &plan.formantCurve;
    ctx.gainCurve = &plan.gainCurve;
    std::vector<float> out = g.audio;
    ctx.input = g.audio.data();
    ctx.output = out.data();
    ctx.edgeFade = std::max ((int) (rate * 0.008), 1);
    ctx.spectralStage = mode == 0;
    for (const auto& r : plan.renderRanges)
        noterender::shiftNoteRange (ctx, r);
    return out;
}
} // namespace

static void BM_NoteShifterTransients (benchmark::State& state)
{
    const int cents = (int) state.range (0), mode = (int) state.range (1);
    std::vector<mireltest::SampleSpan> spans;
    std::vector<float> out;
    for (auto _ : state)
    {
        out = shiftedSegment (cents, mode, spans);
        benchmark::DoNotOptimize (out.data());
    }
    const auto& g = segment();
    const auto n = (int64_t) out.size();
    const auto counted = mireltest::countTransients (out.data(), n, rate, spans);
    const auto before = mireltest::countTransients (g.audio.data(), n, rate, spans);
    state.counters["transients_per_min"] = counted.perMinute();
    state.counters["input_transients_per_min"] = before.perMinute();
    state.counters["shifted_s"] = counted.seconds;
    state.SetLabel (mode == 0 ? "render" : mode == 1 ? "render without spectral stage" : "Rubber Band R3");
}
BENCHMARK (BM_NoteShifterTransients)
    ->ArgsProduct ({ { -700, -300, -100, 100, 300, 700 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);
