/*
 * Designs second-order low- and high-pass filters by the bilinear transform and runs them over a
 * block of samples.
 */
#include "takes/analysis/CleanupBiquads.h"

#include <cmath>

namespace
{
constexpr double q = 0.7071;
}

juce::dsp::IIR::Coefficients<float>::Ptr cleanupLowPass (double cutoffHz, double sampleRate)
{
    // The tangent offsets the transform's frequency warping, so the cutoff lands where asked; it
    // must lie above 0 and below half the sample rate.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    // Ordered b0, b1, b2, a0, a1, a2; c has already scaled them for an a0 of 1.
    return new juce::dsp::IIR::Coefficients<float> ((float) c, (float) (2.0 * c), (float) c, 1.0f,
                                                    (float) (2.0 * c * (1.0 - n * n)), (float) (c * (1.0 - n / q + n * n)));
}

juce::dsp::IIR::Coefficients<float>::Ptr cleanupHighPass (double cutoffHz, double sampleRate)
{
    const double n = std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    const double c = 1.0 / (1.0 + n / q + n * n);
    return new juce::dsp::IIR::Coefficients<float> ((float) c, (float) (-2.0 * c), (float) c, 1.0f,
                                                    (float) (2.0 * c * (n * n - 1.0)), (float) (c * (1.0 - n / q + n * n)));
}

// No state survives the call, so a signal passed in pieces would restart the filter at each one.
void runBiquad (const juce::dsp::IIR::Coefficients<float>::Ptr& coefficients, float* samples, int count)
{
    juce::dsp::IIR::Filter<float> filter (coefficients);
    filter.reset();
    for (int i = 0; i < count; ++i)
        samples[i] = filter.processSample (samples[i]);
}
