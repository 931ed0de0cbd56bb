// mirel-camera: serves "Mirel Camera" on PipeWire and on V4L2 loopback devices labelled so, one
// instance per user, until SIGTERM or SIGINT; "--register" and "--unregister" set it up for the
// user's sessions. No window, no log file, no settings.

#include "CameraFilter/CameraRegistration.h"
#include "CameraFilter/InstanceLock.h"
#include "CameraFilter/LoopbackOutput.h"
#include "CameraFilter/PipeWireCamera.h"

#include "platform/Process.h"

#include <pipewire/pipewire.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
constexpr int lockRetryMs = 1000;

const char* usageText = "Usage: mirel-camera [--register | --unregister]\n"
                        "  (no option)    serve Mirel Camera until ended\n"
                        "  --register     start Mirel Camera with your desktop, and now\n"
                        "  --unregister   stop starting it with your desktop, and end it\n";

// This program's own file as the system knows it, whatever name it was started by.
juce::File thisProgram()
{
    char path[PATH_MAX] {};
    const auto n = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    if (n > 0 && path[0] == '/')
        return juce::File (juce::String (juce::CharPointer_UTF8 (path), std::size_t (n)));
    return mirel::platform::currentExecutable();
}

int serve (int argc, char** argv)
{
    // Every thread made from here on leaves the two signals to the wait below.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGTERM);
    sigaddset (&stopSignals, SIGINT);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    mrcam::ds::InstanceLock instance;
    std::string error;
    switch (instance.acquire (lockRetryMs, error))
    {
        case mrcam::ds::InstanceLock::Result::taken: break;
        case mrcam::ds::InstanceLock::Result::busy: std::fprintf (stderr, "Mirel Camera is already running\n"); return 0;
        case mrcam::ds::InstanceLock::Result::failed: std::fprintf (stderr, "mirel-camera: %s\n", error.c_str()); return 1;
    }

    pw_init (&argc, &argv);
    int code = 0;
    {
        mrcam::ds::PipeWireCamera camera;
        mrcam::ds::LoopbackOutput loopback;
        if (camera.start())
        {
            loopback.start();
            int signal = 0;
            sigwait (&stopSignals, &signal);
        }
        else
        {
            std::fprintf (stderr, "mirel-camera: PipeWire's loop could not start\n");
            code = 1;
        }
        loopback.stop();
        camera.stop();
    }
    pw_deinit();
    return code;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 1)
        return serve (argc, argv);
    if (argc == 2 && std::strcmp (argv[1], "--register") == 0)
        return mrcam::ds::registerCamera (thisProgram());
    if (argc == 2 && std::strcmp (argv[1], "--unregister") == 0)
        return mrcam::ds::unregisterCamera();
    std::fputs (usageText, stderr);
    return 2;
}
