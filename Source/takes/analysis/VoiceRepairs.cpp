/*
 * Repairs a mono voice in place: clicks are replaced by predicted samples, low bursts lose part of
 * their low band, and breaths are turned down. The three repairs don't call each other, and each
 * returns how many places it changed. The click scan measures second differences, fits a predictor
 * to the sound on both sides of a gap and solves for the samples between, then updates its
 * measurements before going on. The burst repair subtracts a low-passed copy that must line up in
 * time with the voice. The breath repair relies on pitch frames and a spectral centroid to choose
 * its places.
 */
#include "takes/analysis/VoiceRepairs.h"

#include "takes/analysis/CleanupBiquads.h"
#include "takes/analysis/SpectralFrames.h"

#include <algorithm>
#include <cmath>

namespace
{
// Second differences with running sums of their squares. After a repair the sums behind it are
// off by a constant, kept as a correction until the scan has passed it (a difference of two sums
// both behind the correction doesn't see it).
struct SecondDifferences
{
    // sums[i] holds the squares of the first i differences, so the energy of a range is one
    // subtraction. d[0] and d[1] stay 0 because they lack two earlier samples.
    SecondDifferences (const float* x, int count) : d ((size_t) count, 0.0), sums ((size_t) count + 1, 0.0)
    {
        for (int n = 2; n < count; ++n)
            d[(size_t) n] = (double) x[n] - 2.0 * (double) x[n - 1] + (double) x[n - 2];
        for (int n = 0; n < count; ++n)
            sums[(size_t) n + 1] = sums[(size_t) n] + d[(size_t) n] * d[(size_t) n];
    }

    double sumAt (int i) const
    {
        double s = sums[(size_t) i];
        for (const auto& c : corrections)
            if (i >= c.from)
                s += c.delta;
        return s;
    }
    double energy (int from, int to) const { return sumAt (to) - sumAt (from); }

    // Every later query starts at or after `position`.
    void forgetBefore (int position)
    {
        corrections.erase (std::remove_if (corrections.begin(), corrections.end(), [&] (const Correction& c) { return c.from <= position; }),
                           corrections.end());
    }

    // Refreshes the differences in [from, to) after x changed there; from must be at least 2.
    // Rewriting every later sum would cost the rest of the take, so the change is kept as one
    // correction: if the sum at `to` falls from 9 to 2, sums from to + 1 on get -7.
    void recompute (const float* x, int from, int to)
    {
        for (int n = from; n < to; ++n)
            d[(size_t) n] = (double) x[n] - 2.0 * (double) x[n - 1] + (double) x[n - 2];
        const double before = sums[(size_t) to];
        for (int n = from; n < to; ++n)
            sums[(size_t) n + 1] = sums[(size_t) n] + d[(size_t) n] * d[(size_t) n];
        if (to + 1 < (int) sums.size())
            corrections.push_back ({ to + 1, sums[(size_t) to] - before });
    }

    // An empty range gives 0; `to` must not exceed the number of samples.
    double peak (int from, int to) const
    {
        double m = 0.0;
        for (int i = std::max (0, from); i < to; ++i)
            m = std::max (m, std::abs (d[(size_t) i]));
        return m;
    }

    struct Correction
    {
        int from;
        double delta;
    };
    std::vector<double> d, sums;
    std::vector<Correction> corrections;
};

// Adds to r, so several stretches can be gathered. Both factors of a product lie within [from,
// to), so nothing is multiplied across the gap.
void addAutocorrelation (const float* x, int from, int to, std::array<double, clickPredictorOrder + 1>& r)
{
    for (int lag = 0; lag <= clickPredictorOrder; ++lag)
        for (int i = from + lag; i < to; ++i)
            r[(size_t) lag] += (double) x[i] * (double) x[i - lag];
}

// The divisor is passed apart from the range so that a caller can keep it above zero for an empty
// one.
double meanPowerDb (const float* x, juce::int64 from, juce::int64 to, double divisor)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * (double) x[i];
    return powerToDb (sum / divisor);
}
} // namespace

