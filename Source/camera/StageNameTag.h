#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mrcam
{
// The label shown above a named guest's seat: white bold text on a rounded, 60 % black card,
// 64 pixels high and 80 to 900 wide. Draw on the message thread.
juce::Image renderNameTag (const juce::String& name);
} // namespace mrcam
