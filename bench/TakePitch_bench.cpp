#include "takes/analysis/PitchAnalysis.h"

#include "../tests/support/PitchContour.h"
#include "../tests/support/SungVoice.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

// The take's pitch analysis side by side with aubio's "yin" and "yinfft" (buffer 2048, hop 120 =
// 2.5 ms) on 60 s of sung voice at 48 kHz: notes of 1.2 s from 80 to 880 Hz with vibrato and breath
// noise 20-30 dB down, a short silence after every third. Each run reports the gross-error rate (a
// frame inside a note more than 50 cents off or unvoiced, or a frame in a silence voiced) and the
// CPU time per second of audio; the memory run the growth of the peak resident size per frame.
namespace
{
constexpr double rate = 48000.0;

struct Sung
{
    std::vector<float> audio;
    std::vector<double> hz; // per sample; 0 in the silences
};

const Sung& sung()
{
    static const Sung set = [] {
        Sung s;
        std::mt19937 rng (11);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        int index = 0;
        while (s.audio.size() < (size_t) (60.0 * rate))
        {
            mireltest::SungVoice voice;
            voice.f0 = 80.0 * std::pow (11.0, unit (rng)); // 80..880 Hz
            voice.vibratoCents = 30.0 + 50.0 * unit (rng);
            voice.vibratoHz = 5.0 + 1.5 * unit (rng);
            voice.breathDb = -20.0 - 10.0 * unit (rng);
            voice.openVowel = index % 2 == 1;
            const int n = (int) (1.2 * rate);
            const auto x = voice.render (n, rate, 100 + (unsigned) index);
            for (int i = 0; i < n; ++i)
            {
                s.audio.push_back (x[(size_t) i]);
                s.hz.push_back (voice.hzAt (i / rate));
            }
            if (++index % 3 == 0)
                for (int i = 0; i < (int) (0.25 * rate); ++i)
                {
                    s.audio.push_back (0.0f);
                    s.hz.push_back (0.0);
                }
        }
        return s;
    }();
    return set;
}

// A frame at input time t (seconds) and its reading; frames within 40 ms of a change of note or of
// silence are not counted.
struct Scored
{
    int counted = 0, gross = 0;

    void add (const Sung& s, double t, double hz)
    {
        const auto at = [&] (double u) { return s.hz[(size_t) std::clamp (u * rate, 0.0, (double) s.hz.size() - 1.0)]; };
        const double truth = at (t);
        for (double d : { -0.04, 0.04 })
            if ((at (t + d) > 0.0) != (truth > 0.0) || (truth > 0.0 && std::abs (std::log2 (at (t + d) / truth)) > 0.1))
                return;
        ++counted;
        if ((truth > 0.0) != (hz > 0.0) || (truth > 0.0 && std::abs (1200.0 * std::log2 (hz / truth)) > 50.0))
            ++gross;
    }
    double percent() const { return counted > 0 ? 100.0 * gross / counted : 0.0; }
};

double oursGross (const pitchanalysis::Result& r)
{
    Scored score;
    for (size_t i = 0; i < r.frames.size(); ++i)
        score.add (sung(), (double) i * pitchanalysis::hopSeconds, r.frames[i].f0Hz);
    return score.percent();
}

// yin's frame is voiced at a confidence of 0.8 or more; yinfft reports 0 Hz itself when unvoiced.
std::vector<mireltest::PitchPoint> runAubio (const char* method)
{
    constexpr unsigned hop = 120, window = 2048;
    const bool useConfidence = std::string (method) == "yin";
    const auto& x = sung().audio;
    auto* pitch = new_aubio_pitch (method, window, hop, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    aubio_pitch_set_silence (pitch, -55.0f);
    auto* in = new_fvec (hop);
    auto* out = new_fvec (1);
    std::vector<mireltest::PitchPoint> points;
    points.reserve (x.size() / hop + 1);
    for (size_t s = 0; s + hop <= x.size(); s += hop)
    {
        std::copy (x.begin() + (long) s, x.begin() + (long) (s + hop), in->data);
        aubio_pitch_do (pitch, in, out);
        const double hz = out->data[0];
        const bool voiced = hz >= 70.0 && hz <= 1000.0 && (! useConfidence || aubio_pitch_get_confidence (pitch) >= 0.8f);
        points.push_back ({ mireltest::frameCentre ((double) (s + hop), voiced ? hz : 0.0, rate, (int) window), voiced ? hz : 0.0 });
    }
    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    return points;
}

double aubioGross (const std::vector<mireltest::PitchPoint>& points)
{
    Scored score;
    for (const auto& p : points)
        score.add (sung(), p.time / rate, p.hz);
    return score.percent();
}

void setRate (benchmark::State& state)
{
    state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations() * sung().audio.size() / rate,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TakePitch_Ours (benchmark::State& state)
{
    const auto& x = sung().audio;
    double gross = 0.0;
    for (auto _ : state)
    {
        auto r = pitchanalysis::analysePitch (x.data(), (int) x.size(), rate, {});
        benchmark::DoNotOptimize (r.frames.data());
        state.PauseTiming();
        gross = oursGross (r);
        state.ResumeTiming();
    }
    state.counters["gross_err_%"] = gross;
    setRate (state);
}

template <const char* Method>
void BM_TakePitch_Aubio (benchmark::State& state)
{
    double gross = 0.0;
    for (auto _ : state)
    {
        auto points = runAubio (Method);
        benchmark::DoNotOptimize (points.data());
        state.PauseTiming();
        gross = aubioGross (points);
        state.ResumeTiming();
    }
    state.counters["gross_err_%"] = gross;
    setRate (state);
}
constexpr char yin[] = "yin";
constexpr char yinfft[] = "yinfft";

long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak resident growth of analyses of 15, 30 and 60 s, in that order: per frame it stays the same.
// The high-water mark is the whole process's: run it alone (--benchmark_filter=PeakMemory); the
// first step reads 0 when building the test audio peaked higher.
void BM_TakePitch_PeakMemory (benchmark::State& state)
{
    const auto& x = sung().audio;
    std::vector<double> perFrame;
    for (auto _ : state)
    {
        long previous = peakRssKb();
        int previousFrames = 0;
        perFrame.clear();
        for (double seconds : { 15.0, 30.0, 60.0 })
        {
            const int n = (int) std::min ((double) x.size(), seconds * rate);
            auto r = pitchanalysis::analysePitch (x.data(), n, rate, {});
            const long now = peakRssKb();
            perFrame.push_back (1024.0 * (double) (now - previous) / std::max (1, (int) r.frames.size() - previousFrames));
            previous = now;
            previousFrames = (int) r.frames.size();
        }
    }
    state.counters["bytes_per_frame_15s"] = perFrame[0];
    state.counters["bytes_per_frame_15_30s"] = perFrame[1];
    state.counters["bytes_per_frame_30_60s"] = perFrame[2];
}
} // namespace

BENCHMARK (BM_TakePitch_Ours)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_TEMPLATE (BM_TakePitch_Aubio, yin)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_TEMPLATE (BM_TakePitch_Aubio, yinfft)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_TakePitch_PeakMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
