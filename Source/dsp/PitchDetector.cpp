#include "dsp/PitchDetector.h"
#include "dsp/RestingBlocks.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The power weight of the A-weighting curve: a loudness-like emphasis of 0.5-5 kHz over the bass.
float voiceBandWeight (double hz)
{
    const double f2 = hz * hz;
    const double ra = 12194.0 * 12194.0 * f2 * f2
                      / ((f2 + 20.6 * 20.6) * std::sqrt ((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9))
                         * (f2 + 12194.0 * 12194.0));
    return (float) (ra * ra);
}
} // namespace

PitchDetector::PitchDetector() = default;
PitchDetector::~PitchDetector() = default;

void PitchDetector::prepare (double sampleRate)
{
    if (fft == nullptr)
        fft = std::make_unique<RealFft> (fftOrder);

    decimation = sampleRate > 120000.0 ? 4 : (sampleRate > 60000.0 ? 2 : 1);
    analysisRate = sampleRate / decimation;
    hop = std::max (64, (int) (analysisRate * 0.0053));

    ring.assign ((size_t) ringSize, 0.0f);
    frame.assign ((size_t) ringSize, 0.0f);
    spectrumA.assign ((size_t) fftSize * 2, 0.0f);
    spectrumB.assign ((size_t) fftSize * 2, 0.0f);
    difference.assign ((size_t) window, 0.0f);
    normalised.assign ((size_t) window, 0.0f);
    spectrumWeighted.assign ((size_t) fftSize * 2, 0.0f);
    spectrumNewest.assign ((size_t) fftSize * 2, 0.0f);
    newestNormalised.assign ((size_t) window, 0.0f);
    weightedNormalised.assign ((size_t) window, 0.0f);
    binWeight.assign ((size_t) fftSize / 2 + 1, 0.0f);
    for (int bin = 0; bin <= fftSize / 2; ++bin)
        binWeight[(size_t) bin] = voiceBandWeight (bin * analysisRate / fftSize);
    energy.assign ((size_t) ringSize + 1, 0.0);
    reset();
}

void PitchDetector::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    state = {};
}

void PitchDetector::advanceRunningPosition (int64_t samples) noexcept
{
    if (samples <= 0 || ring.empty())
        return;
    const int64_t decimated = samples / decimation;
    state.decimationCount = (int) (samples % decimation);
    state.hopCount = (int) (decimated % hop);
    state.writePos = (int) (decimated % (int64_t) ringSize);
}

// The running sum at +0 and every sample zero (of either sign): the sum stays +0.
bool PitchDetector::restsThrough (const float* samples, int n) const noexcept
{
    return mirel::dsp::sameBits (state.decimationSum, 0.0f) && mirel::dsp::allZero (samples, n);
}

void PitchDetector::analyse (const float* samples, int n) noexcept
{
    if (ring.empty() || samples == nullptr)
        return;

    if (restingAllowed && state.zeroRun >= ringSize && restsThrough (samples, n))
    {
        // Silence after a frame of zeros: each decimated value is +0 and every hop finds nothing.
        const int count = state.decimationCount + std::max (n, 0);
        const int produced = count / decimation;
        state.decimationCount = count % decimation;
        for (int k = 0; k < produced; ++k)
        {
            ring[(size_t) state.writePos] = 0.0f;
            state.writePos = (state.writePos + 1) % ringSize;
        }
        if (state.hopCount + produced >= hop)
        {
            state.resultHz = 0.0f;
            state.resultClarity = 0.0f;
            state.resultVoiced = false;
        }
        state.hopCount = (state.hopCount + produced) % hop;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        state.decimationSum += samples[i];
        if (++state.decimationCount < decimation)
            continue;

        const float value = state.decimationSum / (float) decimation;
        ring[(size_t) state.writePos] = value;
        state.zeroRun = value == 0.0f ? std::min (state.zeroRun + 1, ringSize) : 0;
        state.decimationSum = 0.0f;
        state.decimationCount = 0;
        state.writePos = (state.writePos + 1) % ringSize;

        if (++state.hopCount >= hop)
        {
            state.hopCount = 0;
            if (restingAllowed && state.zeroRun >= ringSize)
            {
                // A frame of zeros has no energy: what runAnalysis finds for it.
                state.resultHz = 0.0f;
                state.resultClarity = 0.0f;
                state.resultVoiced = false;
                continue;
            }
            // Oldest first: the ring from writePos to its end, then from its start.
            std::copy (ring.begin() + state.writePos, ring.end(), frame.begin());
            std::copy (ring.begin(), ring.begin() + state.writePos, frame.begin() + (ringSize - state.writePos));
            runAnalysis();
        }
    }
}

