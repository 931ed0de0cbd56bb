/*
 * Owns the GPU device, compositor, sink, window and camera capture on Linux and ties their
 * lifetimes together. Opening and closing the camera are jobs on openQueue, each with a number
 * from latestRequest; a job whose number is no longer the newest gives up. Problems found later
 * are kept in problemText, behind its own mutex. The recursive lock guards the device pointer and
 * the camera wishes. A lost device is replaced in resetGpu and the old one kept until destruction,
 * since raw pointers to it were handed out.
 */
#include "camera/linux/BackendLinux.h"

#include "camera/CameraLog.h"
#include "camera/CaptureWindow.h"
#include "camera/FrameConvert.h"
#include "camera/GpuDevice.h"
#include "camera/OsInfo.h"
#include "camera/PlayerLinux.h"
#include "camera/linux/CameraDevices.h"
#include "camera/linux/CaptureLinux.h"
#include "camera/linux/CompositorLinux.h"
#include "camera/linux/LatencyProbeLinux.h"
#include "camera/linux/SinkLinux.h"
#include "camera/linux/VirtualCameraRegistration.h"
#include "platform/FfmpegLibrary.h"
#include "platform/JobQueue.h"

#include <algorithm>
#include <sstream>

namespace mrcam
{
BackendLinux::BackendLinux (WindowFactory makeWindow, Seams s) : seams (std::move (s))
{
    players = std::make_shared<PlayerList>();
    juce::String error;
    // Hardware first. Its error is kept in firstGpuError, since the second call may overwrite
    // error and fillGpuCaps reports the first one when software rendering is in use.
    device = makeDevice (false, &error);
    if (device == nullptr)
    {
        firstGpuError = error;
        cameraLog ("Mirel camera: no GPU device (" + error
                   + "), using the software renderer: the Livestream tab stays off");
        device = makeDevice (true, &error);
        if (device == nullptr)
            cameraLog ("Mirel camera: no OpenGL device at all (" + error + ")");
    }
    // Set once: resetGpu never leaves a backend that had a device without one, so the readback
    // methods can test this without taking the lock.
    hadDevice = device != nullptr;
    compositorFront = std::make_unique<CompositorLinux> (device.get());
    sinkOutput = std::make_unique<SinkLinux> (compositorFront.get(), hadDevice);
    window = makeWindow != nullptr ? makeWindow (device.get()) : nullptr;
    jassert (window != nullptr);
    if (hadDevice)
    {
        capture = std::make_unique<lx::CaptureLinux>();
        openQueue = std::make_unique<mirel::platform::JobQueue> ("Mirel camera open");
    }
}

BackendLinux::~BackendLinux()
{
    {
        // The lock is released before the queue is shut down, so a job waiting for it can still
        // end. The new number makes queued jobs give up, and cancelOpen is for the one already
        // opening.
        const std::lock_guard<std::recursive_mutex> guard (lock);
        cameraWanted = false;
        frameCallback = nullptr;
        ++latestRequest;
        if (capture != nullptr)
            capture->cancelOpen();
    }
    if (openQueue != nullptr)
        openQueue->shutdown (8000); // an open ends within about 6 s
    if (capture != nullptr)
        closeCaptureOnQueue();
    // Users go before what they point to: the sink holds the compositor, and the window and
    // compositor were given the device.
    capture.reset();
    openQueue.reset();
    sinkOutput.reset();
    window.reset();
    compositorFront.reset();
    device.reset();
    retiredDevices.clear();
}

std::unique_ptr<lx::GpuDevice> BackendLinux::makeDevice (bool useSoftware, juce::String* error)
{
    if (seams.createDevice != nullptr)
        return seams.createDevice (useSoftware, error);
    return lx::createGpuDevice (useSoftware, error);
}

std::vector<CameraInfo> BackendLinux::listCameras()
{
    return lx::listCameras();
}

std::int32_t BackendLinux::isCameraBlockedByPrivacy()
{
    return lx::isCameraBlockedByPrivacy();
}

void BackendLinux::openCameraPrivacySettings (std::function<void (bool granted)> done)
{
    lx::openCameraPrivacySettings (std::move (done));
}

// Returns before the camera is tried, so a failed open shows up later in cameraProblemText.
juce::String BackendLinux::openCamera (juce::String deviceId, std::function<void (const FrameRef&, double)> onFrame)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (capture == nullptr)
        return "no OpenGL 4.3 device";
    cameraId = deviceId;
    frameCallback = onFrame;
    cameraWanted = true;
    postOpen (deviceId, std::move (onFrame), exposureLocked);
    return {};
}

