#pragma once

#include "dsp/RealFft.h"

#include <juce_dsp/juce_dsp.h>
#include <memory>
#include <vector>

// YIN pitch detector for the singing voice. The difference function comes from an FFT
// cross-correlation of a 2048-sample frame; input above 60 kHz is box-averaged down first.
// The lag chosen on the frame's oldest half is then read on its newest half.
// Beside it, a difference function of the Hann-windowed frame with its spectrum weighted toward
// the voice's band decides the frames that music leaking in makes the plain one get wrong.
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

    // Right after reset: starts the hop grid that many samples on, as if that much silence had
    // passed (a render that starts in the middle of a take).
    void advanceRunningPosition (int64_t samples) noexcept;

    float pitchHz() const noexcept { return state.resultHz; }
    float clarity() const noexcept { return state.resultClarity; }
    bool voiced() const noexcept { return state.resultVoiced; }

    // Off: a frame of silence is analysed like any other, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    int getDecimation() const noexcept { return decimation; }
    double getAnalysisRate() const noexcept { return analysisRate; }
    // Hop length in decimated samples, and in input samples.
    int getHop() const noexcept { return hop; }
    int getHopInputSamples() const noexcept { return hop * decimation; }

private:
    void runAnalysis() noexcept;
    bool restsThrough (const float* samples, int n) const noexcept;
    int plainLag (int minLag, int maxLag) const noexcept;
    double newestLag (int chosen, double chosenLag, int minLag, int maxLag) noexcept;
    int wholeFraction (int chosen, int minLag, int maxLag) const noexcept;
    bool repeatsAtTwice (int lag, int minLag, int maxLag) const noexcept;
    bool weightedPrefersShorter (int chosen, int minLag, int maxLag) const noexcept;
    static bool isDip (const float* d, int tau, int minLag, int maxLag) noexcept;
    static int shortestDeepDip (const float* d, int minLag, int maxLag) noexcept;
    static int lowestNear (const float* d, double centre, int minLag, int maxLag) noexcept;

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
    // A whole fraction is not taken below a chosen dip this deep, nor where the weighted
    // difference there is shallower than at the chosen lag by more than the slack.
    static constexpr float exactRepeat = 0.02f;
    static constexpr float fractionWeightedSlack = 0.005f;
    // In the threshold branch a dip above the floor gives way to twice its lag when the dip
    // there is below this share of it.
    static constexpr float halfPeriodFloor = 0.05f;
    static constexpr float halfPeriodShare = 0.4f;
    // The weighted function decides where the plain one finds no voice, and where its dip at a
    // shorter lag (down to a sixth of the chosen one) is deeper than at the chosen one by the
    // margin while the plain one there stays under its limit. It calls a frame voiced at its
    // deepest dip up to its limit (plus the window's shrinking of the correlation); a frame the
    // plain function calls unvoiced also needs halves within steadyDb of each other.
    // All measured on sung voices 100-500 Hz, clean and with breath, a backing chord or a tone,
    // and on sines, sawtooths and voices with noise: a smaller margin or a larger plain limit
    // lets noisy sines and clean voices go an octave up, a larger margin or a smaller plain limit
    // leaves voices over a backing chord an octave down, and a lower voicing limit calls low
    // voices in noise unvoiced.
    static constexpr float shorterMargin = 0.01f;
    static constexpr float shorterPlainLimit = 0.45f;
    static constexpr float weightedVoicedLimit = 0.5f;
    static constexpr int shortestFraction = 6;
    static constexpr double steadyDb = 3.0;

    std::unique_ptr<RealFft> fft;
    std::vector<float> ring, frame, spectrumA, spectrumB, difference, normalised;
    // The weighted power spectrum (then its correlation), its normalised difference and the
    // power weight of each bin.
    std::vector<float> spectrumWeighted, weightedNormalised, binWeight;
    // The newest window's correlation with the frame, and its normalised difference.
    std::vector<float> spectrumNewest, newestNormalised;
    std::vector<double> energy;
    int hop = 254;
    int decimation = 1;
    double analysisRate = 48000.0;
    bool restingAllowed = true;

    struct State
    {
        int writePos = 0;
        int zeroRun = 0; // zeros written into the ring since its last other value, up to its size
        int hopCount = 0;
        int decimationCount = 0;
        float decimationSum = 0.0f;
        float resultHz = 0.0f;
        float resultClarity = 0.0f;
        bool resultVoiced = false;
    } state;
};
