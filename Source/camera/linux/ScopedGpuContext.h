#pragma once

#include "camera/GpuDevice.h"

namespace mrcam::lx
{
// The device's context current on this thread while it lives; released at the end only when this
// made it current (an outer holder keeps it).
class ScopedGpuContext
{
public:
    explicit ScopedGpuContext (GpuDevice* device)
        : impl (device != nullptr ? device->impl.get() : nullptr)
    {
        if (impl != nullptr && ! impl->isCurrentOnThisThread())
            madeCurrent = impl->makeCurrent();
    }

    ~ScopedGpuContext()
    {
        if (madeCurrent)
            impl->release();
    }

    bool isCurrent() const { return impl != nullptr && impl->isCurrentOnThisThread(); }

    ScopedGpuContext (const ScopedGpuContext&) = delete;
    ScopedGpuContext& operator= (const ScopedGpuContext&) = delete;

private:
    GpuDevice::Impl* impl;
    bool madeCurrent = false;
};
} // namespace mrcam::lx
