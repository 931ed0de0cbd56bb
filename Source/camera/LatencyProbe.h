#pragma once

#include "camera/EngineRecords.h"
#include "camera/FrameRef.h"

#include <juce_core/juce_core.h>

namespace mrcam
{
// Measures the virtual camera's delay.
class LatencyProbe
{
public:
    virtual ~LatencyProbe() = default;

    // An empty text means it runs.
    virtual juce::String start() = 0;
    virtual void stop() = 0;
    // The frame about to be published and its number (24 bits).
    virtual void markFrame (const FrameRef& frame, std::int32_t frameNumber) = 0;
    virtual LatencyProbeReport takeReport() = 0;
};
} // namespace mrcam
