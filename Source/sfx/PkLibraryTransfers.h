#pragma once

#include "services/HttpClient.h"
#include "sfx/PkLibrary.h"

#include <atomic>

// The catalogue fetch and the group downloads of the PK library. Each runs as one job on a queue
// of its own; the job holds its work by shared ownership, so one that outlives its queue's wait
// ends on its own thread without touching the library.
struct PkLibrary::CatalogFetch
{
    struct Work
    {
        std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
        juce::var result; // written before done
        std::atomic<bool> done { false };
    };

    explicit CatalogFetch (juce::WeakReference<PkLibrary> library);
    ~CatalogFetch();

    std::shared_ptr<Work> work = std::make_shared<Work>();
    mirel::platform::JobQueue queue { "PK catalog", 1 };
};

struct PkLibrary::Download
{
    struct Work
    {
        juce::String group;
        std::vector<Pack> packs;
        juce::String base;
        juce::File staging;
        juce::int64 total = 0;
        int connectTimeoutMs = 15000, totalTimeoutMs = 30 * 60 * 1000;
        std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
        std::atomic<float> progress { 0.0f };
        juce::String error; // written before finished
        // The pack whose whole zip came with another digest (or that is listed too large, then
        // damagedForSure); written before finished.
        juce::String damagedPack;
        bool damagedForSure = false;
        std::atomic<bool> finished { false };
    };

    Download (juce::WeakReference<PkLibrary> library, const juce::String& group, std::vector<Pack> packs,
              const juce::String& base);
    // Cancels and waits up to 15 s; an unfinished job deletes its own staging folder.
    ~Download();

    std::shared_ptr<Work> work;
    std::unique_ptr<mirel::platform::JobQueue> queue;
};

namespace pktransfer
{
// The error text of a download (empty on success); deletes nothing.
juce::String downloadPacks (PkLibrary::Download::Work& work);

// The text for a pack found damaged on the server.
juce::String damagedOnServer();
} // namespace pktransfer
