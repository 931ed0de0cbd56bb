/*
 * Turns the analysed notes and a take's split and merge times into the notes that can be edited,
 * and toggles those times. noteFrameRanges works on frame numbers alone; applyNoteSplitsAndMerges
 * trims its ranges to voiced frames and measures them again. The two toggles look up the current
 * notes through it, change one boundary and then drop the edits of notes that no longer exist.
 */
#include "takes/analysis/NoteSplits.h"

#include <algorithm>
#include <cmath>

namespace pitchanalysis
{
namespace
{
constexpr double tolerance = 0.006;
}

std::vector<std::pair<int, int>> noteFrameRanges (const Result& analysis, const TakeEdit& edit)
{
    std::vector<std::pair<int, int>> ranges;
    // A note's end is exclusive and the stored last frame inclusive: start frame 10 and end frame
    // 20 give {10, 19}.
    for (const auto& n : analysis.notes)
        ranges.emplace_back ((int) std::lround (n.start / hopSeconds), (int) std::lround (n.end / hopSeconds) - 1);

    // Each merge time removes at most one boundary, and one that matches no note start does
    // nothing. The merged range also takes in any gap between the two notes. Leaving the loop
    // after the erase matters, as the indices have moved.
    for (const double m : edit.noteMerges)
        for (size_t i = 1; i < ranges.size(); ++i)
            if (std::abs (ranges[i].first * hopSeconds - m) <= tolerance)
            {
                ranges[i - 1].second = ranges[i].second;
                ranges.erase (ranges.begin() + (ptrdiff_t) i);
                break;
            }

    for (const double t : edit.noteSplits)
    {
        const int a = (int) std::lround (t / hopSeconds);
        // The split frame opens the second part, and both parts keep at least one frame: {10, 19}
        // split at 15 becomes {10, 14} and {15, 19}, while a split at 10 is ignored.
        for (size_t i = 0; i < ranges.size(); ++i)
            if (ranges[i].first < a && a <= ranges[i].second)
            {
                const int last = ranges[i].second;
                ranges[i].second = a - 1;
                ranges.insert (ranges.begin() + (ptrdiff_t) i + 1, { a, last });
                break;
            }
    }
    return ranges;
}

std::vector<Note> applyNoteSplitsAndMerges (const Result& analysis, const TakeEdit& edit)
{
    if (edit.noteSplits.empty() && edit.noteMerges.empty())
        return analysis.notes;
    std::vector<Note> notes;
    const int n = (int) analysis.frames.size();
    if (n == 0)
        return notes;
    auto isVoiced = [&] (int k) { return analysis.frames[(size_t) k].f0Hz > 0.0f; };
    for (auto [first, last] : noteFrameRanges (analysis, edit))
    {
        first = juce::jlimit (0, n - 1, first);
        last = juce::jlimit (first, n - 1, last);
        // Both trims stop when one frame is left, so the test below is enough to drop a range
        // without any voiced frame.
        while (first < last && ! isVoiced (first))
            ++first;
        while (first < last && ! isVoiced (last))
            --last;
        if (isVoiced (first))
            notes.push_back (measureNote (analysis.frames, first, last, notes.empty() ? 0.0 : notes.back().end));
    }
    return notes;
}
} // namespace pitchanalysis

void TakeEdit::toggleSplitAt (const pitchanalysis::Result& analysis, double t)
{
    const auto notes = pitchanalysis::applyNoteSplitsAndMerges (analysis, *this);
    for (const auto& note : notes)
    {
        // A time within 6 ms of either end of a note changes nothing.
        if (! (note.start + 0.006 < t && t < note.end - 0.006))
            continue;
        // A merge at this time is taken back rather than covered by a split, so the original
        // boundary returns.
        const auto merge = std::find_if (noteMerges.begin(), noteMerges.end(), [t] (double m) { return std::abs (m - t) <= 0.006; });
        if (merge != noteMerges.end())
            noteMerges.erase (merge);
        else
        {
            // Times that round to the same frame give the same double, which is what lets the
            // exact comparison find duplicates.
            const double grid = (double) std::lround (t / pitchanalysis::hopSeconds) * pitchanalysis::hopSeconds;
            if (std::find (noteSplits.begin(), noteSplits.end(), grid) == noteSplits.end())
                noteSplits.push_back (grid);
            std::sort (noteSplits.begin(), noteSplits.end());
        }
        pruneNoteEdits (pitchanalysis::applyNoteSplitsAndMerges (analysis, *this));
        return;
    }
}

void TakeEdit::toggleMergeWithPrevious (const pitchanalysis::Result& analysis, int noteId)
{
    const auto notes = pitchanalysis::applyNoteSplitsAndMerges (analysis, *this);
    // The first note has no predecessor, so its id, like an unknown one, leaves the take as it
    // was.
    for (size_t i = 1; i < notes.size(); ++i)
    {
        if (notes[i].id != noteId)
            continue;
        const double x = notes[i].start;
        // A boundary made by a split is removed with the split; any other is recorded as a merge
        // at the note's start.
        const auto split = std::find_if (noteSplits.begin(), noteSplits.end(), [x] (double s) { return std::abs (s - x) <= 0.006; });
        if (split != noteSplits.end())
            noteSplits.erase (split);
        else
        {
            if (std::find (noteMerges.begin(), noteMerges.end(), x) == noteMerges.end())
                noteMerges.push_back (x);
            std::sort (noteMerges.begin(), noteMerges.end());
        }
        pruneNoteEdits (pitchanalysis::applyNoteSplitsAndMerges (analysis, *this));
        return;
    }
}

void TakeEdit::pruneNoteEdits (const std::vector<pitchanalysis::Note>& notes)
{
    // Needs the notes as they are after the change, or edits of notes that have just vanished
    // would be kept.
    auto known = [&notes] (int id) { return std::any_of (notes.begin(), notes.end(), [id] (const auto& n) { return n.id == id; }); };
    noteEdits.erase (std::remove_if (noteEdits.begin(), noteEdits.end(), [&] (const NoteEdit& e) { return ! known (e.id); }),
                     noteEdits.end());
    noteTimes.erase (std::remove_if (noteTimes.begin(), noteTimes.end(), [&] (const NoteTime& e) { return ! known (e.id); }),
                     noteTimes.end());
}
