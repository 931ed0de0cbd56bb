#pragma once

#include "camera/MaskRaster.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mrlive
{
constexpr int signatureColumns = 64;
constexpr int signatureRows = 36;
constexpr int maskPreviewWidth = 384;

// A picture reduced to 36 rows of 64 cells, row by row: each cell the HSP brightness
// sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2) of the mean colour of the source pixels it covers
// (squeezed, aspect not kept; alpha ignored), less the mean of all cells. A null picture gives zeros.
std::vector<float> pictureSignature (const juce::Image& picture);

// The mean absolute difference of two signatures; -1 when their sizes differ or they are empty.
float signatureDistance (const std::vector<float>& a, const std::vector<float>& b);

// How far apart two camera pictures look (signatureDistance of theirs); -1 when either is null.
float pictureDistance (const juce::Image& a, const juce::Image& b);

// The mask canvas's Composite view: the output frame and the camera picture together, centred in
// the area at the output's pixel aspect.
struct CompositePlacement
{
    juce::Rectangle<float> outputFrame;     // canvas pixels
    juce::AffineTransform cameraToCanvas;   // normalised camera-picture points to canvas pixels
};

// Fits the union of the output frame and the camera box, limited to -2..3 output units on each
// axis, into the area.
CompositePlacement compositePlacement (const mrcam::SceneSettings& scene, float cameraAspect,
                                       juce::Rectangle<float> area);

using MaskRasteriser = mrcam::MaskBitmap (*) (const mrcam::SceneCamera& mask, int width, int height);

// The scene's mask as an RGB picture maskPreviewWidth x height, grey by coverage (kept white, cut
// black); all white when the raster is not of that size. Null when height is not positive.
juce::Image maskPreviewImage (const mrcam::SceneCamera& mask, int height,
                              MaskRasteriser rasterise = &mrcam::rasterizeMask);
} // namespace mrlive
