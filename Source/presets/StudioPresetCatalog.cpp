/*
 * Keeps the newest known preset catalogue in memory and on disk. A reported revision is only noted
 * by the calling thread; the async update then starts a download on the message thread. The
 * download thread parses the reply, marks itself finished and triggers the same update again,
 * which adopts the reply, caches it and tells the listeners. One download runs at a time, and a
 * revision reported meanwhile waits for that second pass.
 */
#include "presets/StudioPresetCatalog.h"
#include "AppVersion.h"
#include "LifecycleTrace.h"
#include "platform/Folders.h"
#include "presets/JsonStoreFile.h"
#include "services/HttpClient.h"
#include "services/JsonFields.h"
#include "services/ServiceAddress.h"

namespace
{
// "scheme://host:port" of an address, lower case; empty when it has none.
juce::String originOf (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false);
    if (scheme.isEmpty() || ! url.contains ("://"))
        return {};
    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    // The port stays in the result, and an address that ends right after the host is taken to its
    // end. Origins are compared as text, so a written default port differs from an omitted one.
    int end = rest.indexOfAnyOf ("/?#");
    if (end < 0)
        end = rest.length();
    return (scheme + "://" + rest.substring (0, end)).toLowerCase();
}
} // namespace

// One GET of the catalogue on the thread "Studio presets"; redirects are followed here, each
// hop held to the service rule and to the first host.
class StudioPresetCatalog::Fetch : public juce::Thread
{
public:
    Fetch (StudioPresetCatalog& owner, juce::String address)
        : juce::Thread ("Studio presets"), catalogue (owner), url (std::move (address))
    {
    }

    ~Fetch() override
    {
        // Cancels the token shared with the running request before waiting for the thread to end.
        cancel->cancel();
        // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
        stopThread (-1);
    }

    bool isFinished() const { return finished.load (std::memory_order_acquire); }
    juce::var takeReply() { return std::move (reply); } // only after isFinished()

    void run() override
    {
        if (auto parsed = download(); ! threadShouldExit())
            reply = std::move (parsed);
        // The release store pairs with the acquire load in isFinished(), so the message thread
        // sees the whole reply once it reads true. It must come before the trigger: an update that
        // still found the fetch unfinished would return, and nothing would call it again.
        finished.store (true, std::memory_order_release);
        catalogue.triggerAsyncUpdate();
    }

private:
    juce::var download()
    {
        if (url.startsWith ("file:"))
            return readLocal();
        const auto origin = originOf (url);
        // One deadline covers all hops together, so a chain of redirects cannot multiply the time
        // limit.
        const double deadline = juce::Time::getMillisecondCounterHiRes() + totalTimeoutMs;
        auto address = url;
        // Counts the first request as hop 0, so three redirects allow four requests.
        for (int hop = 0; hop <= maxRedirectHops; ++hop)
        {
            const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
            if (left <= 0 || threadShouldExit())
                return {};

            HttpClient::Request request;
            request.url = address;
            // Connecting may not outlast the time left: after 15 of the 20 seconds, the next hop
            // has 5000 ms instead of 8000.
            request.connectTimeoutMs = juce::jmin (8000, left);
            request.totalTimeoutMs = left;
            request.maxRedirects = 0;
            request.redirectMayChangeHost = false;
            request.maxBodyBytes = maxReplyBytes;
            request.cancel = cancel;
            const auto response = HttpClient::send (request);
            if (! response.succeeded())
                return {};

            if (response.status >= 300 && response.status < 400)
            {
                auto location = response.headers.getValue ("Location", {}).trim();
                // Only a path on the same host gets the current origin put before it. A location
                // starting with two slashes names another host and is left as it is; originOf
                // gives an empty string for it.
                if (location.startsWithChar ('/') && ! location.startsWith ("//"))
                    location = originOf (address) + location;
                // Compared with the origin of the first address, not of the previous hop.
                if (! isAllowedServiceUrl (location) || originOf (location) != origin)
                    return {};
                address = location;
                continue;
            }
            if (response.status != 200)
                return {};

            juce::var parsed;
            if (parseJsonSafely (response.body, parsed).failed())
                return {};
            return parsed;
        }
        return {}; // one redirect too many
    }

    // A file: test address has no status (0): its whole text is the reply.
    juce::var readLocal() const
    {
        // The revision query that handleAsyncUpdate appends is not part of the file name and must
        // go first.
        const auto file = juce::URL (url.upToFirstOccurrenceOf ("?", false, false)).getLocalFile();
        juce::var parsed;
        if (parseJsonFile (file, parsed, maxReplyBytes).failed())
            return {};
        return parsed;
    }

