#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <cstdlib>

// Clicks a pitch shifter leaves in a voice: the signal high-passed above 16.5 kHz (fourth-order
// Butterworth), its second difference, and a transient wherever that rises above an absolute
// threshold and well above its own level over the 20 ms around (steady air and breath noise do
// not count; air cut into bursts does). Transients closer than 2 ms count once.
namespace mireltest
{
struct TransientCount
{
    int count = 0;
    double seconds = 0.0;
    double perMinute() const { return seconds > 0.0 ? count * 60.0 / seconds : 0.0; }
};

struct SampleSpan
{
    int64_t start = 0, end = 0;
};

inline std::vector<double> highPassSecondDifference (const float* x, int64_t n, double rate, double cutoffHz = 16500.0)
{
    std::vector<double> y ((size_t) n);
    for (int64_t i = 0; i < n; ++i)
        y[(size_t) i] = x[i];
    // Two RBJ high-pass sections with the Butterworth Qs of the fourth order.
    for (const double q : { 0.54119610, 1.30656296 })
    {
        const double w = 2.0 * 3.14159265358979323846 * cutoffHz / rate, c = std::cos (w), a = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + a, b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0, a1 = -2.0 * c / a0,
                     a2 = (1.0 - a) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    std::vector<double> d ((size_t) n, 0.0);
    for (int64_t i = 2; i < n; ++i)
        d[(size_t) i] = y[(size_t) i] - 2.0 * y[(size_t) i - 1] + y[(size_t) i - 2];
    return d;
}

// Transients inside the spans of a signal of n samples. `thresholdDb` is the absolute level of
// the high-passed second difference (dB of full scale); `aboveLocalDb` how far above its RMS over
// the 20 ms around a peak must rise.
inline TransientCount countTransients (const float* x, int64_t n, double rate, const std::vector<SampleSpan>& spans,
                                       double thresholdDb = -60.0, double aboveLocalDb = 15.0)
{
    TransientCount result;
    const auto d = highPassSecondDifference (x, n, rate);
    const double threshold = std::pow (10.0, thresholdDb / 20.0), above = std::pow (10.0, aboveLocalDb / 20.0);
    const int64_t half = (int64_t) (0.010 * rate), gap = (int64_t) (0.002 * rate);
    // Running sums of squares for the local RMS.
    std::vector<double> sums ((size_t) n + 1, 0.0);
    for (int64_t i = 0; i < n; ++i)
        sums[(size_t) i + 1] = sums[(size_t) i] + d[(size_t) i] * d[(size_t) i];
    for (const auto& s : spans)
    {
        const int64_t a = std::clamp (s.start, (int64_t) 0, n), b = std::clamp (s.end, a, n);
        result.seconds += (double) (b - a) / rate;
        int64_t last = -gap - 1;
        for (int64_t i = a; i < b; ++i)
        {
            const double v = std::abs (d[(size_t) i]);
            if (v < threshold || i - last <= gap)
                continue;
            const int64_t lo = std::max ((int64_t) 0, i - half), hi = std::min (n, i + half);
            const double rms = std::sqrt ((sums[(size_t) hi] - sums[(size_t) lo]) / (double) std::max ((int64_t) 1, hi - lo));
            if (v >= above * rms)
            {
                ++result.count;
                last = i;
            }
        }
    }
    return result;
}
} // namespace mireltest
