#pragma once

#include "camera/EngineRecords.h"
#include "camera/FrameRef.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace mrcam
{
struct AmbientFrame;
struct PersonMask;
struct SceneSettings;
struct StageFrame;

// The GPU compositor, owned by the backend.
class Compositor
{
public:
    virtual ~Compositor() = default;

    virtual bool isReady() = 0;
    virtual void setScene (const SceneSettings& scene) = 0;
    virtual void setLayerImage (int layerIndex, const juce::Image& picture) = 0;
    // The latest person mask, or none.
    virtual void setPersonMask (std::shared_ptr<const PersonMask> mask) = 0;
    // The internal resolution factor.
    virtual void setRenderScale (float scale) = 0;
    virtual void setStageFrame (const StageFrame& frame) = 0;
    // This frame's picture of the stage's crowd video, or an empty frame.
    virtual void setCrowdFrame (const FrameRef& frame) = 0;
    // One of the four name-tag pictures of the stage.
    virtual void setSeatLabel (int labelSlot, const juce::Image& picture) = 0;
    virtual bool hasStageShaders() = 0;
    virtual void setAmbientFrame (const AmbientFrame& frame) = 0;
    virtual bool hasAmbientShaders() = 0;
    // One output frame; an empty frame when nothing could be drawn.
    virtual FrameRef renderFrame (const FrameRef& camera, const FrameRef& background, double secondsSinceStart) = 0;
    virtual CompositorTimings takeTimings() = 0;
    // Lock-free (an atomic that the GPU wait reads), so that a stop never waits out a hung GPU.
    virtual void setStopRequested (bool stop) = 0;
};
} // namespace mrcam
