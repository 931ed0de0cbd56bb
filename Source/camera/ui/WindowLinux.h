#pragma once

#include "camera/CaptureWindow.h"
#include "camera/ui/OutputWindow.h"

#include <memory>

namespace mrcam
{
// The output window as the engine sees it. Without a GPU device no window opens: show logs why
// and isVisible stays false.
class WindowLinux : public CaptureWindow
{
public:
    explicit WindowLinux (const lx::GpuDevice* gpu);
    ~WindowLinux() override;

    void show (bool landscape) override;
    void hide() override;
    bool isVisible() override;
    void present (const FrameRef& frame) override;

    // After a GPU reset (render thread).
    void setGpuDevice (const lx::GpuDevice* gpu);
    lx::OutputWindow* outputWindow() { return window.get(); }

private:
    std::unique_ptr<lx::OutputWindow> window;
};
} // namespace mrcam
