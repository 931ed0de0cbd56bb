#include "quick/QuickActions.h"
#include "LifecycleTrace.h"

QuickActions::QuickActions (LarimonAudioProcessor& p) : processor (p)
{
    lifecycle::note ("QuickActions made");
}

QuickActions::~QuickActions()
{
    lifecycle::note ("QuickActions deleted");
}
