#pragma once

#include <juce_core/juce_core.h>

// The dry-vocal clean-up options of a take, kept as the document's "cleanup" value.
struct CleanupSettings
{
    float dereverb = 0.0f; // 0..100 %
    float denoise = 0.0f;  // 0..100 %
    float breathDb = 0.0f; // -20..0 dB
    bool plosives = false;
    bool clicks = false;

    bool anyOn() const;

    // Numbers clamped to their ranges; a missing key, or a value that is not an object, is off.
    static CleanupSettings fromVar (const juce::var& value);
    // Only the options that are on; a void value when none is.
    juce::var toVar() const;
};

// What one clean-up run measured and changed.
struct CleanupStats
{
    float rt60 = -1.0f;      // seconds; -1 when not measured
    float noiseDb = -200.0f; // dBFS; -200 when not measured
    int breaths = 0;
    int plosives = 0;
    int clicks = 0;

    static CleanupStats fromVar (const juce::var& value);
    juce::var toVar() const;
};