void BackendLinux::closeCamera()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    cameraWanted = false;
    frameCallback = nullptr;
    postClose();
}

void BackendLinux::postOpen (const juce::String& deviceId, std::function<void (const FrameRef&, double)> onFrame,
                             bool exposure)
{
    // Number first, cancel second: the other way round, an older job could start between the two,
    // still find itself newest and open its camera. With A as request 1 and B as 2, a job 1 that
    // starts late sees 2 and skips A.
    const auto request = ++latestRequest;
    capture->cancelOpen();
    openQueue->post ([this, request, deviceId, onFrame = std::move (onFrame), exposure] (auto&)
                     { cameraOpenJob (request, deviceId, onFrame, exposure); });
}

void BackendLinux::postClose()
{
    if (capture == nullptr)
        return;
    const auto request = ++latestRequest;
    capture->cancelOpen();
    openQueue->post (
        [this, request] (auto&)
        {
            // A new open right after the close raises the number, and the capture is then left to
            // that open.
            if (request == latestRequest.load())
                closeCaptureOnQueue();
        });
}

void BackendLinux::closeCaptureOnQueue()
{
    capture->close();
    capture->onFrame = nullptr;
    capture->onProblem = nullptr;
    // Cleared without a log line, or closing after a problem would be reported as streaming again.
    onCaptureProblem ({}, false);
}

void BackendLinux::cameraOpenJob (std::uint64_t request, const juce::String& deviceId,
                                  const std::function<void (const FrameRef&, double)>& onFrame, bool exposure)
{
    if (seams.beforeOpen != nullptr)
        seams.beforeOpen (deviceId);
    // Stays as it is when the job is already out of date, so the test below ends the job without
    // touching the capture.
    juce::String error = "cancelled";
    if (request == latestRequest.load())
    {
        onCaptureProblem ({}, false);
        capture->onFrame = onFrame;
        capture->onProblem = [this] (lx::CaptureProblem, const juce::String& text) { onCaptureProblem (text, true); };
        error = capture->open (deviceId);
    }
    if (seams.afterOpen != nullptr)
        seams.afterOpen (deviceId, error);
    // The number is read again because a newer request may have come during the open, even when
    // the open itself succeeded.
    if (error == "cancelled" || request != latestRequest.load())
        return; // a newer request owns the capture
    if (error.isNotEmpty())
    {
        onCaptureProblem (error, true);
        return;
    }
    cameraLog ("Mirel camera: " + capture->cameraText() + ", " + capture->colourText());
    // The wish was noted when the open was queued and is applied only now that the device is open.
    if (exposure)
    {
        if (seams.exposureAfterOpen != nullptr)
            seams.exposureAfterOpen (true);
        capture->setExposureLock (true);
    }
}

// Works on changes only: the same problem reported twice gives one log line, and an empty text
// after it one more, for the recovery. The mutex covers just the text, so it is free again while
// the log is written, and a capture callback does not wait here for the long work done under lock.
void BackendLinux::onCaptureProblem (const juce::String& text, bool log)
{
    {
        const std::lock_guard<std::mutex> guard (problemLock);
        if (text == problemText)
            return;
        problemText = text;
    }
    if (log)
        cameraLog (text.isNotEmpty() ? "Mirel camera lost: " + text : juce::String ("Mirel camera: streaming again"));
}

