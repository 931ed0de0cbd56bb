#include "camera/ui/WindowLinux.h"

namespace mrcam
{
WindowLinux::WindowLinux (const lx::GpuDevice* gpu) : window (std::make_unique<lx::OutputWindow> (gpu)) {}

WindowLinux::~WindowLinux() = default;

void WindowLinux::show (bool landscape)
{
    if (window != nullptr)
        window->show (landscape);
}

void WindowLinux::hide()
{
    if (window != nullptr)
        window->hide();
}

bool WindowLinux::isVisible()
{
    return window != nullptr && window->isVisible();
}

void WindowLinux::present (const FrameRef& frame)
{
    if (window != nullptr)
        window->present (frame);
}

void WindowLinux::setGpuDevice (const lx::GpuDevice* gpu)
{
    if (window != nullptr)
        window->setGpuDevice (gpu);
}
} // namespace mrcam
