#pragma once

// Dry-vocal fixtures for the clean-up passes: sung phrases with known gaps, noise of a known
// level, rooms of a known reverberation time, and band levels to measure what a pass changed.

#include "FloatWav.h"
#include "SungVoice.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <random>
#include <vector>

namespace mireltest
{
// Where the voice sounds, in samples.
struct Span
{
    int start, end;
};

// Sung notes of `noteSeconds` separated by `gapSeconds` of silence (the first after a gap), with
// 10 ms fades; the notes' spans go to `notes`.
inline std::vector<float> sungPhrases (double rate, int noteCount, double noteSeconds, double gapSeconds,
                                       std::vector<Span>& notes, double f0 = 220.0, unsigned seed = 1)
{
    const int note = (int) (noteSeconds * rate), gap = (int) (gapSeconds * rate), fade = (int) (0.01 * rate);
    const int n = noteCount * (note + gap) + gap;
    SungVoice voice;
    voice.f0 = f0;
    auto x = voice.render (n, rate, seed);
    std::vector<float> out ((size_t) n, 0.0f);
    notes.clear();
    for (int k = 0; k < noteCount; ++k)
    {
        const int s = gap + k * (note + gap);
        notes.push_back ({ s, s + note });
        for (int i = 0; i < note; ++i)
        {
            const double g = std::min ({ 1.0, (double) i / fade, (double) (note - 1 - i) / fade });
            out[(size_t) (s + i)] = (float) (x[(size_t) (s + i)] * g);
        }
    }
    return out;
}

// Gaussian white noise, or pink noise (Paul Kellet's filter), scaled to the mean power of `db` dBFS.
inline std::vector<float> noiseAt (int n, double db, bool pink, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> normal (0.0, 1.0);
    std::vector<double> x ((size_t) n);
    PinkFilter<double> filter;
    for (auto& v : x)
    {
        const double w = normal (rng);
        v = pink ? filter (w) : w;
    }
    double power = 0.0;
    for (double v : x)
        power += v * v;
    power /= std::max (1, n);
    const double gain = std::sqrt (std::pow (10.0, db / 10.0) / power);
    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = (float) (gain * x[(size_t) i]);
    return out;
}

// 10·log10 of the mean power of x over [from, to).
inline double levelDb (const std::vector<float>& x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return 10.0 * std::log10 (sum / std::max (1, to - from) + 1e-30);
}

// The room: a direct path plus exponentially decaying noise that falls 60 dB in rt60 seconds.
inline std::vector<float> roomResponse (double rate, double rt60, double wetDb, unsigned seed)
{
    const int n = (int) (1.5 * rt60 * rate);
    std::mt19937 rng (seed);
    std::normal_distribution<double> normal (0.0, 1.0);
    std::vector<float> h ((size_t) n, 0.0f);
    const double wet = std::pow (10.0, wetDb / 20.0);
    for (int i = 1; i < n; ++i)
        h[(size_t) i] = (float) (wet * normal (rng) * std::pow (10.0, -3.0 * (i / rate) / rt60));
    h[0] = 1.0f;
    return h;
}

// x convolved with h, cut to the length of x (through one large FFT).
inline std::vector<float> convolve (const std::vector<float>& x, const std::vector<float>& h)
{
    int order = 1;
    while ((size_t) (1 << order) < x.size() + h.size())
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> a ((size_t) size * 2, 0.0f), b ((size_t) size * 2, 0.0f);
    std::copy (x.begin(), x.end(), a.begin());
    std::copy (h.begin(), h.end(), b.begin());
    fft.performRealOnlyForwardTransform (a.data(), true);
    fft.performRealOnlyForwardTransform (b.data(), true);
    auto* ca = reinterpret_cast<std::complex<float>*> (a.data());
    const auto* cb = reinterpret_cast<const std::complex<float>*> (b.data());
    for (int k = 0; k <= size / 2; ++k)
        ca[k] *= cb[k];
    fft.performRealOnlyInverseTransform (a.data());
    return std::vector<float> (a.begin(), a.begin() + (long) x.size());
}

// The power in dB of x over [from, to) in the band [lowHz, highHz), from one Hann-windowed DFT.
inline double bandLevelDb (const std::vector<float>& x, int from, int to, double rate, double lowHz, double highHz)
{
    const int n = to - from;
    double sum = 0.0;
    for (int k = (int) std::ceil (lowHz * n / rate); k < highHz * n / rate && k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
            re += w * x[(size_t) (from + i)] * std::cos (2.0 * pi * k * i / n);
            im -= w * x[(size_t) (from + i)] * std::sin (2.0 * pi * k * i / n);
        }
        sum += re * re + im * im;
    }
    return 10.0 * std::log10 (sum + 1e-30);
}
} // namespace mireltest
