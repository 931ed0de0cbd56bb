#pragma once

#include "camera/EngineRecords.h"

#include <juce_core/juce_core.h>

namespace mrcam
{
// What the live studio's views read of the engine; a plain record copied by value. The last second
// means the time since the previous once-a-second update.
struct EngineStatus
{
    float cameraFps = 0.0f;         // camera frames delivered in the last second
    float renderFps = 0.0f;         // output frames drawn in the last second
    float gpuMs = 0.0f;             // average GPU time of a frame, last second
    float gpuMaxMs = 0.0f;
    float cameraLatencyMs = 0.0f;   // average capture delay, last second
    std::int32_t cameraFailedFrames = 0;
    std::int32_t sinkFramesPublished = 0;
    std::int32_t sinkFramesFailed = 0;
    bool virtualCameraOpen = false;
    bool outputWindowVisible = false;
    bool cameraLost = false;        // the camera-lost card is up
    float cameraFrameRate = 0.0f;   // the rate the camera was opened at
    bool cameraSlow = false;
    float cameraSlowFps = 0.0f;
    bool running = false;
    juce::String cameraText;
    juce::String cameraProblem;
    bool stageDrawn = false;
    bool stageShaders = true;
    std::int32_t stageLevel = 0;
    std::int32_t stageLowerings = 0;
    float tempoBpm = 0.0f;
    bool tempoFromMusic = false;
    std::int32_t visibleEffects = 0;
    bool spectrumOn = false;
    bool ambientShaders = false;
    bool ambientHidden = false;
    std::int32_t ambientLevel = 0;
    std::int32_t ambientLowerings = 0;
    std::int32_t ambientTierLevel = 0;
    GpuCaps gpu;                    // the engine's copy; its tier is the engine's
    std::int32_t effectiveTier = -1;
    bool benchmarkRunning = false;
    std::int32_t benchmarksDone = 0;
    float benchmarkGpuMs = 0.0f;
    float benchmarkSlowestMs = 0.0f;
    bool gpuCrashGuard = false;
    bool gpuResetting = false;
    std::int32_t gpuResets = 0;
    float lastGpuResetMs = 0.0f;
    bool watchdogStuck = false;
    float watchdogMs = 0.0f;
};
} // namespace mrcam
