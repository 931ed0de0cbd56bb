/*
 * Queues camera frames on the capture thread and draws them on the render thread once their hold
 * time has passed. onCameraFrame stores a frame and wakes run, which sleeps until a frame or the
 * tick is due, collects the camera, background, mask, stage and ambient inputs, renders, and hands
 * the output to the virtual camera and the window. If the camera falls silent, the tick draws
 * instead and a waiting card goes up. GPU recovery runs inside the same loop, between frames.
 */
#include "camera/AudioLatencySource.h"
#include "camera/BackgroundPlayer.h"
#include "camera/CameraEngineImpl.h"
#include "camera/CameraLog.h"
#include "camera/CaptureWindow.h"
#include "camera/Compositor.h"
#include "camera/LatencyProbe.h"
#include "camera/SegmentationController.h"
#include "camera/VideoBackend.h"
#include "camera/VirtualCameraSink.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
// The second argument is not used; frames are stamped with the engine clock on arrival.
void CameraEngine::Impl::onCameraFrame (const FrameRef& frame, double)
{
    const double arrival = now();
    // Even an empty frame counts as a sign of life here, though it is neither counted nor queued.
    lastCameraArrivalMs = arrival;
    const bool hasPicture = ! frame.isEmpty();
    if (hasPicture)
    {
        cameraSeen = true;
        ++cameraFrames;
    }

    // Readback is requested only during a clap check, so ordinary frames skip its cost.
    if (hasPicture && clapActive)
    {
        std::lock_guard lock (flashLock);
        backend->readbackScaledPixels (frame, 192, 192, [this, arrival] (const std::uint8_t* pixels, int width, int height, size_t stride) {
            flashDetector.addFrame (pixels, width, height, stride, arrival);
        });
    }

    {
        std::lock_guard lock (frameLock);
        latestCamera = frame;
        if (hasPicture)
        {
            // A full ring gives up its oldest frame, so the capture thread does not wait for the
            // render loop.
            if (queueCount == queueSize)
            {
                cameraQueue[(size_t) queueHead] = {};
                queueHead = (queueHead + 1) % queueSize;
                --queueCount;
            }
            cameraQueue[(size_t) ((queueHead + queueCount) % queueSize)] = { frame, arrival };
            ++queueCount;
        }
    }
    // Signalled after frameLock is released, so the loop does not wake straight into a held lock.
    wake.signal();

    // Comes after the wake-up, so handing over to segmentation does not delay drawing. It uses the
    // same arrival stamp as the queue.
    if (hasPicture)
        if (auto controller = currentSegmentation())
            controller->handOff (backend->makeTimedFrame (frame, arrival));
}

// Takes every frame that is due and keeps the newest, so a late loop skips frames instead of
// lagging. With a hold of 100 and arrivals 0, 33 and 66, a call at 135 passes over the first,
// keeps the second and leaves the third, due at 166.
bool CameraEngine::Impl::takeDueFrames (double nowMs, double hold)
{
    bool taken = false;
    std::lock_guard lock (frameLock);
    while (queueCount > 0)
    {
        auto& slot = cameraQueue[(size_t) queueHead];
        if (nowMs < hold + slot.arrival)
            break;
        currentCamera = slot.frame;
        // The due time is kept, not the time of taking; run measures from it how long the camera
        // has been quiet.
        lastDueMs = hold + slot.arrival;
        slot = {};
        queueHead = (queueHead + 1) % queueSize;
        --queueCount;
        taken = true;
    }
    return taken;
}

void CameraEngine::Impl::clearFrames()
{
    std::lock_guard lock (frameLock);
    for (auto& slot : cameraQueue)
        slot = {};
    queueHead = 0;
    queueCount = 0;
    latestCamera.reset();
    latestOutput.reset();
    currentCamera.reset();
}

