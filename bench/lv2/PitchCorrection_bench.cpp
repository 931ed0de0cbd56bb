// Pitch correction beside x42 fat1 in one run, on the same sung voices in 128-frame blocks at
// 48 kHz: three voices (100-150, 120-200 and 200-300 Hz) singing held notes 40 cents or less off
// the semitone, with vibrato and legato note changes. Ours is the detector, the correction at
// hard tune (amount 100, retune 0, no humanize, vibrato or flex) and the tune shifter, as the
// voice chain runs them; fat1 runs at full correction on all twelve notes. The output's pitch
// (aubio "yin", 1024-sample frames every 64 samples) is compared with the semitone of each note:
// the median and 90th percentile of the error over the held parts, the notes whose median is
// within 10 cents, the notes put on a wrong semitone, and the settle time after each note change
// (until the output is within 10 cents for 30 ms), all at each engine's reported latency. The
// first row of each voice is the same voice rendered on its nearest semitone at every moment:
// what this measurement gives a perfect correction (the glide's second half, the analysis
// frames and the voice's own jitter make its settle time).
//
//   mirel_lv2_correction_bench
#include "Lv2Host.h"

#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/Scales.h"

#include "../../tests/support/PitchContour.h"
#include "../../tests/support/SungVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <tuple>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

using lv2host::threadCpuSeconds;

struct Note
{
    double start, midi; // seconds, sung pitch (MIDI, off the semitone)
};

struct Voice
{
    const char* name;
    std::vector<Note> notes;
    double end;
    std::vector<float> x;
    std::vector<float> ideal = {}; // the same voice on its nearest semitone at every moment
};

// Notes of 0.35-0.6 s within [lowHz, highHz], each up to 40 cents off its semitone; the pitch
// glides to each new note over 40 ms and a vibrato at 5.5 Hz fades in after 150 ms; each period
// is drawn with a jitter of 0.5 %.
Voice makeVoice (const char* name, double lowHz, double highHz, unsigned seed, double vibratoSemitones,
                 double seconds = 8.0)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double low = 69.0 + 12.0 * std::log2 (lowHz / 440.0), high = 69.0 + 12.0 * std::log2 (highHz / 440.0);
    Voice v { name, {}, seconds, {} };
    double last = -99.0;
    for (double t = 0.0; t < seconds;)
    {
        double sung;
        do
            sung = (double) std::lround (low + (high - low) * unit (rng)) + 0.8 * (unit (rng) - 0.5);
        while (std::abs (sung - last) < 0.9); // a change of note, not a drift within one
        last = sung;
        v.notes.push_back ({ t, sung });
        t += 0.35 + 0.25 * unit (rng);
    }
    const auto midiAt = [&v, vibratoSemitones] (double t) {
        size_t k = 0;
        while (k + 1 < v.notes.size() && v.notes[k + 1].start <= t)
            ++k;
        const double along = t - v.notes[k].start;
        double midi = v.notes[k].midi;
        if (k > 0 && along < 0.04)
            midi = v.notes[k - 1].midi + (midi - v.notes[k - 1].midi) * 0.5 * (1.0 - std::cos (M_PI * along / 0.04));
        const double depth = vibratoSemitones * std::clamp ((along - 0.15) / 0.15, 0.0, 1.0);
        return midi + depth * std::sin (2.0 * M_PI * 5.5 * along);
    };
    const auto hzOf = [] (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); };
    const int length = (int) (seconds * rate);
    v.x = mireltest::renderVoice ([&] (double t) { return hzOf (midiAt (t)); }, length, rate, mireltest::openVowelAh,
                                  -40.0, seed, 0.5);
    v.ideal = mireltest::renderVoice ([&] (double t) { return hzOf (std::round (midiAt (t))); }, length, rate,
                                      mireltest::openVowelAh, -40.0, seed, 0.5);
    return v;
}

struct Result
{
    double median = 0, p90 = 0, withinTen = 0, settleMs = 0, heldSd = 0, nsPerSample = 0;
    int wrongNotes = 0, notes = 0;
};

double percentile (std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[std::min (v.size() - 1, (size_t) (q * (double) v.size()))];
}

Result measure (const Voice& v, const std::vector<float>& y, double latency, double cpuSeconds)
{
    const auto contour = mireltest::aubioYinContour (y, rate, 1024, 64);
    Result r;
    std::vector<double> all, settles;
    double deviations = 0.0;
    int deviationCount = 0;
    int within = 0;
    for (size_t k = 1; k + 1 < v.notes.size(); ++k)
    {
        const double target = std::round (v.notes[k].midi);
        const double start = v.notes[k].start, end = v.notes[k + 1].start;
        std::vector<double> held, signedCents;
        double settledAt = -1.0, since = -1.0;
        for (const auto& p : contour)
        {
            const double t = (p.time - latency) / rate; // input time the frame describes
            if (t < start || t > end - 0.04)
                continue;
            const double error = p.hz > 0.0 ? std::abs (1200.0 * std::log2 (p.hz / 440.0) + 6900.0 - 100.0 * target) : 1e9;
            if (error > 10.0)
                since = -1.0;
            else if (since < 0.0)
                since = t;
            if (settledAt < 0.0 && since >= 0.0 && t - since >= 0.03)
                settledAt = since;
            if (t >= start + 0.08)
            {
                held.push_back (error);
                if (p.hz > 0.0)
                    signedCents.push_back (1200.0 * std::log2 (p.hz / 440.0) + 6900.0 - 100.0 * target);
            }
        }
        // The spread of the held pitch around its own median.
        const double centre = percentile (signedCents, 0.5);
        for (double c : signedCents)
            if (std::abs (c - centre) < 50.0)
            {
                deviations += (c - centre) * (c - centre);
                ++deviationCount;
            }
        if (settledAt < 0.0)
            settledAt = end;
        if (held.empty())
            continue;
        ++r.notes;
        settles.push_back ((settledAt - start) * 1000.0);
        const double m = percentile (held, 0.5);
        within += m <= 10.0;
        r.wrongNotes += m > 50.0;
        all.insert (all.end(), held.begin(), held.end());
    }
    r.median = percentile (all, 0.5);
    r.p90 = percentile (all, 0.9);
    r.withinTen = 100.0 * within / std::max (1, r.notes);
    r.settleMs = percentile (settles, 0.5);
    r.heldSd = std::sqrt (deviations / std::max (1, deviationCount));
    r.nsPerSample = cpuSeconds * 1e9 / (double) y.size();
    return r;
}

