/*
 * Turns a block of samples into band levels: window, transform, mean power per band, then decibels
 * plus a fixed tilt. The constructor computes the tilt and calls prepare, which must run again
 * when the sample rate changes because the band edges are bin numbers. The work buffer is a
 * member, so one object serves one analyse call at a time.
 */
#include "camera/SpectrumAnalyser.h"

#include "dsp/BeatTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrcam
{
namespace
{
constexpr double lowestHz = 60.0;
constexpr double spanRatio = 200.0; // 60 Hz to 12 kHz
} // namespace

SpectrumAnalyser::SpectrumAnalyser (double sampleRate)
    : window (makeHannWindow (fftSize))
{
    // The exponent j + 0.5 is the band's logarithmic centre: about 0.2 dB for band 0 and 22.7 dB
    // for band 47.
    for (int j = 0; j < numBands; ++j)
        tilt[(size_t) j] = (float) (3.0 * std::log2 (std::pow (spanRatio, (j + 0.5) / numBands)));
    prepare (sampleRate);
}

void SpectrumAnalyser::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    for (int i = 0; i <= numBands; ++i)
    {
        const double bin = std::round (std::pow (spanRatio, (double) i / numBands) * lowestHz * fftSize / rate);
        edges[(size_t) i] = (int) std::clamp (bin, 1.0, (double) (fftSize / 2));
    }
    // Gives every band at least one bin, so analyse never divides by zero. At 48 kHz the first
    // three edges all round to bin 3 and become 3, 4 and 5.
    for (int i = 1; i <= numBands; ++i)
        edges[(size_t) i] = std::max (edges[(size_t) i], edges[(size_t) i - 1] + 1);
}

float SpectrumAnalyser::analyse (const float* samples, float* levels) noexcept
{
    std::memset (work, 0, sizeof (work));
    juce::FloatVectorOperations::multiply (work, samples, window.data(), fftSize);
    // Bins 0..1024; the transform zeroes the rest, which the pushed-apart top edges of low sample
    // rates reach.
    fft.performFrequencyOnlyForwardTransform (work, true);

    for (int j = 0; j < numBands; ++j)
    {
        const int from = edges[(size_t) j], to = edges[(size_t) j + 1];
        double sum = 0.0;
        for (int b = from; b < to; ++b)
            sum += (double) work[b] * (double) work[b];
        const double mean = sum / (double) (to - from);
        // The small offset keeps silence finite, at -120 dB before the tilt.
        levels[j] = (float) (10.0 * std::log10 (mean + 1e-12)) + tilt[(size_t) j];
    }
    return levels[numBands - 1];
}
} // namespace mrcam
