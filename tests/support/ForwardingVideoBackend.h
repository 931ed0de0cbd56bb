/*
 * Wraps a video backend so that a test can see what an engine asks of it without changing the
 * answers. Arguments and results pass through untouched, while opens, closes, installs and image
 * reads first bump an atomic counter. The counters live in a shared Calls block, which outlives
 * the wrapper as long as the test holds its pointer. Objects handed out by the inner backend, such
 * as the compositor or the sink, are returned unwrapped, so later calls on them are not seen here.
 */
#pragma once

#include "camera/BackgroundPlayer.h"
#include "camera/LatencyProbe.h"
#include "camera/VideoBackend.h"

#include <atomic>
#include <functional>
#include <memory>

namespace mireltest
{
// The program's backend (or any other) with the calls a test counts or watches: every call goes on
// to the inner backend. The counters are shared, so a test keeps them after handing the backend to
// an engine.
class ForwardingVideoBackend : public mrcam::VideoBackend
{
public:
    // Each counter is atomic by itself, but onClose is a plain function: set it before a close can
    // run on another thread.
    struct Calls
    {
        std::atomic<int> installs { 0 };
        std::atomic<int> closes { 0 };
        std::atomic<int> opens { 0 };
        std::atomic<int> pictureReads { 0 }; // readbackImage
        std::function<void()> onClose; // message thread
    };

    // Both pointers must be non-null, since the forwarding calls dereference them unchecked.
    ForwardingVideoBackend (std::unique_ptr<mrcam::VideoBackend> innerBackend, std::shared_ptr<Calls> callsToUse)
        : inner (std::move (innerBackend)), calls (std::move (callsToUse))
    {
    }

    std::vector<mrcam::CameraInfo> listCameras() override { return inner->listCameras(); }
    std::int32_t isCameraBlockedByPrivacy() override { return inner->isCameraBlockedByPrivacy(); }
    void openCameraPrivacySettings (std::function<void (bool)> done) override { inner->openCameraPrivacySettings (std::move (done)); }
    juce::String openCamera (juce::String id, std::function<void (const mrcam::FrameRef&, double)> onFrame) override
    {
        // Counted before the inner call, so an open that returns an error text counts too.
        ++calls->opens;
        return inner->openCamera (std::move (id), std::move (onFrame));
    }
    void closeCamera() override
    {
        ++calls->closes;
        // The hook runs after the count and before the inner close, so at its first run it reads
        // closes as 1 while this close has not yet reached the inner backend.
        if (calls->onClose)
            calls->onClose();
        inner->closeCamera();
    }
    juce::String setExposureLock (bool locked) override { return inner->setExposureLock (locked); }
    juce::String cameraText() override { return inner->cameraText(); }
    mrcam::CaptureStats takeCameraStats() override { return inner->takeCameraStats(); }
    double cameraFrameRate() override { return inner->cameraFrameRate(); }
    juce::String cameraProblemText() override { return inner->cameraProblemText(); }
    std::unique_ptr<mrcam::BackgroundPlayer> newBackgroundPlayer() override { return inner->newBackgroundPlayer(); }
    mrcam::Compositor* compositor() override { return inner->compositor(); }
    mrcam::VirtualCameraSink* sink() override { return inner->sink(); }
    mrcam::CaptureWindow* captureWindow() override { return inner->captureWindow(); }
    void installVirtualCamera (std::function<void (mrcam::VirtualCameraState, const std::string&)> done) override
    {
        ++calls->installs;
        inner->installVirtualCamera (std::move (done));
    }
    // Not counted: installs stays the number of installVirtualCamera() calls alone.
    void repairVirtualCamera (std::function<void (mrcam::VirtualCameraState, const std::string&)> done) override
    {
        inner->repairVirtualCamera (std::move (done));
    }
    std::unique_ptr<mrcam::LatencyProbe> newLatencyProbe() override { return inner->newLatencyProbe(); }
    juce::Image readbackImage (const mrcam::FrameRef& frame, int w, int h) override
    {
        ++calls->pictureReads;
        return inner->readbackImage (frame, w, h);
    }
    // The two pixel readbacks leave pictureReads as it is; after one readbackImage() and two of
    // these it is 1.
    bool readbackPixels (const mrcam::FrameRef& frame,
                         std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override
    {
        return inner->readbackPixels (frame, std::move (consumer));
    }
    bool readbackScaledPixels (const mrcam::FrameRef& frame, unsigned w, unsigned h,
                               std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override
    {
        return inner->readbackScaledPixels (frame, w, h, std::move (consumer));
    }
    mrcam::TimedFrame makeTimedFrame (const mrcam::FrameRef& frame, double time) override { return inner->makeTimedFrame (frame, time); }
    mrcam::GpuCaps fillGpuCaps() override { return inner->fillGpuCaps(); }
    bool isDeviceLost() override { return inner->isDeviceLost(); }
    bool resetGpu() override { return inner->resetGpu(); }
    juce::String deviceLostReason() override { return inner->deviceLostReason(); }
    void simulateDeviceLoss() override { inner->simulateDeviceLoss(); }

private:
    // Destroying the wrapper destroys this backend directly, without passing through
    // closeCamera(), so closes and onClose do not notice it.
    std::unique_ptr<mrcam::VideoBackend> inner;
    std::shared_ptr<Calls> calls;
};
} // namespace mireltest