// Hard tune, or the defaults (humanize 20, vibrato 100: the voice's own vibrato stays) at retune 0.
std::vector<float> runOurs (const Voice& v, bool hard, double& cpu)
{
    PitchDetector detector;
    PitchCorrection control;
    PitchShifter tune, harmony;
    PitchCorrection::configureTuneShifter (tune);
    detector.prepare (rate);
    tune.prepare (rate);
    harmony.prepare (rate);
    control.prepare (rate);
    VoiceChainParams p;
    p.autotuneAmount = 100.0f;
    p.retuneSpeed = 0.0f;
    if (hard)
    {
        p.humanize = 0.0f;
        p.vibrato = 0.0f;
        p.flexTune = 0.0f;
    }
    p.scaleMask = scalePitchClassMask (0, ScaleIndex::chromatic, 0);
    std::vector<float> y (v.x.size());
    const double t0 = threadCpuSeconds();
    for (size_t s = 0; s + blockSize <= v.x.size(); s += blockSize)
    {
        detector.analyse (v.x.data() + s, blockSize);
        control.update ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, p, blockSize, tune, harmony);
        for (int k = 0; k < blockSize; ++k)
            y[s + (size_t) k] = tune.process (v.x[s + (size_t) k]);
    }
    cpu = threadCpuSeconds() - t0;
    return y;
}

std::vector<float> runFat1 (lv2host::Host& host, const Voice& v, double& latency, double& cpu)
{
    std::string error;
    auto fat1 = host.load ("http://gareus.org/oss/lv2/fat1", error);
    if (fat1 == nullptr)
    {
        std::printf ("fat1 not measured: %s\n", error.c_str());
        return {};
    }
    fat1->set ("corr", 1.0f);
    std::vector<float> y (v.x.size());
    const double t0 = threadCpuSeconds();
    for (size_t s = 0; s + blockSize <= v.x.size(); s += blockSize)
    {
        const float* in[] = { v.x.data() + s, v.x.data() + s };
        float* out[] = { y.data() + s, y.data() + s };
        fat1->run (in, out, blockSize, host.urid);
    }
    cpu = threadCpuSeconds() - t0;
    latency = fat1->get ("latency");
    return y;
}
} // namespace

int main()
{
    lv2host::Host host (rate, blockSize);
    std::printf ("48 kHz, %d-frame blocks; errors in cents from the note's semitone over the held parts; held SD: the\n"
                 "spread of the held pitch around its own median\n\n", blockSize);
    std::printf ("| engine | voice | vibrato | median | p90 | notes within 10 cents %% | settle ms (median) | held SD | "
                 "wrong-semitone notes | latency ms | ns/sample |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    PitchShifter probe;
    PitchCorrection::configureTuneShifter (probe);
    probe.prepare (rate);
    const double ourLatency = probe.getLatency();
    for (double vibrato : { 0.1, 0.0 })
    {
        const Voice voices[] = { makeVoice ("100-150 Hz", 100.0, 150.0, 11, vibrato),
                                 makeVoice ("120-200 Hz", 120.0, 200.0, 12, vibrato),
                                 makeVoice ("200-300 Hz", 200.0, 300.0, 13, vibrato) };
        for (const auto& v : voices)
        {
            double cpu = 0.0, latency = 0.0;
            const auto hard = runOurs (v, true, cpu);
            const auto a = measure (v, hard, ourLatency, cpu);
            const auto soft = runOurs (v, false, cpu);
            const auto b = measure (v, soft, ourLatency, cpu);
            const auto theirs = runFat1 (host, v, latency, cpu);
            if (theirs.empty())
                return 1;
            const auto c = measure (v, theirs, latency, cpu);
            const auto perfect = measure (v, v.ideal, 0.0, 0.0);
            for (const auto& [name, r, l] : { std::tuple { "perfect (rendered on the semitone)", perfect, 0.0 },
                                              std::tuple { "ours, hard tune", a, ourLatency },
                                              std::tuple { "ours, defaults at retune 0", b, ourLatency },
                                              std::tuple { "fat1", c, latency } })
                std::printf ("| %s | %s | +-%.0f cents | %.2f | %.2f | %.0f | %.1f | %.2f | %d of %d | %.1f | %.0f |\n", name,
                             v.name, vibrato * 100.0, r.median, r.p90, r.withinTen, r.settleMs, r.heldSd, r.wrongNotes,
                             r.notes, l * 1000.0 / rate, r.nsPerSample);
        }
    }
    return 0;
}
