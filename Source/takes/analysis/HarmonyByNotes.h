#pragma once

#include "takes/analysis/NoteShifter.h"

// The harmony voice of a take rendered note by note: every note moved to its harmony pitch in the
// key by the note shifter, the result gated to the notes. Intervals: 0 third up, 1 fifth up,
// 2 third down, 3 octave down, 4 octave up.
namespace noterender
{
// A copy of the take's edit whose note edits move every note to its harmony, at most `limit`
// semitones below the note's edited centre.
TakeEdit buildHarmonyEdit (const pitchanalysis::Result& analysis, const TakeEdit& edit, const KeyScale& key, int interval,
                           int limit);

// False when cancelled.
bool renderHarmonyByNotes (const float* voice, float* harmony, int n, double sampleRate,
                           const pitchanalysis::Result& analysis, const TakeEdit& edit, const KeyScale& key, int interval,
                           const std::function<bool()>& cancelled, int threads = noteRenderThreads());
} // namespace noterender
