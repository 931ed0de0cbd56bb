#pragma once

#include <juce_dsp/juce_dsp.h>

// Second-order Butterworth-like (Q 0.7071) low- and high-pass sections of the clean-up passes.
juce::dsp::IIR::Coefficients<float>::Ptr cleanupLowPass (double cutoffHz, double sampleRate);
juce::dsp::IIR::Coefficients<float>::Ptr cleanupHighPass (double cutoffHz, double sampleRate);

// Runs the section forward once over the samples, from a cleared state.
void runBiquad (const juce::dsp::IIR::Coefficients<float>::Ptr& coefficients, float* samples, int count);
