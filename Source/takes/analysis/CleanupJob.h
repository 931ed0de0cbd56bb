#pragma once

#include "takes/analysis/CleanupSettings.h"
#include "takes/analysis/PitchAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The dry-vocal clean-up of a take and its cache ("analysis/Vocal (clean).wav" with
// "analysis/clean.json").

using CleanupStop = std::function<bool()>;

// Clicks, plosives, noise, the noise floor, reverb and breaths in that order, in place (samples
// that are not finite become 0 first); the stop test (may be empty) is asked between the passes.
// False when stopped.
bool runCleanupPasses (float* samples, int count, double sampleRate, const CleanupSettings& settings,
                       const pitchanalysis::Result& pitch, CleanupStats& stats, const CleanupStop& shouldStop);

// The one-line JSON key of a clean-up of this source file with these options.
juce::String makeCleanKey (const juce::File& sourceFile, const CleanupSettings& settings);

// True, with the stored stats, while the cached voice was made from this source (an empty file:
// the take's "Vocal (dry).wav") with these options and still has its length and rate. Only reads.
bool readCleanCache (const juce::File& takeFolder, const CleanupSettings& settings, CleanupStats& stats,
                     const juce::File& sourceFile = {});

// The cleaned voice as one channel: the cache when current, else the source cleaned and stored.
// False with the reason in error ("This take has no readable Vocal (dry).wav", "Cancelled" or the
// pitch analysis's text); a failed cache write still gives the cleaned voice.
bool cleanupJob (const juce::File& takeFolder, const CleanupSettings& settings, juce::AudioBuffer<float>& buffer,
                 double& sampleRate, CleanupStats& stats, juce::String& error, const CleanupStop& shouldStop,
                 const juce::File& sourceFile = {});
