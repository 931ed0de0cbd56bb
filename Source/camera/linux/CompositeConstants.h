#pragma once

#include "camera/StageFrame.h"
#include "camera/linux/GpuBlocks.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace mrcam::lx
{
// What the composite's constants are built from besides the scene.
struct CompositeInputs
{
    int width = 0, height = 0;      // render size
    double seconds = 0.0;           // since the engine started
    juce::Point<int> cameraSize;    // 0 x 0 without a camera view
    juce::Point<int> backgroundSize; // 0 x 0 without a background view
    bool blurCopyMade = false;
    std::array<float, 3> gains { 1.0f, 1.0f, 1.0f };
    bool personReady = false;
};

// A picture that can take a sticker entry: its size, 0 x 0 when it has no uploaded view.
using PictureSizes = std::vector<juce::Point<int>>;

// The cover transform (scale x, scale y, offset x, offset y) of a picture of the aspect in a
// target of the other.
Float4 coverOf (float pictureAspect, float targetAspect);

// The key colour's (Cb, Cr) and its channel (0 red, 1 green, 2 blue).
juce::Point<float> keyChroma (juce::uint8 r, juce::uint8 g, juce::uint8 b);
int keyChannel (juce::uint8 r, juce::uint8 g, juce::uint8 b);

// 0 without a ready person mask, else 2 for a cut-out with drawn areas that has a shape, 1 otherwise.
int personValue (const SceneSettings& scene, bool personReady);

Params makeParams (const SceneSettings& scene, const CompositeInputs& in, int stickerCount);

// At most 15 entries: the visible layers with a picture (in a stage frame not those behind),
// then in a stage frame the name tags of slots 0..3 with a picture and alpha above 0.
Stickers makeStickers (const SceneSettings& scene, const CompositeInputs& in, const PictureSizes& layers,
                       bool stageFrame, const std::vector<StageNameTagSpot>& tags, const PictureSizes& tagPictures,
                       int& count, std::vector<int>* pictureOfEntry = nullptr);
} // namespace mrcam::lx
