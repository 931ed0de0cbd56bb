#pragma once

#include <cmath>

// Trapezoidal state-variable filter with Butterworth damping (k = sqrt 2), used by the
// music stages as a plain 12 dB/octave low-pass or high-pass.
struct ButterworthSvf
{
    double g = 0.0, k = 1.4142135623730951;
    double a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    void design (double cutoffHz, double sampleRate) noexcept
    {
        g = std::tan (3.14159265358979323846 * cutoffHz / sampleRate);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void clear() noexcept { s1 = s2 = 0.0; }

    // Advances the state by one sample; gives the band-pass and low-pass outputs.
    void tick (double x, double& bp, double& lp) noexcept
    {
        const double d = x - s2;
        bp = a1 * s1 + a2 * d;
        lp = s2 + a2 * s1 + a3 * d;
        s1 = 2.0 * bp - s1;
        s2 = 2.0 * lp - s2;
    }

    double lowPass (double x) noexcept
    {
        double bp, lp;
        tick (x, bp, lp);
        return lp;
    }

    double highPass (double x) noexcept
    {
        double bp, lp;
        tick (x, bp, lp);
        return x - k * bp - lp;
    }
};
