/*
 * Collects the camera, compositor and sink counters into a fresh EngineStatus and lowers picture
 * quality when the GPU falls behind. timerCallback drives it: it takes the counters, runs the
 * watchdog and benchmark, then the stage and ambient load checks, then segmentation, and publishes
 * the status last, under frameLock. Quality has two independent sources: a tier set by
 * setQualityTier or by the benchmark, and adaptive levels that step down under load until
 * resetStageQuality or resumeAmbientEffects puts them back to 0. Stage values need stageLock and
 * ambient values need the ambient state's mutex.
 */
#include "camera/AmbientState.h"
#include "camera/CameraEngineImpl.h"
#include "camera/CameraLog.h"
#include "camera/CaptureWindow.h"
#include "camera/Compositor.h"
#include "camera/SegmentationController.h"
#include "camera/VideoBackend.h"
#include "camera/VirtualCameraSink.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <sstream>

namespace mrcam
{
namespace
{
// Both limits are strict: an average of exactly 9.0 ms is still a good tick.
constexpr float slowAverageMs = 9.0f;
constexpr float slowFrameMs = 22.0f;
// With two ignored ticks and three strikes, the first lowering after a reset comes on the fifth
// tick at the earliest, the next one three slow ticks later.
constexpr int strikesToLower = 3;
constexpr int ignoredTicks = 2;
// Levels count downwards in quality: 0 is full, 2 is the floor.
constexpr int lowestLevel = 2;
constexpr double stuckMs = 2000.0;

// The stream's default floating-point form: six significant digits, no trailing zeros.
juce::String defaultForm (double value)
{
    // 30.0 gives "30" and 2345.678 gives "2345.68".
    std::ostringstream out;
    out << value;
    return out.str();
}

// One load check: true when this second lowers the level.
bool loadStrikes (std::int32_t& ticks, std::int32_t& strikes, int level, const CompositorTimings& timings)
{
    // A lowering does not reset ticks, so the ignored ticks are granted again only when the
    // caller's counters are set back to 0.
    if (++ticks <= ignoredTicks)
        return false;
    if ((float) timings.averageGpuMs > slowAverageMs || (float) timings.slowestRenderMs > slowFrameMs)
    {
        // The caller raises the level itself; at the floor strikes go on counting without effect.
        if (++strikes >= strikesToLower && level < lowestLevel)
        {
            strikes = 0;
            return true;
        }
        return false;
    }
    // Strikes must be consecutive: slow, slow, good, slow, slow, slow lowers on the sixth tick,
    // not the fourth.
    strikes = 0;
    return false;
}

// The steady clock does not jump with the wall clock. fillSegmentationStatus compares this value
// with atMs of the segmentation runs, so those stamps must share its time base.
double steadyNowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Derives the render scale and the ambient tier from the guard and qualityTier. The guard forces
// the lowest tier without touching qualityTier, so calling this again after the guard is cleared
// brings the chosen tier back. A tier of -1, not measured yet, draws at full scale.
void CameraEngine::Impl::applyQualityTier()
{
    const bool guard = gpuCrashGuard;
    const int t = guard ? 2 : std::max (qualityTier, 0);
    compositor->setRenderScale (t >= 2 ? 0.5f : t == 1 ? 0.75f : 1.0f);
    const int ambientTier = guard || qualityTier >= 2 ? 2 : qualityTier == 1 ? 1 : 0;
    std::lock_guard lock (ambient.mutex);
    ambient.tierLevel = ambientTier;
}

// A negative tier asks for a measurement: it is stored as -1 and checkWatchdogAndBenchmark picks
// the real one later. A tier of 0 or more cancels a pending benchmark. Old samples are dropped
// either way, so a new run begins with its warm-up tick.
void CameraEngine::Impl::setQualityTier (int tier)
{
    qualityTier = std::clamp (tier, -1, 2);
    benchmarkPending = qualityTier < 0;
    warmUpCount = 0;
    benchmarkSamples.clear();
    benchmarkSlowest = 0.0f;
    applyQualityTier();
}

// Takes stageLock itself, and std::mutex is not recursive, so the caller must not hold it.
void CameraEngine::Impl::resetStageQuality()
{
    std::lock_guard lock (stageLock);
    stage.qualityLevel = 0;
    stageStrikes = 0;
    stageTicks = 0;
}

void CameraEngine::Impl::resumeAmbientEffects()
{
    std::lock_guard lock (ambient.mutex);
    ambient.adaptiveLevel = 0;
    ambientStrikes = 0;
    ambientTicks = 0;
}

// The caller must already hold stageLock, as timerCallback does; locking here as well would
// deadlock.
void CameraEngine::Impl::adaptiveStageStep (const CompositorTimings& timings)
{
    if (! loadStrikes (stageTicks, stageStrikes, stage.qualityLevel, timings))
        return;
    ++stage.qualityLevel;
    // Running total for the status; resetStageQuality leaves it alone, unlike the level.
    ++stageLowerings;
    cameraLog ("[Mirel Camera] stage quality lowered to " + juce::String (stage.qualityLevel) + " (GPU "
               + juce::String (timings.averageGpuMs, 1) + " ms, slowest frame " + juce::String (timings.slowestRenderMs, 1)
               + " ms)");
}

// Call without the ambient mutex, which is taken inside. With no active effect and the spectrum
// off, the counters stand still, so load from elsewhere does not lower ambient quality. When the
// stage is on too, the same slow ticks can lower both.
void CameraEngine::Impl::adaptiveAmbientStep (const CompositorTimings& timings)
{
    if (activeAmbientEffects (appliedScene).empty() && ! appliedScene.spectrum.enabled)
        return;
    bool lowered = false;
    {
        std::lock_guard lock (ambient.mutex);
        lowered = loadStrikes (ambientTicks, ambientStrikes, ambient.adaptiveLevel, timings);
        if (lowered)
        {
            ++ambient.adaptiveLevel;
            ++ambientLowerings;
        }
    }
    if (lowered)
        cameraLog ("[Mirel Camera] ambient effects quality lowered to " + juce::String (ambient.qualityLevel()));
}

void CameraEngine::Impl::checkWatchdogAndBenchmark (EngineStatus& next, const CompositorTimings& timings)
{
    // The exchange reads and zeroes in one step, so a frame arriving on the capture thread in
    // between is not lost. It runs on every tick, benchmark or not, to keep the count to this tick
    // alone.
    const int frames = cameraFrames.exchange (0);

    // Copied once because the render thread may zero it at any moment. A start at 5000 seen at
    // 7500 gives 2500 ms, which is over the limit and counts as stuck; 0 means nothing is being
    // drawn.
    const double started = frameStartMs;
    const double drawing = started > 0.0 ? now() - started : 0.0;
    const bool stuck = running && drawing > stuckMs;
    next.watchdogStuck = stuck;
    next.watchdogMs = stuck ? (float) drawing : 0.0f;
    // Logs on a change only, not on each tick of a long hang.
    if (stuck != watchdogStuck)
    {
        watchdogStuck = stuck;
        cameraLog (stuck ? "[Mirel Camera] watchdog: a frame has been drawing for " + defaultForm (drawing)
                               + " ms (GPU driver not answering)"
                         : juce::String ("[Mirel Camera] watchdog: frames are drawn again"));
    }

    const bool guard = gpuCrashGuard;
    if (benchmarkPending && running && ! guard && ! gpuResetting)
    {
        // Ticks without camera frames, drawn pictures or timings are passed over; the samples
        // gathered so far are kept.
        if (frames > 0 && next.renderFps > 0.0f && ! cameraLost && timings.frames > 0)
        {
            // The first usable tick is thrown away as warm-up, so the result comes with the fourth
            // usable tick.
            if (warmUpCount == 0)
                ++warmUpCount;
            else
            {
                benchmarkSamples.push_back ((float) timings.averageGpuMs);
                benchmarkSlowest = std::max (benchmarkSlowest, (float) timings.slowestRenderMs);
            }
        }
        if (benchmarkSamples.size() >= 3)
        {
            const float average = std::accumulate (benchmarkSamples.begin(), benchmarkSamples.end(), 0.0f)
                                  / (float) benchmarkSamples.size();
            benchmarkGpuMs = average;
            benchmarkSlowestMs = benchmarkSlowest;
            // Both limits of a row must hold: 7 ms average with a 30 ms slowest frame misses tier
            // 0 and gets tier 1; with a 60 ms slowest frame it gets tier 2.
            const int tier = average <= 8.0f && benchmarkSlowest <= 25.0f   ? 0
                             : average <= 16.0f && benchmarkSlowest <= 50.0f ? 1
                                                                             : 2;
            qualityTier = tier;
            benchmarkPending = false;
            ++benchmarksDone;
            applyQualityTier();
            cameraLog ("[Mirel Camera] benchmark on " + gpuCaps.gpuName + ": GPU " + juce::String (average, 2)
                       + " ms avg, slowest frame " + juce::String (benchmarkSlowest, 1) + " ms -> tier " + juce::String (tier));
        }
    }

    // This is the stored choice, which can be -1; effectiveTier below shows what the guard makes
    // of it.
    next.gpu.qualityTier = qualityTier;
    next.effectiveTier = guard ? 2 : qualityTier;
    next.benchmarkRunning = benchmarkPending && running && ! guard;
    next.benchmarksDone = benchmarksDone;
    next.benchmarkGpuMs = benchmarkGpuMs;
    next.benchmarkSlowestMs = benchmarkSlowestMs;
    next.gpuCrashGuard = guard;
    next.gpuResetting = gpuResetting;
    next.gpuResets = gpuResets;
    next.lastGpuResetMs = lastResetMs;
}

void CameraEngine::Impl::fillSegmentationStatus (EngineStatus& next)
{
    auto& out = next.segmentation;
    if (auto controller = currentSegmentation())
    {
        // The stall check comes first, so the readout is from after it.
        controller->checkStall();
        const auto readout = controller->readout();
        out.state = readout.state;
        out.quality = readout.tier;
        out.changes = (std::int32_t) readout.changes;
        out.reason = readout.status;
        out.message = readout.message.toStdString();

        // The window is one second long, so the number of runs is already the rate. Runs of 10, 20
        // and 30 ms give 3 per second, average 20, longest 30; no runs give zeros.
        const double since = steadyNowMs() - 1000.0;
        int runs = 0;
        double sum = 0.0, longest = 0.0;
        for (const auto& run : readout.timings)
            if (run.atMs >= since)
            {
                ++runs;
                sum += run.segmentMs;
                longest = std::max (longest, run.segmentMs);
            }
        out.runsPerSecond = (float) runs;
        out.averageMs = runs > 0 ? (float) (sum / runs) : 0.0f;
        out.maxMs = (float) longest;
        return;
    }

    const auto& person = appliedScene.camera;
    // Without a controller the status explains itself only if the scene wants person separation
    // without chroma key and the crash flag is set; otherwise the segmentation fields keep their
    // defaults.
    if (aiCrashFlag && running && person.personMode != 0 && ! person.chromaEnabled)
    {
        out.state = 5;
        out.changes = 1;
        out.reason = 3;
        out.message = "Mirel Studio closed unexpectedly while the AI was running last time";
    }
}

void CameraEngine::Impl::timerCallback()
{
    // Counters are taken once and passed on, so the checks of a tick judge the same figures.
    const CaptureStats cameraStats = backend->takeCameraStats();
    const CompositorTimings timings = compositor->takeTimings();
    const SinkStats sinkStats = sink->takeStats();

    EngineStatus next;
    next.cameraFps = (float) cameraStats.frames;
    next.cameraFailedFrames = cameraStats.failedFrames;
    next.cameraLatencyMs = (float) cameraStats.averageLatencyMs;
    next.renderFps = (float) framesDrawn.exchange (0);
    next.gpuMs = (float) timings.averageGpuMs;
    next.gpuMaxMs = (float) timings.maxGpuMs;
    next.sinkFramesPublished = sinkStats.framesPublished;
    next.sinkFramesFailed = sinkStats.framesFailed;
    next.virtualCameraOpen = sink->isOpen();
    next.outputWindowVisible = window->isVisible();
    next.cameraLost = cameraLost;
    next.running = running;
    next.cameraText = backend->cameraText();
    next.cameraFrameRate = (float) backend->cameraFrameRate();

    // A tick with no camera frames is not judged as slow; a silent camera shows up through
    // cameraLost.
    const bool watched = running && cameraOpen && ! next.cameraLost && next.cameraText.isNotEmpty() && cameraStats.frames > 0;
    const bool wasSlow = rateWatch.slow;
    next.cameraSlow = rateWatch.update (next.cameraFps, next.cameraFrameRate, watched, next.cameraText);
    next.cameraSlowFps = next.cameraSlow ? rateWatch.recentMean() : 0.0f;
    if (next.cameraSlow != wasSlow)
        cameraLog (next.cameraSlow ? "[Mirel Camera] camera slow: " + juce::String (next.cameraSlowFps, 1) + " of "
                                         + defaultForm (next.cameraFrameRate) + " fps"
                                   : juce::String ("[Mirel Camera] camera back to its frame rate"));

    next.cameraProblem = cameraError.isNotEmpty() ? cameraError : backend->cameraProblemText();
    next.avSync = updateAvSync (cameraStats, timings, sinkStats);
    next.stageShaders = compositor->hasStageShaders();
    // Must come before checkWatchdogAndBenchmark, which writes qualityTier into next.gpu; a later
    // copy would overwrite it.
    next.gpu = gpuCaps;
    checkWatchdogAndBenchmark (next, timings);

    const bool stageOn = stageEnabled;
    // Stays 0 with the stage off, so a lowered stage no longer weighs on the ambient effects.
    int stageLevel = 0;
    if (stageOn)
    {
        std::lock_guard lock (stageLock);
        if (running)
            adaptiveStageStep (timings);
        next.stageDrawn = next.stageShaders;
        next.stageLevel = stageLevel = stage.qualityLevel;
        next.stageLowerings = stageLowerings;
        const auto& tempo = stage.tracker;
        next.tempoFromMusic = tempo.followMusic && tempo.locked;
        next.tempoBpm = next.tempoFromMusic && tempo.musicBpm > 0.0f ? tempo.musicBpm : tempo.manualBpm;
    }
    {
        std::lock_guard lock (ambient.mutex);
        ambient.stageLevel = stageLevel;
    }
    if (running)
        adaptiveAmbientStep (timings);

    next.ambientShaders = compositor->hasAmbientShaders();
    {
        std::lock_guard lock (ambient.mutex);
        // An effect still fading out counts as visible.
        next.visibleEffects = (std::int32_t) std::count_if (ambient.effects.begin(), ambient.effects.end(),
                                                            [] (const AmbientState::Effect& e) { return e.fade > 0.0f; });
        next.ambientLowerings = ambientLowerings;
        next.ambientTierLevel = ambient.tierLevel;
    }
    next.spectrumOn = appliedScene.spectrum.enabled;
    next.ambientHidden = ambient.isHidden();
    next.ambientLevel = ambient.qualityLevel();

    fillSegmentationStatus (next);

    // The status is built in a local and moved in whole, so a reader holding frameLock never sees
    // half a tick.
    std::lock_guard lock (frameLock);
    status = std::move (next);
}
} // namespace mrcam
