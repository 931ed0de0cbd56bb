#pragma once

#include "takes/analysis/PitchAnalysis.h"

#include <functional>
#include <vector>

// The note timing edits of a take as a map between the recorded and the edited timeline, and the
// re-timing of the voice by waveform-similarity overlap-add (the pitch stays).
namespace timestretch
{
struct TimeWarp
{
    struct Anchor
    {
        double source = 0.0;
        double edited = 0.0;
        bool operator== (const Anchor& o) const { return source == o.source && edited == o.edited; }
    };
    std::vector<Anchor> anchors; // strictly increasing in both; fewer than 2: the identity

    double sourceToEdited (double t) const;
    double editedToSource (double t) const;
};

struct EditedNoteSpan
{
    double editedStart = 0.0, editedEnd = 0.0, editedLeadStart = 0.0;
};

// Samples of the edited timeline; render ranges are half-open.
struct SampleRange
{
    juce::int64 start = 0, end = 0;
    bool operator== (const SampleRange& o) const { return start == o.start && end == o.end; }
    bool isEmpty() const { return end <= start; }
};

using Notes = std::vector<pitchanalysis::Note>;

std::vector<EditedNoteSpan> editedNoteSpans (const Notes& notes, const TakeEdit& edit, double duration);
TimeWarp buildTimeWarp (const Notes& notes, const TakeEdit& edit, double duration);
// The shift (ms) the note may take without running into its neighbours, within -2000..2000.
float clampNoteShift (const Notes& notes, const TakeEdit& edit, int noteIndex, float requestedMs);

// Window, hop and search range of the overlap-add at a rate.
int warpWindow (double sampleRate);

std::vector<SampleRange> warpedRegions (const TimeWarp& warp, double sampleRate, juce::int64 length);
SampleRange regionRenderRange (const SampleRange& region, double sampleRate, juce::int64 length);
// Re-times one region of the source into the output (the output holds the source elsewhere).
void renderWarpedRegion (const float* source, float* output, int length, double sampleRate, const TimeWarp& warp,
                         const SampleRange& region);
// The source re-timed into the output; only the regions whose render range meets `dirty` when it
// is not empty. False when cancelled (asked before each region).
bool applyTimeWarp (const float* source, float* output, int length, double sampleRate, const TimeWarp& warp,
                    const SampleRange& dirty, const std::function<bool()>& cancelled);
// The output range that must be rendered again after the warp changed; {0, 0} when none.
SampleRange changedWarpRange (const TimeWarp& now, const TimeWarp& before, double sampleRate, juce::int64 length);
} // namespace timestretch
