#pragma once

#include <juce_core/juce_core.h>

namespace mrcam
{
// The placement words of ambient effects and the spectrum, compared exactly: "over" 1,
// "background" 2, "depth3d" 0, anything else the given default.
int parseLayerPlacement (const juce::String& word, int defaultValue);
} // namespace mrcam
