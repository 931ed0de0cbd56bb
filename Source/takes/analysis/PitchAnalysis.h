#pragma once

#include "takes/TakeEdit.h"
#include "takes/analysis/KeyScale.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <vector>

// Pitch track (one frame every 2.5 ms) and sung notes of a dry vocal, offline and deterministic:
// the same samples at the same rate always give the same result.
namespace pitchanalysis
{
constexpr double hopSeconds = 0.0025;

struct Frame
{
    float f0Hz = 0.0f;        // 0: unvoiced
    float confidence = 0.0f;  // 1 - dip of the chosen candidate
    float levelDb = -120.0f;
};

struct Note
{
    int id = 0;              // start in whole milliseconds
    double start = 0.0;      // first frame x hop
    double end = 0.0;        // (last frame + 1) x hop
    double leadIn = 0.0;     // audible unvoiced seconds before start, at most 0.25
    float centerMidi = 0.0f;
    float driftCents = 0.0f;
    float vibratoCents = 0.0f;
    float vibratoHz = 0.0f;
    float levelDb = 0.0f;

    // Cents between the note's edited centre and the nearest key note.
    float offKeyCents (const TakeEdit::NoteEdit* edit, const KeyScale& key) const;
    // The MIDI note of the harmony voice (interval 0 3rd up, 1 5th up, 2 3rd down, 3 octave down,
    // 4 octave up) from the note's edited centre.
    int harmonyMidi (const TakeEdit& edit, const KeyScale& key, int interval) const;
};

struct Candidate
{
    float frequency = 0.0f;
    float dip = 1.0f;
    bool best = false;
};

struct Result
{
    double sampleRate = 0.0; // of the analysed audio; 0 marks an empty result
    std::vector<Frame> frames;
    std::vector<Note> notes;
};

// Level and up to six pitch candidates of one 2048-sample frame, with the YIN difference function.
class FrameAnalyser
{
public:
    explicit FrameAnalyser (double analysisRate);

    float* inputFrame() { return input.data(); }
    // Analyses the frame in inputFrame(); fills the candidates (cleared first), returns the level in dB.
    float analyseFrame (std::vector<Candidate>& candidates);

private:
    double rate;
    juce::dsp::FFT fft { 12 };
    std::vector<float> input, bufferA, bufferB, dips;
    std::vector<double> energy;
};

using CancelCheck = std::function<bool (int frameIndex)>;

// The pitch track and notes of mono samples; empty (sampleRate 0) for no samples, a rate of 8000 Hz
// or less, or a cancel (asked before frames 0, 2000, 4000, ...).
Result analysePitch (const float* samples, int numSamples, double sampleRate, const CancelCheck& cancelled);
std::vector<Note> segmentNotes (const std::vector<Frame>& frames);
// One note over frames [first, last] (clamped); previousEnd bounds its lead-in.
Note measureNote (const std::vector<Frame>& frames, int first, int last, double previousEnd);

float midiOf (float hz);
} // namespace pitchanalysis