namespace
{
// out = conj (x) y at one bin of interleaved spectra; out may be x or y.
inline void conjugateProduct (float* out, const float* x, const float* y, int bin) noexcept
{
    const float xr = x[bin * 2], xi = x[bin * 2 + 1];
    const float yr = y[bin * 2], yi = y[bin * 2 + 1];
    out[bin * 2] = xr * yr + xi * yi;
    out[bin * 2 + 1] = xr * yi - xi * yr;
}
} // namespace

void PitchDetector::runAnalysis() noexcept
{
    auto unvoiced = [this] (float clarityValue) {
        state.resultHz = 0.0f;
        state.resultClarity = clarityValue;
        state.resultVoiced = false;
    };

    energy[0] = 0.0;
    for (int k = 0; k < ringSize; ++k)
        energy[(size_t) k + 1] = energy[(size_t) k] + (double) frame[(size_t) k] * (double) frame[(size_t) k];
    const double e0 = energy[(size_t) window];

    if (10.0 * std::log10 (e0 / window + 1e-12) < -55.0)
    {
        unvoiced (0.0f);
        return;
    }

    // r(tau) = sum_{j < W} frame[j] * frame[j + tau], from conj(A) * B.
    // The transforms read fftSize real values; the rest of each buffer is output space.
    std::copy (frame.begin(), frame.begin() + window, spectrumA.begin());
    std::fill (spectrumA.begin() + window, spectrumA.begin() + fftSize, 0.0f);
    std::copy (frame.begin(), frame.begin() + fftSize, spectrumB.begin());
    fft->performRealOnlyForwardTransform (spectrumA.data(), true);
    fft->performRealOnlyForwardTransform (spectrumB.data(), true);

    // The product of two real signals' spectra is conjugate-symmetric: the inverse transform
    // reads its lower half alone, which is all that is computed. Beside it, the
    // weighted power spectrum of the whole frame under a Hann window (applied in the spectrum:
    // 0.5 X[k] - 0.25 (X[k-1] + X[k+1])).
    // The frame masked to its newest window is the frame less its oldest window: its spectrum
    // is B - A, kept for newestLag.
    static_assert (2 * window == ringSize);
    float* __restrict a = spectrumA.data();
    float* __restrict w = spectrumWeighted.data();
    float* __restrict newest = spectrumNewest.data();
    const float* __restrict b = spectrumB.data();
    const float* __restrict weight = binWeight.data();
    // One bin, given the neighbours' values; the loop over the inner bins runs several at once.
    const auto binAt = [&] (int bin, float belowRe, float belowIm, float aboveRe, float aboveIm) {
        const float br = b[bin * 2], bi = b[bin * 2 + 1];
        const float ar = a[bin * 2], ai = a[bin * 2 + 1];
        newest[bin * 2] = br - ar;
        newest[bin * 2 + 1] = bi - ai;
        a[bin * 2] = ar * br + ai * bi; // conj (A) B
        a[bin * 2 + 1] = ar * bi - ai * br;
        const float hr = 0.5f * br - 0.25f * (belowRe + aboveRe);
        const float hi = 0.5f * bi - 0.25f * (belowIm + aboveIm);
        w[bin * 2] = (hr * hr + hi * hi) * weight[bin];
        w[bin * 2 + 1] = 0.0f;
    };
    // Neighbours past either end are the mirrored, conjugated bins.
    constexpr int last = fftSize / 2;
    binAt (0, b[2], -b[3], b[2], b[3]);
    for (int bin = 1; bin < last; ++bin)
        binAt (bin, b[bin * 2 - 2], b[bin * 2 - 1], b[bin * 2 + 2], b[bin * 2 + 3]);
    binAt (last, b[last * 2 - 2], b[last * 2 - 1], b[last * 2 - 2], -b[last * 2 - 1]);
    fft->performRealOnlyInverseTransform (spectrumA.data());
    fft->performRealOnlyInverseTransform (spectrumWeighted.data());

    const float* r = spectrumA.data();
    const double scale = std::abs ((double) r[0]) > 1e-20 ? e0 / (double) r[0] : 1.0;

    const int maxLag = std::min ((int) (analysisRate / minHz), window - 2);
    const int minLag = std::max (2, (int) (analysisRate / maxHz));
    if (maxLag <= minLag)
    {
        unvoiced (0.0f);
        return;
    }

    difference[0] = 0.0f;
    normalised[0] = 1.0f;
    double runningSum = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        const double d = std::max (0.0, (energy[(size_t) (tau + window)] - energy[(size_t) tau]) + e0
                                            - 2.0 * scale * (double) r[tau]);
        difference[(size_t) tau] = (float) d;
        runningSum += d;
        normalised[(size_t) tau] = runningSum > 0.0 ? (float) ((double) tau * d / runningSum) : 1.0f;
    }

    // The weighted difference 2 (r(0) - r(tau)) of the windowed frame, normalised the same way.
    // The window shrinks r(tau) as the lag grows, which keeps it off the long lags where a voice
    // and the music around it repeat together.
    const float* rw = spectrumWeighted.data();
    weightedNormalised[0] = 1.0f;
    double weightedSum = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        const double d = std::max (0.0, 2.0 * ((double) rw[0] - (double) rw[tau]));
        weightedSum += d;
        weightedNormalised[(size_t) tau] = weightedSum > 0.0 ? (float) ((double) tau * d / weightedSum) : 1.0f;
    }

    const float* plain = normalised.data();
    const float* weighted = weightedNormalised.data();
    int best = plainLag (minLag, maxLag);
    float dBest = plain[best];
    float clarityValue = 1.0f - dBest;
    // A voiced choice is weighed against shorter lags down to a sixth of it: music leaking in
    // misleads it by small ratios, while far shorter weighted dips are formants ringing.
    const bool plainVoiced = dBest <= voicedLimit;
    const int shortest = plainVoiced ? std::max (minLag, best / shortestFraction) : minLag;
    if (! plainVoiced || weightedPrefersShorter (best, shortest, maxLag))
    {
        // The weighted function decides: its deepest dip, voiced under its own limit, which grows
        // with the window's shrinking of r(tau). The window also pulls the dip shorter, so the lag
        // is the bottom of the plain function's dip that holds it.
        int deepest = shortest;
        for (int tau = shortest + 1; tau <= maxLag; ++tau)
            if (weighted[tau] < weighted[deepest])
                deepest = tau;
        const auto shrink = (float) ((1.0 - std::cos (twoPi * deepest / fftSize)) / 3.0);
        // A frame the plain function calls unvoiced is voiced only when it is steady (its halves
        // within a few dB, so no onset or end) and the plain function at that lag stays under its
        // limit (no change of note inside the frame).
        const double older = energy[(size_t) window], newer = energy[(size_t) ringSize] - older;
        const bool steady = std::abs (10.0 * std::log10 ((newer + 1e-20) / (older + 1e-20))) <= steadyDb;
        if (weighted[deepest] > weightedVoicedLimit + shrink
            || (! plainVoiced && (! steady || plain[deepest] > shorterPlainLimit)))
        {
            unvoiced (0.0f);
            return;
        }
        best = deepest;
        while (true)
        {
            const int next = best > minLag && plain[best - 1] < plain[best] ? best - 1
                             : (best < maxLag && plain[best + 1] < plain[best] ? best + 1 : best);
            if (next == best)
                break;
            best = next;
        }
        dBest = plain[best];
        clarityValue = 1.0f - weighted[deepest];
    }

    double lag = best;
    if (best > minLag && best < maxLag)
    {
        const double a = plain[best - 1], b = dBest, c = plain[best + 1];
        const double den = a - 2.0 * b + c;
        if (std::abs (den) > 1e-9)
            lag = best + std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
        lag = newestLag (best, lag, minLag, maxLag);
    }

    const auto hz = (float) (analysisRate / lag);
    state.resultClarity = std::clamp (clarityValue, 0.0f, 1.0f);
    state.resultVoiced = hz >= minHz && hz <= maxHz;
    state.resultHz = state.resultVoiced ? hz : 0.0f;
}

