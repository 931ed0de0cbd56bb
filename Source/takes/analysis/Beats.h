#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace timestretch
{
// The beat grid of a take's backing on the dry vocal's timeline.
struct Beats
{
    std::vector<double> times; // seconds, ascending
    double period = 0.0;       // seconds per beat; 0 when none
    float confidence = 0.0f;   // 0..1

    // The time on the nearest quarter of the beat around it; unchanged outside the grid or with
    // fewer than four beats.
    double snap (double t) const;
};

// Beats of mono samples, in seconds of that signal; empty for no samples or no rate.
Beats detectBeats (const float* samples, int count, double sampleRate);

// The beats of the take folder's "Backing.wav", cached in "analysis/beats.json"; empty without a
// usable backing.
Beats analyseBeats (const juce::File& takeFolder);

// The processor's parameter snapshot of recording.json ("end", else "start"); an empty object
// without one.
juce::var readRecordedParams (const juce::File& takeFolder);
} // namespace timestretch
