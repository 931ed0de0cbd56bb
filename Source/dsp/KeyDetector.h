#pragma once

#include "dsp/Scales.h"

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <vector>

// Finds the key of the song from the music's spectrum and the sung pitches, folded into
// 5-cent pitch-class histograms and correlated with the Krumhansl-Kessler key profiles.
// A held key changes only when another key signature wins clearly for long enough.
// Also estimates the music's tuning against A = 440 Hz. Message thread only.
class KeyDetector
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int blockSize = 1 << fftOrder; // 8192 samples per music block
    static constexpr int binsPerSemitone = 20;
    static constexpr int histogramBins = 12 * binsPerSemitone;

    KeyDetector();

    void reset();

    // One sung pitch frame (MIDI) of the given duration. The feeder also adds the weight to voiceWeight.
    void addVoicePitch (float pitch, float weight);

    // One window of blockSize mono music samples; seconds is the new audio it stands for.
    void analyseMusicBlock (const float* samples, double sampleRate, float seconds);

    // Decays, re-estimates and returns the held key.
    KeyEstimate update (float dt);

    // Makes the key the held key at once.
    void adoptKey (const KeyEstimate& key);

    // Scores of the twelve key signatures, indexed by the tonic of their major key.
    const std::array<float, 12>& getKeyScores() const noexcept { return keyScores; }
    int getPendingTonic() const noexcept { return pendingTonic; }
    int getPendingScale() const noexcept { return pendingScale; }
    float getPendingSeconds() const noexcept { return pendingSeconds; }

    KeyEstimate held, candidate;
    float voiceWeight = 0.0f, musicWeight = 0.0f; // decayed seconds of listening
    float heldSeconds = 0.0f;                     // time the held key has been confirmed
    bool tuningKnown = false;
    float tuningCents = 0.0f; // -50..50

private:
    struct Peak
    {
        float pitch, amplitude;
    };

    static void addToHistogram (std::array<float, histogramBins>& histogram, float pitch, float weight) noexcept;
    void foldChroma (const std::array<float, histogramBins>& histogram, std::array<float, 12>& chroma) const noexcept;
    void updateTuning (float dt);
    KeyEstimate estimate();
    void clearPending() noexcept;
    void hold (const KeyEstimate& key);

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> fftBuffer, window;
    std::array<float, histogramBins> voiceHistogram {}, musicHistogram {};
    std::vector<Peak> peaks;
    std::array<float, 12> musicChroma {}, voiceChroma {};
    std::array<float, 12> keyScores {};

    int pendingTonic = -1, pendingScale = -1;
    float pendingSeconds = 0.0f;
    float smoothedConfidence = 0.0f;
    int harmonicTonic = -1;
    bool harmonicLatched = false;

    double slowSin = 0, slowCos = 0, slowWeight = 0, slowEnergy = 0;
    double fastSin = 0, fastCos = 0, fastWeight = 0;
    float secondsUnconfirmed = 0.0f;
};
