#include "dsp/PitchDetector.h"

#include "BenchSupport.h"
#include "../tests/support/SungVoice.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// The pitch detector side by side with aubio's "yin" and "yinfft" (buffer 2048, hop 256) on one
// synthetic set at 48 kHz: sines, band-limited sawtooths and glottal-pulse voices (two vowels, with
// vibrato) from 80 to 880 Hz, clean and with noise at 20 and 10 dB SNR, plus silence and noise alone.
// Each run reports the gross-error rate (a voiced frame more than 50 cents off, or a wrong
// voiced/unvoiced decision) and the CPU time per second of audio.
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int segmentSamples = 19200; // 0.4 s
constexpr int frameSamples = 2048;

struct Segment
{
    int start = 0;
    double f0 = 0.0; // 0 = unvoiced
    double vibratoCents = 0.0;
    double vibratoHz = 5.5;
};

struct TestSet
{
    std::vector<float> audio;
    std::vector<Segment> segments;

    double seconds() const { return audio.size() / rate; }
};

double instantHz (const Segment& s, int i)
{
    return s.f0 * std::pow (2.0, s.vibratoCents / 1200.0 * std::sin (twoPi * s.vibratoHz * (i - s.start) / rate));
}

using benchsupport::Formant;
using benchsupport::glottalFlow;

enum class Wave { sine, saw, voiceNeutral, voiceOpen };

void addSegment (TestSet& set, Wave wave, double f0, double snrDb, std::mt19937& rng)
{
    Segment seg;
    seg.start = (int) set.audio.size();
    seg.f0 = f0;
    seg.vibratoCents = (wave == Wave::voiceNeutral || wave == Wave::voiceOpen) ? 30.0 : 0.0;

    std::vector<double> x (segmentSamples);
    double phase = 0.0, lastFlow = 0.0;
    const bool open = wave == Wave::voiceOpen;
    Formant f1 (open ? 730.0 : 500.0, 80.0, rate), f2 (open ? 1090.0 : 1500.0, 100.0, rate),
        f3 (open ? 2440.0 : 2500.0, 150.0, rate);
    for (int i = 0; i < segmentSamples; ++i)
    {
        const double hz = instantHz (seg, seg.start + i);
        double v = 0.0;
        if (wave == Wave::sine)
            v = std::sin (twoPi * phase);
        else if (wave == Wave::saw)
            for (int k = 1; k * hz < 0.45 * rate; ++k)
                v += std::sin (twoPi * k * phase) / k;
        else
        {
            const double flow = glottalFlow (phase);
            v = f3.process (f2.process (f1.process (flow - lastFlow)));
            lastFlow = flow;
        }
        x[(size_t) i] = v;
        phase += hz / rate;
        phase -= std::floor (phase);
    }
    double peak = 1e-12, power = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    for (double& v : x)
    {
        v *= 0.3 / peak;
        power += v * v;
    }
    power /= segmentSamples;
    std::normal_distribution<double> noise (0.0, snrDb > 0 ? std::sqrt (power / std::pow (10.0, snrDb / 10.0)) : 0.0);
    for (double v : x)
        set.audio.push_back ((float) (v + (snrDb > 0 ? noise (rng) : 0.0)));
    set.segments.push_back (seg);
}

void addUnvoiced (TestSet& set, double noiseDb, std::mt19937& rng)
{
    Segment seg;
    seg.start = (int) set.audio.size();
    std::normal_distribution<double> noise (0.0, noiseDb > -200 ? std::pow (10.0, noiseDb / 20.0) : 0.0);
    for (int i = 0; i < segmentSamples; ++i)
        set.audio.push_back ((float) noise (rng));
    set.segments.push_back (seg);
}

const TestSet& testSet()
{
    static const TestSet set = [] {
        TestSet s;
        std::mt19937 rng (42);
        const double pitches[] = { 80, 110, 165, 220, 330, 440, 660, 880 };
        for (auto wave : { Wave::sine, Wave::saw, Wave::voiceNeutral, Wave::voiceOpen })
            for (double snr : { -1.0, 20.0, 10.0 })
                for (double f : pitches)
                {
                    addSegment (s, wave, f, snr, rng);
                    if (f == 220 || f == 660)
                        addUnvoiced (s, f == 220 ? -300.0 : (snr > 0 ? -20.0 : -40.0), rng);
                }
        return s;
    }();
    return set;
}

