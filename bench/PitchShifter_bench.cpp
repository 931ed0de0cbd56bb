// The PSOLA shifter next to Rubber Band's real-time stretcher (both engines) and SoundTouch,
// all shifting the same sung vowel by the same ratio. Each row reports its cost per sample,
// its share of one core at 48 kHz, its cost relative to the PSOLA shifter, its latency and the
// pitch error of its output (median fundamental by the project's detector). The moving rows
// shift a sung note with a +-50-cent vibrato and a voice gliding a fifth in 200 ms by several
// ratios, and compare the output's pitch contour frame by frame with the input's times the
// ratio at the latency-compensated time (the project's detector and aubio's "yin"): median
// error, the delay at which the output contour fits best (against the engine's reported
// latency) and the rms error at that delay.
#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"

#include "../tests/support/PitchContour.h"
#include "../tests/support/SpokenVoice.h"
#include "../tests/support/SungVoice.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>
#include <algorithm>
#include <ctime>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double voiceHz = 220.0;
const double shiftRatio = std::pow (2.0, 4.0 / 12.0); // a major third up

// A sung vowel: glottal pulses through three formants.
const std::vector<float>& voice()
{
    static const std::vector<float> signal = [] {
        const int n = (int) (4.0 * rate);
        std::vector<float> x ((size_t) n);
        struct Resonator
        {
            double g, a1, a2, y1 = 0, y2 = 0;
        };
        std::vector<Resonator> tract;
        for (auto [hz, bw] : { std::pair { 500.0, 80.0 }, { 1500.0, 100.0 }, { 2500.0, 150.0 } })
        {
            const double r = std::exp (-M_PI * bw / rate);
            const double a1 = -2.0 * r * std::cos (2.0 * M_PI * hz / rate), a2 = r * r;
            tract.push_back ({ 1.0 + a1 + a2, a1, a2 });
        }
        double phase = 0.0, lastFlow = 0.0, peak = 1e-9;
        std::vector<double> y ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double flow = phase < 0.42 ? 0.5 * (1.0 - std::cos (M_PI * phase / 0.42))
                              : phase < 0.58 ? std::cos (M_PI * (phase - 0.42) / 0.32)
                                             : 0.0;
            double v = (flow - lastFlow) * rate / voiceHz;
            lastFlow = flow;
            for (auto& f : tract)
            {
                const double out = f.g * v - f.a1 * f.y1 - f.a2 * f.y2;
                f.y2 = f.y1;
                f.y1 = out;
                v = out;
            }
            y[(size_t) i] = v;
            peak = std::max (peak, std::abs (v));
            phase += voiceHz / rate;
            phase -= std::floor (phase);
        }
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) (0.3 * y[(size_t) i] / peak);
        return x;
    }();
    return signal;
}

// The detector's period for every block of a signal, worked out once so that detection is not
// part of the timed shifter.
std::vector<float> detectorPeriods (const std::vector<float>& x)
{
    PitchDetector detector;
    detector.prepare (rate);
    std::vector<float> p;
    for (size_t start = 0; start + blockSize <= x.size(); start += blockSize)
    {
        detector.analyse (x.data() + start, blockSize);
        p.push_back (detector.voiced() ? (float) (rate / detector.pitchHz()) : 0.0f);
    }
    return p;
}

const std::vector<float>& periods()
{
    static const std::vector<float> table = detectorPeriods (voice());
    return table;
}

// Moving voices, 4 s each: a held A3 with a +-50-cent vibrato at 5.5 Hz, and one gliding between
// A3 and E4 (a fifth) in 200 ms, holding each for 300 ms.
enum class Moving { vibrato, glide, smoothSpeech, speech };
constexpr const char* movingNames[] = { "vibrato", "glide", "smooth speech", "speech" };

