/*
 * Builds the Linux backend with a factory that makes its output window, a WindowLinux, for the GPU
 * device given.
 */
#include "camera/ui/LinuxBackend.h"

#include "camera/linux/BackendLinux.h"
#include "camera/ui/WindowLinux.h"

namespace mrcam
{
std::unique_ptr<VideoBackend> makeLinuxBackend()
{
    return std::make_unique<BackendLinux> ([] (const lx::GpuDevice* device) -> std::unique_ptr<CaptureWindow>
                                           { return std::make_unique<WindowLinux> (device); });
}
} // namespace mrcam
