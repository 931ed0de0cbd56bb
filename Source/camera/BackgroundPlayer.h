#pragma once

#include "camera/FrameRef.h"

#include <juce_core/juce_core.h>

namespace mrcam
{
// A player of one picture or video file.
class BackgroundPlayer
{
public:
    virtual ~BackgroundPlayer() = default;

    // An empty text means success.
    virtual juce::String open (const juce::String& path) = 0;
    virtual void setSpeed (float factor) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // The open file, empty when none.
    virtual juce::String path() = 0;
    // The picture to draw now, empty when there is nothing to draw.
    virtual FrameRef currentFrame() = 0;
};
} // namespace mrcam
