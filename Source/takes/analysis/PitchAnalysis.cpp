/*
 * Turns mono samples into a pitch track and a list of notes, and measures notes against a key.
 * `analysePitch` averages high-rate input down, has `FrameAnalyser` propose a few pitch candidates
 * per frame, and picks one path through them with a Viterbi search. `segmentNotes` then cuts the
 * finished frames into notes and hands each one to `measureNote`, along with the end of the note
 * before it, so notes must be produced in time order. A pitch of 0 Hz marks a frame as unvoiced
 * throughout. The `KeyScale` functions work on note numbers alone and share no state with the
 * analysis.
 */
#include "takes/analysis/PitchAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>

namespace pitchanalysis
{
namespace
{
constexpr int window = 1024;
// One window plus 1024 further samples, so the window can be compared with itself at lags up to
// 1024.
constexpr int frameLength = 2048;
// Correlating 1024 samples with 2048 spans 3071 lags, so 4096 points leave room for the result
// without wrap-around.
constexpr int fftSize = 4096;
constexpr int maxCandidates = 6;

bool voiced (const Frame& f) { return f.f0Hz > 0.0f; }

// Smoothed pitch and stable flags over [s, e] of the midi values, as the note rules define them.
struct Smoothing
{
    // Both vectors are indexed from the start of the run, not from the start of the whole take.
    std::vector<float> smoothed;
    std::vector<bool> stable;
};

// The n frames from `frames` with their midi values.
Smoothing smoothRun (const float* midi, const Frame* frames, int n)
{
    // Running totals over voiced frames only. The difference of two entries gives a range's sum or
    // count without another loop, and the 0 that stands in for an unvoiced pitch never drags a
    // mean down.
    std::vector<double> sum ((size_t) n + 1, 0.0);
    std::vector<int> count ((size_t) n + 1, 0);
    for (int k = 0; k < n; ++k)
    {
        const bool v = voiced (frames[k]);
        sum[(size_t) k + 1] = sum[(size_t) k] + (v ? (double) midi[k] : 0.0);
        count[(size_t) k + 1] = count[(size_t) k] + (v ? 1 : 0);
    }
    Smoothing out;
    out.smoothed.resize ((size_t) n);
    out.stable.assign ((size_t) n, false);
    for (int k = 0; k < n; ++k)
    {
        // A centred mean over up to 73 frames, cut short at the ends of the run: k = 10 in a long
        // run averages frames 0 to 46.
        const int lo = std::max (0, k - 36), hi = std::min (n - 1, k + 36);
        const int c = count[(size_t) hi + 1] - count[(size_t) lo];
        // With no voiced frame in reach there is nothing to average, and the division by c must be
        // skipped.
        out.smoothed[(size_t) k] = c > 0 ? (float) ((sum[(size_t) hi + 1] - sum[(size_t) lo]) / c) : midi[k];
    }
    for (int k = 0; k < n; ++k)
    {
        // Stable frames are always voiced and less than one semitone from the local mean.
        // `segmentNotes` relies on this when it takes medians of stable segments.
        if (! voiced (frames[k]) || ! (std::abs (midi[k] - out.smoothed[(size_t) k]) < 1.0f))
            continue;
        const int lo = std::max (0, k - 4), hi = std::min (n - 1, k + 4);
        // Slope of the smoothed pitch in semitones per second, across up to 8 hops. A one-frame
        // run has lo equal to hi and would otherwise divide by zero.
        const double slope = lo >= hi ? 0.0
                                      : std::abs ((double) out.smoothed[(size_t) hi] - (double) out.smoothed[(size_t) lo])
                                            / ((hi - lo) * hopSeconds);
        out.stable[(size_t) k] = slope < 5.0;
    }
    return out;
}

std::vector<float> midiTrack (const std::vector<Frame>& frames)
{
    std::vector<float> midi (frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        midi[i] = midiOf (frames[i].f0Hz);
    return midi;
}

// Takes a copy because it sorts. The input must not be empty, and an even count yields the upper
// middle value: 60, 61, 62, 63 gives 62.
float medianOf (std::vector<float> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

// 440 Hz gives 69 and 880 Hz gives 81. The 0 returned for unvoiced input is also a real note
// number, so callers test the frequency, not this result.
float midiOf (float hz) { return hz > 0.0f ? 69.0f + 12.0f * std::log2 (hz / 440.0f) : 0.0f; }

//==============================================================================
FrameAnalyser::FrameAnalyser (double analysisRate)
    : rate (analysisRate),
      input ((size_t) frameLength, 0.0f),
      bufferA ((size_t) fftSize * 2, 0.0f),
      bufferB ((size_t) fftSize * 2, 0.0f),
      dips ((size_t) window, 1.0f),
      energy ((size_t) frameLength + 1, 0.0)
{
}

// Expects 2048 samples in `input` and returns the level in dB of the first 1024. Candidates come
// from the YIN method: the window is compared with later copies of itself, and lags where the
// normalised difference dips are possible periods. An empty list means no pitch was found.
float FrameAnalyser::analyseFrame (std::vector<Candidate>& candidates)
{
    candidates.clear();
    const float* x = input.data();

    // Prefix sums of squares, so the energy of the window shifted by tau is a single subtraction
    // further down.
    energy[0] = 0.0;
    for (int k = 1; k <= frameLength; ++k)
        energy[(size_t) k] = energy[(size_t) k - 1] + (double) x[k - 1] * (double) x[k - 1];
    const double E = energy[(size_t) window];
    // The small constant keeps the logarithm finite, so digital silence reads as -120 dB.
    const float level = (float) (10.0 * std::log10 (E / window + 1e-12));
    // Quiet frames leave without candidates, which forces them to be unvoiced in the path search.
    if (level < -55.0f)
        return level;

    // The transforms work in place, so the buffers still hold the previous frame's results. The
    // part beyond the copied samples has to be zero for the correlation not to wrap.
    std::fill (bufferA.begin(), bufferA.end(), 0.0f);
    std::fill (bufferB.begin(), bufferB.end(), 0.0f);
    std::copy (x, x + window, bufferA.begin());
    std::copy (x, x + frameLength, bufferB.begin());
    fft.performRealOnlyForwardTransform (bufferA.data());
    fft.performRealOnlyForwardTransform (bufferB.data());
    auto* a = reinterpret_cast<std::complex<float>*> (bufferA.data());
    const auto* b = reinterpret_cast<const std::complex<float>*> (bufferB.data());
    // Multiplying by the conjugate gives, after the inverse transform, the sum of x[k] * x[k +
    // tau] over the window for each lag.
    for (int k = 0; k < fftSize; ++k)
        a[k] = std::conj (a[k]) * b[k];
    fft.performRealOnlyInverseTransform (bufferA.data());
    const float* r = bufferA.data();
    // At lag 0 the correlation must equal the window's energy E, so their ratio cancels any
    // scaling by the transforms.
    const double s = std::abs ((double) r[0]) > 1e-20 ? E / (double) r[0] : 1.0;

    // Lags for roughly 70 to 1000 Hz: at 44100 Hz these are 630 and 45. The cap keeps tauMax + 1
    // inside `dips` and the shifted window inside `energy`.
    const int tauMax = std::min ((int) (rate / 70.0), window - 2);
    const int tauMin = std::max (2, (int) (rate / 1000.0)) + 1;

    dips[0] = 1.0f;
    double runningSum = 0.0;
    for (int tau = 1; tau <= tauMax + 1; ++tau)
    {
        // Expands the sum of squared differences into the two energies minus twice the
        // correlation. Rounding can push a near-perfect match slightly below zero, hence the
        // clamp.
        double d = (energy[(size_t) (tau + window)] - energy[(size_t) tau]) + E - 2.0 * s * (double) r[tau];
        if (d < 0.0)
            d = 0.0;
        runningSum += d;
        // Divides by the mean difference up to this lag, so 0 is a perfect repeat and 1 is
        // average. The sum has to start at lag 1 even though the search starts later.
        dips[(size_t) tau] = runningSum > 0.0 ? (float) (tau * d / runningSum) : 1.0f;
    }

    for (int tau = tauMin; tau <= tauMax - 1; ++tau)
    {
        const float before = dips[(size_t) tau - 1], here = dips[(size_t) tau], after = dips[(size_t) tau + 1];
        // Requiring a strict fall from the previous lag makes a flat-bottomed dip count once, at
        // its first lag.
        if (! (here < 0.6f && here <= before && here <= after && here != before))
            continue;
        // Fits a parabola through the three points for a fractional lag. With 0.3, 0.1 and 0.2, g
        // is 0.3 and the minimum lies 0.17 after tau. A nearly flat curve keeps the whole lag.
        const float g = before - 2.0f * here + after;
        double refined = tau;
        if (std::abs (g) > 1e-9f)
            refined = tau + juce::jlimit (-0.5, 0.5, (double) (0.5f * (before - after) / g));
        candidates.push_back ({ (float) (rate / refined), here, false });
    }
    if (candidates.empty())
        return level;

    float lowest = 1.0f;
    for (const auto& c : candidates)
        lowest = std::min (lowest, c.dip);
    // Multiples of the true period dip about as deeply, so the highest frequency within 0.05 of
    // the lowest dip wins. With 0.10 at 220 Hz and 0.08 at 110 Hz, 220 Hz is chosen.
    int best = -1;
    for (int i = 0; i < (int) candidates.size(); ++i)
        if (candidates[(size_t) i].dip <= lowest + 0.05f && (best < 0 || candidates[(size_t) i].frequency > candidates[(size_t) best].frequency))
            best = i;
    candidates[(size_t) best].best = true;

    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& p, const Candidate& q) { return p.dip < q.dip; });
    if (candidates.size() > (size_t) maxCandidates)
    {
        const auto found = std::find_if (candidates.begin(), candidates.end(), [] (const Candidate& c) { return c.best; });
        // The best candidate need not have one of the six lowest dips. Swapping it into the last
        // kept slot saves it from the resize, so the final entry can be out of dip order.
        if (found - candidates.begin() >= maxCandidates)
            std::swap (*found, candidates[(size_t) maxCandidates - 1]);
        candidates.resize ((size_t) maxCandidates);
    }
    return level;
}

//==============================================================================
Result analysePitch (const float* samples, int numSamples, double sampleRate, const CancelCheck& cancelled)
{
    // Unusable input and cancellation both give an empty result, so a caller can't tell them apart
    // from the result alone.
    if (samples == nullptr || numSamples < 1 || sampleRate <= 8000.0)
        return {};

    // Averages groups of D samples to bring the rate down: 48000 Hz is kept, 96000 Hz is halved
    // and 192000 Hz is quartered. Leftover samples that don't fill a group are dropped.
    const int D = sampleRate <= 60000.0 ? 1 : sampleRate <= 120000.0 ? 2 : 4;
    const int reduced = numSamples / D;
    std::vector<float> signal ((size_t) reduced);
    for (int j = 0; j < reduced; ++j)
    {
        float sum = 0.0f;
        for (int k = 0; k < D; ++k)
            sum += samples[j * D + k];
        signal[(size_t) j] = D == 1 ? sum : sum / (float) D;
    }
    const double analysisRate = sampleRate / D;
    // At least 1, which the path search needs for its first and last frame.
    const int frameCount = 1 + (int) ((double) numSamples / sampleRate / hopSeconds);

    FrameAnalyser analyser (analysisRate);
    std::vector<Candidate> found;
    // Six fixed slots per frame, with candidate c of frame i at i * 6 + c. Only the first
    // `counts[i]` slots are filled.
    std::vector<Candidate> candidates ((size_t) frameCount * maxCandidates);
    std::vector<std::uint8_t> counts ((size_t) frameCount, 0);
    std::vector<float> levels ((size_t) frameCount, -120.0f);
    float* in = analyser.inputFrame();
    for (int i = 0; i < frameCount; ++i)
    {
        if (i % 2000 == 0 && cancelled && cancelled (i))
            return {};
        // Computed afresh from the frame index, so rounding errors don't build up over a long
        // take.
        const auto centre = (juce::int64) std::llround (i * hopSeconds * analysisRate);
        for (int k = 0; k < frameLength; ++k)
        {
            // Starting 512 samples early centres the 1024-sample window on the frame's time; the
            // rest of the frame supplies the lagged samples. Positions outside the signal read as
            // silence.
            const auto p = centre - 512 + k;
            in[k] = p >= 0 && p < reduced ? signal[(size_t) p] : 0.0f;
        }
        levels[(size_t) i] = analyser.analyseFrame (found);
        counts[(size_t) i] = (std::uint8_t) found.size();
        std::copy (found.begin(), found.end(), candidates.begin() + (ptrdiff_t) i * maxCandidates);
    }

    // Viterbi over the states 0 (unvoiced) and 1..K (the frame's candidates), in single precision.
    constexpr int states = maxCandidates + 1;
    // For each frame and state, the state of the previous frame on the cheapest path leading
    // there.
    std::vector<std::uint8_t> back ((size_t) frameCount * states, 0);
    std::array<float, states> cost {}, next {};
    auto observation = [&] (int frame, int state)
    {
        // Being unvoiced is free without candidates and costs about 1.8 otherwise, the same as a
        // best candidate with a dip of 0.3. A clearer dip of 0.1 costs 0.6, or 1.4 if it isn't the
        // best.
        if (state == 0)
            return counts[(size_t) frame] == 0 ? 0.0f : 1.8000001f;
        const auto& c = candidates[(size_t) frame * maxCandidates + (size_t) state - 1];
        return 6.0f * c.dip + (c.best ? 0.0f : 0.8f);
    };
    auto frequencyOf = [&] (int frame, int state) { return candidates[(size_t) frame * maxCandidates + (size_t) state - 1].frequency; };
    auto transition = [&] (int prevFrame, int p, int frame, int s)
    {
        if (p == 0 && s == 0)
            return 0.0f;
        if (p == 0 || s == 0)
            return 1.5f;
        // Half a point per semitone, plus 4 near an octave, where period errors tend to land: 9
        // semitones cost 4.5 but 12 cost 10.
        const float jump = std::abs (12.0f * std::log2 (frequencyOf (frame, s) / frequencyOf (prevFrame, p)));
        return jump > 10.0f && jump < 14.0f ? jump / 2.0f + 4.0f : jump / 2.0f;
    };

    for (int s = 0; s <= counts[0]; ++s)
        cost[(size_t) s] = observation (0, s);
    for (int i = 1; i < frameCount; ++i)
    {
        const int previous = counts[(size_t) i - 1];
        for (int s = 0; s <= counts[(size_t) i]; ++s)
        {
            float bestCost = 0.0f;
            int bestState = -1;
            for (int p = 0; p <= previous; ++p)
            {
                const float c = cost[(size_t) p] + transition (i - 1, p, i, s);
                // State 0 exists in every frame, so a predecessor is always found. Ties keep the
                // lower state.
                if (bestState < 0 || c < bestCost)
                {
                    bestCost = c;
                    bestState = p;
                }
            }
            next[(size_t) s] = observation (i, s) + bestCost;
            back[(size_t) i * states + (size_t) s] = (std::uint8_t) bestState;
        }
        // Entries above this frame's count may be left over from earlier frames, so the loops must
        // stay bounded by `counts`.
        cost = next;
    }

    int state = 0;
    for (int s = 1; s <= counts[(size_t) frameCount - 1]; ++s)
        if (cost[(size_t) s] < cost[(size_t) state])
            state = s;

    Result result;
    result.sampleRate = sampleRate;
    result.frames.resize ((size_t) frameCount);
    // Walks back from the cheapest final state. The frame has to be filled in before `state` is
    // replaced by its predecessor.
    for (int i = frameCount; --i >= 0;)
    {
        auto& f = result.frames[(size_t) i];
        f.levelDb = levels[(size_t) i];
        if (state > 0)
        {
            const auto& c = candidates[(size_t) i * maxCandidates + (size_t) state - 1];
            f.f0Hz = c.frequency;
            f.confidence = juce::jlimit (0.0f, 1.0f, 1.0f - c.dip);
        }
        state = back[(size_t) i * states + (size_t) state];
    }
    result.notes = segmentNotes (result.frames);
    return result;
}

//==============================================================================
std::vector<Note> segmentNotes (const std::vector<Frame>& frames)
{
    std::vector<Note> notes;
    const int n = (int) frames.size();
    const auto midi = midiTrack (frames);
    // Carried across runs so that a note's lead-in can't reach back into the note before it.
    double lastEnd = 0.0;

    for (int i = 0; i < n;)
    {
        if (! voiced (frames[(size_t) i]))
        {
            ++i;
            continue;
        }
        // The run, bridging gaps of at most 5 unvoiced frames.
        const int s = i;
        // Last voiced frame so far, so a run both starts and ends on a voiced frame.
        int e = i;
        for (int j = i + 1; j < n;)
        {
            if (voiced (frames[(size_t) j]))
            {
                e = j++;
                continue;
            }
            // k is the first voiced frame after the gap. If the take ends first, the trailing
            // unvoiced frames stay outside the run.
            int k = j;
            while (k < n && ! voiced (frames[(size_t) k]))
                ++k;
            if (k < n && k - j <= 5)
                j = k;
            else
                break;
        }

        const auto sm = smoothRun (midi.data() + s, frames.data() + s, e - s + 1);
        auto stableAt = [&] (int k) { return (bool) sm.stable[(size_t) (k - s)]; };

        // Stable segments of at least 16 frames.
        std::vector<std::pair<int, int>> segments;
        for (int k = s; k <= e;)
        {
            if (! stableAt (k))
            {
                ++k;
                continue;
            }
            int last = k;
            while (last + 1 <= e && stableAt (last + 1))
                ++last;
            // Short stable stretches are ignored, so a glide passing through a pitch doesn't
            // become a note of its own.
            if (last - k + 1 >= 16)
                segments.emplace_back (k, last);
            k = last + 1;
        }

        std::vector<int> splits;
        for (size_t g = 1; g < segments.size(); ++g)
        {
            const auto [a0, a1] = segments[g - 1];
            const auto [b0, b1] = segments[g];
            const float mA = medianOf ({ midi.begin() + a0, midi.begin() + a1 + 1 });
            const float mB = medianOf ({ midi.begin() + b0, midi.begin() + b1 + 1 });
            // Neighbouring segments less than half a semitone apart remain one note.
            if (! (std::abs (mB - mA) >= 0.5f))
                continue;
            const float midpoint = (mA + mB) / 2.0f;
            const bool rising = mB > mA;
            // The new note starts at the first voiced frame that reaches the midpoint: between 60
            // and 62, the first at 61 or above. If none does, it starts with the second segment.
            int split = b0;
            for (int k = a1; k <= b0; ++k)
                if (voiced (frames[(size_t) k]) && (rising ? midi[(size_t) k] >= midpoint : midi[(size_t) k] <= midpoint))
                {
                    split = k;
                    break;
                }
            splits.push_back (split);
        }

        // Finds repeated notes at one pitch by their drop in level. The loop leaves out both ends
        // of the run because it reads a neighbour on each side.
        for (int j = s + 1; j < e; ++j)
        {
            const float level = frames[(size_t) j].levelDb;
            if (level > frames[(size_t) j - 1].levelDb || level > frames[(size_t) j + 1].levelDb)
                continue;
            float before = -200.0f, after = -200.0f;
            for (int k = std::max (s, j - 60); k <= j - 1; ++k)
                before = std::max (before, frames[(size_t) k].levelDb);
            for (int k = j + 1; k <= std::min (e, j + 60); ++k)
                after = std::max (after, frames[(size_t) k].levelDb);
            // Both sides need a peak at least 9 dB louder within 60 frames: -20, -30, -21 splits,
            // while -20, -30, -22 does not.
            if (! (before >= level + 9.0f && after >= level + 9.0f))
                continue;
            // Pitch splits are already in the list, so they win over a level dip fewer than 16
            // frames away.
            if (std::any_of (splits.begin(), splits.end(), [j] (int m) { return std::abs (m - j) < 16; }))
                continue;
            splits.push_back (j);
        }
        // Level splits were appended after pitch splits, and the cutting loop below needs
        // ascending order.
        std::sort (splits.begin(), splits.end());

        auto emit = [&] (int a, int b)
        {
            // A cut can leave bridged unvoiced frames at either edge. They are trimmed, and a
            // piece with no voiced frame produces no note.
            while (a <= b && ! voiced (frames[(size_t) a]))
                ++a;
            while (b >= a && ! voiced (frames[(size_t) b]))
                --b;
            if (a > b)
                return;
            notes.push_back (measureNote (frames, a, b, lastEnd));
            lastEnd = notes.back().end;
        };
        int h = s;
        for (int m : splits)
            if (m > h)
            {
                emit (h, m - 1);
                h = m;
            }
        emit (h, e);
        i = e + 1;
    }
    return notes;
}

// `first` and `last` are inclusive and are clamped into range; with no frames a default note comes
// back. `previousEnd` is in seconds and only limits the lead-in.
Note measureNote (const std::vector<Frame>& frames, int first, int last, double previousEnd)
{
    Note note;
    const int total = (int) frames.size();
    if (total == 0)
        return note;
    first = juce::jlimit (0, total - 1, first);
    last = juce::jlimit (first, total - 1, last);
    const int n = last - first + 1;

    // The id is the start time in milliseconds, so it changes if the note's first frame moves.
    note.id = (int) std::lround (first * hopSeconds * 1000.0);
    note.start = first * hopSeconds;
    note.end = (last + 1) * hopSeconds;

    std::vector<float> midi ((size_t) n);
    for (int k = 0; k < n; ++k)
        midi[(size_t) k] = midiOf (frames[(size_t) (first + k)].f0Hz);
    // Smoothed again over this note alone, so pitches across a split don't pull on its edges.
    const auto sm = smoothRun (midi.data(), frames.data() + first, n);

    // Weighted median of the stable voiced frames (or of all voiced ones).
    std::vector<std::pair<float, double>> pairs;
    bool anyStable = false;
    for (int k = 0; k < n; ++k)
        anyStable = anyStable || sm.stable[(size_t) k];
    for (int k = 0; k < n; ++k)
    {
        const auto& f = frames[(size_t) (first + k)];
        if (! voiced (f) || (anyStable && ! sm.stable[(size_t) k]))
            continue;
        // Louder and more confident frames weigh more: -20 dB gives an amplitude of 0.1. The
        // confidence floor keeps a frame with zero confidence from dropping out.
        const double amplitude = f.levelDb > -100.0f ? std::pow (10.0, f.levelDb * 0.05) : 0.0;
        pairs.emplace_back (midi[(size_t) k], std::max ((double) f.confidence, 0.001) * amplitude);
    }
    if (! pairs.empty())
    {
        std::sort (pairs.begin(), pairs.end());
        double totalWeight = 0.0;
        for (const auto& p : pairs)
            totalWeight += p.second;
        // Takes the first pitch at which half the total weight is reached. Pitches 60, 61, 62 with
        // weights 1, 3, 1 reach 4 of 5 at 61. If all weights are zero, the lowest pitch is used.
        double running = 0.0;
        note.centerMidi = pairs.back().first;
        for (const auto& p : pairs)
        {
            running += p.second;
            if (running >= totalWeight / 2.0)
            {
                note.centerMidi = p.first;
                break;
            }
        }
    }

    std::vector<int> stable;
    for (int k = 0; k < n; ++k)
        if (sm.stable[(size_t) k])
            stable.push_back (k);
    const int ns = (int) stable.size();
    // With fewer than 10 stable frames, drift and vibrato keep their default values.
    if (ns >= 10)
    {
        // Drift compares the mean smoothed pitch of the first and last fifth: 50 stable frames use
        // 10 at each end. A positive result means the note rises.
        const int F = std::max (1, ns / 5);
        double head = 0.0, tail = 0.0;
        for (int q = 0; q < F; ++q)
        {
            head += sm.smoothed[(size_t) stable[(size_t) q]];
            tail += sm.smoothed[(size_t) stable[(size_t) (ns - F + q)]];
        }
        note.driftCents = (float) ((tail / F - head / F) * 100.0);

        double squares = 0.0;
        int crossings = 0, lastSign = 0;
        for (int k : stable)
        {
            const double d = (double) midi[(size_t) k] - (double) sm.smoothed[(size_t) k];
            squares += d * d;
            // Deviations within 0.05 semitone have no sign, so small jitter around the mean isn't
            // counted as a crossing.
            const int sign = d > 0.05 ? 1 : d < -0.05 ? -1 : 0;
            if (sign != 0)
            {
                if (lastSign != 0 && sign != lastSign)
                    ++crossings;
                lastSign = sign;
            }
        }
        // For a sine, the root mean square times the square root of 2 is its peak, so a swing of
        // 0.2 semitone either way reads as 20 cents.
        note.vibratoCents = (float) (100.0 * std::sqrt (2.0 * squares / ns));
        // A cycle crosses the mean twice, so 12 crossings in one second of stable frames give 6
        // Hz. The rate is reported only for at least 8 cents and 3 to 9 Hz; the depth is kept
        // regardless.
        const double rate = crossings * 0.5 / (ns * hopSeconds);
        note.vibratoHz = note.vibratoCents >= 8.0f && rate >= 3.0 && rate <= 9.0 ? (float) rate : 0.0f;
    }

    // Averages power rather than decibels, so loud frames dominate: -10 and -30 dB give about -13
    // dB, not -20.
    double power = 0.0;
    for (int k = first; k <= last; ++k)
        power += std::pow (10.0, frames[(size_t) k].levelDb / 10.0);
    note.levelDb = (float) (10.0 * std::log10 (power / n + 1e-12));

    // Counts the audible unvoiced frames directly before the note, up to 100. It stops at a voiced
    // frame, at -50 dB or below, or at the previous note's end.
    int count = 0;
    for (int k = first - 1; k >= 0 && count < 100; --k)
    {
        const auto& f = frames[(size_t) k];
        if (voiced (f) || ! (f.levelDb > -50.0f) || k * hopSeconds < previousEnd)
            break;
        ++count;
    }
    note.leadIn = count * hopSeconds;
    return note;
}

// Signed distance in cents from the nearest key note, after the edit if there is one. A centre of
// 60.3 with a key note at 60 and 50 percent correction moves to 60.15, leaving 15 cents. The
// target is looked up again afterwards, since a shift can bring another key note closer.
float Note::offKeyCents (const TakeEdit::NoteEdit* edit, const KeyScale& key) const
{
    float centre = centerMidi;
    if (edit != nullptr)
        centre = centerMidi + edit->pitchShiftCents / 100.0f + (key.snapToKey (centerMidi) - centerMidi) * edit->centerCorrection / 100.0f;
    return (centre - key.snapToKey (centre)) * 100.0f;
}
} // namespace pitchanalysis

//==============================================================================
bool KeyScale::classify (float midi) const
{
    // With none of the 12 low bits set there is no key, and any pitch belongs.
    if ((mask & 0x0fff) == 0)
        return true;
    const long n = std::lroundf (midi - offset);
    // The remainder is negative for negative numbers in C++, so -1 has to be brought round to 11
    // before it serves as a bit index.
    const long c = ((n % 12) + 12) % 12;
    return (mask >> c) & 1;
}

float KeyScale::snapToKey (float midi) const
{
    const float r = std::roundf (midi - offset);
    const bool noKey = (mask & 0x0fff) == 0;
    float best = r;
    float bestDistance = -1.0f;
    // Twelve steps either way cover all 12 pitch classes, so a key with any note in it always
    // yields a match.
    for (int i = (int) r - 12; i <= (int) r + 12; ++i)
    {
        const int c = ((i % 12) + 12) % 12;
        if (! noKey && ((mask >> c) & 1) == 0)
            continue;
        const float distance = std::abs (midi - offset - (float) i);
        // The search goes upwards and only a strictly smaller distance replaces the best, so ties
        // go to the lower note: 61 between allowed 60 and 62 gives 60.
        if (bestDistance < 0.0f || distance < bestDistance)
        {
            bestDistance = distance;
            best = (float) i;
        }
    }
    // The search ran on whole note numbers with the offset removed, so it is added back to match
    // the caller's pitch.
    return best + offset;
}
