#pragma once

#include "camera/EngineRecords.h"
#include "camera/FrameRef.h"

namespace mrcam
{
// The virtual camera output, owned by the backend.
class VirtualCameraSink
{
public:
    virtual ~VirtualCameraSink() = default;

    // True when the composed frame reached the virtual camera.
    virtual bool publish (const FrameRef& frame) = 0;
    virtual bool isOpen() = 0;
    virtual void close() = 0;
    // The newest frame already published, again as a new frame.
    virtual bool republishLast() = 0;
    virtual SinkStats takeStats() = 0;
};
} // namespace mrcam
