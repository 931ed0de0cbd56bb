#pragma once

#include "presets/BuiltinStudioPresets.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>
#include <vector>

// The online studio-preset catalogue, published as a shared snapshot swapped under its lock.
class StudioPresetCatalog : private juce::AsyncUpdater
{
public:
    struct Entry
    {
        juce::String key, nameVi, nameEn;
        BuiltinStudioPreset preset;
    };

    struct Snapshot
    {
        std::vector<BuiltinStudioPreset> presets;
        std::vector<Entry> entries;
    };

    StudioPresetCatalog();
    ~StudioPresetCatalog() override;

    // Readers copy the pointer under the lock and read the snapshot without it.
    std::shared_ptr<const Snapshot> getSnapshot() const;

    // The status exchange reports the catalogue's revision: remember the service base and the
    // wanted revision, and update on the message thread.
    void requestRevision (const juce::String& base, int revision);

    // Replaces the snapshot that readers get from now on; readers holding the old one keep it.
    void publish (Snapshot next);

    juce::String getServiceBase() const;
    int getWantedRevision() const { return wantedRevision.load(); }

    juce::CriticalSection lock;
    juce::String serviceBase;       // guarded by lock
    std::atomic<int> wantedRevision { 0 };

private:
    void handleAsyncUpdate() override;

    std::shared_ptr<const Snapshot> snapshot; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (StudioPresetCatalog)
};
