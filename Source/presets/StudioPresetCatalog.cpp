#include "presets/StudioPresetCatalog.h"
#include "LifecycleTrace.h"

StudioPresetCatalog::StudioPresetCatalog()
    : snapshot (std::make_shared<const Snapshot>())
{
    lifecycle::note ("StudioPresetCatalog made");
}

StudioPresetCatalog::~StudioPresetCatalog()
{
    cancelPendingUpdate();
    lifecycle::note ("StudioPresetCatalog deleted");
}

std::shared_ptr<const StudioPresetCatalog::Snapshot> StudioPresetCatalog::getSnapshot() const
{
    const juce::ScopedLock sl (lock);
    return snapshot;
}

void StudioPresetCatalog::requestRevision (const juce::String& base, int revision)
{
    {
        const juce::ScopedLock sl (lock);
        serviceBase = base;
    }
    wantedRevision.store (revision);
    triggerAsyncUpdate();
}

void StudioPresetCatalog::publish (Snapshot next)
{
    auto made = std::make_shared<const Snapshot> (std::move (next));
    const juce::ScopedLock sl (lock);
    snapshot.swap (made);
}

juce::String StudioPresetCatalog::getServiceBase() const
{
    const juce::ScopedLock sl (lock);
    return serviceBase;
}

void StudioPresetCatalog::handleAsyncUpdate()
{
    // The catalogue fetch is not part of this build yet; the snapshot stays as it is.
}
