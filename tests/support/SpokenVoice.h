#pragma once

// Speech: syllables of 150-250 ms whose pitch slides between two limits, each on its own vowel,
// with the period-to-period jitter and shimmer of a real voice, some syllables led by a short
// fricative, and a pause after every sixth syllable. Every period draws its own length and level.

#include "Signals.h"
#include "SungVoice.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace mireltest
{
struct SpokenVoice
{
    double lowHz = 95.0, highHz = 175.0;
    double jitterPercent = 0.8; // standard deviation of each period's length around the contour
    double shimmerDb = 0.5;     // standard deviation of each period's level
    unsigned seed = 5;

    std::vector<float> render (int n, double rate) const
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        std::normal_distribution<double> normal (0.0, 1.0);
        static constexpr Vowel vowels[] = { openVowelAh, closeMidVowelE, neutralVowel, { 300.0, 870.0, 2240.0 },
                                            { 270.0, 2290.0, 3010.0 }, { 570.0, 840.0, 2410.0 } };

        struct Syllable
        {
            double start, end, from, to;
            Vowel vowel;
            bool fricative, pauseAfter;
        };
        std::vector<Syllable> syllables;
        double t = 0.0, last = 0.5 * (lowHz + highHz);
        for (int k = 0; t < (double) n / rate + 0.5; ++k)
        {
            Syllable s;
            s.start = t;
            s.end = t + 0.15 + 0.1 * unit (rng);
            s.from = last;
            s.to = last = lowHz + (highHz - lowHz) * unit (rng);
            s.vowel = vowels[(size_t) (unit (rng) * 5.999)];
            s.fricative = unit (rng) < 0.3;
            s.pauseAfter = k % 6 == 5;
            syllables.push_back (s);
            t = s.end + (s.pauseAfter ? 0.15 : 0.0);
        }

        std::vector<double> x ((size_t) n, 0.0);
        std::vector<double> noise ((size_t) n, 0.0);
        double phase = 0.0, lastFlow = 0.0, periodFactor = 1.0, periodGain = 1.0, lastNoise = 0.0;
        Vowel current = syllables[0].vowel;
        const double vowelGlide = 1.0 - std::exp (-1.0 / (0.01 * rate));
        double y[3][2] = {};
        size_t k = 0;
        for (int i = 0; i < n; ++i)
        {
            const double now = i / rate;
            while (k + 1 < syllables.size() && syllables[k + 1].start <= now)
                ++k;
            const auto& s = syllables[k];
            const double voiceStart = s.start + (s.fricative ? 0.05 : 0.0);
            const double along = std::clamp ((now - s.start) / (s.end - s.start), 0.0, 1.0);
            const double hz = s.from + (s.to - s.from) * along;

            // The vowel glides to the syllable's own (time constant 10 ms).
            current = { current.f1 + (s.vowel.f1 - current.f1) * vowelGlide,
                        current.f2 + (s.vowel.f2 - current.f2) * vowelGlide,
                        current.f3 + (s.vowel.f3 - current.f3) * vowelGlide };

            // Level: rises over 20 ms from the voice's start, falls over 30 ms to the syllable's
            // end when a pause follows, dips to 0.6 between syllables otherwise.
            const double rise = std::clamp ((now - voiceStart) / 0.02, 0.0, 1.0);
            const double fall = s.pauseAfter ? std::clamp ((s.end - now) / 0.03, 0.0, 1.0) : 1.0;
            const double dip = 0.6 + 0.4 * std::sin (pi * along);
            const double level = now < voiceStart ? 0.0 : rise * fall * dip;

            const double flow = glottalFlow (phase);
            x[(size_t) i] = level * periodGain * (flow - lastFlow);
            lastFlow = flow;
            phase += hz / (rate * periodFactor);
            if (phase >= 1.0)
            {
                phase -= 1.0;
                periodFactor = 1.0 + 0.01 * jitterPercent * normal (rng);
                periodGain = std::pow (10.0, shimmerDb * normal (rng) / 20.0);
            }

            const double w = normal (rng);
            if (s.fricative && now < voiceStart + 0.01)
                noise[(size_t) i] = 0.08 * (w - lastNoise);
            lastNoise = w;

            // Formants for this sample's vowel (cheap enough for a signal of a few seconds).
            const double f[3] = { current.f1, current.f2, current.f3 }, bw[3] = { 80.0, 100.0, 150.0 };
            double v = x[(size_t) i];
            for (int m = 0; m < 3; ++m)
            {
                const double r = std::exp (-pi * bw[m] / rate);
                const double a1 = -2.0 * r * std::cos (2.0 * pi * f[m] / rate), a2 = r * r;
                const double out = (1.0 + a1 + a2) * v - a1 * y[m][0] - a2 * y[m][1];
                y[m][1] = y[m][0];
                y[m][0] = out;
                v = out;
            }
            x[(size_t) i] = v;
        }

        double peak = 1e-12;
        for (double v : x)
            peak = std::max (peak, std::abs (v));
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = (float) (0.3 * x[(size_t) i] / peak + noise[(size_t) i]);
        return out;
    }
};
} // namespace mireltest
