#include "takes/TakePlayer.h"
#include "LifecycleTrace.h"

TakePlayer::TakePlayer()
{
    readerThread.startThread();
    lifecycle::note ("TakePlayer made");
}

TakePlayer::~TakePlayer()
{
    transport.setSource (nullptr);
    readerThread.stopThread (4000);
    lifecycle::note ("TakePlayer deleted");
}

bool TakePlayer::renderNextBlock (float*, float*, int, bool) noexcept
{
    // No take can be loaded on this build yet.
    return false;
}
