#pragma once

#include "presets/ServerPresets.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>
#include <mutex>

// The online studio-preset catalogue: loaded from its cache at start, fetched again on its own
// thread when the service announces a higher revision, published as an immutable shared snapshot.
// Listeners hear a change message (message thread) after a fetched catalogue was adopted.
class StudioPresetCatalog : public juce::ChangeBroadcaster, private juce::AsyncUpdater
{
public:
    using Snapshot = serverpresets::Catalog;

    // Reads the cache file (no change message).
    explicit StudioPresetCatalog (const juce::File& cacheFile = defaultCacheFile());
    ~StudioPresetCatalog() override;

    // "studio_presets.json" in the application data folder.
    static juce::File defaultCacheFile();

    // Readers copy the pointer under the lock and read the snapshot without it.
    std::shared_ptr<const Snapshot> getSnapshot() const;

    // The service reports the catalogue's revision (any thread): remember the base address and
    // the revision, and fetch on the message thread when it is above the current one.
    void requestRevision (const juce::String& base, int revision);

    // Adopts a parsed catalogue when its rev is above the current one; writes the cache as one
    // line when asked. False when it does not parse or is not newer.
    bool applyCatalogText (const juce::var& json, bool writeCache);

    // Replaces the snapshot that readers get from now on; readers holding the old one keep it.
    void publish (Snapshot next);

    juce::String getServiceBase() const;
    int getWantedRevision() const { return wantedRevision.load(); }

    // The fetch's limits.
    static constexpr juce::int64 maxReplyBytes = 4 * 1024 * 1024;
    static constexpr int totalTimeoutMs = 20000;
    static constexpr int maxRedirectHops = 3;

private:
    class Fetch;

    void handleAsyncUpdate() override;

    const juce::File cacheFile;
    mutable std::mutex snapshotLock;
    std::shared_ptr<const Snapshot> snapshot; // guarded by snapshotLock
    mutable std::mutex baseLock;
    juce::String serviceBase; // guarded by baseLock
    std::atomic<int> wantedRevision { 0 };
    std::unique_ptr<Fetch> fetch; // message thread

    JUCE_DECLARE_NON_COPYABLE (StudioPresetCatalog)
};