// The chosen lag followed onto the newest window of the frame, compared with the input one lag
// before it: that part ends at the newest sample, so a changing pitch is read about 20 ms sooner.
// The choice itself (octave, voicing) stays with the oldest window. The newest window's lowest
// difference is taken within a third of an octave of the chosen lag; where it lies at the edge of
// that range, or the voice is fading out of the newest window, the chosen lag stays.
double PitchDetector::newestLag (int chosen, double chosenLag, int minLag, int maxLag) noexcept
{
    const int lo = std::max (minLag + 1, (int) std::floor (chosen * 0.8));
    const int hi = std::min (maxLag - 1, (int) std::ceil (chosen * 1.25));
    const double oldest = energy[(size_t) window];
    const double newest = energy[(size_t) ringSize] - energy[(size_t) (ringSize - window)];
    if (hi - lo < 2 || newest < 0.1 * oldest) // the voice is ending in the newest window
        return chosenLag;

    // c(tau) = sum over the newest window of frame[j] * frame[j - tau], from conj(X) * N with N the
    // spectrum of the frame masked to its newest window (runAnalysis left it in spectrumNewest);
    // X (spectrumB) is still the frame's.
    auto* n = spectrumNewest.data();
    const auto* x = spectrumB.data();
    for (int bin = 0; bin <= fftSize / 2; ++bin)
        conjugateProduct (n, x, n, bin);
    fft->performRealOnlyInverseTransform (spectrumNewest.data());

    const float* c = spectrumNewest.data();
    const double scale = std::abs ((double) c[0]) > 1e-20 ? newest / (double) c[0] : 1.0;
    float* d = newestNormalised.data();
    d[0] = 1.0f;
    double runningSum = 0.0;
    for (int tau = 1; tau <= hi; ++tau)
    {
        const double lagged = energy[(size_t) (ringSize - tau)] - energy[(size_t) (ringSize - window - tau)];
        const double v = std::max (0.0, newest + lagged - 2.0 * scale * (double) c[tau]);
        runningSum += v;
        d[tau] = runningSum > 0.0 ? (float) ((double) tau * v / runningSum) : 1.0f;
    }

    int low = lo;
    for (int tau = lo + 1; tau <= hi; ++tau)
        if (d[tau] < d[low])
            low = tau;
    if (low == lo || low == hi)
        return chosenLag;
    const double a = d[low - 1], b = d[low], e = d[low + 1];
    const double den = a - 2.0 * b + e;
    return low + (std::abs (den) > 1e-9 ? std::clamp (0.5 * (a - e) / den, -0.5, 0.5) : 0.0);
}

