#pragma once

#include "takes/analysis/CleanupSettings.h"

// The frequency-domain clean-up passes of a dry vocal, in place on mono float samples.

// Spectral noise reduction with a noise profile from the quietest tenth of the frames (100 Hz to
// 8 kHz); amount 0..1 (above 1 acts as 1, 0 or less does nothing). The measured noise floor goes
// to stats->noiseDb when stats is given; buffers under 4096 samples or without 20 frames of
// signal are left alone and measure nothing.
void reduceNoise (float* samples, int count, double sampleRate, float amount, CleanupStats* stats);

// The reverberation time in seconds from the decays after loud 10 ms frames (500 Hz to 4 kHz),
// the median of at least three; -1 when it can't be measured. The samples are not changed.
float estimateRt60 (const float* samples, int count, double sampleRate);

// Turns down the part of each bin that the power of about 50 ms earlier, decayed by rt60, explains;
// amount 0..1. Nothing happens without an rt60 above 0 or for buffers under 4096 samples.
void reduceReverb (float* samples, int count, double sampleRate, float amount, float rt60);

// The frame delay of the reverb pass: about 50 ms in hops, halves rounded to even, at least 1.
int reverbDelayFrames (int hop, double sampleRate);
