/*
 * Serialises access to one renderer and rebuilds it when the device changes. Setters store the
 * lasting state first and then pass it on if a renderer exists, so state set without a device
 * still reaches the renderer of a later reload. Rendering, creation, destruction and the NV12
 * readback run with the device's context current. Person masks, stage, crowd and ambient frames
 * are passed on without being kept, so after a reload they must be set again.
 */
#include "camera/linux/CompositorLinux.h"

#include "camera/CameraLog.h"
#include "camera/linux/ScopedGpuContext.h"

namespace mrcam
{
namespace
{
const juce::String logPrefix = "Mirel compositor: ";
}

CompositorLinux::CompositorLinux (lx::GpuDevice* gpu, lx::Renderer::Options givenOptions)
    : device (gpu), options (std::move (givenOptions))
{
    // The options carry the address of this object's own flag into every renderer made here.
    // setStopRequested writes that flag without taking the lock, so a stop can be signalled while
    // another thread holds the lock in renderFrame.
    options.stopRequested = &stopRequested;
    const std::lock_guard<std::recursive_mutex> guard (lock);
    makeRenderer();
}

CompositorLinux::~CompositorLinux()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // The renderer is destroyed explicitly while the context is current, because GL objects can be
    // deleted only with their context current. Left to the member destructor, it would go after
    // the context was released.
    const lx::ScopedGpuContext context (device);
    renderer.reset();
}

// Under the lock.
void CompositorLinux::makeRenderer()
{
    // Without a device the renderer stays null, which every method here that uses the renderer
    // checks for.
    if (device == nullptr)
        return;
    const lx::ScopedGpuContext context (device);
    renderer = std::make_unique<lx::Renderer> (device, options);
    // A renderer that is not ready is kept, so its error text can still be read and isReady
    // answers false.
    if (! renderer->isReady())
        logChangedError();
}

bool CompositorLinux::isReady()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return renderer != nullptr && renderer->isReady();
}

void CompositorLinux::setScene (const SceneSettings& newScene)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    scene = newScene;
    if (renderer != nullptr)
        renderer->setScene (scene);
}

void CompositorLinux::setLayerImage (int layerIndex, const juce::Image& picture)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // A later picture for the same index replaces the earlier one. juce::Image shares its pixels
    // between copies, so drawing into the passed picture afterwards would also change what a
    // reload replays.
    layerImages[layerIndex] = picture;
    if (renderer != nullptr)
        renderer->setLayerImage (layerIndex, picture);
}

void CompositorLinux::setPersonMask (std::shared_ptr<const PersonMask> mask)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer != nullptr)
        renderer->setPersonMask (std::move (mask));
    // Drops any reference still held here before the lock is released; without a renderer the mask
    // was never moved on, and the parameter could otherwise outlive the guard.
    mask.reset();
}

void CompositorLinux::setRenderScale (float scale)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    renderScale = scale;
    if (renderer != nullptr)
        renderer->setRenderScale (scale);
}

void CompositorLinux::setStageFrame (const StageFrame& frame)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer != nullptr)
        renderer->setStageFrame (frame);
}

void CompositorLinux::setCrowdFrame (const FrameRef& frame)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer != nullptr)
        renderer->setCrowdFrame (frame);
}

void CompositorLinux::setSeatLabel (int labelSlot, const juce::Image& picture)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    seatLabels[labelSlot] = picture;
    if (renderer != nullptr)
        renderer->setSeatLabel (labelSlot, picture);
}

bool CompositorLinux::hasStageShaders()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return renderer != nullptr && renderer->hasStageShaders();
}

void CompositorLinux::setAmbientFrame (const AmbientFrame& frame)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer != nullptr)
        renderer->setAmbientFrame (frame);
}

bool CompositorLinux::hasAmbientShaders()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return renderer != nullptr && renderer->hasAmbientShaders();
}

FrameRef CompositorLinux::renderFrame (const FrameRef& camera, const FrameRef& background, double secondsSinceStart)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer == nullptr)
        return {};
    const lx::ScopedGpuContext context (device);
    // Returns empty without logging: with no current context or a lost device there is nothing to
    // draw with, and recovery goes through reload with a new device.
    if (! context.isCurrent() || lx::isGpuDeviceLost (*device))
        return {};
    auto frame = renderer->renderFrame (camera, background, secondsSinceStart);
    if (frame.isEmpty())
        logChangedError();
    return frame;
}

// Needs the lock held and a renderer present. A failure that repeats with the same text at every
// frame is logged once, and again after a different text has come between.
void CompositorLinux::logChangedError()
{
    const auto text = renderer->errorText();
    if (text != lastError)
    {
        lastError = text;
        cameraLog (logPrefix + text);
    }
}

CompositorTimings CompositorLinux::takeTimings()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    CompositorTimings result;
    if (renderer == nullptr)
        return result;
    // Nothing was measured without a renderer, so the default timings are returned above.
    const auto t = renderer->takeTimings();
    result.frames = t.frames;
    result.averageGpuMs = t.averageGpuMs;
    result.maxGpuMs = t.maxGpuMs;
    result.slowestRenderMs = t.slowestFrameMs;
    result.colourGain = t.gains;
    return result;
}

// The old device must still be alive during this call, as its context is needed to destroy the old
// renderer.
bool CompositorLinux::reload (lx::GpuDevice* newDevice)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    {
        // This inner scope releases the old context before the device is replaced and makeRenderer
        // makes the new one current.
        const lx::ScopedGpuContext context (device);
        renderer.reset();
    }
    device = newDevice;
    makeRenderer();
    // Returning here keeps the stored scene, pictures, labels and scale as they are, and also
    // lastError, so retrying with the same failure does not log it again.
    if (renderer == nullptr || ! renderer->isReady())
        return false;
    renderer->setScene (scene);
    for (const auto& [index, picture] : layerImages)
        renderer->setLayerImage (index, picture);
    renderer->setRenderScale (renderScale);
    for (const auto& [slot, picture] : seatLabels)
        renderer->setSeatLabel (slot, picture);
    // Cleared so that an error seen before the reload is logged anew if the new renderer meets it
    // too.
    lastError.clear();
    return true;
}

bool CompositorLinux::readbackImage (const FrameRef& frame, const lx::Renderer::BgraConsumer& consumer)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // A static call, so frames can be read back even when there is no renderer; readbackNv12 needs
    // one and returns false without it.
    return lx::Renderer::readbackImage (frame, consumer);
}

bool CompositorLinux::readbackScaledImage (const FrameRef& frame, int maxWidth, int maxHeight,
                                           const lx::Renderer::BgraConsumer& consumer)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return lx::Renderer::readbackScaledImage (frame, maxWidth, maxHeight, consumer);
}

bool CompositorLinux::readbackNv12 (const FrameRef& frame, const lx::Renderer::Nv12Consumer& consumer)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (renderer == nullptr)
        return false;
    const lx::ScopedGpuContext context (device);
    return renderer->readbackNv12 (frame, consumer);
}
} // namespace mrcam