// The lag choice on the plain normalised difference: the first dip under the absolute threshold,
// or the shortest deep dip, then a whole fraction of it where the voice's own period hides.
int PitchDetector::plainLag (int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        if (d[tau] < 0.15f)
        {
            int best = tau;
            while (best + 1 <= maxLag && d[best + 1] < d[best])
                ++best;
            // A strong second harmonic on the first formant dips under the threshold at half the
            // period, while the period itself repeats almost perfectly.
            if (2 * best <= maxLag && d[best] > halfPeriodFloor)
            {
                const int twice = lowestNear (d, 2.0 * best, minLag, maxLag);
                if (d[twice] < halfPeriodShare * d[best])
                    best = twice;
            }
            return wholeFraction (best, minLag, maxLag);
        }
    }
    return wholeFraction (shortestDeepDip (d, minLag, maxLag), minLag, maxLag);
}

bool PitchDetector::isDip (const float* d, int tau, int minLag, int maxLag) noexcept
{
    return (tau == minLag || d[tau] <= d[tau - 1]) && (tau == maxLag || d[tau] < d[tau + 1]);
}

// No dip reaches the absolute threshold: the shortest dip nearly as deep as the deepest one.
// Taking the deepest alone favours long lags, where a second periodic source in the frame
// (music leaking into the microphone) repeats together with the voice.
int PitchDetector::shortestDeepDip (const float* d, int minLag, int maxLag) noexcept
{
    int deepest = minLag;
    for (int tau = minLag + 1; tau <= maxLag; ++tau)
        if (d[tau] < d[deepest])
            deepest = tau;

    for (int tau = minLag; tau < deepest; ++tau)
        if (d[tau] <= d[deepest] + dipTolerance && isDip (d, tau, minLag, maxLag))
            return tau;
    return deepest;
}

