// mirel-camera: serves "Mirel Camera" on PipeWire until SIGTERM or SIGINT. No window, no log
// file, no settings.

#include "CameraFilter/PipeWireCamera.h"

#include <pipewire/pipewire.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>

int main (int argc, char** argv)
{
    if (argc > 1)
    {
        std::fprintf (stderr, "mirel-camera: unknown option %s\n", argv[1]);
        return 2;
    }
    // Every thread made from here on leaves the two signals to the wait below.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGTERM);
    sigaddset (&stopSignals, SIGINT);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);
    std::signal (SIGPIPE, SIG_IGN);

    pw_init (&argc, &argv);
    int code = 0;
    {
        mrcam::ds::PipeWireCamera camera;
        if (camera.start())
        {
            int signal = 0;
            sigwait (&stopSignals, &signal);
        }
        else
        {
            std::fprintf (stderr, "mirel-camera: PipeWire's loop could not start\n");
            code = 1;
        }
        camera.stop();
    }
    pw_deinit();
    return code;
}