double glideHz (double t)
{
    const double cycle = std::fmod (t, 1.0), up = std::pow (2.0, 7.0 / 12.0);
    double x = 0.0; // 0 = A3, 1 = E4
    if (cycle < 0.3)
        x = 0.0;
    else if (cycle < 0.5)
        x = 0.5 - 0.5 * std::cos (M_PI * (cycle - 0.3) / 0.2);
    else if (cycle < 0.8)
        x = 1.0;
    else
        x = 0.5 + 0.5 * std::cos (M_PI * (cycle - 0.8) / 0.2);
    return voiceHz * std::pow (up, x);
}

// Smooth speech: syllables of 150-250 ms whose pitch slides between 95 and 175 Hz, with a slow
// jitter (a new value every 7 ms, 0.5 % peak) and a pause of 150 ms after every sixth syllable.
// Speech proper (mireltest::SpokenVoice) draws every period's length and level on its own.
struct SpeechContour
{
    std::vector<double> start, from, to; // per syllable: start time (s), pitch at its ends (Hz)
    std::vector<bool> pauseAfter;

    SpeechContour()
    {
        std::mt19937 rng (5);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        double t = 0.0, last = 130.0;
        for (int k = 0; t < 4.5; ++k)
        {
            start.push_back (t);
            from.push_back (last);
            last = 95.0 + 80.0 * unit (rng);
            to.push_back (last);
            pauseAfter.push_back (k % 6 == 5);
            t += 0.15 + 0.1 * unit (rng) + (k % 6 == 5 ? 0.15 : 0.0);
        }
    }

    int syllableAt (double t) const
    {
        int k = 0;
        while (k + 1 < (int) start.size() && start[(size_t) k + 1] <= t)
            ++k;
        return k;
    }

    double hzAt (double t) const
    {
        const int k = syllableAt (t);
        const double length = (k + 1 < (int) start.size() ? start[(size_t) k + 1] : t + 0.2) - start[(size_t) k];
        const double x = std::clamp ((t - start[(size_t) k]) / length, 0.0, 1.0);
        // The jitter: one value every 7 ms, from a fixed hash of its index.
        const auto cell = (uint32_t) (t / 0.007);
        const double jitter = ((cell * 2654435761u) >> 8 & 0xffff) / 65535.0 - 0.5;
        return (from[(size_t) k] + (to[(size_t) k] - from[(size_t) k]) * x) * (1.0 + 0.01 * jitter);
    }

    // 0 inside a pause (the last 150 ms before a syllable that follows one), 1 elsewhere, with
    // 10 ms ramps.
    double gainAt (double t) const
    {
        double gain = 1.0;
        for (size_t k = 0; k + 1 < start.size(); ++k)
            if (pauseAfter[k])
            {
                const double pauseEnd = start[k + 1], pauseStart = pauseEnd - 0.15;
                gain = std::min (gain, std::clamp (std::max (pauseStart - t, t - pauseEnd) / 0.01, 0.0, 1.0));
            }
        return gain;
    }
};

std::vector<float> smoothSpeech()
{
    const SpeechContour contour;
    auto x = mireltest::renderVoice ([&] (double t) { return contour.hzAt (t); }, (int) (4.0 * rate), rate, false, -30.0, 9);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= (float) contour.gainAt ((double) i / rate);
    return x;
}

struct MovingSignal
{
    std::vector<float> x, periods;
};

const MovingSignal& movingSignal (Moving which)
{
    static const std::vector<MovingSignal> signals = [] {
        std::vector<MovingSignal> all;
        mireltest::SungVoice held;
        held.f0 = voiceHz;
        held.vibratoCents = 50.0;
        held.vibratoHz = 5.5;
        all.push_back ({ held.render ((int) (4.0 * rate), rate), {} });
        all.push_back ({ mireltest::renderVoice (glideHz, (int) (4.0 * rate), rate, true), {} });
        all.push_back ({ smoothSpeech(), {} });
        all.push_back ({ mireltest::SpokenVoice {}.render ((int) (4.0 * rate), rate), {} });
        for (auto& s : all)
            s.periods = detectorPeriods (s.x);
        return all;
    }();
    return signals[(size_t) which];
}

