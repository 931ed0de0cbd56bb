/*
 * Keeps sound and picture in step. updateAvSync smooths the measured camera and output delays,
 * gives the two totals to avModel and puts the holds it returns into force. A clap measurement
 * refines this: startClapSync arms the sound and flash detectors for a time window, and the first
 * updateAvSync after its end calls finishClapSync, which stores a correction in avModel. The
 * updates must therefore keep coming for a clap measurement to finish.
 */
#include "camera/AudioLatencySource.h"
#include "camera/CameraEngineImpl.h"
#include "camera/CameraLog.h"
#include "camera/LatencyProbe.h"

#include <algorithm>

namespace mrcam
{
namespace
{
constexpr double frameMs = 33.3;
constexpr double follow = 0.3; // weight of the newest second in the running delay estimates
constexpr double pairingWindowMs = 250.0;
constexpr double largestSpreadMs = 25.0;
} // namespace

AvSyncStatus CameraEngine::Impl::updateAvSync (const CaptureStats& camera, const CompositorTimings& timings,
                                               const SinkStats& sinkStats)
{
    // Used only while no probe runs, since the probe measures the same delay directly below. Each
    // update moves 0.3 of the way: from 20 ms, a publish time of 26 ms (30 with the added 4) gives
    // 23.
    if (! probeRunning && sinkStats.averagePublishMs >= 0.0 && sinkStats.framesPublished > 0)
        sinkDelayMs += follow * (sinkStats.averagePublishMs + 4.0 - sinkDelayMs);

    // A negative value means not measured yet. The first measurement is then taken whole, as
    // blending it with the negative marker would falsify it.
    if (camera.frames > 0 && camera.averageLatencyMs > 0.0)
        cameraDelayMs = cameraDelayMs < 0.0 ? camera.averageLatencyMs
                                            : cameraDelayMs + follow * (camera.averageLatencyMs - cameraDelayMs);

    if (probeRunning && probe != nullptr)
    {
        const auto report = probe->takeReport();
        if (report.frames > 0)
        {
            sinkDelayMs += follow * (report.averageMs - sinkDelayMs);
            cameraLog ("[Mirel Camera probe] " + juce::String (report.frames) + " frames | sink -> app avg "
                       + juce::String (report.averageMs, 1) + " ms p95 " + juce::String (report.p95Ms, 1) + " ms max "
                       + juce::String (report.maxMs, 1) + " ms | repeats " + juce::String (report.skippedFrames)
                       + " undecoded " + juce::String (report.failedReads));
        }
    }

    // Done before the model runs, so a new correction already counts in this update.
    if (clapActive && now() >= clapWindowEndMs)
        finishClapSync();

    const double sound = audio != nullptr ? audio->audioLatencyMs() : 0.0;
    // An unmeasured camera delay counts as 0 here, and the next line keeps the model disabled
    // until there is a real one.
    const double picture = std::max (cameraDelayMs, 0.0) + frameMs + timings.averageGpuMs + sinkDelayMs;
    avModel.enabled = avAutomatic && audio != nullptr && cameraDelayMs >= 0.0;
    avModel.targetOffset = avManualMs;

    auto step = avModel.update (sound, picture, true);
    const bool applied = audio != nullptr && audio->setVideoDelayMs (step.soundHold);
    // When the audio side did not take the hold, the model is asked again with its last argument
    // false. Otherwise the picture hold would rest on a sound delay that is not in force.
    if (! applied && step.soundHold > 0.0)
        step = avModel.update (sound, picture, false);
    const double soundHold = applied ? step.soundHold : 0.0;

    pictureHoldMs = step.pictureHold;
    // With a stream latency of 80 ms and an output delay of 30 ms this is 50; it does not go below
    // 0.
    if (audio != nullptr)
        ambientAudioDelayMs = std::max (0.0, audio->streamLatencyMs() - sinkDelayMs);

    if (probeRunning)
        cameraLog ("[Mirel Camera probe] A/V model: sound " + juce::String (sound, 1) + " ms, picture "
                   + juce::String (picture, 1) + " ms (Mirel Camera " + juce::String (sinkDelayMs, 1) + " ms), picture held "
                   + juce::String (step.pictureHold, 1) + " ms, sound held " + juce::String (soundHold, 1) + " ms, residual "
                   + juce::String (step.residual, 1) + " ms");

    AvSyncStatus out;
    out.soundLatencyMs = (float) sound;
    out.pictureLatencyMs = (float) picture;
    out.offsetMs = (float) step.gap;
    out.pictureHoldMs = (float) step.pictureHold;
    out.soundHoldMs = (float) soundHold;
    out.residualMs = (float) step.residual;
    out.clapCorrectionMs = (float) avModel.measuredCorrection;
    out.virtualCameraDelayMs = (float) sinkDelayMs;
    out.soundHoldApplied = applied;
    out.avAutomatic = avModel.enabled;
    return out;
}

void CameraEngine::Impl::startClapSync (double seconds)
{
    clap = {};
    auto* detector = audio != nullptr ? audio->peakScanner() : nullptr;
    // The last frame must be less than a second old, as a camera seen earlier may have stopped.
    const bool pictureComing = cameraSeen && now() - lastCameraArrivalMs < 1000.0;
    if (running && detector != nullptr && pictureComing)
    {
        {
            std::lock_guard lock (flashLock);
            // Flashes from before the window are dropped, so they cannot be paired with its claps.
            flashDetector = {};
        }
        detector->arm();
        // The states are 1 while listening, 2 with a result and 3 on failure, where clapMessage
        // gives the reason.
        clap.clapState = 1;
        clapWindowEndMs = now() + seconds * 1000.0;
        clapActive = true;
        return;
    }
    clap.clapState = 3;
    clap.clapMessage = ! running            ? TRANS ("the engine is not running")
                       : detector == nullptr ? TRANS ("no audio input to listen to")
                                             : TRANS ("no camera picture");
}

ClapSyncState CameraEngine::Impl::clapSyncState() const { return clap; }

void CameraEngine::Impl::finishClapSync()
{
    clapActive = false;
    std::vector<double> heard;
    if (auto* detector = audio != nullptr ? audio->peakScanner() : nullptr)
    {
        double times[ClapDetector::maxClaps];
        const int n = detector->disarm (times, ClapDetector::maxClaps);
        // A negative count is treated as no claps.
        heard.assign (times, times + std::max (0, n));
    }
    std::vector<double> seen;
    {
        std::lock_guard lock (flashLock);
        seen = flashDetector.flashTimes;
    }

    const auto result = measureAvOffset (heard, seen, pairingWindowMs, largestSpreadMs);
    clap.clapPairs = result.pairs;
    clap.clapSpreadMs = (float) result.spreadMs;
    if (result.ok)
    {
        const double input = audio != nullptr ? audio->baseLatencyMs() : 0.0;
        // The correction is the measured offset minus the expected one, which is input latency
        // less camera delay and one frame. Measured -60 with input 12 and camera 50 gives -60 -
        // (12 - 83.3) = 11.3 ms.
        const double correction = result.offsetMs - (input - (std::max (cameraDelayMs, 0.0) + frameMs));
        clap.clapCorrectionResultMs = (float) correction;
        avModel.measuredCorrection = correction;
        clap.clapState = 2;
    }
    else
    {
        // A failed measurement leaves the earlier correction in avModel in force.
        clap.clapState = 3;
        clap.clapMessage = result.message;
    }
}
} // namespace mrcam
