#include "audio/SystemAudioLoopbackCapture.h"
#include "LifecycleTrace.h"

SystemAudioLoopbackCapture::SystemAudioLoopbackCapture (LarimonAudioProcessor& o)
    : juce::Thread ("SystemAudioLoopback"), owner (o)
{
    lifecycle::note ("SystemAudioLoopbackCapture made");
}

SystemAudioLoopbackCapture::~SystemAudioLoopbackCapture()
{
    signalThreadShouldExit();
    notify();
    stopThread (4000);
    lifecycle::note ("SystemAudioLoopbackCapture deleted");
}

void SystemAudioLoopbackCapture::requestReopen()
{
    reopenRequested.store (true);
    notify();
}

void SystemAudioLoopbackCapture::run()
{
    // No capture source on this build yet: the thread only takes its re-open requests.
    while (! threadShouldExit())
    {
        if (reopenRequested.exchange (false))
            reopenCount.fetch_add (1);
        wait (100);
    }
}