// One engine: processes a block of n input samples and writes what output is ready (at most
// `capacity` samples); returns how many.
constexpr int capacity = 8 * blockSize;

struct Engine
{
    virtual ~Engine() = default;
    virtual int process (const float* in, float* out, int n, int blockIndex) = 0;
    virtual double latencySamples() const = 0;
};

struct PsolaEngine : Engine
{
    PitchShifter shifter;
    const std::vector<float>& p;
    double ratio;

    explicit PsolaEngine (double shift = shiftRatio, const std::vector<float>& table = periods())
        : p (table), ratio (shift)
    {
        PitchCorrection::configureTuneShifter (shifter);
        shifter.prepare (rate);
    }

    int process (const float* in, float* out, int n, int blockIndex) override
    {
        shifter.active = true;
        shifter.ratio = (float) ratio;
        shifter.shiftCents = (float) std::abs (1200.0 * std::log2 (ratio));
        shifter.periodRequest = p[(size_t) blockIndex % p.size()];
        for (int k = 0; k < n; ++k)
            out[k] = shifter.process (in[k]);
        return n;
    }

    double latencySamples() const override { return shifter.getLatency(); }
};

struct RubberBandEngine : Engine
{
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;

    explicit RubberBandEngine (bool finer, double shift = shiftRatio)
    {
        using S = RubberBand::RubberBandStretcher;
        const S::Options options = S::OptionProcessRealTime | S::OptionPitchHighConsistency
                                   | (finer ? S::OptionEngineFiner : S::OptionEngineFaster);
        stretcher = std::make_unique<S> ((size_t) rate, 1, options | S::OptionFormantPreserved, 1.0, shift);
        stretcher->setMaxProcessSize (blockSize);
    }

    int process (const float* in, float* out, int n, int) override
    {
        const float* inputs[] = { in };
        stretcher->process (inputs, (size_t) n, false);
        // Real-time use: take what is ready.
        int got = 0;
        while (got < capacity && stretcher->available() > 0)
        {
            float* outputs[] = { out + got };
            got += (int) stretcher->retrieve (outputs, (size_t) std::min (capacity - got, stretcher->available()));
        }
        return got;
    }

    double latencySamples() const override { return (double) stretcher->getStartDelay(); }
};

struct SoundTouchEngine : Engine
{
    soundtouch::SoundTouch touch;

    explicit SoundTouchEngine (double shift = shiftRatio)
    {
        touch.setSampleRate ((unsigned) rate);
        touch.setChannels (1);
        touch.setPitch (shift);
    }

    int process (const float* in, float* out, int n, int) override
    {
        touch.putSamples (in, (unsigned) n);
        return (int) touch.receiveSamples (out, (unsigned) capacity);
    }

    double latencySamples() const override
    {
        return (double) const_cast<soundtouch::SoundTouch&> (touch).getSetting (SETTING_INITIAL_LATENCY);
    }
};

using Factory = std::function<std::unique_ptr<Engine>()>;

// Processor time of this thread, so that other work on the machine does not count.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// Runs a whole input once and gathers the output as it comes, so that it stays in step with
// the input by the engine's latency.
void runOnce (const Factory& make, const std::vector<float>& x, std::vector<float>& out)
{
    auto engine = make();
    out.clear();
    std::vector<float> block ((size_t) capacity);
    int index = 0;
    for (size_t s = 0; s + blockSize <= x.size(); s += blockSize, ++index)
    {
        const int got = engine->process (x.data() + s, block.data(), blockSize, index);
        out.insert (out.end(), block.begin(), block.begin() + got);
    }
}

