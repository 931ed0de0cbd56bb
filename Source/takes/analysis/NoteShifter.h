#pragma once

#include "takes/analysis/NoteRenderPlan.h"

#include <functional>
#include <vector>

// Re-renders a voice with its note edits: inside each render range a pitch shifter follows the
// pitch and formant curves, a short-time spectral stage gives every harmonic back the level of the
// unshifted voice's harmonic envelope, and the gain curve is applied; elsewhere the voice stays.
namespace noterender
{
// What every range of one render reads; the output is written only inside its range.
struct RenderContext
{
    double sampleRate = 48000.0;
    juce::int64 length = 0;
    const std::vector<pitchanalysis::Frame>* frames = nullptr;
    const std::vector<float>* pitchCurve = nullptr;
    const std::vector<float>* formantCurve = nullptr;
    const std::vector<float>* gainCurve = nullptr;
    const float* input = nullptr;
    float* output = nullptr;
    int edgeFade = 1; // samples of crossfade with the input at both ends of a range
    bool spectralStage = true;
};

// Hardware threads minus one, 1..8.
int noteRenderThreads();

// The voice with the take's note edits applied, over the ranges that meet the window (an empty
// window: all). Input and output hold n samples each and must not overlap. The cancel callback is
// asked before every range, from every worker thread at once. False when cancelled.
bool renderNoteEdits (const float* input, float* output, int n, double sampleRate, const pitchanalysis::Result& analysis,
                      const TakeEdit& edit, const std::function<bool()>& cancelled, const KeyScale& key,
                      timestretch::SampleRange window = {}, int threads = noteRenderThreads());

// Renders output[range.start, range.end).
void shiftNoteRange (const RenderContext& context, timestretch::SampleRange range);

// The level in dB of each harmonic of f below min(0.45 rate, 8000 Hz), from 1025 bin levels in dB
// of a 2048-point spectrum.
std::vector<float> measureHarmonics (const float* levelsDb, float f, double sampleRate);
} // namespace noterender
