#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Lining up two takes of the same song by their recorded music ("Backing.wav"), and the choice of
// the takes that can give a stretch of voice to another. Plain functions; nothing is written.

// Another take B lined up with this take A. A fresh or failed result has ok false, every number 0
// and the error empty until a failure sets it. Error texts are untranslated: callers translate
// them when they show them.
struct TakeAlignment
{
    bool ok = false;
    juce::int64 lagSamples = 0;         // position in A's backing of B's backing sample 0
    juce::int64 vocalOffsetSamples = 0; // position on A's dry timeline of B's dry sample 0
    float correlation = 0.0f;           // normalised correlation at the chosen lag, -1..1
    double overlapSeconds = 0.0;        // common part of the two backings at that lag
    float peakRatio = 0.0f;             // best peak elsewhere / chosen peak; near 1 for repeated music
    juce::String error;
};

// The longest signal read whole: 2^28 mono samples (1 GiB as float, 93 minutes at 48 kHz).
constexpr juce::int64 maxWholeWavSamples = (juce::int64) 1 << 28;

// Full paths of the other take folders beside the take that hold a dry vocal and a backing: those
// of the same song first, then the newest.
juce::StringArray listCompSources (const juce::File& take);

// The folder's name trimmed, trailing digits, brackets, blanks, "-" and "_" removed, lower-cased:
// "My song (2)" gives "my song", every "Take <date> <time>" gives "take".
juce::String takeSongKey (const juce::File& folder);

// Lines up the other take with this one by their backings. With stretch[0] != stretch[1] (seconds
// on this take's dry timeline) only lags at which the other take covers the stretch count.
TakeAlignment alignTakesByBacking (const juce::File& thisTake, const juce::File& otherTake, const double stretch[2]);

// The whole file, its channels averaged into one. False for a missing or refused file, and, with
// the reason in error when given, for more than maxWholeWavSamples.
bool readWholeWav (const juce::File& file, std::vector<float>& samples, double& sampleRate, juce::String* error = nullptr);

// The take's dry lead from "recording.json" ("end" before "start"), -1 when there is none.
int readDryLeadSamples (const juce::File& take);

// Low-pass filtered (8 * factor + 1 windowed-sinc taps, cut-off 0.4 / factor) and reduced by the
// factor.
std::vector<float> decimateForAlignment (const float* samples, int length, int factor);

// The lag of b in a: a (t + lag) resembles b (t). range (low, high), samples of a, restricts the
// lag unless low equals high. vocalOffsetSamples equals lagSamples.
TakeAlignment alignSignals (const float* a, int lengthA, const float* b, int lengthB, double sampleRate,
                            const juce::int64 range[2]);
