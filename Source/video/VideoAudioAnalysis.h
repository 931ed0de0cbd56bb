#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

// What the music video takes from a take's stereo audio. Pure functions, run on the caller's
// thread.

// The smoothed level, 0..1, of 48 bands (band 0 about 60 Hz, band 47 about 12 kHz) at one video
// frame.
struct VideoBandFrame
{
    static constexpr int numBands = 48;
    std::array<float, numBands> bands {};
};

// One level in dB per 100 ms block of the audio, in time order (the last block may be shorter).
std::vector<float> loudnessEnvelope (const float* left, const float* right, juce::int64 count, double sampleRate);

// The loudest stretch of about the wanted length, moved to quiet blocks near its ends: (start,
// end) in seconds. The whole envelope when it is not 1.5 s longer than the wanted length.
std::pair<double, double> findBestPart (const std::vector<float>& levels, double wantedSeconds);

// The band levels of every video frame (30 per second, frame k at k / 30 s); empty for no audio
// or a rate not above 0.
std::vector<VideoBandFrame> analyseVideoBands (const float* left, const float* right, juce::int64 count, double sampleRate);
