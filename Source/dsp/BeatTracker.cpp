#include "dsp/BeatTracker.h"

#include <algorithm>
#include <cmath>

std::vector<float> makeHannWindow (int n)
{
    std::vector<float> w ((size_t) std::max (n, 0), 1.0f);
    if (n < 2)
        return w;
    const float twoPi = 6.283185307179586f;
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = 0.5f - 0.5f * std::cos (twoPi * (float) i / (float) (n - 1));
    return w;
}

BeatTracker::BeatTracker()
    : window (makeHannWindow (fftSize)), work ((size_t) fftSize * 2), previous ((size_t) fftSize / 2),
      ring ((size_t) fftSize)
{
    reset();
}

void BeatTracker::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    zeroRun = fftSize;
    previousZero = true;
    writeIndex = 0;
    samplesSeen = 0;
    std::fill (previous.begin(), previous.end(), 0.0f);
    onsets.clear();
    hopCounter = 0;
    now = 0.0;
    sinceEstimate = 0.0;
    sampleRate = 0.0;
    valid = false;
    period = 0.5;
    beatTime = 0.0;
    confidence = 0.0f;
}

void BeatTracker::pushSamples (const float* samples, int count, double rate)
{
    if (! (rate > 1000.0) || count <= 0 || samples == nullptr)
        return;
    if (rate != sampleRate)
    {
        if (sampleRate > 0.0)
            samplesSeen = (int64_t) std::llround ((double) samplesSeen * rate / sampleRate);
        sampleRate = rate;
        onsets.clear();
        hopCounter = 0;
        previousZero = false; // the flux spans other bins now
    }
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i];
        ring[(size_t) writeIndex] = x;
        zeroRun = x == 0.0f ? std::min (zeroRun + 1, fftSize) : 0;
        writeIndex = (writeIndex + 1) % fftSize;
        ++samplesSeen;
        if (++hopCounter >= hopSize)
        {
            hopCounter = 0;
            onsetFrame();
        }
    }
    now = (double) samplesSeen / sampleRate;
    sinceEstimate += count / sampleRate;
    if (sinceEstimate >= 0.5)
    {
        sinceEstimate = 0.0;
        estimateTempo();
    }
}

void BeatTracker::pushSilence (double seconds)
{
    if (! (seconds > 0.0))
        return;
    const double rate = sampleRate > 0.0 ? sampleRate : 12000.0;
    int64_t remaining = (int64_t) std::llround (rate * seconds);
    static const std::vector<float> zeros (4096, 0.0f);
    while (remaining > 0)
    {
        const int chunk = (int) std::min<int64_t> (remaining, 4096);
        pushSamples (zeros.data(), chunk, rate);
        remaining -= chunk;
    }
}

