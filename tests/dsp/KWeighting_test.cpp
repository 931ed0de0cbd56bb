/*
 * Checks the K-weighting filter from both ends: the coefficients that design computes, and the
 * loudness of sines sent sample by sample through process, which needs design to have run first.
 */
#include "dsp/KWeighting.h"

#include <gtest/gtest.h>
#include <cmath>

// At 48 kHz the two stages have the published loudness-measurement coefficients.
TEST (KWeighting, CoefficientsAt48kHz)
{
    KWeighting k;
    k.design (48000.0);
    const double shelf[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    const double highPass[] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    const KWeighting::Biquad* stages[] = { &k.shelf, &k.highPass };
    const double* expected[] = { shelf, highPass };
    for (int s = 0; s < 2; ++s)
    {
        const auto& c = *stages[s];
        // The order must match the tables above: feedforward terms first, then feedback terms,
        // with the leading feedback coefficient taken as 1.
        const double got[] = { c.b0, c.b1, c.b2, c.a1, c.a2 };
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (got[i], expected[s][i], 1.0e-9) << "stage " << s << " coefficient " << i;
    }
}

// A full-scale 997 Hz sine in one channel reads -3.01 LUFS at every rate; 20 Hz is cut by 14 dB.
TEST (KWeighting, LoudnessOfSines)
{
    const std::pair<double, double> cases[] = { { 997.0, -3.01 }, { 20.0, -16.99 } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto [hz, expected] : cases)
        {
            KWeighting k;
            k.design (rate);
            KWeighting::Channel ch;
            const int n = (int) rate * 2;
            double sum = 0;
            for (int i = 0; i < n; ++i)
            {
                const double y = k.process (ch, std::sin (2 * 3.14159265358979323846 * hz * i / rate));
                // The first second lets the filter settle. The other holds whole periods of both
                // tones, so its mean square has no leftover part of a cycle; for an unfiltered
                // sine it would be 0.5, or -3.01 dB.
                if (i >= n / 2)
                    sum += y * y;
            }
            const double lufs = KWeighting::loudness (sum / (n / 2));
            EXPECT_NEAR (lufs, expected, 0.05) << hz << " Hz at " << rate;
        }
}
