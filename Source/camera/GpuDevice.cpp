/*
 * Finds a place where an OpenGL 4.3 core context can be made and hands it out as a GpuDevice.
 * findCandidates lists the EGL platforms, search tries them in order through openContext, and
 * createGpuDevice decides from the result which renderer the caller gets, or what the error text
 * says. An Outcome travels through the search and keeps the reason for a failure. After creation
 * the context moves between threads by makeCurrent and release, with the atomic owner as
 * gatekeeper; loss checks go through resetStatus, which queries GL only on the owning thread and
 * answers from a stored value elsewhere.
 */
#include "camera/GpuDevice.h"

#include "camera/GpuCaps.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

namespace mrcam::lx
{
namespace
{
// An EGL display is one per platform and native display in the process, shared by every device
// on it: once initialised it stays so (terminating it would end the other devices' contexts, and
// Mesa's drivers leave memory behind when they are unloaded). Each device destroys its context.
bool initialiseDisplay (EGLDisplay display)
{
    // Initialising a display that is already initialised has no further effect and succeeds, so
    // repeated searches can pass through here.
    return eglInitialize (display, nullptr, nullptr) == EGL_TRUE;
}

// Compares whole space-separated words, so a longer extension name that merely begins with the
// token does not count. A null list holds nothing.
bool hasToken (const char* list, const char* token)
{
    return list != nullptr && juce::StringArray::fromTokens (list, " ", {}).contains (token);
}

// Client extensions belong to the EGL library rather than to a display, so they can be asked for
// before one is opened.
bool hasClientExtension (const char* name)
{
    return epoxy_has_egl_extension (EGL_NO_DISPLAY, name);
}

// One place a context can be made.
struct Candidate
{
    EGLenum platform;
    // An EGLDeviceEXT for the device platform, EGL_DEFAULT_DISPLAY for the other two.
    void* nativeDisplay;
    // True only when EGL itself marks the device as software. False leaves the question open until
    // openContext has read the renderer name.
    bool softwareDevice;
};

struct Candidates
{
    std::vector<Candidate> hardware;
    std::vector<Candidate> software;
};

// The EGL devices (hardware ones first in their own order), then the X display when DISPLAY is
// set; the software device, then Mesa's surfaceless platform.
Candidates findCandidates()
{
    Candidates found;
    // openContext gets its display through eglGetPlatformDisplayEXT, which this extension
    // provides. Without it both lists stay empty and the search ends with the initial error of
    // Outcome.
    if (! hasClientExtension ("EGL_EXT_platform_base"))
        return found;
    if (hasClientExtension ("EGL_EXT_platform_device")
        && (hasClientExtension ("EGL_EXT_device_enumeration") || hasClientExtension ("EGL_EXT_device_base")))
    {
        EGLint count = 0;
        // The first call asks only for the number of devices, the second fills the array.
        if (eglQueryDevicesEXT (0, nullptr, &count) == EGL_TRUE && count > 0)
        {
            std::vector<EGLDeviceEXT> devices ((size_t) count);
            if (eglQueryDevicesEXT (count, devices.data(), &count) == EGL_TRUE)
            {
                // The second call may report fewer devices than the first; the rest of the array
                // would be null handles.
                devices.resize ((size_t) juce::jmax (0, count));
                for (auto device : devices)
                {
                    const bool software = hasToken (eglQueryDeviceStringEXT (device, EGL_EXTENSIONS), "EGL_MESA_device_software");
                    (software ? found.software : found.hardware).push_back ({ EGL_PLATFORM_DEVICE_EXT, device, software });
                }
            }
        }
    }
    const char* x = std::getenv ("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (x != nullptr && *x != 0 && (hasClientExtension ("EGL_EXT_platform_x11") || hasClientExtension ("EGL_KHR_platform_x11")))
        found.hardware.push_back ({ EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, false });
    if (hasClientExtension ("EGL_MESA_platform_surfaceless"))
        found.software.push_back ({ EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, false });
    return found;
}

// Why no candidate gave a device.
struct Outcome
{
    // Stays when there was no candidate to try, and then reads as 0x3008 in the text.
    EGLint eglError = EGL_BAD_DISPLAY; // nothing to open
    juce::String lowVersion;           // GL_VERSION of a context below 4.3

    // Some refusals, such as a missing extension or a config count of 0, leave no EGL error
    // behind. EGL_BAD_MATCH replaces the success code then, so that the text never reports success
    // as the reason. A later failure overwrites an earlier one.
    void failed (EGLint code) { eglError = code != EGL_SUCCESS ? code : EGL_BAD_MATCH; }

    juce::String text() const
    {
        // A context that came up with too old a version says more than an EGL code, so it wins
        // even when another candidate failed after it.
        if (lowVersion.isNotEmpty())
            return "OpenGL below 4.3 (" + lowVersion + ")";
        return juce::String::formatted ("no OpenGL 4.3 device (EGL error 0x%04x)", (unsigned) eglError);
    }
};

// The thread's current context, put back when this ends.
class KeptCurrent
{
public:
    KeptCurrent()
        : display (eglGetCurrentDisplay()), context (eglGetCurrentContext()),
          draw (eglGetCurrentSurface (EGL_DRAW)), read (eglGetCurrentSurface (EGL_READ))
    {
    }

    ~KeptCurrent()
    {
        // Unbinding acts on the context of the bound API, so desktop GL has to be selected first.
        eglBindAPI (EGL_OPENGL_API);
        // With an earlier context, that one is bound again. Without one, whatever openContext made
        // current is unbound, which needs the display it is current on.
        if (context != EGL_NO_CONTEXT)
            eglMakeCurrent (display, draw, read, context);
        else if (auto current = eglGetCurrentDisplay(); current != EGL_NO_DISPLAY)
            eglMakeCurrent (current, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

private:
    EGLDisplay display;
    EGLContext context;
    EGLSurface draw, read;
};

EGLContext createContext (EGLDisplay display, EGLConfig config, bool robust)
{
    std::vector<EGLint> attributes { EGL_CONTEXT_MAJOR_VERSION_KHR, 4, EGL_CONTEXT_MINOR_VERSION_KHR, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT_KHR };
    // Desktop GL takes robustness through the create-context flags; Mesa refuses the ES-only
    // attributes of EGL_EXT_create_context_robustness for it.
    if (robust)
        attributes.insert (attributes.end(), { EGL_CONTEXT_FLAGS_KHR, EGL_CONTEXT_OPENGL_ROBUST_ACCESS_BIT_KHR,
                                               EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_KHR, EGL_LOSE_CONTEXT_ON_RESET_KHR });
    // EGL reads the list up to this mark, so it has to follow the optional robustness entries.
    attributes.push_back (EGL_NONE);
    return eglCreateContext (display, config, EGL_NO_CONTEXT, attributes.data());
}

// glGetString needs a current context; a null answer becomes an empty text.
juce::String glText (GLenum name)
{
    const auto* text = glGetString (name);
    return text != nullptr ? juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (text))) : juce::String();
}

// A 4.3 core context on the candidate, described and current on none; null with the reason in
// outcome.
std::unique_ptr<GpuDevice::Impl> openContext (const Candidate& candidate, Outcome& outcome)
{
    const EGLDisplay display = eglGetPlatformDisplayEXT (candidate.platform, candidate.nativeDisplay, nullptr);
    if (display == EGL_NO_DISPLAY || ! initialiseDisplay (display))
    {
        outcome.failed (eglGetError());
        return {};
    }
    // From here on an early return destroys impl, and its destructor destroys the context once
    // that has been stored.
    auto impl = std::make_unique<GpuDevice::Impl>();
    impl->display = display;

    // The context is made current without a surface, which EGL allows only with this extension.
    if (! epoxy_has_egl_extension (display, "EGL_KHR_surfaceless_context") || eglBindAPI (EGL_OPENGL_API) != EGL_TRUE)
    {
        outcome.failed (eglGetError());
        return {};
    }
    // Drawing goes to textures only: any surface type will do.
    const EGLint wanted[] = { EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (eglChooseConfig (display, wanted, &config, 1, &configs) != EGL_TRUE || configs < 1)
    {
        if (! epoxy_has_egl_extension (display, "EGL_KHR_no_config_context"))
        {
            outcome.failed (eglGetError());
            return {};
        }
        // A context can be made without a config where the display supports it, so finding none is
        // not yet a failure.
        config = EGL_NO_CONFIG_KHR;
    }
    impl->config = config;

    const bool robust = epoxy_has_egl_extension (display, "EGL_EXT_create_context_robustness");
    // The robust context is tried first and a plain one is the fallback. robustAccess records
    // which was made, because resetStatus queries GL only for a robust one.
    EGLContext context = robust ? createContext (display, config, true) : EGL_NO_CONTEXT;
    impl->robustAccess = context != EGL_NO_CONTEXT;
    if (context == EGL_NO_CONTEXT)
        context = createContext (display, config, false);
    if (context == EGL_NO_CONTEXT)
    {
        outcome.failed (eglGetError());
        return {};
    }
    impl->context = context;

    {
        // Lives in this inner block so that the thread's former context is back before impl can be
        // destroyed, on the early returns too.
        const KeptCurrent kept;
        if (eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        {
            outcome.failed (eglGetError());
            return {};
        }
        const auto version = glText (GL_VERSION);
        impl->adapterName = glText (GL_RENDERER);
        impl->driverVersion = glDriverVersion (version);
        impl->featureLevel = glFeatureLevel (version);
        impl->hasResetQuery = epoxy_gl_version() >= 45 || epoxy_has_gl_extension ("GL_ARB_robustness")
                              || epoxy_has_gl_extension ("GL_KHR_robustness");
        // Version 4.2 gives 0x4200 and is turned down; an unreadable version gives 0 and is turned
        // down as well.
        if (impl->featureLevel < 0x4300)
        {
            outcome.lowVersion = version;
            return {};
        }
    }
    impl->softwareRasteriser = candidate.softwareDevice || isSoftwareRendererName (impl->adapterName);
    return impl;
}

// What a search found: the first hardware renderer, or else a software one.
struct Found
{
    std::unique_ptr<GpuDevice::Impl> hardware;
    std::unique_ptr<GpuDevice::Impl> software;
};

// With useSoftware the hardware candidates are not opened at all. Otherwise the first one with a
// real GPU ends the search, and the software list is tried only after all of them. A candidate
// that fails is passed over, leaving its reason in outcome.
Found search (bool useSoftware, Outcome& outcome)
{
    Found found;
    const auto candidates = findCandidates();
    if (! useSoftware)
    {
        for (const auto& candidate : candidates.hardware)
        {
            auto impl = openContext (candidate, outcome);
            if (impl == nullptr)
                continue;
            if (! impl->softwareRasteriser)
            {
                found.hardware = std::move (impl);
                return found;
            }
            // A software renderer on the X display; the headless one below is preferred.
            if (found.software == nullptr)
                found.software = std::move (impl);
        }
    }
    for (const auto& candidate : candidates.software)
    {
        // The first candidate that opens ends the loop. If it is a software renderer, it replaces
        // one kept from the X display, whose context is destroyed by the assignment.
        if (auto impl = openContext (candidate, outcome))
        {
            // Surfaceless Mesa may pick a GPU's render node.
            (impl->softwareRasteriser || useSoftware ? found.software : found.hardware) = std::move (impl);
            break;
        }
    }
    return found;
}

// Any non-empty value switches this on, "0" included.
bool softwareCountsAsGpu()
{
    const char* value = std::getenv ("MIREL_CAMERA_SOFTWARE_GPU");
    return value != nullptr && *value != 0;
}

std::unique_ptr<GpuDevice> fail (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
    return {};
}

// isWarp tells what was asked for, softwareRasteriser what was found: a software renderer accepted
// as a GPU has the first false and the second true.
std::unique_ptr<GpuDevice> wrap (std::unique_ptr<GpuDevice::Impl> impl, bool isWarp)
{
    impl->isWarp = isWarp;
    auto device = std::make_unique<GpuDevice>();
    device->impl = std::move (impl);
    return device;
}
} // namespace

GpuDevice::GpuDevice() = default;
GpuDevice::~GpuDevice() = default;

GpuDevice::Impl::~Impl()
{
    if (context != nullptr)
    {
        // Unbinds the context if this thread holds it, since EGL puts off destroying a context
        // that is still current. On any other thread release does nothing.
        release();
        eglDestroyContext (display, context);
    }
}

// Claims owner before touching EGL, so two threads cannot both try to bind the context. Calls are
// not counted: a second call by the holder returns true, and a single release still lets go.
bool GpuDevice::Impl::makeCurrent()
{
    if (display == nullptr || context == nullptr)
        return false;
    const auto self = std::this_thread::get_id();
    auto holder = std::thread::id();
    // A failed exchange writes the present owner into holder, which tells a repeated call by this
    // thread from a context held elsewhere.
    if (! owner.compare_exchange_strong (holder, self))
        return holder == self;
    eglBindAPI (EGL_OPENGL_API);
    if (eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        // The claim is given back, or no thread could bind the context again.
        owner.store (std::thread::id());
        return false;
    }
    return true;
}

bool GpuDevice::Impl::release()
{
    if (! isCurrentOnThisThread())
        return false;
    eglBindAPI (EGL_OPENGL_API);
    eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Cleared only after the unbinding. In the other order a second thread could claim the context
    // while it is still current here, and its bind would fail.
    owner.store (std::thread::id());
    return true;
}

bool GpuDevice::Impl::isCurrentOnThisThread() const
{
    return owner.load() == std::this_thread::get_id();
}

std::uint32_t GpuDevice::Impl::resetStatus()
{
    // A thread that does not hold the context skips the query and gets the stored status. The test
    // hook replaces both capability flags, but not the need to hold the context.
    if (isCurrentOnThisThread() && (readResetStatus || (robustAccess && hasResetQuery)))
    {
        const std::uint32_t status = readResetStatus ? readResetStatus() : (std::uint32_t) glGetGraphicsResetStatus();
        auto healthy = (std::uint32_t) GL_NO_ERROR;
        // The exchange succeeds only while the stored value is GL_NO_ERROR. GL may report no error
        // again once a reset is over, yet the context stays lost, so the first bad status is kept.
        if (status != GL_NO_ERROR)
            lastResetStatus.compare_exchange_strong (healthy, status);
    }
    return lastResetStatus.load();
}

std::unique_ptr<GpuDevice> createGpuDevice (bool useSoftware, juce::String* error)
{
    Outcome outcome;
    if (! epoxy_has_egl())
        return fail (error, outcome.text());
    auto found = search (useSoftware, outcome);
    // Hardware can turn up even with a software renderer in found, so it is checked first.
    if (found.hardware != nullptr)
        return wrap (std::move (found.hardware), false);
    if (found.software == nullptr)
        return fail (error, outcome.text());
    if (useSoftware)
        return wrap (std::move (found.software), true);
    if (softwareCountsAsGpu())
        return wrap (std::move (found.software), false);
    return fail (error, "only a software renderer (" + found.software->adapterName + "): no GPU driver");
}

bool isGpuDeviceLost (const GpuDevice& device)
{
    if (device.impl == nullptr)
        return false;
    return device.impl->simulatedLoss.load() || device.impl->resetStatus() != GL_NO_ERROR;
}

juce::String deviceRemovedReasonText (const GpuDevice& device)
{
    if (device.impl == nullptr || device.impl->context == nullptr)
        return "no device";
    // Checked before the real status, so a simulated loss has its own text even if the context
    // reports a reset too.
    if (device.impl->simulatedLoss.load())
        return "GL context lost (simulated)";
    switch (const auto status = device.impl->resetStatus())
    {
        case GL_NO_ERROR: return {};
        case GL_GUILTY_CONTEXT_RESET: return "GL_GUILTY_CONTEXT_RESET";
        case GL_INNOCENT_CONTEXT_RESET: return "GL_INNOCENT_CONTEXT_RESET";
        case GL_UNKNOWN_CONTEXT_RESET: return "GL_UNKNOWN_CONTEXT_RESET";
        default: return glErrorText (status);
    }
}

// Runs a complete hardware search and opens a context just to read the name; the context is
// destroyed on return. MIREL_CAMERA_SOFTWARE_GPU plays no part here.
juce::String describePrimaryAdapter()
{
    if (! epoxy_has_egl())
        return {};
    Outcome outcome;
    const auto found = search (false, outcome);
    if (found.hardware != nullptr)
        return found.hardware->adapterName;
    return found.software != nullptr ? found.software->adapterName : juce::String();
}

juce::String glErrorText (std::uint32_t code)
{
    return juce::String::formatted ("0x%04x", (unsigned) code);
}

bool isSoftwareRendererName (const juce::String& glRenderer)
{
    for (const char* name : { "llvmpipe", "softpipe", "swrast" })
        if (glRenderer.containsIgnoreCase (name))
            return true;
    return false;
}
} // namespace mrcam::lx
