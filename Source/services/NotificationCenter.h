#pragma once

#include "AsyncLifetime.h"
#include "services/HttpClient.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The program's store of notifications: system notices of the web service's feed, account
// notices of the periodic exchange and local notices of the program itself. Keeps reading states,
// records reading events for the service, filters and orders the list for the running app and
// keeps everything in its store file. Every operation may be called from any thread; listeners
// get an asynchronous change message on the message thread.
class NotificationCenter : public juce::ChangeBroadcaster
{
public:
    enum class Source
    {
        System = 0,
        Account = 1,
        Local = 2
    };

    enum class State
    {
        New = 0,
        Seen = 1,
        Read = 2,
        Clicked = 3,
        Dismissed = 4
    };

    // Bits of an event set.
    enum EventBit
    {
        seenEvent = 1,
        readEvent = 2,
        clickEvent = 4,
        dismissEvent = 8
    };

    enum class Category
    {
        All = 0,
        Account = 1,
        System = 2 // everything but account items
    };

    struct Audience
    {
        juce::StringArray platforms; // empty: every platform
        juce::String minVer, maxVer;
    };

    struct Client
    {
        juce::String platform, appVersion;
        juce::int64 now = 0; // 0: read the clock
    };

    struct Item
    {
        juce::String id;
        Source source = Source::System;
        juce::String icon { "info" };
        juce::String title, body;
        juce::String ctaLabel, ctaAction, ctaUrl;
        juce::String linkLabel, linkAction;
        bool important = false;
        bool pinned = false;
        juce::int64 startsAt = 0, expiresAt = 0, createdAt = 0, receivedAt = 0;
        Audience audience;
        State state = State::New;
        int sentEvents = 0;
        bool toasted = false;
    };

    using Clock = std::function<juce::int64()>; // Unix seconds

    // An empty file: nothing is loaded or saved. The clock is for tests; empty = the system clock.
    explicit NotificationCenter (const juce::File& storeFile, Clock clock = {});
    ~NotificationCenter() override;

    Client getClient() const;
    std::vector<Item> visibleItems (Category category, bool includeDismissed) const;
    int unreadCount (Category category) const;
    std::vector<Item> takeToasts();

    void upsertLocal (const Item& item);
    void postUpdateNotice (bool available, bool mandatory, const juce::String& version, const juce::String& summary);

    void markSeen (const juce::StringArray& ids);
    void markRead (const juce::String& id);
    void markAllRead (Category category);
    void markClicked (const juce::String& id);
    void dismissItem (const juce::String& id);

    static bool isAllowedCta (const juce::String& action, const juce::String& argument);
    static bool isAllowedUrl (const juce::String& url);
    static int compareVersions (const juce::String& a, const juce::String& b);

    void mergeServerItems (const juce::var& items, juce::int64 rev);
    void mergeAccountItems (const juce::var& items);

    // The exchange side: the "notif" part of a request, and the "notifications" part of a reply.
    juce::var buildSessionRequest();
    void applySessionNotifications (const juce::var& notifications, bool ok);
    void startFetch();

    void setClientProvider (std::function<Client()> provider);
    void setBaseUrl (const juce::String& base);
    juce::String getBaseUrl() const;
    juce::File getStoreFile() const { return storeFile; }

    std::atomic<bool> liveStudioAvailable { false };

    // What the store holds, for the program's diagnostics and the tests.
    std::vector<Item> storedItems() const;
    juce::int64 getSysRev() const;
    juce::int64 getAcctRev() const;
    juce::int64 getLatestSysRev() const;
    bool isFetchInFlight() const;
    std::map<juce::String, int> pendingEvents() const; // queued and not yet acknowledged
    int tombstoneCount() const;

    const std::shared_ptr<AsyncLifetime> alive = AsyncLifetime::create();

    static constexpr int maxItems = 50;
    static constexpr int maxTombstones = 200;
    static constexpr int maxEventsPerRequest = 50;
    static constexpr juce::int64 maxAgeSeconds = 2592000;

private:
    // What is left of a pruned feed item, so that the feed cannot bring it back as new.
    struct Tombstone
    {
        juce::String id;
        Source source = Source::System;
        State state = State::New;
        int sentEvents = 0;
        bool toasted = false;
        juce::int64 receivedAt = 0;
    };

    struct FetchJob
    {
        NotificationCenter* centre = nullptr;
        std::shared_ptr<AsyncLifetime> alive;
        std::shared_ptr<HttpClient::CancelToken> cancel;
        juce::String baseUrl;
        juce::int64 revision = 0;
    };

    juce::int64 nowSeconds() const;
    static Item parseItem (const juce::var& object, Source source);
    void recordEvents (Item& item, int bits);
    void prune (juce::int64 now);
    void mergeFeed (const juce::var& items, Source source, juce::int64 rev);
    void load();
    void save();
    juce::var storeObject() const;
    void restoreFromTombstone (Item& item);
    template <typename Change>
    void changeState (const juce::String& id, Change&& change);

    static void fetchRun (FetchJob job);
    void onFetched (const juce::var& result, juce::int64 revision);

    const juce::File storeFile;
    const Clock clock;

    mutable juce::CriticalSection lock; // recursive; guards everything below
    std::function<Client()> clientProvider;
    std::vector<Item> items;
    std::deque<Tombstone> tombstones;
    juce::int64 sysRev = 0, acctRev = 0, latestSysRev = -1;
    bool fullSyncDone = false, fetchInFlight = false;
    juce::String baseUrl;
    std::map<juce::String, int> newEvents, outbox;
    std::map<juce::String, int> lastSent; // what the request under way carries
    juce::uint64 saveSequence = 0;

    std::mutex writeMutex; // one writer at a time, newest snapshot wins
    juce::uint64 writtenSequence = 0;

    const std::shared_ptr<HttpClient::CancelToken> fetchCancel = std::make_shared<HttpClient::CancelToken>();

    JUCE_DECLARE_NON_COPYABLE (NotificationCenter)
};
