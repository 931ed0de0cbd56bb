#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace mrcam
{
// A block of 2,048 samples into 48 logarithmic bands from 60 Hz to 12 kHz, in dB with 3 dB added
// per octave above 60 Hz. Allocates only when made; prepare and analyse allocate nothing.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 48;

    explicit SpectrumAnalyser (double sampleRate = 48000.0);

    // Band edges for a sample rate (48,000 when it is not above 0).
    void prepare (double sampleRate) noexcept;
    // Fills levels[0..47] from samples[0..2047]; returns the last band's level.
    float analyse (const float* samples, float* levels) noexcept;

    double sampleRate() const noexcept { return rate; }
    const std::array<int, numBands + 1>& bandEdges() const noexcept { return edges; }

private:
    alignas (32) float work[fftSize * 2] {};
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window;
    std::array<int, numBands + 1> edges {};
    std::array<float, numBands> tilt {};
    double rate = 48000.0;
};
} // namespace mrcam