// One frame of a detector's output, ending at a given input sample.
struct Frame
{
    int end;
    float hz;
    bool voiced;
    bool newest = false; // the reading describes the frame's newest part
};

double truthHz (const TestSet& set, const Frame& f, bool& usable)
{
    // The frame and the reference must lie inside one segment.
    const int end = f.end;
    const int start = end - frameSamples;
    usable = false;
    for (size_t k = 0; k < set.segments.size(); ++k)
    {
        const auto& seg = set.segments[k];
        const int segEnd = k + 1 < set.segments.size() ? set.segments[k + 1].start : (int) set.audio.size();
        if (start >= seg.start && end <= segEnd)
        {
            usable = true;
            if (seg.f0 <= 0)
                return 0.0;
            // Mean pitch over the part of the frame a YIN difference function compares: the
            // oldest 1024 samples and the period after them, or for ours (which reads its lag on
            // the newest window) the newest 1024 and the period before them.
            const double span = 1024 + rate / seg.f0;
            const int from = f.newest ? end - (int) span : start;
            double sum = 0.0;
            for (int j = 0; j < 32; ++j)
                sum += std::log2 (instantHz (seg, from + (int) (span * (j + 0.5) / 32)));
            return std::pow (2.0, sum / 32);
        }
    }
    return 0.0;
}

double grossErrorPercent (const std::vector<Frame>& frames, const TestSet& set = testSet())
{
    int counted = 0, gross = 0;
    for (const auto& f : frames)
    {
        bool usable = false;
        const double truth = truthHz (set, f, usable);
        if (! usable)
            continue;
        ++counted;
        if ((truth > 0) != f.voiced)
            ++gross;
        else if (truth > 0 && std::abs (1200.0 * std::log2 (f.hz / truth)) > 50.0)
            ++gross;
    }
    return counted > 0 ? 100.0 * gross / counted : 0.0;
}

std::vector<Frame> runMirel (const TestSet& set = testSet())
{
    PitchDetector detector;
    detector.prepare (rate);
    const int hop = detector.getHopInputSamples();
    std::vector<Frame> frames;
    frames.reserve (set.audio.size() / (size_t) hop + 1);
    for (int start = 0; start + hop <= (int) set.audio.size(); start += hop)
    {
        detector.analyse (set.audio.data() + start, hop);
        frames.push_back ({ start + hop, detector.pitchHz(), detector.voiced(), true });
    }
    return frames;
}

