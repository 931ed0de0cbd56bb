#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace mrcam::lx
{
// The one graphics device of the camera: an EGL display with an OpenGL 4.3 core context and no
// surface. Other objects hold a non-owning pointer to it. It is destroyed when no other thread
// holds its context.
struct GpuDevice
{
    struct Impl;

    GpuDevice();
    ~GpuDevice();

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (GpuDevice)
};

struct GpuDevice::Impl
{
    Impl() = default;
    ~Impl();

    void* display = nullptr;   // EGLDisplay
    void* context = nullptr;   // EGLContext
    void* config = nullptr;    // EGLConfig; none when the context was made without one
    bool isWarp = false;             // made on a software request
    bool softwareRasteriser = false; // the renderer draws on the CPU, whatever the request
    juce::String adapterName;        // GL_RENDERER
    juce::String driverVersion;      // the dotted number ending GL_VERSION
    std::int32_t featureLevel = 0;   // the GL version as 0xMm00
    std::atomic<bool> simulatedLoss { false };

    // The context is current on one thread at a time. makeCurrent binds it to the calling
    // thread; it is refused while another thread holds it. release unbinds it; only the holder
    // may. Both are true on success.
    bool makeCurrent();
    bool release();
    bool isCurrentOnThisThread() const;

    // The last reset status (GL_NO_ERROR while healthy), read on the holding thread; the first
    // status other than GL_NO_ERROR stays.
    std::uint32_t resetStatus();

    // Stands in for glGetGraphicsResetStatus when set (tests); the caller holds the context.
    std::function<std::uint32_t()> readResetStatus;

    bool robustAccess = false;    // made with lose-context-on-reset
    bool hasResetQuery = false;   // glGetGraphicsResetStatus can be called

private:
    std::atomic<std::thread::id> owner {};
    std::atomic<std::uint32_t> lastResetStatus { 0 };

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

// A hardware device, or with useSoftware the software rasteriser's; none with the reason in
// error (may be null). With MIREL_CAMERA_SOFTWARE_GPU set to a non-empty value, a hardware
// request that finds only a software renderer takes it as a GPU (isWarp false). The device is
// made on the calling thread and left current on none.
std::unique_ptr<GpuDevice> createGpuDevice (bool useSoftware, juce::String* error);

// The device exists and its loss was simulated or the context reports a reset.
bool isGpuDeviceLost (const GpuDevice& device);

// Why the device is lost; empty while it is healthy.
juce::String deviceRemovedReasonText (const GpuDevice& device);

// GL_RENDERER of the first hardware device, else of the software one; empty when none comes up.
juce::String describePrimaryAdapter();

// "0x" and the code in four or more lower-case hexadecimal digits.
juce::String glErrorText (std::uint32_t code);

// True for a GL_RENDERER of Mesa's software rasterisers (llvmpipe, softpipe, swrast).
bool isSoftwareRendererName (const juce::String& glRenderer);
} // namespace mrcam::lx
