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

    // Forgets the input and the last result.
    void reset() noexcept;

    // Feeds n input samples; may update the result one or more times. No allocation.
    void analyse (const float* samples, int n) noexcept;

    float pitchHz() const noexcept { return state.resultHz; }
    float clarity() const noexcept { return state.resultClarity; }
    bool voiced() const noexcept { return state.resultVoiced; }

    int getDecimation() const noexcept { return decimation; }
    double getAnalysisRate() const noexcept { return analysisRate; }
    // Hop length in decimated samples, and in input samples.
    int getHop() const noexcept { return hop; }
    int getHopInputSamples() const noexcept { return hop * decimation; }

private:
    void runAnalysis() noexcept;
    bool isDip (int tau, int minLag, int maxLag) const noexcept;
    int shortestDeepDip (int minLag, int maxLag) const noexcept;
    int wholeFraction (int chosen, int minLag, int maxLag) const noexcept;
    bool repeatsAtTwice (int lag, int minLag, int maxLag) const noexcept;
    int lowestNear (double centre, int minLag, int maxLag) const noexcept;

    // A frame is voiced when the normalised difference at the chosen lag is at most this.
    static constexpr float voicedLimit = 0.3f;
    // How much shallower than the deepest dip a shorter one may be and still be taken, and how
    // much shallower than the chosen dip one at a whole fraction of its lag may be: at an even
    // fraction up to 1.5 times the chosen dip plus the even tolerance, at an odd one the chosen
    // dip plus the odd tolerance (all measured on sung voices with and without backing music:
    // larger values turn clean voices an octave up, smaller ones leave voices over a backing
    // chord at f/2 and over a backing tone at f/3 and f/5).
    static constexpr float dipTolerance = 0.1f;
    static constexpr float evenFractionTolerance = 0.12f;
    static constexpr float oddFractionTolerance = 0.24f;

    std::unique_ptr<RealFft> fft;
    std::vector<float> ring, frame, spectrumA, spectrumB, difference, normalised;
    std::vector<double> energy;
    int hop = 254;
    int decimation = 1;
    double analysisRate = 48000.0;

    struct State
    {
        int writePos = 0;
        int hopCount = 0;
        int decimationCount = 0;
        float decimationSum = 0.0f;
        float resultHz = 0.0f;
        float resultClarity = 0.0f;
        bool resultVoiced = false;
    } state;
};
