#pragma once

#include "takes/TakeAlignment.h"
#include "takes/TakeEdit.h"

#include <juce_core/juce_core.h>

#include <vector>

// Stretches of another take's voice laid over a take's "Vocal (dry).wav": clip files in the take's
// "comp" folder, entries of its comp list, and the comped vocal rendered into
// "analysis/Vocal (comp).wav" on demand. The recorded stems are never changed. Error texts are
// untranslated: callers translate them when they show them.

// A pending punch-in: the take that receives the phrase and the stretch, seconds on its dry
// timeline.
struct CompStretchRequest
{
    juce::File take;
    double start = 0.0, end = 0.0;
};

// A cut time in seconds on A's timeline, within 150 ms of the time, where both voices are quiet
// (B lies at offset samples on A's timeline).
double findQuietCut (const std::vector<float>& a, const std::vector<float>& b, juce::int64 offset, double sampleRate,
                     double time);

// Cuts [start, end] of the other take's dry vocal, lined up by the alignment, into a new clip in
// this take's "comp" folder and fills the comp; the take document is not touched.
bool writeCompSegment (const juce::File& thisTake, const juce::File& otherTake, const TakeAlignment& alignment,
                       double start, double end, bool punch, TakeEdit::Comp& comp, juce::String& error);

// A mono 32-bit float WAV written through "<name>.tmp.wav" beside the file and renamed over it;
// false, and the file as it was, when anything fails.
bool writeWavAtomically (const juce::File& file, const float* samples, int count, double sampleRate);

// Punch-in placement: lines the new take up with the request's take, writes the clip and saves it
// into the take's "take.json".
bool compStretchFromTake (const CompStretchRequest& request, const juce::File& otherTake, TakeEdit::Comp& comp,
                          TakeAlignment& alignment, juce::String& error);

// Lays the document's clips over the buffer, which holds the take's dry vocal, with equal-power
// crossfades centred on the cuts; later comps over earlier ones.
bool applyComps (const juce::File& take, const TakeEdit& document, float* buffer, int length, double sampleRate,
                 juce::String& error);

// The voice to work on: "Vocal (dry).wav" without comps, else "analysis/Vocal (comp).wav",
// rendered again when "analysis/comp.json" does not hold the current key. The empty file, with the
// error, on failure.
juce::File renderComp (const juce::File& take, const TakeEdit& document, juce::String& error);

// What makes a clip's name: a random 32-bit number and the local time. Null restores the defaults
// (the process-wide generator, the clock).
using CompClipRandom = juce::uint32 (*)();
using CompClipClock = juce::Time (*)();
void setCompClipNameSources (CompClipRandom random, CompClipClock clock);