// Levinson-Durbin recursion on the autocorrelation of both sides. The result is an error filter
// with a[0] = 1: the sum of a[l] * x[t - l] is small where the sound is predictable. The caller
// must leave `window` samples on either side of the gap.
ClickPredictor fitClickPredictor (const float* x, int gapStart, int gapEnd, int window)
{
    std::array<double, clickPredictorOrder + 1> r {};
    addAutocorrelation (x, gapStart - window, gapStart, r);
    addAutocorrelation (x, gapEnd, gapEnd + window, r);

    ClickPredictor a {};
    a[0] = 1.0;
    // The small lift keeps the divisor above zero in silence, where r[0] is 0.
    double err = 1.000001 * r[0] + 1e-20;
    for (int m = 1; m <= clickPredictorOrder; ++m)
    {
        double acc = r[(size_t) m];
        for (int j = 1; j < m; ++j)
            acc += a[(size_t) j] * r[(size_t) (m - j)];
        // With r[0] = 1 and r[1] = 0.9, k is about -0.9: a sample is predicted as 0.9 of the one
        // before, and the error falls to 0.19.
        const double k = -acc / err;
        // The update pairs j with m - j, so it needs the old values of both.
        const auto before = a;
        for (int j = 1; j < m; ++j)
            a[(size_t) j] = before[(size_t) j] + k * before[(size_t) (m - j)];
        a[(size_t) m] = k;
        err *= 1.0 - k * k;
        // Nothing is left to predict; the higher coefficients stay 0.
        if (err <= 1e-20)
            break;
    }
    return a;
}

// Chooses the gap samples that make the summed squared prediction error smallest, by solving the
// normal equations with a Cholesky factorisation. The old gap contents are ignored, and on false x
// is unchanged. The order's number of samples must be readable on both sides.
bool fillGapByPrediction (float* x, int gapStart, int gapEnd, const ClickPredictor& a)
{
    constexpr int p = clickPredictorOrder;
    const int g = gapEnd - gapStart;
    if (g <= 0)
        return false;
    // c[j] is the matrix entry for two gap samples j apart; beyond the order they share no
    // prediction and the entry is 0.
    std::array<double, p + 1> c {};
    for (int j = 0; j <= p; ++j)
        for (int l = j; l <= p; ++l)
            c[(size_t) j] += a[(size_t) l] * a[(size_t) (l - j)];

    std::vector<double> lower ((size_t) g * (size_t) g, 0.0), b ((size_t) g, 0.0);
    const auto R = [&] (int i, int k) { return std::abs (i - k) <= p ? c[(size_t) std::abs (i - k)] : 0.0; };
    const auto inGap = [&] (int i) { return i >= gapStart && i < gapEnd; };
    // Runs p samples past the gap, because the predictions there still use gap samples and tie the
    // fill to what follows.
    for (int t = gapStart; t < gapEnd + p; ++t)
    {
        // The part of the error that comes from known samples; it moves to the right-hand side
        // with its sign turned.
        double e = 0.0;
        for (int l = 0; l <= p; ++l)
            if (! inGap (t - l))
                e += a[(size_t) l] * (double) x[t - l];
        for (int l = 0; l <= p; ++l)
            if (inGap (t - l))
                b[(size_t) (t - l - gapStart)] -= e * a[(size_t) l];
    }

    // R = L·Lᵀ, L in the lower triangle.
    auto L = [&] (int i, int k) -> double& { return lower[(size_t) i * (size_t) g + (size_t) k]; };
    for (int j = 0; j < g; ++j)
    {
        double diagonal = R (j, j);
        for (int k = 0; k < j; ++k)
            diagonal -= L (j, k) * L (j, k);
        // Written as a negation so that NaN is refused as well as a pivot too small to divide by.
        if (! (diagonal > 1e-12))
            return false;
        L (j, j) = std::sqrt (diagonal);
        for (int i = j + 1; i < g; ++i)
        {
            double v = R (i, j);
            for (int k = 0; k < j; ++k)
                v -= L (i, k) * L (j, k);
            L (i, j) = v / L (j, j);
        }
    }
    for (int i = 0; i < g; ++i)
    {
        double v = b[(size_t) i];
        for (int k = 0; k < i; ++k)
            v -= L (i, k) * b[(size_t) k];
        b[(size_t) i] = v / L (i, i);
    }
    // Back substitution reads the lower triangle as L (k, i), its transpose, so no second matrix
    // is stored.
    for (int i = g - 1; i >= 0; --i)
    {
        double v = b[(size_t) i];
        for (int k = i + 1; k < g; ++k)
            v -= L (k, i) * b[(size_t) k];
        b[(size_t) i] = v / L (i, i);
    }
    for (int i = 0; i < g; ++i)
        x[gapStart + i] = (float) b[(size_t) i];
    return true;
}

