#pragma once

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <functional>
#include <memory>
#include <vector>

// Short-time Fourier frames for one sample rate: about 43 ms frames (a power of two, 256..16384)
// at a quarter hop, with a square-root Hann window for analysis and synthesis, so that an
// untouched spectrum gives the input back.
class SpectralFrames
{
public:
    using PerFrame = std::function<void (int frame, std::complex<float>* bins)>; // size / 2 + 1 bins
    using StopCheck = std::function<bool()>;

    explicit SpectralFrames (double sampleRate);

    // Every frame over the input, its bins handed to perFrame. With an output (which may be the
    // input) the changed frames are added back; the output is written only once the whole run is
    // done. shouldStop (may be empty) is asked before every 256th frame; false when it stopped.
    bool run (const float* input, float* output, int count, const PerFrame& perFrame, const StopCheck& shouldStop);

    int numFrames (int count) const;

    int order = 8;
    int size = 256;
    int hop = 64;
    double sampleRate = 0.0;
    std::vector<float> window;

private:
    std::vector<float> work;
    std::unique_ptr<juce::dsp::FFT> fft;
};

// 10·log10 of a mean power; -200 for a mean of 1e-20 or less.
double powerToDb (double meanPower);
