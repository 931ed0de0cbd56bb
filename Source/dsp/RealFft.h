#pragma once

#include <memory>

// Real FFT of a fixed power-of-two size with the data layout of juce::dsp::FFT's real-only
// transforms (the buffer holds 2 * size floats: size real samples in, interleaved complex bins
// out, and back). It runs FFTW plans that work out of place on buffers of their own: FFTW's
// in-place plans take scratch memory from the heap on every run, which the audio thread must not.
// Making one allocates; the transforms allocate nothing. Plans may be made on any thread.
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    int getSize() const noexcept { return size; }

    // size real values in data[0..size) -> bins 0..size/2 (and, unless onlyNonNegativeFrequencies,
    // their mirror images up to size - 1) as re, im pairs in data[0..2 * size).
    void performRealOnlyForwardTransform (float* data, bool onlyNonNegativeFrequencies = false) const noexcept;
    // The forward transform, then the magnitude of each bin in data[k]; the rest of data is cleared.
    void performFrequencyOnlyForwardTransform (float* data, bool onlyNonNegativeFrequencies = false) const noexcept;
    // Bins 0..size/2 in data -> size real values in data[0..size), scaled by 1 / size.
    void performRealOnlyInverseTransform (float* data) const noexcept;

private:
    struct Plans;
    int size;
    std::unique_ptr<Plans> plans;

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;
};
