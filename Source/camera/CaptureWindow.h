#pragma once

#include "camera/FrameRef.h"

namespace mrcam
{
// The output window, owned by the backend.
class CaptureWindow
{
public:
    virtual ~CaptureWindow() = default;

    // Laid out for frames of 1920 x 1080 (landscape) or 1080 x 1920.
    virtual void show (bool landscape) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() = 0;
    virtual void present (const FrameRef& frame) = 0;
};
} // namespace mrcam