// A frame of aubio's counts as voiced inside 70..1000 Hz when, for "yin", its confidence is at least
// 0.7 (our own rule: the dip of the normalised difference at most 0.3); "yinfft" reports 0 Hz itself
// when it finds no pitch (its confidence reads 0 in this aubio version), so its output decides.
std::vector<Frame> runAubio (const char* method, const TestSet& set = testSet())
{
    constexpr int hop = 256;
    const bool useConfidence = std::string (method) == "yin";
    auto* pitch = new_aubio_pitch (method, frameSamples, hop, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    aubio_pitch_set_silence (pitch, -55.0f);
    auto* in = new_fvec (hop);
    auto* out = new_fvec (1);
    std::vector<Frame> frames;
    frames.reserve (set.audio.size() / hop + 1);
    for (int start = 0; start + hop <= (int) set.audio.size(); start += hop)
    {
        std::copy (set.audio.begin() + start, set.audio.begin() + start + hop, in->data);
        aubio_pitch_do (pitch, in, out);
        const float hz = out->data[0];
        const bool confident = useConfidence ? aubio_pitch_get_confidence (pitch) >= 0.7f : true;
        const bool voiced = hz >= 70.0f && hz <= 1000.0f && confident;
        frames.push_back ({ start + hop, voiced ? hz : 0.0f, voiced });
    }
    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    return frames;
}

template <typename Run>
void runComparison (benchmark::State& state, Run run)
{
    double gross = 0.0;
    for (auto _ : state)
    {
        auto frames = run();
        benchmark::DoNotOptimize (frames.data());
        state.PauseTiming();
        gross = grossErrorPercent (frames);
        state.ResumeTiming();
    }
    state.counters["gross_err_%"] = gross;
    // CPU seconds per second of audio.
    state.counters["cpu_per_audio_s"] = benchmark::Counter (
        (double) state.iterations() * testSet().seconds(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Singing along to music through speakers: sung voices (glottal pulses, two vowels, vibrato
// 40-100 cents at 5-6.5 Hz) from 100 to 500 Hz, one class at a time: clean; with breath noise
// 20-30 dB down; with breath and a sustained backing chord (three or four notes, three partials
// each) 6-10 dB below the voice; with breath and a second harmonic tone 6-10 dB below. Each row
// reports, for its class, the share of frames voiced on both sides that are more than 50 cents
// off (gpe), the share of frames with the wrong voiced/unvoiced decision (vde), the share of
// voiced frames read an octave or an octave and a fifth low (f/2, f/3) and an octave high (2f).
enum class MixClass { clean, breath, chord, tone };
constexpr const char* mixClassNames[] = { "clean voice", "voice+breath", "voice+breath+chord", "voice+breath+tone" };

TestSet makeMixSet (MixClass mixClass)
{
    TestSet set;
    std::mt19937 rng (7 + (unsigned) mixClass);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double pitches[] = { 100, 117, 131, 147, 165, 185, 196, 220, 247, 277, 294, 330, 349, 392, 415, 440, 466, 494 };
    constexpr int mixSegment = 24000; // 0.5 s
    int index = 0;
    for (double f0 : pitches)
        for (int take = 0; take < 2; ++take, ++index)
        {
            mireltest::SungVoice voice;
            voice.f0 = f0 * std::pow (2.0, (unit (rng) - 0.5) / 12.0); // within a half step of the note
            voice.vibratoCents = 40.0 + 60.0 * unit (rng);
            voice.vibratoHz = 5.0 + 1.5 * unit (rng);
            voice.openVowel = take == 1;
            voice.breathDb = mixClass == MixClass::clean ? -300.0 : -20.0 - 10.0 * unit (rng);
            auto x = voice.render (mixSegment, rate, 100 + (unsigned) index);

            const double below = 6.0 + 4.0 * unit (rng);
            if (mixClass == MixClass::chord)
            {
                // The voice sings the root, third or fifth of a chord an octave or two below.
                const int sungDegree[] = { 0, 4, 7 };
                const int degree = sungDegree[index % 3];
                double root = voice.f0 * std::pow (2.0, -(12.0 + degree) / 12.0);
                while (root < 65.0)
                    root *= 2.0;
                std::vector<double> notes { root, root * std::pow (2.0, (index % 2 == 0 ? 4.0 : 3.0) / 12.0),
                                            root * std::pow (2.0, 7.0 / 12.0) };
                if (index % 4 == 1)
                    notes.push_back (root * std::pow (2.0, 10.0 / 12.0));
                mireltest::addBacking (x, notes, 3, below, rate);
            }
            else if (mixClass == MixClass::tone)
            {
                const int intervals[] = { -5, -7, -8, -9, 4, -12 + 4 };
                const double note = voice.f0 * std::pow (2.0, intervals[index % 6] / 12.0);
                mireltest::addBacking (x, { note }, 8, below, rate);
            }

            Segment seg;
            seg.start = (int) set.audio.size();
            seg.f0 = voice.f0;
            seg.vibratoCents = voice.vibratoCents;
            seg.vibratoHz = voice.vibratoHz;
            set.segments.push_back (seg);
            set.audio.insert (set.audio.end(), x.begin(), x.end());
        }
    return set;
}

const TestSet& mixSet (MixClass mixClass)
{
    static const std::vector<TestSet> sets = [] {
        std::vector<TestSet> all;
        for (auto c : { MixClass::clean, MixClass::breath, MixClass::chord, MixClass::tone })
            all.push_back (makeMixSet (c));
        return all;
    }();
    return sets[(size_t) mixClass];
}

struct MixScores
{
    double gpe = 0.0, vde = 0.0, subharmonic = 0.0, octaveUp = 0.0;
};

MixScores scoreMix (const std::vector<Frame>& frames, const TestSet& set)
{
    int counted = 0, voicingErrors = 0, bothVoiced = 0, gross = 0, low = 0, high = 0;
    for (const auto& f : frames)
    {
        bool usable = false;
        const double truth = truthHz (set, f, usable);
        if (! usable)
            continue;
        ++counted;
        if ((truth > 0) != f.voiced)
        {
            ++voicingErrors;
            continue;
        }
        if (truth <= 0)
            continue;
        ++bothVoiced;
        const double cents = 1200.0 * std::log2 (f.hz / truth);
        if (std::abs (cents) > 50.0)
            ++gross;
        if (std::abs (cents + 1200.0) <= 50.0 || std::abs (cents + 1902.0) <= 50.0)
            ++low;
        if (std::abs (cents - 1200.0) <= 50.0)
            ++high;
    }
    MixScores s;
    s.gpe = bothVoiced > 0 ? 100.0 * gross / bothVoiced : 0.0;
    s.subharmonic = bothVoiced > 0 ? 100.0 * low / bothVoiced : 0.0;
    s.octaveUp = bothVoiced > 0 ? 100.0 * high / bothVoiced : 0.0;
    s.vde = counted > 0 ? 100.0 * voicingErrors / counted : 0.0;
    return s;
}

template <typename Run>
void runMixComparison (benchmark::State& state, Run run)
{
    const auto mixClass = (MixClass) state.range (0);
    const auto& set = mixSet (mixClass);
    MixScores scores;
    for (auto _ : state)
    {
        auto frames = run (set);
        benchmark::DoNotOptimize (frames.data());
        state.PauseTiming();
        scores = scoreMix (frames, set);
        state.ResumeTiming();
    }
    state.SetLabel (mixClassNames[(int) mixClass]);
    state.counters["gpe_%"] = scores.gpe;
    state.counters["vde_%"] = scores.vde;
    state.counters["f/2,f/3_%"] = scores.subharmonic;
    state.counters["2f_%"] = scores.octaveUp;
}

void BM_PitchMix_Mirel (benchmark::State& state)
{
    runMixComparison (state, [] (const TestSet& set) { return runMirel (set); });
}
void BM_PitchMix_AubioYin (benchmark::State& state)
{
    runMixComparison (state, [] (const TestSet& set) { return runAubio ("yin", set); });
}
void BM_PitchMix_AubioYinFFT (benchmark::State& state)
{
    runMixComparison (state, [] (const TestSet& set) { return runAubio ("yinfft", set); });
}

void BM_PitchSet_Mirel (benchmark::State& state) { runComparison (state, [] { return runMirel(); }); }
void BM_PitchSet_AubioYin (benchmark::State& state) { runComparison (state, [] { return runAubio ("yin"); }); }
void BM_PitchSet_AubioYinFFT (benchmark::State& state) { runComparison (state, [] { return runAubio ("yinfft"); }); }

// The detector alone on one second of singing at 48 kHz, fed in 256-sample blocks.
void BM_PitchDetector_OneSecond48k (benchmark::State& state)
{
    const auto& set = testSet();
    const int voiceStart = set.segments[(size_t) 2 * 8 * 3 + 8].start; // a clean voice segment
    std::vector<float> second (set.audio.begin() + voiceStart, set.audio.begin() + voiceStart + 48000);
    PitchDetector detector;
    detector.prepare (rate);
    for (auto _ : state)
    {
        for (int start = 0; start < 48000; start += 256)
            detector.analyse (second.data() + start, std::min (256, 48000 - start));
        benchmark::DoNotOptimize (detector.pitchHz());
    }
    state.counters["cpu_per_audio_s"] = benchmark::Counter ((double) state.iterations(),
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_PitchDetector_OneSecond48k)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PitchSet_Mirel)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PitchSet_AubioYin)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PitchSet_AubioYinFFT)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_PitchMix_Mirel)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_PitchMix_AubioYin)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_PitchMix_AubioYinFFT)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (1);