juce::String BackendLinux::setExposureLock (bool locked)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // Kept without a camera too, so the next openCamera applies it.
    exposureLocked = locked;
    if (capture == nullptr)
        return "no camera";
    return capture->setExposureLock (locked);
}

juce::String BackendLinux::cameraText()
{
    return capture != nullptr ? capture->cameraText() : juce::String();
}

CaptureStats BackendLinux::takeCameraStats()
{
    return capture != nullptr ? capture->takeStats() : CaptureStats {};
}

double BackendLinux::cameraFrameRate()
{
    return capture != nullptr ? capture->frameRate() : 0.0;
}

juce::String BackendLinux::cameraProblemText()
{
    const std::lock_guard<std::mutex> guard (problemLock);
    return problemText;
}

std::unique_ptr<BackgroundPlayer> BackendLinux::newBackgroundPlayer()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // Without a device the caller still gets a player object, not null; real ones share the
    // players list, whose shared ownership lets it outlive the backend.
    if (device == nullptr)
        return std::make_unique<NoPlayer>();
    return std::make_unique<PlayerLinux> (players);
}

Compositor* BackendLinux::compositor()
{
    return compositorFront.get();
}

VirtualCameraSink* BackendLinux::sink()
{
    return sinkOutput.get();
}

CaptureWindow* BackendLinux::captureWindow()
{
    return window.get();
}

void BackendLinux::installVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done)
{
    lx::registerVirtualCamera (std::move (done));
}

void BackendLinux::repairVirtualCamera (std::function<void (VirtualCameraState, const std::string&)> done)
{
    lx::registerVirtualCamera (std::move (done));
}

std::unique_ptr<LatencyProbe> BackendLinux::newLatencyProbe()
{
    return std::make_unique<lx::LatencyProbeLinux>();
}

juce::Image BackendLinux::readbackImage (const FrameRef& frame, int maxWidth, int maxHeight)
{
    if (! hadDevice)
        return {};
    juce::Image result;
    lx::Renderer::readbackImage (
        frame,
        [&] (const std::uint8_t* rows, int width, int height, std::uint32_t pitch)
        {
            const auto size = nearestFitSize (width, height, maxWidth, maxHeight);
            if (size.x == 0)
                return;
            result = juce::Image (juce::Image::ARGB, size.x, size.y, false);
            const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
            // The scaler is given a byte pointer and a row stride, so the image must really have 4
            // bytes per pixel; anything else, or a failed scale, gives a null image.
            if (out.pixelStride != 4
                || ! scaleBgraNearest (rows, (int) pitch, width, height, maxWidth, maxHeight, out.getLinePointer (0), out.lineStride))
                result = {};
        });
    return result;
}

bool BackendLinux::readbackPixels (const FrameRef& frame,
                                   std::function<void (const std::uint8_t*, int, int, size_t)> consumer)
{
    if (! hadDevice || consumer == nullptr)
        return false;
    return lx::Renderer::readbackImage (frame, [&] (const std::uint8_t* rows, int w, int h, std::uint32_t pitch)
                                        { consumer (rows, w, h, pitch); });
}

bool BackendLinux::readbackScaledPixels (const FrameRef& frame, unsigned maxWidth, unsigned maxHeight,
                                         std::function<void (const std::uint8_t*, int, int, size_t)> consumer)
{
    if (! hadDevice || consumer == nullptr)
        return false;
    // Capped before the cast to int, where 4294967295 would turn into -1.
    return lx::Renderer::readbackScaledImage (
        frame, (int) std::min (maxWidth, 65536u), (int) std::min (maxHeight, 65536u),
        [&] (const std::uint8_t* rows, int w, int h, std::uint32_t pitch) { consumer (rows, w, h, pitch); });
}

TimedFrame BackendLinux::makeTimedFrame (const FrameRef& frame, double time)
{
    return { frame, time };
}