int removeMouthClicks (float* x, int count, double sampleRate)
{
    if (count < 64)
        return 0;
    // At 48 kHz these are 480, 48 and 96 samples.
    const int w10 = (int) (0.01 * sampleRate), w1 = (int) (0.001 * sampleRate), w2 = (int) (0.002 * sampleRate);
    // The margins leave room for the fit window on both sides of any gap, as gaps are clamped to
    // this range.
    const int scanStart = w10 + 32, scanEnd = count - w10 - 32;
    if (scanEnd <= scanStart)
        return 0;
    SecondDifferences diff (x, count);
    const auto& d = diff.d;
    int clicks = 0;
    int n = scanStart;
    while (n < scanEnd)
    {
        // The energy queries below start no earlier than n - w10 and n only grows, so the dropped
        // corrections can't be needed again.
        diff.forgetBefore (n - w10);
        const double u = std::abs (d[(size_t) n]);
        if (u < 0.001)
        {
            ++n;
            continue;
        }
        const int outerFrom = std::max (0, n - w10), outerTo = std::min (n + w10 + 1, count);
        const int innerFrom = std::max (0, n - w1), innerTo = std::min (n + w1 + 1, count);
        const int left = (outerTo - outerFrom) - (innerTo - innerFrom);
        // The background is 10 ms on either side without the inner 1 ms, so a click doesn't raise
        // its own threshold. The sums may round slightly below zero, hence the max before the
        // root.
        const double energy = diff.energy (outerFrom, outerTo) - diff.energy (innerFrom, innerTo);
        const double r = left > 0 ? std::sqrt (std::max (0.0, energy) / left) : 0.0;
        if (10.0 * r > u)
        {
            ++n;
            continue;
        }
        // t moves to the last strong difference, and each one found allows another 1 ms of search.
        // A cluster spread over more than 2 ms is passed over.
        int t = n;
        for (int k = n + 1; k < count && k <= t + w1; ++k)
            if (std::abs (d[(size_t) k]) >= 5.0 * r)
                t = k;
        if (t - n > w2)
        {
            n = t + 1;
            continue;
        }
        const double peak = diff.peak (n, t + 1);
        const double around = std::max (diff.peak (std::max (0, n - w10), std::max (0, n - w1)),
                                        diff.peak (t + w1 + 1, std::min (t + w10 + 1, count)));
        // A peak of 1.0 with 0.4 nearby is left alone, since 1.2 exceeds 1.0; the click must stand
        // out from its surroundings by a factor of three.
        if (3.0 * around > peak)
        {
            n = t + 1;
            continue;
        }
        // a and b become the first and last differences of at least a quarter of the peak. If the
        // search finds none before t, the peak is t itself.
        int a = t;
        for (int i = n; i < t; ++i)
            if (std::abs (d[(size_t) i]) >= peak / 4.0)
            {
                a = i;
                break;
            }
        int b = a;
        for (int i = t; i > a; --i)
            if (std::abs (d[(size_t) i]) >= peak / 4.0)
            {
                b = i;
                break;
            }
        // Widens the gap because a difference at i also involves x[i - 1] and x[i - 2]. For a =
        // 1000 and b = 1003 it covers 995 to 1006.
        const int gapStart = std::max (scanStart, a - 5), gapEnd = std::min (b + 4, scanEnd);
        if (gapEnd <= gapStart || ! fillGapByPrediction (x, gapStart, gapEnd, fitClickPredictor (x, gapStart, gapEnd, w10)))
        {
            n = t + 1;
            continue;
        }
        // The two differences behind the gap still read repaired samples, so they are refreshed
        // too.
        diff.recompute (x, std::max (gapStart, 2), std::min (gapEnd + 2, count));
        ++clicks;
        n = std::max (gapEnd, t) + w1 + 1;
    }
    return clicks;
}

