#pragma once

#include <juce_dsp/juce_dsp.h>
#include <cstdint>
#include <memory>
#include <vector>

// Symmetric Hann window: w[i] = 0.5 - 0.5 cos(2 pi i / (n - 1)), n >= 2.
std::vector<float> makeHannWindow (int n);

// Follows the beat of a mono music signal: spectral flux every 128 samples, tempo from the
// flux autocorrelation (preferring moderate tempi), a beat grid and its confidence.
// One thread per instance.
class BeatTracker
{
public:
    static constexpr int fftOrder = 9;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = 128;

    struct Onset
    {
        double time;
        float flux;
    };

    BeatTracker();

    void reset();

    // Chunks are ignored unless sampleRate > 1000. A new rate empties the onsets.
    void pushSamples (const float* samples, int count, double sampleRate);

    // Keeps the clock moving without music (12000 Hz when no rate is known yet).
    void pushSilence (double seconds);

    // A beat falls at beatTime + k x period for every integer k.
    bool valid = false;
    double period = 0.5;
    double beatTime = 0.0;
    float confidence = 0.0f;
    double now = 0.0;

    double getSampleRate() const noexcept { return sampleRate; }
    const std::vector<Onset>& getOnsets() const noexcept { return onsets; }

private:
    void onsetFrame();
    void addOnset (float flux);
    void estimateTempo();

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window, work, previous, ring;
    int writeIndex = 0;
    int zeroRun = fftSize;     // zeros at the end of the ring, up to its size
    bool previousZero = true;  // the last frame's spectrum was zero in every bin the flux reads
    int64_t samplesSeen = 0;
    int hopCounter = 0;
    double sinceEstimate = 0.0;
    double sampleRate = 0.0;
    std::vector<Onset> onsets;
    std::vector<float> novelty, acf;
    std::vector<double> z;
};
