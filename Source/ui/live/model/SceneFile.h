#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_core/juce_core.h>

namespace mrlive
{
// A copy sharing nothing with the value: written as one-line JSON text and parsed again.
juce::var deepCopy (const juce::var& value);

// The scene's JSON object, built on a deep copy of the object it was read from: keys this version
// does not know survive, known keys keep their places, new ones are appended. Changes nothing.
juce::var writeSceneJson (const mrcam::SceneSettings& scene);

// Fills the scene from a parsed scene object, leniently: missing or wrongly typed keys take their
// defaults, values are clamped. Fails, leaving the scene as it was, for a value that is not an
// object or a version newer than this build reads.
juce::Result readSceneJson (const juce::var& value, mrcam::SceneSettings& scene);

// The scene's file text: multi-line, CR LF, at most 15 decimal places.
juce::String sceneJsonText (const mrcam::SceneSettings& scene);
} // namespace mrlive