// The second pass over the reversed signal cancels the delay of the first, so the result can be
// subtracted from the input sample by sample. The filter's attenuation applies twice.
std::vector<float> zeroPhaseLowPass (const float* samples, int count, double sampleRate, double cutoffHz)
{
    std::vector<float> y (samples, samples + std::max (0, count));
    const auto coefficients = cleanupLowPass (cutoffHz, sampleRate);
    runBiquad (coefficients, y.data(), (int) y.size());
    std::reverse (y.begin(), y.end());
    runBiquad (coefficients, y.data(), (int) y.size());
    std::reverse (y.begin(), y.end());
    return y;
}

int reducePlosives (float* x, int count, double sampleRate, float reductionDb)
{
    const int frame = std::max (1, (int) (0.002 * sampleRate));
    const int frames = std::max (0, count) / frame;
    if (frames < 64)
        return 0;
    const auto lp = zeroPhaseLowPass (x, count, sampleRate, 150.0);
    std::vector<double> low ((size_t) frames), full ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        double l = 0.0, f = 0.0;
        for (int k = i * frame; k < (i + 1) * frame; ++k)
        {
            l += (double) lp[(size_t) k] * lp[(size_t) k];
            f += (double) x[k] * x[k];
        }
        low[(size_t) i] = powerToDb (l / frame);
        full[(size_t) i] = powerToDb (f / frame);
    }
    // The share of the low band that is kept: 12 dB leaves about 0.25, 100 dB or more leaves
    // nothing.
    const double g = -reductionDb <= -100.0f ? 0.0 : std::pow (10.0, -reductionDb / 20.0);
    const int fadeIn = (int) (0.005 * sampleRate), fadeOut = (int) (0.02 * sampleRate);

    int treated = 0;
    int i = 15;
    while (i < frames - 40)
    {
        // Looks 30 to 10 ms back and leaves out the frames just before i, where the burst may
        // already be rising.
        double before = -200.0;
        for (int k = i - 15; k <= i - 5; ++k)
            before = std::max (before, low[(size_t) k]);
        const double li = low[(size_t) i];
        // A burst is at least -45 dB, 15 dB above what came before, and holds about half of the
        // full power or more in its low band.
        if (! (li >= -45.0 && li - before >= 15.0 && li >= full[(size_t) i] - 3.0))
        {
            ++i;
            continue;
        }
        int p = i;
        for (int k = i + 1; k < std::min (i + 10, frames); ++k)
            if (low[(size_t) k] > low[(size_t) p])
                p = k;
        int j = -1;
        for (int k = p; k < std::min (i + 40, frames); ++k)
            if (low[(size_t) k] < low[(size_t) p] - 15.0)
            {
                j = k;
                break;
            }
        // Without a 15 dB fall from the peak inside the search range the low sound is sustained,
        // not a burst, and stays as it is.
        if (j < 0)
        {
            i = p + 41;
            continue;
        }
        const int s = i * frame, e = j * frame;
        const int from = std::max (0, s - fadeIn), to = std::min (e + fadeOut, count);
        for (int k = from; k < to; ++k)
        {
            const double w = k < s ? (double) (k - from) / fadeIn : k < e ? 1.0 : 1.0 - (double) (k - e) / fadeOut;
            // Frequencies above the low band stay. With g = 0.25 and w = 1, three quarters of the
            // low-passed signal are taken away; w ramps in over 5 ms and out over 20 ms to avoid
            // steps.
            x[k] = (float) ((double) x[k] - (1.0 - g) * w * (double) lp[(size_t) k]);
        }
        ++treated;
        i = j + 11;
    }
    return treated;
}

// Keeps the pointer without copying, so x must outlive the context. The window is computed once
// and reused for every block.
CentroidContext::CentroidContext (const float* x, int n, double rate) : samples (x), count (n), sampleRate (rate)
{
    for (int i = 0; i < 2048; ++i)
        hann[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / 2048.0));
}

