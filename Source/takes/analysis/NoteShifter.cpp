/*
 * Renders the pitch, formant and gain edits of notes into a voice, range by range, and leaves the
 * samples between the ranges as copies of the input. renderNoteEdits builds the plan, picks the
 * ranges that meet the window and lets several threads take them from a shared counter. Each range
 * goes through shiftNoteRange, which runs a time-domain shifter, corrects the result frame by
 * frame in SpectralFrame with levels from measureHarmonics, and last applies gain and edge fades.
 * The threads share one read-only RenderContext and write to separate parts of the output, so they
 * need no lock.
 */
#include "takes/analysis/NoteShifter.h"
#include "dsp/PitchCorrection.h"
#include "dsp/PitchShifter.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace noterender
{
namespace
{
constexpr double halfPi = 1.5707963267948966192313216916398;
constexpr double hop = pitchanalysis::hopSeconds;
constexpr int fftOrder = 11;
constexpr int frameSize = 1 << fftOrder;
constexpr int bins = frameSize / 2 + 1;
constexpr int spectralHop = 512;
// Squared Hann windows a quarter frame apart (512 of 2048) add up to 1.5, so 2/3 brings the
// overlap-add back to unity. A change of spectralHop or of the window needs a new factor.
constexpr float overlapFactor = 2.0f / 3.0f;
constexpr int parameterInterval = 32;
constexpr float lowestF0 = 60.0f;
constexpr float correctionLimitDb = 15.0f;
constexpr double fadeAboveLastHarmonicHz = 2000.0;
// Above the voice's harmonics the air and breath are taken from the unshifted voice: the grains
// would cut them into bursts at the pitch rate (clicks above 16 kHz). Equal-power crossfade.
constexpr double airFromHz = 12000.0, airToHz = 14500.0;

float dbToGain (float db)
{
    // Levels of -100 dB and below become exact silence.
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

int frameIndex (const std::vector<pitchanalysis::Frame>& frames, double sample, double rate)
{
    // Nearest frame, held at both ends. The list must not be empty, or the clamp's upper bound
    // would lie below its lower one.
    return (int) std::clamp (std::lround (sample / rate / hop), 0L, (long) frames.size() - 1);
}

// The curve at a sample.
float curveAtSample (const std::vector<float>* curve, double sample, double rate)
{
    // An absent curve reads as 0, which means no shift in cents and unity gain in dB.
    return curve != nullptr ? curveAt (*curve, sample / rate / hop) : 0.0f;
}

// Catmull-Rom through the values at a fractional index; the ends hold.
float envelopeAt (const std::vector<float>& h, double P)
{
    // The list must not be empty. Neighbours beyond an end repeat the end value: for {10, 20, 30}
    // and P = 0.5 the four points are 10, 10, 20, 30 and the result is 14.375.
    const int last = (int) h.size() - 1;
    if (P <= 0.0)
        return h.front();
    if (P >= last)
        return h.back();
    const int q = (int) P;
    const double x = P - q;
    const auto at = [&] (int i) { return (double) h[(size_t) std::clamp (i, 0, last)]; };
    const double a = at (q - 1), b = at (q), c = at (q + 1), d = at (q + 2);
    return (float) (0.5 * (2.0 * b + (c - a) * x + (2.0 * a - 5.0 * b + 4.0 * c - d) * x * x
                           + (3.0 * b - a - 3.0 * c + d) * x * x * x));
}

// The spectral stage's buffers and transform of one range.
struct SpectralFrame
{
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window, unshifted, shifted, levelsO, levelsS, corr;

    // The two transform buffers hold twice the frame size because the real-only transform works in
    // place on interleaved real and imaginary parts. Dividing by frameSize, not frameSize - 1,
    // makes the window periodic, which the constant overlap sum depends on.
    SpectralFrame() : window ((size_t) frameSize), unshifted (2 * (size_t) frameSize), shifted (2 * (size_t) frameSize),
                      levelsO ((size_t) bins), levelsS ((size_t) bins)
    {
        constexpr double twoPi = 6.283185307179586476925286766559;
        for (int j = 0; j < frameSize; ++j)
            window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (twoPi * j / frameSize));
    }

    static void levels (const std::vector<float>& spectrum, std::vector<float>& out)
    {
        for (int k = 0; k < bins; ++k)
        {
            // The floor of -200 dB also covers empty bins, so the level differences taken later
            // stay finite.
            const float m = std::hypot (spectrum[2 * (size_t) k], spectrum[2 * (size_t) k + 1]);
            out[(size_t) k] = m > 0.0f ? std::max (20.0f * std::log10 (m), -200.0f) : -200.0f;
        }
    }

    // The shifted frame with its harmonics moved onto the unshifted voice's envelope, windowed
    // again and overlap-added into acc.
    void correct (const float* voice, const float* shiftedVoice, float G, float H, float X, double rate, float* acc)
    {
        // G and H are the fundamentals in Hz before and after the pitch shift, X is the formant
        // shift in cents. The two voices must be aligned in time, as the top bins are mixed from
        // both spectra.
        for (int j = 0; j < frameSize; ++j)
        {
            unshifted[(size_t) j] = voice[j] * window[(size_t) j];
            shifted[(size_t) j] = shiftedVoice[j] * window[(size_t) j];
        }
        fft.performRealOnlyForwardTransform (unshifted.data(), true);
        fft.performRealOnlyForwardTransform (shifted.data(), true);
        levels (unshifted, levelsO);
        levels (shifted, levelsS);
        const auto hO = measureHarmonics (levelsO.data(), G, rate);
        const auto hS = measureHarmonics (levelsS.data(), H, rate);
        const double fr = std::pow (2.0, X / 1200.0);
        corr.clear();
        if (! hO.empty())
            for (size_t i = 0; i < hS.size(); ++i)
            {
                // Finds where harmonic i + 1 of the shifted voice falls on the unshifted envelope,
                // whose index 0 is the first harmonic. With G = 200, H = 300 and no formant shift,
                // i = 1 lies at 600 Hz, so P = 2, the third harmonic. A formant shift of 1200
                // cents halves the frequency looked up and gives P = 0.5.
                const double P = (double) (i + 1) * H / fr / G - 1.0;
                corr.push_back (std::clamp (envelopeAt (hO, P) - hS[i], -correctionLimitDb, correctionLimitDb));
            }
        if (! corr.empty())
        {
            const int count = (int) corr.size();
            for (int k = 0; k < bins; ++k)
            {
                const double nu = k * rate / frameSize;
                const double A = nu / H - 1.0;
                double Q;
                // The correction is spread over the bins in dB: held below the first harmonic,
                // linear between harmonics, and faded to 0 dB over 2000 Hz above the last. With 10
                // harmonics of 300 Hz, a bin at 4000 Hz gets half of the last correction. The last
                // branch has A below count - 1, so q + 1 stays inside corr.
                if (A <= 0.0)
                    Q = corr.front();
                else if (A >= count - 1)
                    Q = corr.back() * std::clamp (1.0 - (nu - count * H) / fadeAboveLastHarmonicHz, 0.0, 1.0);
                else
                {
                    const int q = (int) A;
                    Q = corr[(size_t) q] + (corr[(size_t) q + 1] - corr[(size_t) q]) * (A - q);
                }
                const float g = dbToGain ((float) Q);
                shifted[2 * (size_t) k] *= g;
                shifted[2 * (size_t) k + 1] *= g;
            }
        }
        for (int k = (int) std::ceil (airFromHz * frameSize / rate); k < bins; ++k)
        {
            // At 13250 Hz a is 0.5 and both weights are about 0.707; from 14500 Hz up the bin
            // comes wholly from the unshifted voice. Sample rates below 24 kHz have no bin this
            // high and skip the loop.
            const double a = std::clamp ((k * rate / frameSize - airFromHz) / (airToHz - airFromHz), 0.0, 1.0);
            const auto keep = (float) std::cos (halfPi * a), take = (float) std::sin (halfPi * a);
            for (size_t c = 2 * (size_t) k; c < 2 * (size_t) k + 2; ++c)
                shifted[c] = keep * shifted[c] + take * unshifted[c];
        }
        fft.performRealOnlyInverseTransform (shifted.data());
        for (int j = 0; j < frameSize; ++j)
            acc[j] += shifted[(size_t) j] * window[(size_t) j] * overlapFactor;
    }
};

// Joins every thread it started, also when the caller's work throws.
struct Workers
{
    std::vector<std::thread> threads;
    ~Workers()
    {
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }
};
} // namespace

int noteRenderThreads()
{
    // hardware_concurrency may return 0 when the count is unknown; the clamp then still gives one
    // thread.
    const int hardware = (int) std::thread::hardware_concurrency();
    return std::clamp (hardware - 1, 1, 8);
}

std::vector<float> measureHarmonics (const float* L, float f, double rate)
{
    // Looks for the strongest bin near each multiple of f and refines its level with a parabola.
    // At 48 kHz a bin is 23.4 Hz wide, so f = 200 searches 3 bins either side of bin 9 for the
    // first harmonic and yields 39 levels, as the 40th multiple is not below 8000 Hz. The negated
    // test also turns away a NaN.
    std::vector<float> out;
    if (! (f > 0.0f) || rate <= 0.0)
        return out;
    const double b = rate / frameSize;
    const int e = std::max ((int) (0.4 * f / b), 1);
    const double limit = std::min (0.45 * rate, 8000.0);
    for (int h = 1; h * (double) f < limit; ++h)
    {
        const long m = std::lroundf ((float) (h * (double) f / b));
        // Staying within 1 .. bins - 2 keeps both neighbours of the best bin readable.
        const int lo = (int) std::max (m - e, 1L), hi = (int) std::min (m + e, (long) bins - 2);
        int best = (int) std::clamp (m, 1L, (long) bins - 2);
        if (lo <= hi)
        {
            best = lo;
            for (int k = lo + 1; k <= hi; ++k)
                if (L[k] > L[best])
                    best = k;
        }
        const float u = L[best - 1], v = L[best], w = L[best + 1];
        // Only a true peak (d < 0) is refined; on a slope or plateau the bin's own level is taken.
        // Levels of -12, -10, -11 give d = -3, x = 0.167 and a peak of about -9.96 dB.
        const float d = u - 2.0f * v + w;
        const float x = d < 0.0f ? std::clamp (0.5f * (u - w) / d, -0.5f, 0.5f) : 0.0f;
        out.push_back (v - 0.25f * (u - w) * x);
    }
    return out;
}

void shiftNoteRange (const RenderContext& ctx, timestretch::SampleRange range)
{
    const double r = ctx.sampleRate;
    const juce::int64 n = ctx.length;
    // U is clamped from R upwards, so a reversed range, or one outside the take, ends up empty.
    const juce::int64 R = std::clamp (range.start, (juce::int64) 0, n), U = std::clamp (range.end, R, n);
    const int len = (int) (U - R);
    if (len <= 0 || ctx.frames == nullptr || ctx.frames->empty())
        return;
    const auto& frames = *ctx.frames;
    const auto inputAt = [&] (juce::int64 i) { return i >= 0 && i < n ? ctx.input[i] : 0.0f; };

    // Time-domain pass.
    PitchShifter shifter;
    PitchCorrection::configureTuneShifter (shifter);
    shifter.active = true;
    shifter.strictPeriod = true;
    shifter.periodBlend = 0.0f;
    shifter.prepare (r);
    // The shifter's output for sample b appears V samples later. The loop therefore runs on to U +
    // V and stores each result at b - V, which lines it up with the voice.
    const int V = shifter.getLatency();
    // The shifter starts up to 50 ms early so that it has history when the range begins; what it
    // puts out before R is dropped.
    const juce::int64 preRoll = (juce::int64) (r * 0.05);
    const juce::int64 a = std::max (R - preRoll, (juce::int64) 0);

    // Voice, shifted voice and accumulator over R - 2048 .. U + 2048.
    const int span = len + 2 * frameSize;
    std::vector<float> voice ((size_t) span), shifted ((size_t) span, 0.0f), acc ((size_t) span, 0.0f);
    for (int j = 0; j < span; ++j)
        voice[(size_t) j] = inputAt (R - frameSize + j);

    for (juce::int64 b = a; b < U + V; ++b)
    {
        if ((b - a) % parameterInterval == 0)
        {
            const float f0 = frames[(size_t) frameIndex (frames, (double) b, r)].f0Hz;
            shifter.periodRequest = f0 >= lowestF0 ? (float) (r / f0) : 0.0f;
            // The shift is held to one octave either way, and shiftCents is taken from the limited
            // ratio so that the two agree.
            shifter.ratio = std::clamp (std::exp2 (curveAtSample (ctx.pitchCurve, (double) b, r) / 1200.0f), 0.5f, 2.0f);
            shifter.shiftCents = std::abs (1200.0f * std::log2 (shifter.ratio));
            shifter.formant = std::clamp (std::exp2 (curveAtSample (ctx.formantCurve, (double) b, r) / 1200.0f), 0.55f, 1.85f);
        }
        const float y = shifter.process (inputAt (b));
        const juce::int64 at = b - V;
        if (at >= R && at < U)
            shifted[(size_t) (at - R + frameSize)] = y;
    }

    // Spectral pass.
    SpectralFrame spectral;
    // Harmonics closer than three bins, 70.3 Hz at 48 kHz, are too near each other to be measured
    // apart.
    const float minimumF0 = (float) (3.0 * r / frameSize);
    for (int I = 0; I + frameSize <= span; I += spectralHop)
    {
        // The centre of the frame, which begins at R - frameSize + I; pitch and curves are read
        // there.
        const juce::int64 t = R + I - frameSize / 2;
        const juce::int64 tc = std::clamp (t, (juce::int64) 0, n - 1);
        const float G = frames[(size_t) frameIndex (frames, (double) std::max (t, (juce::int64) 0), r)].f0Hz;
        const float F = curveAtSample (ctx.pitchCurve, (double) tc, r);
        const float X = curveAtSample (ctx.formantCurve, (double) tc, r);
        const float H = G * std::exp2 (F / 1200.0f);
        float* out = acc.data() + I;
        const float* in = shifted.data() + I;
        // Frames that are unvoiced, too low or shifted by less than a cent skip the correction.
        // They still get the same double window and factor, so that they join corrected neighbours
        // without a step in level.
        if (ctx.spectralStage && G > 0.0f && (std::abs (F) >= 1.0f || std::abs (X) >= 1.0f) && std::min (H, G) >= minimumF0)
            spectral.correct (voice.data() + I, in, G, H, X, r, out);
        else
            for (int j = 0; j < frameSize; ++j)
            {
                const float w = spectral.window[(size_t) j];
                out[j] += in[j] * w * w * overlapFactor;
            }
    }

    // Gain, then the crossfade with the input at both edges.
    const double C = std::max (ctx.edgeFade, 1);
    for (int k = 0; k < len; ++k)
    {
        // With C = 384 the weight climbs from 1/384 at the first sample to 1 at the 384th and
        // falls likewise at the end. A range shorter than two fades never reaches full weight.
        const juce::int64 s = R + k;
        const float processed = dbToGain (curveAtSample (ctx.gainCurve, (double) s, r)) * acc[(size_t) (frameSize + k)];
        const float w = (float) std::min ({ (k + 1) / C, (len - k) / C, 1.0 });
        ctx.output[s] = (1.0f - w) * ctx.input[s] + w * processed;
    }
}

bool renderNoteEdits (const float* input, float* output, int n, double r, const pitchanalysis::Result& analysis,
                      const TakeEdit& edit, const std::function<bool()>& cancelled, const KeyScale& key,
                      timestretch::SampleRange window, int threads)
{
    if (n < 1 || input == nullptr || output == nullptr)
        return true;
    std::vector<float> ownInput;
    // Ranges read the input while others are already writing the output, so overlapping buffers
    // need a private copy of the input first.
    if (input < output + n && output < input + n)
    {
        ownInput.assign (input, input + n);
        input = ownInput.data();
    }
    // Every later exit relies on this copy: whatever no range covers is already in place.
    std::copy (input, input + n, output);
    if (edit.noteEdits.empty() || analysis.frames.empty() || r <= 0.0)
        return true;

    const auto plan = buildNoteRenderPlan (analysis, key, r, n, edit);
    std::vector<timestretch::SampleRange> ranges;
    // A range that only touches the window is still rendered whole, so its samples don't depend on
    // the window asked for.
    for (const auto& range : plan.renderRanges)
        if (window.start == window.end || (range.end > window.start && range.start < window.end))
            ranges.push_back (range);
    if (ranges.empty())
        return true;

    RenderContext ctx;
    ctx.sampleRate = r;
    ctx.length = n;
    ctx.frames = &analysis.frames;
    ctx.pitchCurve = &plan.pitchCurve;
    ctx.formantCurve = &plan.formantCurve;
    ctx.gainCurve = &plan.gainCurve;
    ctx.input = input;
    ctx.output = output;
    ctx.edgeFade = std::max ((int) (r * 0.008), 1);

    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    const auto work = [&] {
        for (;;)
        {
            // The counter gives each index to one worker only. After a cancel the ranges already
            // begun are finished, but no further one starts.
            const size_t i = next.fetch_add (1);
            if (i >= ranges.size() || failed.load())
                return;
            if (cancelled && cancelled())
            {
                failed.store (true);
                return;
            }
            shiftNoteRange (ctx, ranges[i]);
        }
    };

    const int workers = ranges.size() < 2 ? 1 : std::clamp (threads, 1, (int) ranges.size());
    {
        // The inner scope ends with the joins, so failed is final when it is read below and no
        // thread outlives the plan, the context or the copied input.
        Workers started;
        for (int w = 1; w < workers; ++w)
        {
            try
            {
                started.threads.emplace_back ([&work] {
                    // Linux allows at most 15 characters in a thread name.
                    pthread_setname_np (pthread_self(), "Note render");
                    work();
                });
            }
            catch (const std::system_error&)
            {
                break; // fewer workers; the calling thread still takes every range left
            }
        }
        work();
    }
    return ! failed.load();
}
} // namespace noterender
