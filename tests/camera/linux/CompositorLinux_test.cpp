/*
 * Drives the compositor front on a software OpenGL device with stub options. The front binds the
 * device for each piece of work and frees it again, so construction, rendering and reloading may
 * happen on different threads. It also keeps the scene, images and labels itself and hands them to
 * the new renderer on a reload. The tests cover a null device, a lost device, failing steps, the
 * timings and the log lines.
 */
#include "CapturedLog.h"
#include "RendererTestSupport.h"
#include "camera/linux/CompositorLinux.h"

#include <gtest/gtest.h>

using mireltest::Bgr;
using mrcam::CompositorLinux;

namespace
{
// A device on llvmpipe, current on no thread: the front binds it itself.
struct Devices
{
    Devices() : device (gl.makeDevice()) {}

    // Declared before the device because the device is made from it; members are destroyed in
    // reverse order, so the device also goes first.
    mireltest::SoftwareGl gl;
    std::unique_ptr<mrcam::lx::GpuDevice> device;
};

// The timings when no frame was rendered since the last take: zeros, and a colour gain of 1, which
// changes nothing.
void expectUnitTimings (const mrcam::CompositorTimings& t)
{
    EXPECT_EQ (t.frames, 0);
    EXPECT_EQ (t.averageGpuMs, 0.0);
    EXPECT_EQ (t.maxGpuMs, 0.0);
    EXPECT_EQ (t.slowestRenderMs, 0.0);
    EXPECT_EQ (t.colourGain, (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));
}

// Blue repeats the column number modulo 256, so one output byte shows which camera column it came
// from.
mrcam::FrameRef camera()
{
    return mireltest::refOf (mireltest::bgraFrame (1080, 1920, [] (int x, int) { return Bgr { x % 256, 10, 20 }; }));
}
} // namespace

TEST (CompositorLinux, WithoutADeviceItKeepsStateAndDrawsNothing)
{
    // The setters below have no renderer to pass their values to and must still be accepted.
    CompositorLinux front (nullptr);
    EXPECT_FALSE (front.isReady());
    EXPECT_FALSE (front.hasStageShaders());
    EXPECT_FALSE (front.hasAmbientShaders());
    EXPECT_EQ (front.getRenderer(), nullptr);
    front.setRenderScale (0.5f);
    front.setLayerImage (0, juce::Image (juce::Image::ARGB, 2, 2, true));
    EXPECT_TRUE (front.renderFrame (camera(), {}, 0.0).isEmpty());
    expectUnitTimings (front.takeTimings());
    EXPECT_FALSE (front.reload (nullptr));
}

TEST (CompositorLinux, RendersOnTheCallingThreadAndLeavesTheContextFree)
{
    Devices d;
    ASSERT_NE (d.device, nullptr);
    CompositorLinux front (d.device.get(), mireltest::stubOptions (false));
    ASSERT_TRUE (front.isReady());
    // An OpenGL context can be current on one thread at a time, so one still bound here could not
    // be bound by the render thread below.
    EXPECT_FALSE (d.device->impl->isCurrentOnThisThread());

    // From another thread, as the render thread does.
    mrcam::FrameRef output;
    std::thread render ([&] { output = front.renderFrame (camera(), {}, 1.0); });
    // The output is read only after the join, so the two threads need no lock.
    render.join();
    ASSERT_FALSE (output.isEmpty());
    EXPECT_EQ (output.width(), 1080);
    EXPECT_EQ (output.height(), 1920);
    // Pixel 300 of the top row in BGRA: 300 % 256 = 44 is expected as blue, and the byte at + 3 is
    // alpha.
    EXPECT_EQ (output->plane (0)[4 * 300], 300 % 256) << "the camera's blue";
    EXPECT_EQ (output->plane (0)[4 * 300 + 3], 255);
    EXPECT_FALSE (d.device->impl->isCurrentOnThisThread());
    int nv12Calls = 0;
    // No context is current on this thread, so the readback has to bind it as well. The callback
    // runs once, before the call returns.
    EXPECT_TRUE (front.readbackNv12 (output, [&] (auto...) { ++nv12Calls; }));
    EXPECT_EQ (nv12Calls, 1);

    const auto first = front.takeTimings();
    EXPECT_EQ (first.frames, 1);
    EXPECT_GT (first.slowestRenderMs, 0.0);
    // Taking the timings resets them, so a second take right after finds no frame.
    expectUnitTimings (front.takeTimings());

    // A lost device: an empty frame, the renderer not called (its error text stays empty).
    const mireltest::CapturedLog log;
    d.device->impl->simulatedLoss = true;
    EXPECT_TRUE (front.renderFrame (camera(), {}, 2.0).isEmpty());
    EXPECT_EQ (front.getRenderer()->errorText(), "");
    EXPECT_EQ (log.lines().size(), 0);
}