    StudioPresetCatalog& catalogue;
    const juce::String url;
    const std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
    juce::var reply; // written by the thread before finished is set
    std::atomic<bool> finished { false };
};

// The snapshot starts as a fresh catalogue, so getSnapshot() has something to return even without
// a cache. A stored catalogue passes the same parsing and revision check as a downloaded one, but
// is not written back.
StudioPresetCatalog::StudioPresetCatalog (const juce::File& cache)
    : cacheFile (cache), snapshot (std::make_shared<const Snapshot> (Snapshot::fresh()))
{
    lifecycle::note ("StudioPresetCatalog made");
    const auto stored = presetstore::read (cacheFile);
    if (stored.root.isObject())
        applyCatalogText (stored.root, false);
}

StudioPresetCatalog::~StudioPresetCatalog()
{
    cancelPendingUpdate();
    // Waits for the download thread, which holds a reference to this object and calls it when it
    // ends.
    fetch.reset();
    lifecycle::note ("StudioPresetCatalog deleted");
}

juce::File StudioPresetCatalog::defaultCacheFile()
{
    return mirel::platform::appDataFolder().getChildFile ("studio_presets.json");
}

std::shared_ptr<const StudioPresetCatalog::Snapshot> StudioPresetCatalog::getSnapshot() const
{
    const std::lock_guard<std::mutex> sl (snapshotLock);
    return snapshot;
}

void StudioPresetCatalog::requestRevision (const juce::String& base, int revision)
{
    {
        const std::lock_guard<std::mutex> sl (baseLock);
        serviceBase = base;
    }
    // Stored after the base address, so an update that sees this revision also finds its address.
    // A later report replaces an earlier one that has not been taken yet.
    wantedRevision.store (revision);
    triggerAsyncUpdate();
}

// Unlike applyCatalogText, this does not compare revisions, write the cache or notify listeners.
void StudioPresetCatalog::publish (Snapshot next)
{
    auto made = std::make_shared<const Snapshot> (std::move (next));
    const std::lock_guard<std::mutex> sl (snapshotLock);
    // After the swap the old catalogue is held by the local pointer. That was declared before the
    // lock, so it is released after unlocking, and freeing a large catalogue does not hold up
    // readers.
    snapshot.swap (made);
}

juce::String StudioPresetCatalog::getServiceBase() const
{
    const std::lock_guard<std::mutex> sl (baseLock);
    return serviceBase;
}

bool StudioPresetCatalog::applyCatalogText (const juce::var& json, bool writeCache)
{
    juce::var object;
    auto parsed = serverpresets::parseCatalog (json, appVersion, &object);
    if (! parsed)
        return false;
    {
        auto made = std::make_shared<const Snapshot> (std::move (*parsed));
        const std::lock_guard<std::mutex> sl (snapshotLock);
        // Checked under the same lock as the swap, so two callers cannot put an older catalogue
        // over a newer one. With revision 7 in place, another 7 is refused too.
        if (made->rev <= snapshot->rev)
            return false;
        snapshot.swap (made);
    }
    if (writeCache)
        presetstore::write (cacheFile, object, JsonLayout::compact); // a failure keeps the old file
    return true;
}

// Runs both for a new request and for the end of a download. The finished fetch has to be
// collected and removed before the next one can take its place.
void StudioPresetCatalog::handleAsyncUpdate()
{
    if (fetch != nullptr)
    {
        if (! fetch->isFinished())
            return; // it triggers the update again when it ends
        const auto reply = fetch->takeReply();
        fetch.reset();
        if (! applyCatalogText (reply, true))
        {
            // Drops the request instead of trying again at once; the next attempt needs a new
            // requestRevision call.
            wantedRevision.store (0);
            return;
        }
        sendChangeMessage();
    }

    // Takes the request and clears it in one step, so a report arriving right after is kept for
    // its own update. If 5 was being fetched and 6 came in meanwhile, this pass adopts 5, reads 6
    // here and fetches again.
    const int wanted = wantedRevision.exchange (0);
    if (wanted <= getSnapshot()->rev)
        return;
    const auto base = getServiceBase();
    if (! isAllowedServiceUrl (base) && ! base.startsWith ("file:"))
        return;
    fetch = std::make_unique<Fetch> (*this, base + "/api/v1/public/studio-presets?rev=" + juce::String (wanted));
    fetch->startThread();
}
