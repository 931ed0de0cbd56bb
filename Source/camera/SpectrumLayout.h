#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

namespace mrcam
{
// The spectrum's rectangle in fractions of the output width and height: the scene's own when it
// stores one, else the default of its orientation and style.
juce::Rectangle<float> spectrumRect (const SceneSettings& scene);

// A rectangle of this size around the centre, its size and place kept inside the output.
juce::Rectangle<float> clampSpectrumRect (float centreX, float centreY, float width, float height);
} // namespace mrcam
