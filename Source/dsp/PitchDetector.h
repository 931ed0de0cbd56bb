#pragma once

#include "dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>
#include <memory>
#include <vector>

// YIN pitch detector for the singing voice. The difference function comes from an FFT
// cross-correlation of a 2048-sample frame; input above 60 kHz is box-averaged down first.
// One analysis runs every hop (about 5.3 ms); the latest result persists between hops.
class PitchDetector
{
public:
    static constexpr int ringSize = 2048;
    static constexpr int window = 1024;
    static constexpr float minHz = 70.0f;
    static constexpr float maxHz = 1000.0f;

    // r(tau) is needed for tau < window only, and window + tau stays below 2048: a circular
    // correlation over the 2048-sample frame never wraps into those lags, so 2048 points suffice.
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static_assert (fftSize == ringSize && window * 2 <= fftSize);

    PitchDetector();
    ~PitchDetector();

    // Allocates and clears everything; the FFT is made on the first call.
    void prepare (double sampleRate);

    // Feeds n input samples; may update the result one or more times. No allocation.
    void analyse (const float* samples, int n) noexcept;

    float pitchHz() const noexcept { return resultHz; }
    float clarity() const noexcept { return resultClarity; }
    bool voiced() const noexcept { return resultVoiced; }

    int getDecimation() const noexcept { return decimation; }
    double getAnalysisRate() const noexcept { return analysisRate; }
    // Hop length in decimated samples, and in input samples.
    int getHop() const noexcept { return hop; }
    int getHopInputSamples() const noexcept { return hop * decimation; }

private:
    void runAnalysis() noexcept;

    std::unique_ptr<RealFft> fft;
    std::vector<float> ring, frame, spectrumA, spectrumB, difference, normalised;
    std::vector<double> energy;
    int writePos = 0;
    int hop = 254;
    int hopCount = 0;
    int decimation = 1;
    int decimationCount = 0;
    float decimationSum = 0.0f;
    double analysisRate = 48000.0;

    float resultHz = 0.0f;
    float resultClarity = 0.0f;
    bool resultVoiced = false;
};
