#pragma once

#include "takes/analysis/PitchAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// The time-domain clean-up passes of a dry vocal (mouth clicks, plosives, breaths), in place on
// mono float samples; each returns the number of events it changed.

constexpr int clickPredictorOrder = 32;
// A prediction-error filter: e[t] = sum of a[l]·x[t-l], a[0] = 1.
using ClickPredictor = std::array<double, clickPredictorOrder + 1>;

// Cuts out clicks of up to 2 ms that stand well above the voice around them and rebuilds them from
// the 10 ms on either side. Buffers not longer than 20 ms + 64 samples are left alone.
int removeMouthClicks (float* samples, int count, double sampleRate);

// The order-32 predictor of the audio in the 10 ms (window samples) before and after the gap.
ClickPredictor fitClickPredictor (const float* samples, int gapStart, int gapEnd, int window);

// Rebuilds [gapStart, gapEnd) by least-squares autoregressive interpolation; the predictor order
// of samples on either side must exist. False, and the samples unchanged, when the system is
// singular.
bool fillGapByPrediction (float* samples, int gapStart, int gapEnd, const ClickPredictor& predictor);

// Turns the band below 150 Hz of low thumps (bursts that carry nearly all of their frame's power
// there) down by reductionDb, with 5 ms and 20 ms fades.
int reducePlosives (float* samples, int count, double sampleRate, float reductionDb);

// A low-passed copy, filtered forward and backward so that it keeps the phase.
std::vector<float> zeroPhaseLowPass (const float* samples, int count, double sampleRate, double cutoffHz);

// Lowers by breathDb (-20..0) the breath-like stretches of 0.12 to 1 s between voiced frames of
// the pitch analysis: above noiseDb + 12, at least 6 dB below the median voiced level, with a
// centroid from 500 Hz to 4.5 kHz. 15 ms ramps.
int lowerBreaths (float* samples, int count, double sampleRate, const pitchanalysis::Result& pitch, float breathDb,
                  float noiseDb);

// What the spectral centroid measures on.
struct CentroidContext
{
    CentroidContext (const float* samples, int count, double sampleRate);

    juce::dsp::FFT fft { 11 };
    alignas (32) float work[4096];
    std::array<float, 2048> hann;
    const float* samples;
    int count;
    double sampleRate;
};

// The mean frequency (100 Hz to 12 kHz) of [start, end) over Hann blocks of 2048 at a hop of
// 1024; 0 without energy there.
double spectralCentroid (CentroidContext& context, int start, int end);
