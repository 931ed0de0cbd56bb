#pragma once

#include <cstdint>
#include <vector>

namespace mrcam
{
// One published person mask; shared and never changed after publication.
struct PersonMask
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha; // width x height, row by row: person coverage 0..255
    std::uint64_t sequence = 0;      // 1 for a controller's first mask, one more for each later one
    double frameTime = 0.0;          // the capture time of the camera frame it came from
};
} // namespace mrcam