double pitchErrorCents (const std::vector<float>& y)
{
    PitchDetector detector;
    detector.prepare (rate);
    std::vector<double> found;
    for (size_t s = 0; s + blockSize <= y.size(); s += blockSize)
    {
        detector.analyse (y.data() + s, blockSize);
        if ((double) s / rate > 1.0 && detector.voiced())
            found.push_back (detector.pitchHz());
    }
    if (found.empty())
        return 1200.0;
    std::nth_element (found.begin(), found.begin() + (long) found.size() / 2, found.end());
    return 1200.0 * std::log2 (found[found.size() / 2] / (voiceHz * shiftRatio));
}

// The PSOLA row's cost in this run (it runs first), so that every row compares with it.
double psolaRowNsPerSample = 0.0;

// Steady-state cost of the PSOLA shifter, timed the same way as the benchmark loop below; used
// when the PSOLA row was not run.
double psolaNsPerSample()
{
    if (psolaRowNsPerSample > 0.0)
        return psolaRowNsPerSample;
    static const double ns = [] {
        const auto& x = voice();
        periods();
        std::vector<float> out (blockSize);
        const int blocks = (int) (x.size() / blockSize);
        double best = 1e9;
        for (int round = 0; round < 5; ++round)
        {
            PsolaEngine engine;
            for (int b = 0; b < blocks; ++b) // warm up: marks found, fade done
                engine.process (x.data() + (size_t) b * blockSize, out.data(), blockSize, b);
            const double start = threadSeconds();
            for (int b = 0; b < blocks; ++b)
                engine.process (x.data() + (size_t) b * blockSize, out.data(), blockSize, b);
            const double seconds = threadSeconds() - start;
            best = std::min (best, seconds * 1e9 / ((double) blocks * blockSize));
        }
        return best;
    }();
    return ns;
}

void runEngine (benchmark::State& state, const Factory& make, bool isPsola = false)
{
    std::vector<float> y;
    runOnce (make, voice(), y);
    const double errorCents = pitchErrorCents (y);
    auto engine = make();
    const double latencyMs = engine->latencySamples() * 1000.0 / rate;

    const auto& x = voice();
    std::vector<float> out ((size_t) capacity);
    const int blocks = (int) (x.size() / blockSize);
    int index = 0;
    const double start = threadSeconds();
    for (auto _ : state)
    {
        engine->process (x.data() + (size_t) index * blockSize, out.data(), blockSize, index);
        benchmark::DoNotOptimize (out.data());
        index = (index + 1) % blocks;
    }
    const double seconds = threadSeconds() - start;
    const double samples = (double) state.iterations() * blockSize;
    const double nsPerSample = seconds * 1e9 / samples;

    if (isPsola)
        psolaRowNsPerSample = nsPerSample;
    state.counters["ns_per_sample"] = nsPerSample;
    state.counters["core_share_pct"] = nsPerSample * rate / 1e9 * 100.0;
    state.counters["cpu_vs_psola"] = nsPerSample / psolaNsPerSample();
    state.counters["latency_ms"] = latencyMs;
    state.counters["pitch_err_cents"] = errorCents;
    state.SetItemsProcessed ((int64_t) samples);
}

// A moving voice shifted by state.range (1) semitones: the contour error and lag beside the CPU
// cost. Each engine's output is compared at its own reported latency.
using MovingFactory = std::function<std::unique_ptr<Engine> (double ratio, Moving which)>;

