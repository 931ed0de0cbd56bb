/*
 * Resets a frame to its defaults but carries the storage of its three lists over, saving
 * allocations when they are refilled.
 */
#include "camera/StageFrame.h"

namespace mrcam
{
void StageFrame::reset()
{
    auto keptSeats = std::move (seats);
    auto keptBursts = std::move (bursts);
    auto keptTags = std::move (nameTags);
    *this = StageFrame();
    keptSeats.clear();
    keptBursts.clear();
    keptTags.clear();
    seats = std::move (keptSeats);
    bursts = std::move (keptBursts);
    nameTags = std::move (keptTags);
}
} // namespace mrcam