void BeatTracker::onsetFrame()
{
    // A window of zeros after frames of zeros: no flux, and the spectrum stays at zero.
    if (zeroRun >= fftSize && previousZero)
    {
        addOnset (0.0f);
        return;
    }
    for (int i = 0; i < fftSize; ++i)
        work[(size_t) i] = ring[(size_t) ((writeIndex + i) % fftSize)] * window[(size_t) i];
    std::fill (work.begin() + fftSize, work.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (work.data(), true);

    const int bins = std::min ((int) std::lround (1536000.0 / sampleRate), fftSize / 2 - 1);
    float flux = 0.0f;
    bool allZero = true;
    for (int j = 1; j <= bins; ++j)
    {
        const float v = std::log (1.0f + 100.0f * work[(size_t) j]);
        flux += std::max (0.0f, v - previous[(size_t) j]);
        previous[(size_t) j] = v;
        allZero = allZero && v == 0.0f;
    }
    previousZero = allZero;
    addOnset (flux);
}

void BeatTracker::addOnset (float flux)
{
    onsets.push_back ({ (double) samplesSeen / sampleRate, flux });
    const size_t limit = (size_t) std::ceil (sampleRate * 8.0 / hopSize) + 4;
    if (onsets.size() > 2 * limit)
        onsets.erase (onsets.begin(), onsets.end() - (std::ptrdiff_t) limit);
}

void BeatTracker::estimateTempo()
{
    const double fps = sampleRate / hopSize;
    const int N = (int) std::min<long long> (std::llround (8.0 * fps), (long long) onsets.size());
    if (N < (int) (4.0 * fps))
    {
        valid = false;
        return;
    }
    const Onset* recent = onsets.data() + (onsets.size() - (size_t) N);

    // novelty: flux above its local mean
    const int w = std::max (1, (int) std::lround (0.15 * fps));
    novelty.assign ((size_t) N, 0.0f);
    for (int i = 0; i < N; ++i)
    {
        const int lo = std::max (0, i - w), hi = std::min (N - 1, i + w);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += recent[j].flux;
        novelty[(size_t) i] = std::max (0.0f, recent[i].flux - (float) (sum / (hi - lo + 1)));
    }

    double mean = 0.0;
    for (float v : novelty)
        mean += v;
    mean /= N;
    z.assign ((size_t) N, 0.0);
    double energy = 0.0;
    for (int i = 0; i < N; ++i)
    {
        z[(size_t) i] = novelty[(size_t) i] - mean;
        energy += z[(size_t) i] * z[(size_t) i];
    }
    if (energy <= 1e-9)
    {
        valid = false;
        confidence = 0.0f;
        return;
    }

    const int lagMin = (int) std::floor (fps / 3.0);
    const int lagMax = (int) std::ceil (fps);
    const int maxLag = 2 * lagMax + 1;
    acf.assign ((size_t) maxLag + 1, 0.0f);
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        if (lag >= N)
            continue;
        double sum = 0.0;
        for (int i = lag; i < N; ++i)
            sum += z[(size_t) i] * z[(size_t) (i - lag)];
        acf[(size_t) lag] = (float) (sum / energy * N / (N - lag));
    }

    int best = -1;
    double bestScore = -1.0;
    for (int lag = std::max (1, lagMin); lag <= lagMax; ++lag)
    {
        const double bpm = 60.0 * fps / lag;
        const double octaves = std::log2 (bpm / 115.0) / 0.7;
        const double weight = std::exp (-0.5 * octaves * octaves);
        const double score = weight * (acf[(size_t) lag] + 0.5 * acf[(size_t) (2 * lag)]);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    if (best < 0)
    {
        valid = false;
        return;
    }

    const double a = acf[(size_t) (best - 1)], b = acf[(size_t) best], c = acf[(size_t) (best + 1)];
    const double d = a - 2.0 * b + c;
    const double L = d < 0.0 ? best + std::clamp (0.5 * (a - c) / d, -0.5, 0.5) : (double) best;
    const float c1 = std::clamp ((acf[(size_t) best] - 0.1f) / 0.3f, 0.0f, 1.0f);

    // phase: the comb of teeth L apart, from the newest frame back, that collects the most novelty
    const int P = std::max (1, (int) std::lround (L));
    int bestK = 0;
    double bestSum = -1.0;
    for (int k = 0; k < P; ++k)
    {
        double sum = 0.0, gain = 1.0;
        for (double pos = N - 1 - k; pos >= 0.0; pos -= L, gain *= 0.93)
        {
            const int n = std::clamp ((int) std::lround (pos), 0, N - 1);
            float v = novelty[(size_t) n];
            if (n > 0)
                v = std::max (v, 0.5f * novelty[(size_t) (n - 1)]);
            if (n + 1 < N)
                v = std::max (v, 0.5f * novelty[(size_t) (n + 1)]);
            sum += gain * v;
        }
        if (sum > bestSum)
        {
            bestSum = sum;
            bestK = k;
        }
    }

    const double newPeriod = L / fps;
    const double newBeat = recent[N - 1 - bestK].time;
    if (! valid || std::abs (newPeriod / period - 1.0) >= 0.04)
    {
        confidence = valid ? 0.6f * confidence + 0.4f * c1 : c1;
        period = newPeriod;
    }
    else
    {
        period = 0.7 * period + 0.3 * newPeriod;
        confidence = 0.6f * confidence + 0.4f * c1;
    }
    beatTime = newBeat;
    valid = true;
}
