#pragma once

#include "camera/Compositor.h"
#include "camera/GpuDevice.h"
#include "camera/linux/Renderer.h"
#include "ui/live/model/SceneSettings.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace mrcam
{
// The compositor on OpenGL: a locked front over the renderer that keeps the state a new device
// needs (the scene, layer pictures, seat labels, render scale) and replays it on reload. Every
// operation holds one recursive lock; the calls that use GL make the device's context current on
// the calling thread for their length and release it at the end.
class CompositorLinux : public Compositor
{
public:
    // A borrowed device (may be null), which outlives the front.
    explicit CompositorLinux (lx::GpuDevice* device, lx::Renderer::Options options = lx::Renderer::defaultOptions());
    ~CompositorLinux() override;

    bool isReady() override;
    void setScene (const SceneSettings& scene) override;
    void setLayerImage (int layerIndex, const juce::Image& picture) override;
    void setPersonMask (std::shared_ptr<const PersonMask> mask) override;
    void setRenderScale (float scale) override;
    void setStageFrame (const StageFrame& frame) override;
    void setCrowdFrame (const FrameRef& frame) override;
    void setSeatLabel (int labelSlot, const juce::Image& picture) override;
    bool hasStageShaders() override;
    void setAmbientFrame (const AmbientFrame& frame) override;
    bool hasAmbientShaders() override;
    FrameRef renderFrame (const FrameRef& camera, const FrameRef& background, double secondsSinceStart) override;
    CompositorTimings takeTimings() override;
    void setStopRequested (bool stop) override { stopRequested.store (stop); }

    // A new renderer on the device (may be null), with the kept state replayed; false when it is
    // not ready (the state stays for a later reload).
    bool reload (lx::GpuDevice* newDevice);

    // The readbacks under the lock (the NV12 one with the context current for its GPU way).
    bool readbackImage (const FrameRef& frame, const lx::Renderer::BgraConsumer& consumer);
    bool readbackScaledImage (const FrameRef& frame, int maxWidth, int maxHeight,
                              const lx::Renderer::BgraConsumer& consumer);
    bool readbackNv12 (const FrameRef& frame, const lx::Renderer::Nv12Consumer& consumer);

    // For the backend: the lock to hold around any use of the renderer, which may be absent.
    std::recursive_mutex& getLock() { return lock; }
    lx::Renderer* getRenderer() { return renderer.get(); }

    JUCE_DECLARE_NON_COPYABLE (CompositorLinux)

private:
    void makeRenderer();
    void logChangedError();

    std::recursive_mutex lock;
    lx::GpuDevice* device = nullptr;
    lx::Renderer::Options options;
    std::atomic<bool> stopRequested { false };
    std::unique_ptr<lx::Renderer> renderer;
    juce::String lastError;
    SceneSettings scene;
    std::map<int, juce::Image> layerImages;
    std::map<int, juce::Image> seatLabels;
    float renderScale = 1.0f;
};
} // namespace mrcam
