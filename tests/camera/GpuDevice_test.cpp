/*
 * Checks how an OpenGL device is made through EGL, bound to threads, reported as lost and named. A
 * device's state is read through its impl: makeCurrent binds the context to the calling thread,
 * release gives it back, and the reset status is read only by the thread that holds it. What
 * createGpuDevice returns depends on the computer's drivers and on environment variables, so the
 * tests set or remove variables, skip where the hardware doesn't fit, or run themselves in a child
 * process.
 */
#include "camera/GpuDevice.h"
#include "ChildProcesses.h"
#include "SoftwareGl.h"
#include "TempFolder.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <regex>
#include <thread>

using mrcam::lx::createGpuDevice;
using mrcam::lx::GpuDevice;

namespace
{
// Takes a variable out of the environment while it lives.
class WithoutVariable
{
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
    // string literals.
    explicit WithoutVariable (const char* variableName) : name (variableName)
    {
        // The text is copied before unsetenv, as the pointer from getenv need not stay valid after
        // the environment changes.
        const char* value = std::getenv (name);
        had = value != nullptr;
        if (had)
            previous = value;
        ::unsetenv (name);
    }
    ~WithoutVariable()
    {
        // `had` is kept apart from the text so that a variable set to an empty string comes back
        // as set and empty.
        if (had)
            ::setenv (name, previous.c_str(), 1);
    }

private:
    const char* name;
    std::string previous;
    bool had = false;
};

// Needs a context current on the calling thread. Without one glGetString gives null, which becomes
// an empty string, so a comparison fails instead of crashing.
juce::String currentRenderer()
{
    const auto* text = glGetString (GL_RENDERER);
    return text != nullptr ? juce::String (reinterpret_cast<const char*> (text)) : juce::String();
}

// The whole text must be digits with at least one dot between them: "15.0.6" passes, "15" and
// "15.0-rc1" don't.
bool isDottedNumber (const juce::String& text)
{
    return std::regex_match (text.toStdString(), std::regex ("[0-9]+(\\.[0-9]+)+"));
}
} // namespace

