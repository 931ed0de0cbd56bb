/*
 * Derives both K-weighting filters for a given sample rate by the bilinear transform, and turns a
 * mean square into loudness.
 */
#include "dsp/KWeighting.h"

#include <cmath>

void KWeighting::design (double fs) noexcept
{
    constexpr double pi = 3.14159265358979323846;

    {
        const double G = 3.999843853973347;
        const double Vh = std::pow (10.0, G / 20.0);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        // The tangent prewarps the corner frequency, so it stays in place at different sample
        // rates. The coefficients are divided by a0 because run() takes a0 as 1.
        const double K = std::tan (pi * 1681.974450955533 / fs);
        const double Q = 0.7071752369554196;
        const double a0 = 1.0 + K / Q + K * K;
        shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan (pi * 38.13547087602444 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }
}

double KWeighting::loudness (double meanSquare) noexcept
{
    // A mean square of 1 gives -0.691, and 0 gives minus infinity.
    return 10.0 * std::log10 (meanSquare) - 0.691;
}
