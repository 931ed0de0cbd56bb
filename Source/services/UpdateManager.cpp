#include "services/UpdateManager.h"
#include "LifecycleTrace.h"

UpdateManager::UpdateManager()
{
    lifecycle::note ("UpdateManager made");
}

UpdateManager::~UpdateManager()
{
    shuttingDown.store (true);
    lifetime->markDead();
    lifecycle::note ("UpdateManager deleted");
}

void UpdateManager::checkAsync (bool manual, std::function<void()>)
{
    // The update service is not part of this build yet: there is nothing to look up.
    lifecycle::note (manual ? "UpdateManager manual check" : "UpdateManager start-up check");
}