void runMoving (benchmark::State& state, const MovingFactory& make)
{
    const auto which = (Moving) state.range (0);
    const double ratio = std::pow (2.0, (double) state.range (1) / 12.0);
    const auto& signal = movingSignal (which);
    const Factory factory = [&] { return make (ratio, which); };

    std::vector<float> y;
    runOnce (factory, signal.x, y);
    const double latency = make (ratio, which)->latencySamples();
    const double from = 0.5 * rate;
    const auto ours = mireltest::compareContours (mireltest::detectorContour (signal.x, rate),
                                                  mireltest::detectorContour (y, rate), ratio, latency, from, rate, 0.1);
    const auto yin = mireltest::compareContours (mireltest::aubioYinContour (signal.x, rate),
                                                 mireltest::aubioYinContour (y, rate), ratio, latency, from, rate, 0.1);

    auto engine = factory();
    std::vector<float> out ((size_t) capacity);
    const int blocks = (int) (signal.x.size() / blockSize);
    int index = 0;
    const double start = threadSeconds();
    for (auto _ : state)
    {
        engine->process (signal.x.data() + (size_t) index * blockSize, out.data(), blockSize, index);
        benchmark::DoNotOptimize (out.data());
        index = (index + 1) % blocks;
    }
    const double seconds = threadSeconds() - start;
    const double samples = (double) state.iterations() * blockSize;

    state.SetLabel (std::string (movingNames[(int) which]) + " " + std::to_string (state.range (1)) + " st");
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["err_cents"] = ours.medianCents;
    state.counters["lag_ms"] = ours.lagMs;
    state.counters["rms_at_lag_cents"] = ours.lagCents;
    state.counters["err_at_lag_cents"] = ours.lagMedianCents;
    state.counters["best_err_cents"] = ours.robustCents;
    state.counters["best_lag_ms"] = ours.robustLagMs;
    state.counters["yin_err_cents"] = yin.medianCents;
    state.counters["yin_lag_ms"] = yin.lagMs;
    state.SetItemsProcessed ((int64_t) samples);
}

void movingArgs (benchmark::internal::Benchmark* b)
{
    for (int which : { 0, 1 })
        for (int semitones : { 3, 7, -5, -12 })
            b->Args ({ which, semitones });
    for (int which : { (int) Moving::smoothSpeech, (int) Moving::speech })
        for (int semitones : { 3, 7, -5 })
            b->Args ({ which, semitones });
}
} // namespace

static void BM_PitchShiftMovingPsola (benchmark::State& state)
{
    runMoving (state, [] (double ratio, Moving which) {
        return std::make_unique<PsolaEngine> (ratio, movingSignal (which).periods);
    });
}
BENCHMARK (BM_PitchShiftMovingPsola)->Apply (movingArgs);

static void BM_PitchShiftMovingRubberBandR2 (benchmark::State& state)
{
    runMoving (state, [] (double ratio, Moving) { return std::make_unique<RubberBandEngine> (false, ratio); });
}
BENCHMARK (BM_PitchShiftMovingRubberBandR2)->Apply (movingArgs);

static void BM_PitchShiftMovingRubberBandR3 (benchmark::State& state)
{
    runMoving (state, [] (double ratio, Moving) { return std::make_unique<RubberBandEngine> (true, ratio); });
}
BENCHMARK (BM_PitchShiftMovingRubberBandR3)->Apply (movingArgs);

static void BM_PitchShiftMovingSoundTouch (benchmark::State& state)
{
    runMoving (state, [] (double ratio, Moving) { return std::make_unique<SoundTouchEngine> (ratio); });
}
BENCHMARK (BM_PitchShiftMovingSoundTouch)->Apply (movingArgs);

static void BM_PitchShiftPsola (benchmark::State& state)
{
    runEngine (state, [] { return std::make_unique<PsolaEngine>(); }, true);
}
BENCHMARK (BM_PitchShiftPsola);

static void BM_PitchShiftRubberBandR2 (benchmark::State& state)
{
    runEngine (state, [] { return std::make_unique<RubberBandEngine> (false); });
}
BENCHMARK (BM_PitchShiftRubberBandR2);

static void BM_PitchShiftRubberBandR3 (benchmark::State& state)
{
    runEngine (state, [] { return std::make_unique<RubberBandEngine> (true); });
}
BENCHMARK (BM_PitchShiftRubberBandR3);

static void BM_PitchShiftSoundTouch (benchmark::State& state)
{
    runEngine (state, [] { return std::make_unique<SoundTouchEngine>(); });
}
BENCHMARK (BM_PitchShiftSoundTouch);
