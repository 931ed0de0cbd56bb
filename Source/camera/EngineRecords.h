#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace mrcam
{
// The virtual camera's state. On Linux the registration check gives notInstalled, ready,
// needsRepair and cameraServiceOff (registered, not running); the other values belong to the type.
enum class VirtualCameraState : int
{
    notInstalled = 1,
    ready = 3,
    restartNeeded = 5,
    installFailed = 6,
    reopenApp = 8,
    windowsTooOld = 9,
    armNotSupported = 10,
    needsRepair = 11,
    cameraServiceOff = 12
};

// The GPU capability record, filled by the backend, copied into the engine status.
struct GpuCaps
{
    bool gpuReady = false;           // a hardware device and the compositor's renderer with its shaders
    bool isX64 = false;              // the machine is x86-64
    bool newCameraKind = false;      // always false here
    bool spareFlag = false;          // always false
    bool personSegmentation = false; // AI person segmentation available
    bool hevcDecoder = false;        // an HEVC decoder is at hand
    juce::String gpuName;            // GL_RENDERER
    juce::String driverVersion;      // the dotted number ending GL_VERSION
    juce::String osText;             // the system's description
    bool isWindows = false;
    std::int32_t osBuild = 0;
    bool isArm64 = false;            // the machine is ARM64
    std::int32_t featureLevel = 0;   // the GL version as 0xMm00 (4.3: 0x4300), 0 without a device
    juce::String gpuError;           // why gpuReady is false; empty when it is true
    std::int32_t qualityTier = -1;   // the backend fills -1; the engine's copy carries its tier
};

// Camera statistics since the previous call.
struct CaptureStats
{
    std::int32_t frames = 0;       // camera samples turned into frames
    std::int32_t failedFrames = 0; // samples that gave no frame
    double averageLatencyMs = 0.0; // 0 when no latency was counted
    double maxLatencyMs = 0.0;
};

// The sink's statistics since the previous call.
struct SinkStats
{
    std::int32_t framesPublished = 0;
    std::int32_t framesFailed = 0;
    std::int32_t reopens = 0;
    double averagePublishMs = -1.0; // -1 when no frame was published in the period
};

// The latency probe's measurements since the previous call.
struct LatencyProbeReport
{
    std::int32_t frames = 0;
    std::int32_t failedReads = 0;
    std::int32_t skippedFrames = 0;
    double averageMs = 0.0;
    double p95Ms = 0.0;
    double maxMs = 0.0;
};

// The compositor's timings since the previous call.
struct CompositorTimings
{
    std::int32_t frames = 0;      // frames whose GPU time was measured
    double averageGpuMs = 0.0;    // 0 when frames is 0
    double maxGpuMs = 0.0;
    double slowestRenderMs = 0.0; // the longest wall-clock render call
    std::array<float, 3> colourGain { 1.0f, 1.0f, 1.0f }; // red, green, blue of the colour match
};

// One camera that can be chosen.
struct CameraInfo
{
    juce::String id;
    juce::String name;
};
} // namespace mrcam