TEST (GpuDevice, ASoftwareRequestGivesLlvmpipe)
{
    const mireltest::SoftwareGl gl;
    juce::String error = "untouched";
    const auto device = createGpuDevice (true, &error);
    ASSERT_NE (device, nullptr) << error;
    const auto& d = *device->impl;
    EXPECT_TRUE (d.isWarp);
    EXPECT_TRUE (d.softwareRasteriser);
    EXPECT_TRUE (d.adapterName.contains ("llvmpipe")) << d.adapterName;
    EXPECT_GE (d.featureLevel, 0x4300);
    EXPECT_TRUE (isDottedNumber (d.driverVersion)) << d.driverVersion;
    EXPECT_NE (d.display, nullptr);
    EXPECT_NE (d.context, nullptr);
    EXPECT_FALSE (mrcam::lx::isGpuDeviceLost (*device));
    EXPECT_EQ (mrcam::lx::deviceRemovedReasonText (*device), "");

    // Made and left current on no thread; bound, it draws with the renderer it names.
    EXPECT_FALSE (d.isCurrentOnThisThread());
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    // The GL queries below answer for the context bound to this thread, so the binding comes
    // first.
    ASSERT_TRUE (device->impl->makeCurrent());
    EXPECT_EQ (currentRenderer(), d.adapterName);
    // Robust, losing the context on a reset.
    EXPECT_TRUE (d.robustAccess);
    // A failed glGetIntegerv leaves its target alone; starting at 0 keeps an unsupported query
    // from looking like the expected strategy.
    GLint strategy = 0;
    glGetIntegerv (GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    EXPECT_EQ (strategy, GL_LOSE_CONTEXT_ON_RESET);
    EXPECT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
    EXPECT_FALSE (mrcam::lx::isGpuDeviceLost (*device)); // read from the context
    EXPECT_TRUE (device->impl->release());
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST (GpuDevice, AHardwareRequestFindsOnlyTheSoftwareRenderer)
{
    // With this variable set, llvmpipe would be accepted as a GPU and the refusal below could not
    // be seen. Declared first, it is destroyed last and puts the old value back after the helpers
    // below are gone.
    const WithoutVariable plain ("MIREL_CAMERA_SOFTWARE_GPU");
    // llvmpipe reads this for its number of worker threads.
    const mireltest::ScopedEnvironmentVariable threads ("LP_NUM_THREADS", "2");
    juce::String error;
    {
        const auto device = createGpuDevice (false, &error);
        // Only a real GPU skips the test. A software device returned here goes on to the null
        // check and fails it.
        if (device != nullptr && ! device->impl->softwareRasteriser)
            GTEST_SKIP() << "this computer has a GPU (" << device->impl->adapterName << "): HardwareDeviceWhereThereIsOne checks it";
        EXPECT_EQ (device, nullptr);
    }
    // Start and end are compared separately because the renderer's full name, with its varying
    // version, stands between them.
    EXPECT_TRUE (error.startsWith ("only a software renderer (llvmpipe")) << error;
    EXPECT_TRUE (error.endsWith ("): no GPU driver")) << error;
    // The error text is optional: a refusal with a null pointer must still just return null.
    EXPECT_EQ (createGpuDevice (false, nullptr), nullptr);

    // With the variable, the software renderer counts as a GPU.
    const mireltest::SoftwareGl gl;
    const auto device = gl.makeDevice();
    ASSERT_NE (device, nullptr);
    // isWarp says that software was asked for, softwareRasteriser that software was found. Here a
    // hardware request got llvmpipe, so they differ; in ASoftwareRequestGivesLlvmpipe both are
    // true.
    EXPECT_FALSE (device->impl->isWarp);
    EXPECT_TRUE (device->impl->softwareRasteriser);
    EXPECT_TRUE (device->impl->adapterName.contains ("llvmpipe")) << device->impl->adapterName;
    EXPECT_GE (device->impl->featureLevel, 0x4300);
    EXPECT_TRUE (mrcam::lx::describePrimaryAdapter().contains ("llvmpipe"));
}

TEST (GpuDevice, HardwareDeviceWhereThereIsOne)
{
    const WithoutVariable plain ("MIREL_CAMERA_SOFTWARE_GPU");
    const auto primary = mrcam::lx::describePrimaryAdapter();
    // The counterpart of the skip in the test above: no adapter, or only a software one, leaves
    // nothing to check here.
    if (primary.isEmpty() || mrcam::lx::isSoftwareRendererName (primary))
        GTEST_SKIP() << "no hardware device on this computer (primary adapter: \"" << primary << "\")";
    juce::String error;
    const auto device = createGpuDevice (false, &error);
    ASSERT_NE (device, nullptr) << error;
    EXPECT_FALSE (device->impl->isWarp);
    EXPECT_FALSE (device->impl->softwareRasteriser);
    // Both calls must settle on the same adapter, or the name shown would not be the one that
    // draws.
    EXPECT_EQ (device->impl->adapterName, primary);
    EXPECT_GE (device->impl->featureLevel, 0x4300);
}

TEST (GpuDevice, TheContextIsCurrentOnOneThreadAtATime)
{
    const mireltest::SoftwareGl gl;
    const auto device = gl.makeDevice();
    ASSERT_NE (device, nullptr);
    auto& impl = *device->impl;

    // Three signals fix the order: `held` when the first thread has the context, `tried` when this
    // thread has made its attempts, `released` when the context is free. Without them the attempts
    // could fall before or after the hold and prove nothing.
    std::promise<void> held, tried, released;
    // Both start at the failing value, so only a real refusal turns them false.
    std::atomic<bool> secondWhileHeld { true }, secondReleaseWhileHeld { true };
    std::thread first ([&] {
        EXPECT_TRUE (impl.makeCurrent());
        EXPECT_TRUE (impl.makeCurrent()); // again on the holder: still its own
        EXPECT_EQ (currentRenderer(), impl.adapterName);
        held.set_value();
        tried.get_future().wait();
        // One release undoes both makeCurrent calls above; they are not counted.
        EXPECT_TRUE (impl.release());
        released.set_value();
    });
    held.get_future().wait();
    // While the other thread holds the context, taking it must fail, and so must releasing it, as
    // this thread isn't the holder.
    secondWhileHeld = impl.makeCurrent();
    secondReleaseWhileHeld = impl.release();
    tried.set_value();
    released.get_future().wait();
    first.join();
    EXPECT_FALSE (secondWhileHeld.load());
    EXPECT_FALSE (secondReleaseWhileHeld.load());

    // Released, another thread takes it and draws.
    ASSERT_TRUE (impl.makeCurrent());
    EXPECT_EQ (currentRenderer(), impl.adapterName);
    EXPECT_TRUE (impl.release());
    // Nothing is held any more, so a second release reports false.
    EXPECT_FALSE (impl.release());
}

TEST (GpuDevice, LossAndItsReasons)
{
    const mireltest::SoftwareGl gl;
    struct Status
    {
        std::uint32_t status;
        bool lost;
        const char* reason;
    };
    // Any status other than GL_NO_ERROR counts as a loss. One without a known name, such as
    // 0x1234, gives its hex code as the reason.
    const Status statuses[] = {
        { GL_NO_ERROR, false, "" },
        { GL_GUILTY_CONTEXT_RESET, true, "GL_GUILTY_CONTEXT_RESET" },
        { GL_INNOCENT_CONTEXT_RESET, true, "GL_INNOCENT_CONTEXT_RESET" },
        { GL_UNKNOWN_CONTEXT_RESET, true, "GL_UNKNOWN_CONTEXT_RESET" },
        { 0x1234, true, "0x1234" },
    };
    for (const auto& s : statuses)
    {
        const auto device = gl.makeDevice();
        ASSERT_NE (device, nullptr);
        auto& impl = *device->impl;
        std::atomic<std::uint32_t> reported { s.status };
        // Stands in for the driver's reset query, so that the test decides what the context
        // reports and when.
        impl.readResetStatus = [&] { return reported.load(); };

        // Read by the holder only; another thread sees what it read last.
        EXPECT_FALSE (mrcam::lx::isGpuDeviceLost (*device));
        ASSERT_TRUE (impl.makeCurrent());
        EXPECT_EQ (mrcam::lx::isGpuDeviceLost (*device), s.lost) << s.reason;
        EXPECT_EQ (mrcam::lx::deviceRemovedReasonText (*device), s.reason);
        reported = GL_NO_ERROR; // a reset, once reported, stays
        EXPECT_EQ (mrcam::lx::isGpuDeviceLost (*device), s.lost) << s.reason;
        // Runs on a thread that doesn't hold the context. Waiting with get keeps the holder from
        // releasing while the other thread reads.
        std::async (std::launch::async, [&] {
            EXPECT_EQ (mrcam::lx::isGpuDeviceLost (*device), s.lost) << s.reason;
            EXPECT_EQ (mrcam::lx::deviceRemovedReasonText (*device), s.reason);
        }).get();
        EXPECT_TRUE (impl.release());
    }

    const auto device = gl.makeDevice();
    ASSERT_NE (device, nullptr);
    // The flag alone makes the device lost, with no context current and no status read.
    device->impl->simulatedLoss = true;
    EXPECT_TRUE (mrcam::lx::isGpuDeviceLost (*device));
    EXPECT_EQ (mrcam::lx::deviceRemovedReasonText (*device), "GL context lost (simulated)");

    // A device without an impl is not a lost one, yet its reason text still says what is wrong.
    const GpuDevice empty;
    EXPECT_FALSE (mrcam::lx::isGpuDeviceLost (empty));
    EXPECT_EQ (mrcam::lx::deviceRemovedReasonText (empty), "no device");
}

TEST (GpuDevice, DescribingTheAdapterLeavesTheThreadsContext)
{
    const mireltest::SoftwareGl gl;
    const auto device = gl.makeDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->impl->makeCurrent());
    EXPECT_FALSE (mrcam::lx::describePrimaryAdapter().isEmpty());
    // Making a device and describing the adapter may both need a context on this thread;
    // afterwards the first device's context must be bound again, as the checks below confirm.
    const auto other = gl.makeDevice(); // made on this thread too
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (eglGetCurrentContext(), device->impl->context);
    EXPECT_EQ (currentRenderer(), device->impl->adapterName);
    EXPECT_TRUE (device->impl->release());
}

TEST (GpuDevice, ChildWithoutAGraphicsLibrary)
{
    // In a normal run the graphics library can be found and the expectations below would not hold,
    // so only the parent's variable lets the test go on.
    if (std::getenv ("MIREL_GPU_DEVICE_CHILD") == nullptr)
        GTEST_SKIP() << "runs only as the child of WithoutAGraphicsLibraryEveryCallFailsAsText";
    for (const bool software : { true, false })
    {
        juce::String error;
        EXPECT_EQ (createGpuDevice (software, &error), nullptr);
        // Either request gives the same wording. Any EGL code from 0x3000 to 0x30ff is accepted,
        // in lower-case hex.
        EXPECT_TRUE (std::regex_match (error.toStdString(), std::regex ("no OpenGL 4\\.3 device \\(EGL error 0x30[0-9a-f]{2}\\)")))
            << error;
    }
    EXPECT_EQ (mrcam::lx::describePrimaryAdapter(), "");
}

TEST (GpuDevice, WithoutAGraphicsLibraryEveryCallFailsAsText)
{
    // No EGL vendor for the loader to find.
    mireltest::ScopedTempFolder root ("gpu-device");
    const auto log = root.folder.getChildFile ("child.txt");
    // The file is never created. The EGL loader is told to use only this vendor file and so finds
    // no driver; a fresh process is needed because the loader may already have loaded its vendors
    // in this one.
    const auto noVendor = root.folder.getChildFile ("none.json").getFullPathName();
    ASSERT_EQ (mireltest::runTestCaseInChild ("GpuDevice.ChildWithoutAGraphicsLibrary",
                                              { "MIREL_GPU_DEVICE_CHILD=1", "__EGL_VENDOR_LIBRARY_FILENAMES=" + noVendor },
                                              log, 60000),
               0)
        << log.loadFileAsString();
    // Exit code 0 is not enough: a skipped child also ends with 0, but then the log counts no
    // passed test.
    EXPECT_TRUE (log.loadFileAsString().contains ("[  PASSED  ] 1 test")) << log.loadFileAsString();
}

TEST (GpuDevice, NamesAndCodes)
{
    struct Renderer
    {
        const char* name;
        bool software;
    };
    // The names are matched without regard to case. The AMD name contains "LLVM" and is still
    // hardware, so that word alone must not decide; an empty name isn't software either.
    const Renderer renderers[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "SWRAST", true },
        { "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce RTX 3060/PCIe/SSE2", false },
        { "", false },
    };
    for (const auto& r : renderers)
        EXPECT_EQ (mrcam::lx::isSoftwareRendererName (r.name), r.software) << r.name;

    EXPECT_EQ (mrcam::lx::glErrorText (0x3009), "0x3009");
    EXPECT_EQ (mrcam::lx::glErrorText (0x8253), "0x8253");
    // Codes are padded to four hex digits, and longer ones keep all of theirs.
    EXPECT_EQ (mrcam::lx::glErrorText (5), "0x0005");
    EXPECT_EQ (mrcam::lx::glErrorText (0xABCDE), "0xabcde");
}
