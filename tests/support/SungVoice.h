#pragma once

// Sung voices and what leaks in with them: a glottal-pulse voice on a pitch contour (a held
// note with vibrato, or any other) with breath noise, and sustained backing tones (a chord of
// harmonic notes) mixed below it. The voice's pitch is known at every sample.

#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace mireltest
{
// The first three formants of a vowel (Hz).
struct Vowel
{
    double f1, f2, f3;
};
constexpr Vowel neutralVowel { 500.0, 1500.0, 2500.0 };
constexpr Vowel openVowelAh { 730.0, 1090.0, 2440.0 };
// "eh": the second harmonic of a voice at 180-300 Hz sits on its low first formant.
constexpr Vowel closeMidVowelE { 450.0, 2000.0, 2600.0 };

// A sung vowel following a pitch contour (Hz at a time in seconds), peak level 0.3, with breath
// noise `breathDb` below the voice's power (none below -150) and each period's length drawn
// around the contour with a standard deviation of `jitterPercent`.
template <typename HzAt>
std::vector<float> renderVoice (HzAt hzAt, int n, double rate, Vowel vowel, double breathDb = -200.0,
                                unsigned seed = 1, double jitterPercent = 0.0)
{
    std::vector<double> x ((size_t) n);
    double phase = 0.0, lastFlow = 0.0, periodFactor = 1.0;
    std::mt19937 jitterRng (seed + 1000);
    std::normal_distribution<double> jitter (0.0, 0.01 * jitterPercent);
    Formant f1 (vowel.f1, 80.0, rate), f2 (vowel.f2, 100.0, rate), f3 (vowel.f3, 150.0, rate);
    for (int i = 0; i < n; ++i)
    {
        const double flow = glottalFlow (phase);
        x[(size_t) i] = f3.process (f2.process (f1.process (flow - lastFlow)));
        lastFlow = flow;
        phase += hzAt (i / rate) / (rate * periodFactor);
        if (phase >= 1.0)
        {
            phase -= std::floor (phase);
            if (jitterPercent > 0.0)
                periodFactor = 1.0 + jitter (jitterRng);
        }
    }
    double peak = 1e-12, power = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    for (double& v : x)
    {
        v *= 0.3 / peak;
        power += v * v;
    }
    power /= std::max (1, n);

    // Breath: white noise through a gentle high-pass, scaled to its share of the voice.
    std::vector<float> out ((size_t) n);
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<double> breath ((size_t) n);
    double last = 0.0, breathPower = 1e-30;
    for (int i = 0; i < n; ++i)
    {
        const double w = noise (rng);
        breath[(size_t) i] = w - 0.7 * last;
        last = w;
        breathPower += breath[(size_t) i] * breath[(size_t) i];
    }
    breathPower /= std::max (1, n);
    const double gain = breathDb > -150.0 ? std::sqrt (power * std::pow (10.0, breathDb / 10.0) / breathPower) : 0.0;
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = (float) (x[(size_t) i] + gain * breath[(size_t) i]);
    return out;
}

template <typename HzAt>
std::vector<float> renderVoice (HzAt hzAt, int n, double rate, bool openVowel = false, double breathDb = -200.0,
                                unsigned seed = 1)
{
    return renderVoice (hzAt, n, rate, openVowel ? openVowelAh : neutralVowel, breathDb, seed);
}

// A sustained sung note with vibrato.
struct SungVoice
{
    double f0 = 220.0;          // Hz
    double vibratoCents = 50.0; // depth (peak)
    double vibratoHz = 5.5;
    double breathDb = -200.0; // breath noise power relative to the voice
    bool openVowel = false;   // "ah" rather than a neutral vowel
    std::optional<Vowel> vowel; // any other vowel, in place of those two

    double hzAt (double seconds) const
    {
        constexpr double twoPi = 6.283185307179586;
        return f0 * std::pow (2.0, vibratoCents / 1200.0 * std::sin (twoPi * vibratoHz * seconds));
    }

    std::vector<float> render (int n, double rate, unsigned seed = 1) const
    {
        return renderVoice ([this] (double t) { return hzAt (t); }, n, rate,
                            vowel.value_or (openVowel ? openVowelAh : neutralVowel), breathDb, seed);
    }
};

// Held sung notes of `noteSeconds` at the given pitches, `gapSeconds` of silence before each and
// after the last; every second note an open vowel, breath noise 40 dB down.
inline std::vector<float> sungPhrase (double rate, const std::vector<double>& hz, double vibratoCents, double noteSeconds,
                                      double gapSeconds)
{
    std::vector<float> x;
    const int gap = (int) (gapSeconds * rate), length = (int) (noteSeconds * rate);
    for (size_t k = 0; k < hz.size(); ++k)
    {
        x.insert (x.end(), (size_t) gap, 0.0f);
        SungVoice voice;
        voice.f0 = hz[k];
        voice.vibratoCents = vibratoCents;
        voice.breathDb = -40.0;
        voice.openVowel = k % 2 == 1;
        const auto note = voice.render (length, rate, 7 + (unsigned) k);
        x.insert (x.end(), note.begin(), note.end());
    }
    x.insert (x.end(), (size_t) gap, 0.0f);
    return x;
}

// Steady harmonic notes (each with `partials` harmonics falling as 1/k), summed and scaled so
// that their power sits `belowDb` under the power of `voice`; added to it in place.
inline void addBacking (std::vector<float>& voice, const std::vector<double>& notesHz, int partials, double belowDb,
                        double rate)
{
    constexpr double twoPi = 6.283185307179586;
    const size_t n = voice.size();
    std::vector<double> b (n, 0.0);
    for (size_t k = 0; k < notesHz.size(); ++k)
        for (int h = 1; h <= partials && h * notesHz[k] < 0.45 * rate; ++h)
        {
            const double start = 0.7 * (double) k + 1.3 * h; // fixed, unrelated phases
            for (size_t i = 0; i < n; ++i)
                b[i] += std::sin (twoPi * h * notesHz[k] * (double) i / rate + start) / h;
        }
    double voicePower = 0.0, backingPower = 1e-30;
    for (size_t i = 0; i < n; ++i)
    {
        voicePower += (double) voice[i] * voice[i];
        backingPower += b[i] * b[i];
    }
    const double gain = std::sqrt (voicePower / backingPower * std::pow (10.0, -belowDb / 10.0));
    for (size_t i = 0; i < n; ++i)
        voice[i] += (float) (gain * b[i]);
}
// Raised-cosine fades over the first and last `samples` of a voice, so that its ends make no click.
inline void fadeEnds (std::vector<float>& x, int samples)
{
    const int n = std::min (samples, (int) x.size() / 2);
    for (int i = 0; i < n; ++i)
    {
        const auto w = (float) (0.5 - 0.5 * std::cos (3.141592653589793 * i / n));
        x[(size_t) i] *= w;
        x[x.size() - 1 - (size_t) i] *= w;
    }
}
} // namespace mireltest
