#pragma once

#include "takes/analysis/PitchAnalysis.h"
#include "takes/analysis/TimeWarp.h"

#include <vector>

// The note edits of a take as curves on the analysis frame grid (pitch and formant shift in cents,
// gain in dB) and the stretches of samples the note shifter renders again.
struct NoteRenderPlan
{
    std::vector<pitchanalysis::Note> notes; // after the take's splits and merges
    std::vector<float> pitchCurve, formantCurve, gainCurve;
    std::vector<timestretch::SampleRange> renderRanges; // sorted, apart

    bool empty() const { return notes.empty() && pitchCurve.empty() && renderRanges.empty(); }
};

namespace noterender
{
using Notes = std::vector<pitchanalysis::Note>;

// The finished pitch shift (cents) of every frame of the analysis.
std::vector<float> buildEditedPitchCurve (const pitchanalysis::Result& analysis, const Notes& notes, const TakeEdit& edit,
                                          const KeyScale& key);
std::vector<float> buildFormantCurve (int numFrames, const Notes& notes, const TakeEdit& edit);
std::vector<float> buildGainCurve (int numFrames, const Notes& notes, const TakeEdit& edit);
// A centred 9-frame moving average, shorter at both ends.
std::vector<float> smoothFrames (const std::vector<float>& curve);
std::vector<timestretch::SampleRange> findNoteRenderRanges (const Notes& notes, const TakeEdit& edit, double sampleRate,
                                                            juce::int64 length);
// Empty when the take has no note edits.
NoteRenderPlan buildNoteRenderPlan (const pitchanalysis::Result& analysis, const KeyScale& key, double sampleRate,
                                    juce::int64 length, const TakeEdit& edit);

// A curve at a fractional frame, linear between the two neighbours; 0 for an empty curve.
float curveAt (const std::vector<float>& curve, double frame);
} // namespace noterender
