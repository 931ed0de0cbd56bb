#include "quick/QuickActions.h"
#include "LifecycleTrace.h"

QuickActions::QuickActions (LarimonAudioProcessor& p, SfxEngine& sfx) : processor (p), sfxEngine (sfx)
{
    lifecycle::note ("QuickActions made");
}

QuickActions::~QuickActions()
{
    lifecycle::note ("QuickActions deleted");
}
