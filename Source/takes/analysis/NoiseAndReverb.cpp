/*
 * Cleans a mono vocal by scaling the bins of short spectral frames with gains between a floor and
 * 1. Noise reduction goes through the samples three times: for the frame energies, for the noise
 * profile of the quiet frames, and for the filtering. Reverb reduction takes one pass and an rt60
 * from its caller, a value the time-domain estimate here can provide. Both filters carry state
 * from one frame to the next, so they depend on frames arriving in time order.
 */
#include "takes/analysis/NoiseAndReverb.h"

#include "takes/analysis/CleanupBiquads.h"
#include "takes/analysis/SpectralFrames.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gains smoothed across frequency (the end bins are their own neighbours), never below floor.
void smoothGains (const std::vector<double>& gains, std::vector<double>& smoothed, double floor)
{
    const int n = (int) gains.size();
    for (int k = 0; k < n; ++k)
    {
        const double below = gains[(size_t) juce::jmax (0, k - 1)];
        const double above = gains[(size_t) juce::jmin (n - 1, k + 1)];
        smoothed[(size_t) k] = std::max (0.25 * below + 0.5 * gains[(size_t) k] + 0.25 * above, floor);
    }
}

double power (std::complex<float> x) { return (double) x.real() * x.real() + (double) x.imag() * x.imag(); }

bool passIsOn (float amount, int count) { return amount > 0.0f && count >= 4096; }
} // namespace

void reduceNoise (float* samples, int count, double sampleRate, float amount, CleanupStats* stats)
{
    if (! passIsOn (amount, count))
        return;
    const double a = std::min ((double) amount, 1.0);
    SpectralFrames frames (sampleRate);
    const int size = frames.size, bins = size / 2 + 1;
    const float binHz = (float) (sampleRate / size);
    const int lowBin = std::max (1, (int) (100.0f / binHz));
    const int highBin = std::min ((int) (8000.0f / binHz), size / 2);

    std::vector<double> energy ((size_t) frames.numFrames (count), 0.0);
    frames.run (samples, nullptr, count, [&] (int i, std::complex<float>* x) {
        double e = 0.0;
        for (int k = lowBin; k <= highBin; ++k)
            e += power (x[k]);
        energy[(size_t) i] = e;
    }, {});

    // Silent frames are left out, or a take with long digital silence would pull the threshold
    // down to nothing and yield no usable profile.
    std::vector<double> audible;
    for (double e : energy)
        if (e > 1e-9)
            audible.push_back (e);
    if (audible.size() < 20)
        return;
    std::sort (audible.begin(), audible.end());
    // With 50 audible frames this is the sixth lowest energy, so at least six frames enter the
    // profile.
    const double threshold = audible[audible.size() / 10];

    std::vector<double> noise ((size_t) bins, 0.0);
    int quietFrames = 0;
    frames.run (samples, nullptr, count, [&] (int i, std::complex<float>* x) {
        const double e = energy[(size_t) i];
        if (e <= 1e-9 || e > threshold)
            return;
        for (int k = 0; k < bins; ++k)
            noise[(size_t) k] += power (x[k]);
        ++quietFrames;
    }, {});
    for (auto& n : noise)
        n = n / std::max (quietFrames, 1) + 1e-20;

    double floorPower = 0.0;
    for (int k = 1; k < size / 2; ++k)
        floorPower += 2.0 * noise[(size_t) k];
    if (stats != nullptr)
        stats->noiseDb = (float) powerToDb (floorPower / (0.5 * (double) size * size));

    const double alpha = 1.0 + 0.25 * a;
    // The deepest cut grows with the amount: 0.5 allows -12 dB (a gain of 0.25), 1 allows -24 dB
    // (0.063).
    const double gainFloor = std::pow (10.0, -24.0 * a / 20.0);
    std::vector<double> previous (noise), gains ((size_t) bins), smoothed ((size_t) bins);
    frames.run (samples, samples, count, [&] (int, std::complex<float>* x) {
        for (int k = 0; k < bins; ++k)
        {
            const double scaledNoise = noise[(size_t) k] * alpha;
            const double gamma = power (x[k]) / scaledNoise - 1.0;
            // xi estimates the signal-to-noise ratio, mostly from the last frame's filtered power,
            // which steadies the gains. A bin at 101 times the scaled noise after silence gets xi
            // = 0.02 * 100 = 2 and a gain of 0.67; with that output remembered, the next frame's
            // gain comes close to 1.
            double xi = 0.02 * std::max (gamma, 0.0) + 0.98 * previous[(size_t) k] / scaledNoise;
            xi = std::max (xi, 0.001);
            gains[(size_t) k] = xi / (xi + 1.0);
        }
        smoothGains (gains, smoothed, gainFloor);
        for (int k = 0; k < bins; ++k)
        {
            x[k] *= (float) smoothed[(size_t) k];
            // Taken after the gain, because the next frame's estimate needs the power of the
            // cleaned bin.
            previous[(size_t) k] = power (x[k]);
        }
    }, {});
}

