#pragma once

#include "takes/analysis/PitchAnalysis.h"

#include <utility>

// The analysed notes under the take's note splits and merges.
namespace pitchanalysis
{
// {first, last} frame of each note after the merges, then the splits.
std::vector<std::pair<int, int>> noteFrameRanges (const Result& analysis, const TakeEdit& edit);
// The edited notes, each measured again over its frames.
std::vector<Note> applyNoteSplitsAndMerges (const Result& analysis, const TakeEdit& edit);
} // namespace pitchanalysis
