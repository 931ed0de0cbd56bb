#pragma once

#include "camera/EngineRecords.h"

#include <juce_core/juce_core.h>

#include <string>

namespace mrcam
{
// The picture and sound delays of the last second and the holds that make them meet.
struct AvSyncStatus
{
    float soundLatencyMs = 0.0f;       // the sound side's delay, 0 without one
    float pictureLatencyMs = 0.0f;     // the estimated picture delay
    float offsetMs = 0.0f;             // sound minus picture, corrected
    float pictureHoldMs = 0.0f;        // the picture hold in force
    float soundHoldMs = 0.0f;          // the sound hold in force, 0 when not applied
    float residualMs = 0.0f;           // what the holds leave
    float clapCorrectionMs = 0.0f;     // the clap check's correction
    float virtualCameraDelayMs = 0.0f; // the virtual camera's estimated delay
    bool soundHoldApplied = false;     // the sound side accepted the sound hold this second
    bool avAutomatic = true;
};

// The person segmentation's state as the views show it.
struct SegmentationStatus
{
    std::int32_t state = 0;
    std::int32_t quality = 0;
    float averageMs = 0.0f;      // runs of the last second
    float maxMs = 0.0f;
    float runsPerSecond = 0.0f;
    std::int32_t changes = 0;
    std::int32_t reason = 0;
    std::string message;
};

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
    AvSyncStatus avSync;
    SegmentationStatus segmentation;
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
