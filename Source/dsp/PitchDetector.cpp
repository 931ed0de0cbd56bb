#include "dsp/PitchDetector.h"

#include <algorithm>
#include <cmath>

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
    energy.assign ((size_t) ringSize + 1, 0.0);
    reset();
}

void PitchDetector::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    state = {};
}

void PitchDetector::analyse (const float* samples, int n) noexcept
{
    if (ring.empty() || samples == nullptr)
        return;

    for (int i = 0; i < n; ++i)
    {
        state.decimationSum += samples[i];
        if (++state.decimationCount < decimation)
            continue;

        ring[(size_t) state.writePos] = state.decimationSum / (float) decimation;
        state.decimationSum = 0.0f;
        state.decimationCount = 0;
        state.writePos = (state.writePos + 1) % ringSize;

        if (++state.hopCount >= hop)
        {
            state.hopCount = 0;
            // Oldest first: the ring from writePos to its end, then from its start.
            std::copy (ring.begin() + state.writePos, ring.end(), frame.begin());
            std::copy (ring.begin(), ring.begin() + state.writePos, frame.begin() + (ringSize - state.writePos));
            runAnalysis();
        }
    }
}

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

    // The product of two real signals' spectra is conjugate-symmetric: compute the lower half
    // and mirror it, since some FFT engines read the whole spectrum in the inverse.
    auto* a = spectrumA.data();
    const auto* b = spectrumB.data();
    for (int bin = 0; bin <= fftSize / 2; ++bin)
    {
        const float ar = a[bin * 2], ai = a[bin * 2 + 1];
        const float br = b[bin * 2], bi = b[bin * 2 + 1];
        a[bin * 2] = ar * br + ai * bi;
        a[bin * 2 + 1] = ar * bi - ai * br;
    }
    for (int bin = fftSize / 2 + 1; bin < fftSize; ++bin)
    {
        a[bin * 2] = a[(fftSize - bin) * 2];
        a[bin * 2 + 1] = -a[(fftSize - bin) * 2 + 1];
    }
    fft->performRealOnlyInverseTransform (spectrumA.data());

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

    int best = -1;
    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        if (normalised[(size_t) tau] < 0.15f)
        {
            best = tau;
            while (best + 1 <= maxLag && normalised[(size_t) best + 1] < normalised[(size_t) best])
                ++best;
            break;
        }
    }
    if (best < 0)
        best = shortestDeepDip (minLag, maxLag);
    best = wholeFraction (best, minLag, maxLag);

    const float dBest = normalised[(size_t) best];
    if (dBest > voicedLimit)
    {
        unvoiced (0.0f);
        return;
    }

    double lag = best;
    if (best > minLag && best < maxLag)
    {
        const double a = normalised[(size_t) best - 1], b = dBest, c = normalised[(size_t) best + 1];
        const double den = a - 2.0 * b + c;
        if (std::abs (den) > 1e-9)
            lag = best + std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
    }

    const auto hz = (float) (analysisRate / lag);
    state.resultClarity = std::clamp (1.0f - dBest, 0.0f, 1.0f);
    state.resultVoiced = hz >= minHz && hz <= maxHz;
    state.resultHz = state.resultVoiced ? hz : 0.0f;
}

bool PitchDetector::isDip (int tau, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    return (tau == minLag || d[tau] <= d[tau - 1]) && (tau == maxLag || d[tau] < d[tau + 1]);
}

// No dip reaches the absolute threshold: the shortest dip nearly as deep as the deepest one.
// Taking the deepest alone favours long lags, where a second periodic source in the frame
// (music leaking into the microphone) repeats together with the voice.
int PitchDetector::shortestDeepDip (int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    int deepest = minLag;
    for (int tau = minLag + 1; tau <= maxLag; ++tau)
        if (d[tau] < d[deepest])
            deepest = tau;

    for (int tau = minLag; tau < deepest; ++tau)
        if (d[tau] <= d[deepest] + dipTolerance && isDip (tau, minLag, maxLag))
            return tau;
    return deepest;
}

// A voice over a backing repeats at its own period, and both repeat together at a common
// multiple of their periods, where the dip is deeper. When the chosen lag is close to k times
// a shorter lag whose dip is nearly as deep and itself deep enough to count as voiced, that
// shorter lag is the voice's period (largest k first, so the shortest such lag wins). Odd k
// get more room: a chord or tone a fifth or a sixth away meets the voice at three or five of
// its periods, and those frames suffer the voice's vibrato most.
int PitchDetector::wholeFraction (int chosen, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    for (int k = chosen / minLag; k >= 2; --k)
    {
        const int low = lowestNear ((double) chosen / k, minLag, maxLag);
        const float limit = std::min (voicedLimit, k % 2 == 0 ? 1.5f * d[chosen] + evenFractionTolerance
                                                              : d[chosen] + oddFractionTolerance);
        if (d[low] <= limit && isDip (low, minLag, maxLag) && repeatsAtTwice (low, minLag, maxLag))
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
    return 2 * lag > maxLag || normalised[(size_t) lowestNear (2.0 * lag, minLag, maxLag)] <= voicedLimit;
}

// The lag of the lowest normalised difference within 3 % of a (fractional) lag.
int PitchDetector::lowestNear (double centre, int minLag, int maxLag) const noexcept
{
    const float* d = normalised.data();
    const int reach = std::max (1, (int) std::ceil (centre * 0.03));
    const int from = std::max (minLag, (int) std::floor (centre) - reach);
    const int to = std::min (maxLag, (int) std::ceil (centre) + reach);
    int low = from;
    for (int tau = from + 1; tau <= to; ++tau)
        if (d[tau] < d[low])
            low = tau;
    return low;
}
