#pragma once

#include "camera/FrameRef.h"
#include "camera/PersonMask.h"

#include <juce_core/juce_core.h>

namespace mrcam
{
// A person segmentation model, an outside component: this build has none (its factory yields
// nothing), tests bring their own. Tiers: 1 fast, 2 balanced, 3 accurate.
class PersonSegmenter
{
public:
    virtual ~PersonSegmenter() = default;
    // Named in the stall message.
    virtual const char* name() const = 0;
    virtual bool supportsTier (int tier) = 0;
    // Loads the model for the tier; on failure fills error.
    virtual bool load (int tier, juce::String& error) = 0;
    // The person coverage of one frame into the mask's width, height and bytes.
    virtual bool segment (const FrameRef& frame, PersonMask& mask, juce::String& error) = 0;
};
} // namespace mrcam