// Each kept value is set before the reload and then read from the inputs of the new renderer.
TEST (CompositorLinux, ReloadReplaysTheKeptState)
{
    Devices d;
    ASSERT_NE (d.device, nullptr);
    CompositorLinux front (d.device.get(), mireltest::stubOptions (false));
    ASSERT_TRUE (front.isReady());

    mrcam::SceneSettings scene;
    scene.landscape = 1;
    scene.layers.resize (3);
    front.setScene (scene);
    const juce::Image first (juce::Image::ARGB, 3, 3, true), second (juce::Image::ARGB, 5, 5, true),
        label (juce::Image::ARGB, 7, 2, true);
    front.setLayerImage (0, second);
    // Set twice for the same layer: the later image has to be the one that is replayed.
    front.setLayerImage (0, first);
    front.setLayerImage (2, second);
    front.setLayerImage (-1, label);
    front.setRenderScale (0.5f);
    front.setSeatLabel (1, label);
    front.setSeatLabel (4, label);
    front.setPersonMask (std::make_shared<mrcam::PersonMask>());
    // Shows that the mask did arrive, so the null after the reload comes from the reload: a person
    // mask is not kept.
    ASSERT_NE (front.getRenderer()->inputs().personMask, nullptr);

    ASSERT_TRUE (front.reload (d.device.get()));
    ASSERT_TRUE (front.isReady());
    EXPECT_FALSE (d.device->impl->isCurrentOnThisThread());
    const auto in = front.getRenderer()->inputs();
    EXPECT_EQ (in.scene.landscape, 1);
    ASSERT_EQ (in.layerImages.size(), 3u) << "the negative index is ignored";
    // Images compare by their shared pixel data, so this asks for the very same image and not for
    // equal pixels.
    EXPECT_EQ (in.layerImages[0], first);
    EXPECT_FALSE (in.layerImages[1].isValid());
    EXPECT_EQ (in.layerImages[2], second);
    // A new renderer has uploaded nothing yet, so images that are set are marked for upload; layer
    // 1 has none and stays unmarked.
    EXPECT_EQ (in.layerDirty, (std::vector<bool> { true, false, true }));
    EXPECT_EQ (in.renderScale, 0.5f);
    EXPECT_EQ (in.seatLabels[1], label);
    EXPECT_TRUE (in.seatLabelDirty[1]);
    EXPECT_FALSE (in.seatLabelDirty[0]);
    EXPECT_EQ (in.personMask, nullptr);

    // Onto a device where the renderer cannot be made: false, the state kept for the next reload.
    auto lost = d.gl.makeDevice();
    ASSERT_NE (lost, nullptr);
    lost->impl->simulatedLoss = true;
    const mireltest::CapturedLog log;
    EXPECT_FALSE (front.reload (lost.get()));
    EXPECT_FALSE (front.isReady());
    EXPECT_EQ (log.lines(), juce::StringArray ("Mirel compositor: no OpenGL 4.3 device"));
    // The failed reload left the front without a renderer, yet image 2 comes back from the kept
    // state.
    ASSERT_TRUE (front.reload (d.device.get()));
    EXPECT_EQ (front.getRenderer()->inputs().layerImages[2], second);
}

TEST (CompositorLinux, ARepeatedErrorIsLoggedOnceUntilAReload)
{
    Devices d;
    ASSERT_NE (d.device, nullptr);
    auto options = mireltest::stubOptions (false);
    // This step fails while rendering and not while the renderer is made, so the front is ready
    // and each frame fails with the same text.
    options.failingSteps = { "output texture" };
    CompositorLinux front (d.device.get(), options);
    ASSERT_TRUE (front.isReady());
    const mireltest::CapturedLog log;
    const juce::String line = "Mirel compositor: could not make an output texture";
    EXPECT_TRUE (front.renderFrame (camera(), {}, 0.0).isEmpty());
    EXPECT_TRUE (front.renderFrame (camera(), {}, 0.1).isEmpty());
    EXPECT_EQ (log.lines(), juce::StringArray (line));
    // The reload makes the front forget the last logged error. The failing step stays in force, so
    // the same line appears a second time.
    ASSERT_TRUE (front.reload (d.device.get()));
    EXPECT_TRUE (front.renderFrame (camera(), {}, 0.2).isEmpty());
    EXPECT_EQ (log.lines(), juce::StringArray (line, line));
}

TEST (CompositorLinux, AFailingRendererIsLoggedAtConstruction)
{
    Devices d;
    ASSERT_NE (d.device, nullptr);
    // Starts before the front is made, because the constructor itself writes the line.
    const mireltest::CapturedLog log;
    auto options = mireltest::stubOptions (false);
    options.failingSteps = { "nv12 shader" };
    CompositorLinux front (d.device.get(), options);
    EXPECT_FALSE (front.isReady());
    EXPECT_TRUE (front.renderFrame (camera(), {}, 0.0).isEmpty());
    // Still a single line: the frame asked for after the failed construction adds none.
    EXPECT_EQ (log.lines(), juce::StringArray ("Mirel compositor: nv12 shader failed (0x0502)"));
    expectUnitTimings (front.takeTimings());
}