// Called on each pass that finds the device lost. The first call starts the recovery and tries at
// once; later ones retry until resetGpu succeeds.
void CameraEngine::Impl::onGpuLost (double nowMs)
{
    if (! gpuResetting)
    {
        gpuResetting = true;
        gpuLostMs = nowMs;
        nextResetAttemptMs = nowMs;
        cameraLog ("[Mirel Camera] GPU lost (" + backend->deviceLostReason() + "): making it again, Mirel Camera keeps the last frame");
    }
    // Repeats the last picture so that the virtual camera does not dry up during the recovery.
    if (virtualCameraOn && ! virtualCameraBusy)
        sink->republishLast();
    if (nowMs < nextResetAttemptMs)
        return;
    // Set before the attempt, so a failed reset is followed by a pause of at least 250 ms.
    nextResetAttemptMs = nowMs + 250.0;
    if (! backend->resetGpu())
        return;

    // Frames and mask date from before the reset, so they are let go before drawing resumes.
    clearFrames();
    compositor->setPersonMask (nullptr);
    const auto duration = (float) (nowMs - gpuLostMs);
    lastResetMs = duration;
    gpuResetting = false;
    ++gpuResets;
    cameraLog ("[Mirel Camera] GPU back after " + juce::String (duration) + " ms");
}

void CameraEngine::Impl::run (RunState& state)
{
    double nextTick = now();
    while (! state.exit)
    {
        // Read once per pass, so the sleep and takeDueFrames agree even if the hold is changed in
        // between.
        const double hold = pictureHoldMs;
        // Stands for an empty queue; the tick alone then sets the sleep.
        double due = 1.0e300;
        {
            std::lock_guard lock (frameLock);
            if (queueCount > 0)
                due = hold + cameraQueue[(size_t) queueHead].arrival;
        }
        // Whole milliseconds; rounding noise of the sums adds no extra one.
        const double untilMs = std::min (due, nextTick) - now();
        // Rounding up avoids waking just too early and finding nothing due: 4.2 ms sleeps 5, 0.3
        // ms sleeps 1.
        const double sleepMs = untilMs > 0.0 ? std::max (1.0, std::ceil (untilMs - 1.0e-6)) : 0.0;
        clock->wait (wake, (int) std::clamp (sleepMs, 0.0, 60000.0));
        if (state.exit)
            break;

        const double t = now();
        const bool got = takeDueFrames (t, hold);
        // Woken by a frame that is not due yet: work out the sleep again.
        if (! got && nextTick > t)
            continue;
        // After a stall the tick restarts from now; otherwise being 200 ms late would bring a
        // burst of catch-up draws.
        if (t - nextTick > tickMs)
            nextTick = t;
        // The camera had a frame due less than 100 ms ago, so the tick leaves the drawing to it.
        if (! got && t - lastDueMs < 100.0)
        {
            nextTick += tickMs;
            continue;
        }

        const bool lost = cameraOpen && cameraSeen && t - lastCameraArrivalMs > 1000.0;
        if (lost != cardShown)
        {
            cardShown = lost;
            {
                // The lock covers the flag alone and is released before the scene is pushed.
                std::lock_guard lock (sceneLock);
                cardOn = lost;
            }
            pushSceneToCompositor();
            cameraLog (lost ? "[Mirel Camera] camera lost: waiting card on" : "[Mirel Camera] camera back: card off");
        }
        cameraLost = lost;

        // Stays empty while the camera is lost, so its last picture is not drawn again.
        FrameRef cameraInput;
        if (! lost)
        {
            std::lock_guard lock (frameLock);
            cameraInput = currentCamera;
        }
        const FrameRef background = backgroundPlayer != nullptr ? backgroundPlayer->currentFrame() : FrameRef();

        // Without a controller this stays null, which replaces any earlier mask.
        std::shared_ptr<const PersonMask> mask;
        if (auto controller = currentSegmentation())
            mask = controller->latestMask();
        compositor->setPersonMask (std::move (mask));

        // Both updates hand their data to the compositor and so must come before renderFrame.
        const FrameRef crowd = updateStageFrame (cameraInput);
        updateAmbientFrame();

        frameStartMs = t;
        const FrameRef output = compositor->renderFrame (cameraInput, background, secondsSinceStart());
        if (! crowd.isEmpty())
            compositor->setCrowdFrame ({});

        if (output.isEmpty())
        {
            // An empty output without a lost device publishes nothing and leaves latestOutput as
            // it was.
            if (backend->isDeviceLost())
            {
                // Cleared before the recovery, so the watchdog does not take reset time for a
                // stuck frame.
                frameStartMs = 0.0;
                onGpuLost (now());
                nextTick += tickMs;
                continue;
            }
        }
        else
        {
            if (! virtualCameraOn || virtualCameraBusy)
            {
                // Closed by the same thread that publishes, so a close cannot cut into a publish
                // from this loop.
                if (sink->isOpen())
                    sink->close();
            }
            else
            {
                // The mark goes in before publishing and keeps 24 bits of the counter: 16777215 is
                // followed by 0.
                if (probeRunning && probe != nullptr)
                    probe->markFrame (output, (std::int32_t) (probeCounter++ & 0xFFFFFFu));
                sink->publish (output);
            }
            if (outputWindowOn)
                window->present (output);
            {
                std::lock_guard lock (frameLock);
                latestOutput = output;
            }
            ++framesDrawn;
        }
        frameStartMs = 0.0;
        nextTick += tickMs;
    }
    frameStartMs = 0.0;
    sink->close();
}

