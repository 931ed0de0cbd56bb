// The output window's two costs for a 1920 x 1080 frame in a 1756 x 988 window (the fit for a work
// area of 1920 x 1040): present, which scales the frame on the render thread, and the paint, which
// draws that picture one to one on the message thread; against a paint that has JUCE rescale the
// whole frame into the window (drawImage), the way the window avoids.

#include "CameraBenchFrames.h"
#include "camera/GpuDevice.h"
#include "camera/ui/OutputWindow.h"

#include "../tests/support/PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// A screen of its own whose whole area is the work area: no window manager, 1920 x 1040.
mireltest::PrivateXServer& benchScreen()
{
    static mireltest::PrivateXServer server (false, false, 1920, 1040);
    return server;
}

// The output window shown on the bench's screen at 1756 x 988, with JUCE's GUI up.
struct ShownWindow
{
    ShownWindow()
    {
        window.show (true);
        const auto bounds = window.state().physicalBounds();
        ok = window.state().component() != nullptr && bounds.getWidth() == 1756 && bounds.getHeight() == 988;
    }

    // False, with the error given to the benchmark, when there is no such window.
    bool ready (benchmark::State& state)
    {
        if (! ok)
            state.SkipWithError ("no 1756 x 988 window on a private X server");
        return ok;
    }

    bool screen = benchScreen().available();
    juce::ScopedJuceInitialiser_GUI gui;
    mrcam::lx::GpuDevice device;
    mrcam::lx::OutputWindow window { &device };
    bool ok = false;
};

void BM_OutputWindowPresent (benchmark::State& state)
{
    ShownWindow shown;
    if (! shown.ready (state))
        return;
    const auto frame = mirelbench::gradientFrame1080p();
    for (auto _ : state)
        shown.window.present (frame);
}
BENCHMARK (BM_OutputWindowPresent)
    ->Name ("OutputWindow/present 1920x1080 into 1756x988")
    ->Unit (benchmark::kMillisecond);

void BM_OutputWindowPaint (benchmark::State& state)
{
    ShownWindow shown;
    if (! shown.ready (state))
        return;
    shown.window.present (mirelbench::gradientFrame1080p());
    // The window's own backing image is ARGB (X shared memory at 32 bits a pixel).
    juce::Image target (juce::Image::ARGB, 1756, 988, false, juce::SoftwareImageType());
    auto* view = shown.window.state().component();
    for (auto _ : state)
    {
        juce::Graphics g (target);
        view->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_OutputWindowPaint)->Name ("OutputWindow/paint 1756x988 one to one")->Unit (benchmark::kMillisecond);

// The way avoided: the whole frame drawn into the window by JUCE's renderer, scaled in the paint.
void BM_PaintRescaledFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto frame = mirelbench::gradientFrame1080p();
    juce::Image picture (juce::Image::ARGB, 1920, 1080, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 1080; ++y)
            std::memcpy (pixels.getLinePointer (y), frame->plane (0) + (std::ptrdiff_t) y * frame->stride (0),
                         1920 * 4);
    }
    juce::Image target (juce::Image::ARGB, 1756, 988, false, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.drawImage (picture, 0, 0, 1756, 988, 0, 0, 1920, 1080);
    }
}
BENCHMARK (BM_PaintRescaledFrame)
    ->Name ("OutputWindow/paint with drawImage rescaling 1920x1080")
    ->Unit (benchmark::kMillisecond);
} // namespace
