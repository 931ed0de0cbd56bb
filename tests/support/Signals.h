#pragma once

// Test signals and measurements shared by the DSP tests and benchmarks.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace mireltest
{
constexpr double pi = 3.14159265358979323846;

// The device rate most tests run at, and the rates the rate-dependent tests sweep.
constexpr double testRate = 48000.0;
constexpr double testRates[] = { 44100.0, 48000.0, 96000.0 };

// Two channels of samples.
struct Stereo
{
    std::vector<float> l, r;

    int size() const { return (int) l.size(); }

    void append (const Stereo& o)
    {
        l.insert (l.end(), o.l.begin(), o.l.end());
        r.insert (r.end(), o.r.begin(), o.r.end());
    }
};

// n samples of a steady voiced tone at f0: `partials` harmonics falling as 1/k, peak near amplitude.
inline std::vector<float> harmonicVoice (int n, double f0, double rate, int partials = 6, float amplitude = 0.3f)
{
    double norm = 0.0;
    for (int k = 1; k <= partials; ++k)
        norm += 1.0 / k;
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double x = 0.0;
        for (int k = 1; k <= partials && k * f0 < rate * 0.5; ++k)
            x += std::sin (2.0 * pi * k * f0 * i / rate) / k;
        v[(size_t) i] = (float) (amplitude * x / norm);
    }
    return v;
}

// Paul Kellet's pink-noise filter: one white sample in, one pink sample out (unscaled).
template <typename T>
struct PinkFilter
{
    T b0 {}, b1 {}, b2 {}, b3 {}, b4 {}, b5 {}, b6 {};

    T operator() (T w)
    {
        b0 = T (0.99886) * b0 + w * T (0.0555179);
        b1 = T (0.99332) * b1 + w * T (0.0750759);
        b2 = T (0.96900) * b2 + w * T (0.1538520);
        b3 = T (0.86650) * b3 + w * T (0.3104856);
        b4 = T (0.55000) * b4 + w * T (0.5329522);
        b5 = T (-0.7616) * b5 - w * T (0.0168980);
        const T out = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * T (0.5362);
        b6 = w * T (0.115926);
        return out;
    }
};

// n samples of uniform noise in [-amplitude, amplitude], from std::mt19937 with the seed.
inline std::vector<float> uniformNoise (int n, unsigned seed, float amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (rng);
    return v;
}

// Root mean square of x[from, to); 0 for an empty range.
inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

// Amplitude of the hz component of x[from, from + n) at the sample rate: a single-bin DFT
// (whole cycles assumed).
inline double toneAmplitude (const std::vector<float>& x, int from, int n, double hz, double rate)
{
    constexpr double twoPi = 6.283185307179586;
    double re = 0, im = 0;
    for (int i = from; i < from + n; ++i)
    {
        const double ph = twoPi * hz * i / rate;
        re += x[(size_t) i] * std::sin (ph);
        im += x[(size_t) i] * std::cos (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

// Two-pole resonator with unit gain at DC: one formant of the vocal tract.
struct Formant
{
    double g = 1, a1 = 0, a2 = 0, y1 = 0, y2 = 0;

    Formant (double hz, double bandwidth, double sampleRate)
    {
        constexpr double twoPi = 6.283185307179586;
        const double r = std::exp (-M_PI * bandwidth / sampleRate);
        a1 = -2.0 * r * std::cos (twoPi * hz / sampleRate);
        a2 = r * r;
        g = 1.0 + a1 + a2;
    }

    double process (double x)
    {
        const double y = g * x - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Glottal flow (Rosenberg pulse) for a phase 0..1.
inline double glottalFlow (double phase)
{
    constexpr double open = 0.42, close = 0.16;
    if (phase < open)
        return 0.5 * (1.0 - std::cos (M_PI * phase / open));
    if (phase < open + close)
        return std::cos (M_PI * (phase - open) / (2.0 * close));
    return 0.0;
}
} // namespace mireltest