// A voice over a backing repeats at its own period, and both repeat together at a common
// multiple of their periods, where the dip is deeper. When the chosen lag is close to k times
// a shorter lag whose dip is nearly as deep and itself deep enough to count as voiced, that
// shorter lag is the voice's period. Odd k get more room: a chord or tone a fifth or a sixth
// away meets the voice at three or five of its periods, and those frames suffer the voice's
// vibrato most. The smallest such k wins, and only where the weighted difference dips about as
// deep there: a chosen lag that is itself a multiple of the voice's period also has fractions
// below the period, where the weighted difference stays shallow. A lag that repeats almost
// perfectly is the voice alone.
int PitchDetector::wholeFraction (int chosen, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    const float* w = weightedNormalised.data();
    const bool exact = d[chosen] < exactRepeat;
    const float weightedAtChosen = w[lowestNear (w, chosen, minLag, maxLag)];
    for (int k = exact ? 3 : 2; k <= chosen / minLag; k += exact ? 2 : 1)
    {
        const int low = lowestNear (d, (double) chosen / k, minLag, maxLag);
        const float limit = std::min (voicedLimit, k % 2 == 0 ? 1.5f * d[chosen] + evenFractionTolerance
                                                              : d[chosen] + oddFractionTolerance);
        if (d[low] <= limit && isDip (d, low, minLag, maxLag) && repeatsAtTwice (low, minLag, maxLag)
            && w[lowestNear (w, low, minLag, maxLag)] <= weightedAtChosen + fractionWeightedSlack)
            return low;
    }
    return chosen;
}

// A true period also dips deep enough to count as voiced at twice itself. A strong harmonic on
// a formant (an open vowel's third or fourth) dips at its own period, but at twice that period
// the fundamental is out of phase and the dip stays shallow. Lags whose double lies past the
// range pass.
bool PitchDetector::repeatsAtTwice (int lag, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    return 2 * lag > maxLag || d[lowestNear (d, 2.0 * lag, minLag, maxLag)] <= voicedLimit;
}

// The weighted difference dips clearly deeper at a shorter lag that the plain one does not rule
// out: music leaking in has pulled the plain choice to a lag where both repeat.
bool PitchDetector::weightedPrefersShorter (int chosen, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    const float* w = weightedNormalised.data();
    const float atChosen = w[lowestNear (w, chosen, minLag, maxLag)];
    const int end = (int) (chosen * 0.97);
    for (int tau = minLag; tau < end; ++tau)
        if (w[tau] + shorterMargin < atChosen && d[tau] <= shorterPlainLimit && isDip (w, tau, minLag, maxLag))
            return true;
    return false;
}

// The lag of the lowest normalised difference within 3 % of a (fractional) lag.
int PitchDetector::lowestNear (const float* d, double centre, int minLag, int maxLag) noexcept
{
    const int reach = std::max (1, (int) std::ceil (centre * 0.03));
    const int from = std::max (minLag, (int) std::floor (centre) - reach);
    const int to = std::min (maxLag, (int) std::ceil (centre) + reach);
    int low = from;
    for (int tau = from + 1; tau <= to; ++tau)
        if (d[tau] < d[low])
            low = tau;
    return low;
}