// Mean frequency weighted by power, over half-overlapping blocks: power 3 at 1000 Hz and 1 at 3000
// Hz give 1500 Hz. An empty or silent range gives 0, which lowerBreaths turns away.
double spectralCentroid (CentroidContext& context, int start, int end)
{
    end = std::min (end, context.count);
    start = std::max (0, start);
    double weighted = 0.0, total = 0.0;
    for (int block = start; block < end; block += 1024)
    {
        // The transform leaves its result in work, and a last block shorter than 2048 must be
        // padded with zeros.
        std::fill (std::begin (context.work), std::end (context.work), 0.0f);
        for (int i = 0; i < 2048 && block + i < end; ++i)
            context.work[i] = context.samples[block + i] * context.hann[(size_t) i];
        context.fft.performFrequencyOnlyForwardTransform (context.work, true);
        for (int k = 1; k <= 1023; ++k)
        {
            const double f = k * context.sampleRate / 2048.0;
            if (f < 100.0 || f > 12000.0)
                continue;
            const double p = (double) context.work[k] * context.work[k];
            weighted += f * p;
            total += p;
        }
        // This block reached the end; another would hold nothing but samples already covered.
        if (block + 2048 >= end)
            break;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

int lowerBreaths (float* x, int count, double sampleRate, const pitchanalysis::Result& pitch, float breathDb, float noiseDb)
{
    // Written as a negation so that NaN, like 0 or a positive gain, changes nothing.
    if (! (breathDb < 0.0f) || pitch.sampleRate <= 0.0 || pitch.frames.empty() || count <= 0)
        return 0;
    std::vector<float> voiced;
    for (const auto& f : pitch.frames)
        if (f.f0Hz > 0.0f)
            voiced.push_back (f.levelDb);
    if (voiced.empty())
        return 0;
    std::sort (voiced.begin(), voiced.end());
    // The typical level of the voiced frames, which a breath has to stay well below.
    const double voicedMedian = voiced[voiced.size() / 2];

    const double g = std::pow (10.0, breathDb / 20.0);
    const int ramp = (int) (0.015 * sampleRate), guard = (int) (0.01 * sampleRate);
    const auto sampleOf = [&] (int frame) { return (juce::int64) ((double) frame * pitchanalysis::hopSeconds * sampleRate); };
    const double loud = (double) noiseDb + 12.0;
    const int frames = (int) pitch.frames.size();
    const auto levelAt = [&] (int i) { return (double) pitch.frames[(size_t) i].levelDb; };
    CentroidContext centroid (x, count, sampleRate);

    int lowered = 0;
    int i = 0;
    while (i < frames)
    {
        if (pitch.frames[(size_t) i].f0Hz > 0.0f)
        {
            ++i;
            continue;
        }
        const int runStart = i;
        while (i < frames && pitch.frames[(size_t) i].f0Hz <= 0.0f)
            ++i;
        const int runEnd = i;
        int j = runStart;
        while (j < runEnd)
        {
            if (levelAt (j) < loud)
            {
                ++j;
                continue;
            }
            const int first = j;
            int last = j;
            // Bridges up to 12 quiet frames between loud ones; each loud frame starts the
            // allowance anew.
            for (int q = last + 1; q < runEnd && q - last - 1 <= 12; ++q)
                if (levelAt (q) >= loud)
                    last = q;
            // Moves on before the checks below, so their continue can't visit the same stretch
            // twice.
            j = last + 1;

            const double seconds = (last - first + 1) * pitchanalysis::hopSeconds;
            if (seconds < 0.12 || seconds > 1.0)
                continue;
            // The fade starts before the first loud frame but stays 10 ms clear of the voiced
            // sound next to the run.
            const auto from = juce::jlimit ((juce::int64) 0, (juce::int64) count,
                                            std::max (sampleOf (first) - ramp, sampleOf (runStart) + guard));
            const auto to = juce::jlimit ((juce::int64) 0, (juce::int64) count,
                                          std::min (sampleOf (last + 1) + ramp, sampleOf (runEnd) - guard));
            // Leaves a core at least as long as one ramp, on which level and centroid are
            // measured.
            if (to - from < 3 * (juce::int64) ramp)
                continue;
            const double core = meanPowerDb (x, from + ramp, to - ramp, (double) std::max ((juce::int64) 1, to - from - 2 * ramp));
            if (core > voicedMedian - 6.0)
                continue;
            const double hz = spectralCentroid (centroid, (int) (from + ramp), (int) (to - ramp));
            if (hz < 500.0 || hz > 4500.0)
                continue;
            for (auto k = from; k < to; ++k)
            {
                // The gain goes from 1 to g and back: with g = 0.25 and w = 0.5 a sample is
                // multiplied by 0.625.
                const double w = k < from + ramp ? (double) (k - from) / ramp : k >= to - ramp ? (double) (to - k) / ramp : 1.0;
                x[k] = (float) ((double) x[k] * (1.0 + w * (g - 1.0)));
            }
            ++lowered;
        }
    }
    return lowered;
}