GpuCaps BackendLinux::fillGpuCaps()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    GpuCaps caps;
    const auto os = lx::OsInfo::query();
    caps.osText = os.describe();
    caps.osBuild = os.build;
    caps.isArm64 = os.isArm64;
    caps.isX64 = os.isX64;
    // isWarp marks the software device: it never sets gpuReady, and the text then tells why the
    // hardware device failed.
    if (device != nullptr && ! device->impl->isWarp)
    {
        const std::lock_guard<std::recursive_mutex> compositorGuard (compositorFront->getLock());
        const auto* renderer = compositorFront->getRenderer();
        if (renderer != nullptr && renderer->isReady())
            caps.gpuReady = true;
        else
            caps.gpuError =
                "the compositor shaders do not load: " + (renderer != nullptr ? renderer->errorText() : juce::String());
    }
    else
        caps.gpuError = device != nullptr ? firstGpuError : juce::String ("no OpenGL 4.3 device");
    const auto& ff = mirel::platform::ffmpegLibrary();
    caps.hevcDecoder = ff.loaded && ff.avcodec_find_decoder (AV_CODEC_ID_HEVC) != nullptr;
    if (device != nullptr)
    {
        caps.gpuName = device->impl->adapterName;
        caps.driverVersion = device->impl->driverVersion;
        caps.featureLevel = device->impl->featureLevel;
    }
    else
        caps.gpuName = lx::describePrimaryAdapter();
    return caps;
}

bool BackendLinux::isDeviceLost()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return device != nullptr && lx::isGpuDeviceLost (*device);
}

bool BackendLinux::resetGpu()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (device == nullptr)
        return false;
    if (! lx::isGpuDeviceLost (*device))
        return true;
    juce::String error;
    // Same kind as before: a software device is replaced by a software one and hardware is not
    // tried again.
    auto fresh = makeDevice (device->impl->isWarp, &error);
    if (fresh == nullptr)
    {
        // A repeated failure with the same text is logged once, until a device can be made again.
        if (error != lastResetError)
        {
            lastResetError = error;
            cameraLog ("Mirel camera: no new GPU device yet (" + error + ")");
        }
        return false;
    }
    lastResetError = {};
    const auto start = juce::Time::getMillisecondCounterHiRes();
    cameraLog ("Mirel camera: GPU lost (" + lx::deviceRemovedReasonText (*device) + "), making it again on "
               + fresh->impl->adapterName);
    if (! compositorFront->reload (fresh.get()))
    {
        cameraLog ("Mirel camera: the compositor does not load on the new device");
        // fresh is destroyed on return, so the compositor must go back to the old device. That one
        // stays current and lost, and the next call tries again.
        compositorFront->reload (device.get());
        return false;
    }
    // Players, the capture and the window hold CPU frames only: nothing of theirs is remade.
    retiredDevices.push_back (std::move (device));
    // The old device is retired instead of destroyed because the window and callers of
    // currentDevice may still hold its raw pointer. The list grows by one per successful reset and
    // is emptied in the destructor.
    device = std::move (fresh);
    std::ostringstream elapsed;
    elapsed << (juce::Time::getMillisecondCounterHiRes() - start);
    cameraLog ("Mirel camera: GPU made again in " + juce::String (elapsed.str()) + " ms");
    return true;
}

juce::String BackendLinux::deviceLostReason()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return device != nullptr ? lx::deviceRemovedReasonText (*device) : juce::String ("no device");
}

void BackendLinux::simulateDeviceLoss()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (device != nullptr)
        device->impl->simulatedLoss.store (true);
}

lx::GpuDevice* BackendLinux::currentDevice()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // The pointer stays valid after a reset, until the backend goes, but may then be a retired
    // device.
    return device.get();
}

int BackendLinux::retiredDeviceCount()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return (int) retiredDevices.size();
}
} // namespace mrcam