float estimateRt60 (const float* samples, int count, double sampleRate)
{
    const int frameLength = std::max (1, (int) (0.01 * sampleRate));
    const int frameCount = count / frameLength;
    if (count <= 0 || frameCount < 50)
        return -1.0f;
    std::vector<float> band (samples, samples + count);
    runBiquad (cleanupHighPass (500.0, sampleRate), band.data(), count);
    runBiquad (cleanupLowPass (4000.0, sampleRate), band.data(), count);

    std::vector<double> level ((size_t) frameCount);
    for (int i = 0; i < frameCount; ++i)
    {
        double sum = 0.0;
        for (int j = i * frameLength; j < (i + 1) * frameLength; ++j)
            sum += (double) band[(size_t) j] * band[(size_t) j];
        level[(size_t) i] = powerToDb (sum / frameLength);
    }
    auto sorted = level;
    std::sort (sorted.begin(), sorted.end());
    const double floor = sorted[(size_t) (frameCount / 10)];
    const double loudest = sorted.back();

    std::vector<float> estimates;
    int u = 3;
    while (u < frameCount - 20)
    {
        const double v = level[(size_t) u];
        bool peak = v >= floor + 30.0 && v >= loudest - 35.0;
        for (int k = u - 3; peak && k <= u + 3; ++k)
            peak = level[(size_t) k] <= v;
        if (! peak)
        {
            ++u;
            continue;
        }
        double n = 0.0, sk = 0.0, sl = 0.0, skl = 0.0, skk = 0.0;
        int last = u;
        // Follows the decay for up to 150 frames, ending at a rise of more than 1 dB. Only levels
        // 5 to 25 dB under the peak and at least 6 dB over the floor enter the line fit, which
        // leaves out the start of the decay and its end near the noise.
        for (int k = u + 1; k - u - 1 < 150 && k < frameCount; ++k)
        {
            const double l = level[(size_t) k];
            if (l > level[(size_t) (k - 1)] + 1.0)
                break;
            last = k;
            if (l >= v - 25.0 && l <= v - 5.0 && l >= floor + 6.0)
            {
                n += 1.0;
                sk += k;
                sl += l;
                skl += k * l;
                skk += (double) k * k;
            }
            if (l < v - 25.0 || l < floor + 6.0)
                break;
        }
        if (n < 6.0)
        {
            ++u;
            continue;
        }
        // Least-squares slope in dB per 10 ms frame; having at least six distinct frames keeps the
        // divisor above zero. A slope of -1 is -100 dB per second, hence 60 dB in 0.6 s.
        const double slope = (n * skl - sk * sl) / (n * skk - sk * sk);
        if (slope < -0.01)
            estimates.push_back ((float) (-60.0 / (slope / 0.01)));
        // Skips the whole decay so that it isn't measured again from a later frame.
        u = last + 1;
    }
    if (estimates.size() < 3)
        return -1.0f;
    std::sort (estimates.begin(), estimates.end());
    return estimates[estimates.size() / 2];
}

int reverbDelayFrames (int hop, double sampleRate)
{
    return std::max (1, (int) std::nearbyint (0.05 / (hop / sampleRate)));
}

void reduceReverb (float* samples, int count, double sampleRate, float amount, float rt60)
{
    if (! passIsOn (amount, count) || ! (rt60 > 0.0f))
        return;
    const double a = std::min ((double) amount, 1.0);
    SpectralFrames frames (sampleRate);
    const int bins = frames.size / 2 + 1;
    const double hopSeconds = frames.hop / sampleRate;
    const int delay = reverbDelayFrames (frames.hop, sampleRate);
    // The share of power left after the delay when it falls by 60 dB in rt60: 53 ms at an rt60 of
    // 0.5 s leaves about 0.23.
    const double decay = std::pow (10.0, -6.0 * delay * hopSeconds / rt60);
    const double gainFloor = std::pow (10.0, -24.0 * a / 20.0);
    const double m = std::min (1.4 * decay, 0.9);

    std::vector<std::vector<double>> ring ((size_t) delay + 1, std::vector<double> ((size_t) bins, 0.0));
    int writeIndex = 0;
    std::vector<double> smoothedPower ((size_t) bins, 0.0), gains ((size_t) bins), smoothed ((size_t) bins),
        previous ((size_t) bins, 1.0);
    frames.run (samples, samples, count, [&] (int, std::complex<float>* x) {
        // The ring has delay + 1 slots, so the one after the write position holds the power from
        // delay frames ago, or zeros during the first frames.
        const auto& old = ring[(size_t) ((writeIndex + 1) % (delay + 1))];
        for (int k = 0; k < bins; ++k)
        {
            const double p = power (x[k]);
            smoothedPower[(size_t) k] = 0.2 * p + 0.8 * smoothedPower[(size_t) k];
            // q is 0 while the decayed old power is at most m times the current power, and 1 once
            // it accounts for all of it; with m at 0.32 a ratio of 0.66 gives 0.5. As m is above
            // decay unless decay reaches 0.9, a steady level isn't cut. The cap on m also keeps
            // the divisor at 0.1 or more.
            const double q = juce::jlimit (0.0, 1.0, (decay * old[(size_t) k] / (p + 1e-20) - m) / (1.0 - m));
            gains[(size_t) k] = 1.0 - (1.0 - gainFloor) * q;
        }
        ring[(size_t) writeIndex] = smoothedPower;
        writeIndex = (writeIndex + 1) % (delay + 1);
        smoothGains (gains, smoothed, gainFloor);
        for (int k = 0; k < bins; ++k)
        {
            // Averaging with the last frame's gain softens jumps: from 1 towards a floor of 0.063
            // the gain goes 0.53, 0.30, 0.18.
            const double s = 0.5 * smoothed[(size_t) k] + 0.5 * previous[(size_t) k];
            previous[(size_t) k] = s;
            x[k] *= (float) s;
        }
    }, {});
}