// Returns the crowd frame so that run knows to take it back out of the compositor after rendering;
// it is empty when the stage is off.
FrameRef CameraEngine::Impl::updateStageFrame (const FrameRef& camera)
{
    if (! stageEnabled)
        return {};
    const double time = secondsSinceStart();
    const float music = audio != nullptr ? audio->musicPeak() : 0.0f;
    const float voice = audio != nullptr ? audio->voicePeak() : 0.0f;
    const int pads = audio != nullptr ? audio->padHitCount() : 0;
    {
        std::lock_guard lock (stageLock);
        if (padCountSeen && pads != lastPadCount)
        {
            // The max raises but never lowers: a punch of 0.2 becomes 0.6, one of 0.9 stays.
            stage.director.punch = std::max (stage.director.punch, 0.6f);
            stage.audience.energy = std::min (1.0f, std::max (stage.audience.energy, 0.7f));
        }
        lastPadCount = pads;
        padCountSeen = true;
        // A 720-line picture may zoom to 1.2, a 1080-line or missing one to 1.5.
        stage.director.zoomLimit = ! camera.isEmpty() && camera.height() < 1000 ? 1.2f : 1.5f;
        stage.simulate (time, music, voice, stageFrame);
    }
    compositor->setStageFrame (stageFrame);

    const FrameRef crowd = crowdPlayer != nullptr && crowdPlayer->isOpen() ? crowdPlayer->currentFrame() : FrameRef();
    compositor->setCrowdFrame (crowd);
    return crowd;
}

void CameraEngine::Impl::updateAmbientFrame()
{
    const double time = secondsSinceStart();
    const double dt = lastAmbientTime < 0.0 ? 0.0 : time - lastAmbientTime;
    lastAmbientTime = time;

    bool analysisWanted = false;
    {
        std::lock_guard lock (ambient.mutex);
        // Analysis goes on while the spectrum fades out, so the bands keep moving until it is
        // gone.
        analysisWanted = ambient.spectrum.enabled || ambient.spectrumFade > 0.0f;
    }
    auto* ring = audio != nullptr ? audio->audioRing() : nullptr;
    if (ring != nullptr && ring->active.load() != analysisWanted)
        ring->active = analysisWanted;

    // Stays null without a wanted analysis or an audio ring, and simulate is called with that.
    const float* bands = nullptr;
    if (analysisWanted && ring != nullptr)
        bands = reactivity.analyse (ring, ambientAudioDelayMs, dt).data();

    const float music = audio != nullptr ? audio->musicPeak() : 0.0f;
    const float voice = audio != nullptr ? audio->voicePeak() : 0.0f;
    compositor->setAmbientFrame (ambient.simulate (time, music, voice, bands, outputAspect));
}
} // namespace mrcam
