#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace mrcam
{
// A drawn mask's coverage: width x height bytes row by row from the top, 255 kept, 0 removed.
struct MaskBitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;

    // Lays other (same size) over this map when add is true, else cuts its coverage out:
    // c = ((255 - s) c + 127) / 255 + (add ? s : 0).
    void blend (const MaskBitmap& other, bool add);
};

// The camera's drawn areas (added and cut out, in list order) with its feather, expand and invert,
// as a map of exactly width x height. Feather and expand are pixels of a 1920-wide picture.
MaskBitmap rasterizeMask (const SceneCamera& mask, int width, int height);

// A text that changes whenever rasterizeMask's result would.
juce::String maskCacheKey (const SceneCamera& mask, int width, int height);

// The closed polygon through the shape's points scaled to pixels.
juce::Path maskShapePath (const MaskShape& shape, int width, int height);

// The path filled (strokeWidth 0) or stroked with round joins, anti-aliased with non-zero winding.
MaskBitmap rasterizePath (const juce::Path& path, int width, int height, float strokeWidth);

// Three box-blur passes along every row, then three along every column, of radius
// round ((sqrt (4 sigma^2 + 1) - 1) / 2), at least 1; nothing when sigma is below 0.5.
void featherMask (std::vector<std::uint8_t>& coverage, int width, int height, float sigma);

// One box blur of count values step bytes apart: each becomes (the sum of the 2 radius + 1 values
// around it, ends repeated, + radius) / (2 radius + 1), read from an unblurred copy (scratch).
void boxBlurPass (std::uint8_t* values, int count, int step, int radius, std::vector<std::uint8_t>& scratch);
} // namespace mrcam
