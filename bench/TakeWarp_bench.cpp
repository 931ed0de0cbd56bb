/*
 * Times the note warp and the beat finder against SoundTouch and aubio on synthetic audio that is
 * built once and then shared. voice() and backing() each fill a function-local static on their
 * first call, and the benchmarks make that call before their timed loops, so synthesis stays out
 * of the figures. The three warp benchmarks report the same counter, CPU time per second of warped
 * audio, which makes a whole take, a single region and SoundTouch comparable although they handle
 * different lengths. The two beat benchmarks report the tempo they found, so a speed difference
 * can be read beside the result.
 */
#include "takes/analysis/Beats.h"
#include "takes/analysis/TimeWarp.h"

#include "../tests/support/SungVoice.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>
#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <random>
#include <vector>

// The note timing warp beside SoundTouch's WSOLA (setTempo) on the same voice, and the backing's
// beat grid beside aubio's tempo tracker on the same backing, in one run: a 3-minute take at
// 48 kHz with 30 re-timed notes; re-timing per second of warped audio; 4 minutes of backing.
namespace
{
constexpr double rate = 48000.0;

const std::vector<float>& voice()
{
    static const std::vector<float> x = [] {
        mireltest::SungVoice v;
        v.f0 = 196.0;
        v.breathDb = -30.0;
        return v.render ((int) (180.0 * rate), rate);
    }();
    return x;
}

// 60 notes of 2 s with 1 s between them; every second one re-timed.
struct Timed
{
    // Each NoteTime in edit names one of these notes by its id.
    std::vector<pitchanalysis::Note> notes;
    TakeEdit edit;
};

const Timed& timed()
{
    static const Timed t = [] {
        Timed out;
        // The fixed seed repeats the same shifts and stretches in each run, so times can be
        // compared between runs.
        std::mt19937 rng (3);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        for (int i = 0; i < 60; ++i)
        {
            pitchanalysis::Note n;
            // The last note, i = 59, runs from 177.5 to 179.5 s and so still lies inside the 180 s
            // voice.
            n.start = 0.5 + 3.0 * i;
            n.end = n.start + 2.0;
            n.id = (int) std::lround (n.start * 1000.0);
            out.notes.push_back (n);
            if (i % 2 == 0)
            {
                TakeEdit::NoteTime nt;
                nt.id = n.id;
                // The shift lies between -100 and 100 ms and the stretch between 0.7 and 1.3, so a
                // 2 s note comes out 1.4 to 2.6 s long.
                nt.shiftMs = (float) (200.0 * (unit (rng) - 0.5));
                nt.stretch = (float) (0.7 + 0.6 * unit (rng));
                out.edit.noteTimes.push_back (nt);
            }
        }
        return out;
    }();
    return t;
}

void BM_TakeWarp_WholeTake (benchmark::State& state)
{
    const auto& x = voice();
    const auto warp = timestretch::buildTimeWarp (timed().notes, timed().edit, x.size() / rate);
    std::vector<float> out (x.size());
    // Counts just the samples inside warped regions, so the untouched gaps don't flatter the cost
    // per warped second.
    juce::int64 warpedSamples = 0;
    for (const auto& r : timestretch::warpedRegions (warp, rate, (juce::int64) x.size()))
        warpedSamples += r.end - r.start;
    for (auto _ : state)
    {
        timestretch::applyTimeWarp (x.data(), out.data(), (int) x.size(), rate, warp, {}, {});
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["warped_s"] = warpedSamples / rate;
    // The value is the warped seconds done in all iterations; kIsRate divides it by the CPU time
    // and kInvert turns that over. Three passes of 60 warped seconds in 1.8 s of CPU would give
    // 1.8 / 180 = 0.01.
    state.counters["cpu_per_warped_s"] = benchmark::Counter ((double) state.iterations() * warpedSamples / rate,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One region of 10 s stretched by 1.25, against SoundTouch at tempo 0.8 on the same 8 s.
void BM_TakeWarp_Region (benchmark::State& state)
{
    const auto& x = voice();
    pitchanalysis::Note n;
    n.start = 1.0;
    n.end = 9.0;
    // The start in milliseconds, as timed() forms its ids.
    n.id = 1000;
    TakeEdit edit;
    TakeEdit::NoteTime nt;
    nt.id = n.id;
    nt.stretch = 1.25f;
    edit.noteTimes.push_back (nt);
    const int length = (int) (20.0 * rate);
    const auto warp = timestretch::buildTimeWarp ({ n }, edit, length / rate);
    const auto regions = timestretch::warpedRegions (warp, rate, length);
    std::vector<float> out (x.begin(), x.begin() + length);
    for (auto _ : state)
    {
        // front() needs a non-empty list, so the edit above has to yield at least one region.
        timestretch::renderWarpedRegion (x.data(), out.data(), length, rate, warp, regions.front());
        benchmark::DoNotOptimize (out.data());
    }
    // Taken from the region itself, so the counter follows the length really rendered.
    const double seconds = (regions.front().end - regions.front().start) / rate;
    state.counters["cpu_per_warped_s"] = benchmark::Counter ((double) state.iterations() * seconds,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TakeWarp_SoundTouch (benchmark::State& state)
{
    const auto& x = voice();
    const int in = (int) (8.0 * rate);
    // Tempo 0.8 turns 8 s into 8 / 0.8 = 10 s; room for 16 s lets the single receiveSamples call
    // below take it all.
    std::vector<float> out ((size_t) (in * 2));
    for (auto _ : state)
    {
        // A new object for each pass, so no samples or state carry over; its set-up is part of the
        // time.
        soundtouch::SoundTouch touch;
        touch.setSampleRate ((uint) rate);
        touch.setChannels (1);
        touch.setTempo (0.8);
        // Skips the first second, so the input is the same 1 to 9 s that BM_TakeWarp_Region
        // stretches.
        touch.putSamples (x.data() + (size_t) rate, (uint) in);
        // Pushes out what is still held in the processing pipeline; without it the end of the
        // output would be missing.
        touch.flush();
        const uint got = touch.receiveSamples (out.data(), (uint) out.size());
        benchmark::DoNotOptimize (got);
    }
    state.counters["cpu_per_warped_s"] = benchmark::Counter ((double) state.iterations() * 10.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::vector<float>& backing()
{
    // Kick-like thumps at 118 BPM over a chord: 4 minutes.
    static const std::vector<float> x = [] {
        std::vector<float> b ((size_t) (240.0 * rate));
        const double period = 60.0 / 118.0;
        for (size_t i = 0; i < b.size(); ++i)
        {
            const double t = i / rate;
            // Seconds since the last beat. The period is about 0.508 s, by which time exp (-30 *
            // since) has fallen to about 2e-7, so each thump has died away before the next starts
            // from zero.
            const double since = std::fmod (t, period);
            b[i] = (float) (0.5 * std::exp (-since * 30.0) * std::sin (6.283185307179586 * 60.0 * since)
                            + 0.05 * (std::sin (6.283185307179586 * 220.0 * t) + std::sin (6.283185307179586 * 277.2 * t)));
        }
        return b;
    }();
    return x;
}

void BM_TakeBeats_Ours (benchmark::State& state)
{
    const auto& x = backing();
    double bpm = 0.0;
    for (auto _ : state)
    {
        const auto beats = timestretch::detectBeats (x.data(), (int) x.size(), rate);
        // A period of 0 would divide by zero, so it is reported as 0 BPM.
        bpm = beats.period > 0.0 ? 60.0 / beats.period : 0.0;
    }
    state.counters["bpm"] = bpm;
}

void BM_TakeBeats_AubioTempo (benchmark::State& state)
{
    const auto& x = backing();
    constexpr unsigned window = 1024, hop = 512;
    double bpm = 0.0;
    for (auto _ : state)
    {
        // The tracker keeps state between hops, so each pass starts with a new one.
        auto* tempo = new_aubio_tempo ("default", window, hop, (uint_t) rate);
        auto* in = new_fvec (hop);
        auto* out = new_fvec (1);
        // Feeds whole hops only; 11,520,000 samples make exactly 22,500 hops of 512, so no tail is
        // dropped.
        for (size_t s = 0; s + hop <= x.size(); s += hop)
        {
            std::copy (x.begin() + (long) s, x.begin() + (long) (s + hop), in->data);
            aubio_tempo_do (tempo, in, out);
        }
        bpm = aubio_tempo_get_bpm (tempo);
        del_fvec (out);
        del_fvec (in);
        del_aubio_tempo (tempo);
    }
    state.counters["bpm"] = bpm;
}
} // namespace

BENCHMARK (BM_TakeWarp_WholeTake)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_TakeWarp_Region)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_TakeWarp_SoundTouch)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_TakeBeats_Ours)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_TakeBeats_AubioTempo)->Unit (benchmark::kMillisecond)->Iterations (3);
