/*
 * Runs one background thread that posts a status request for each registered owner when it falls
 * due and hands the reply to that owner's callbacks. The entries, the schedule and the mark of the
 * running owner are shared under one mutex, which the thread releases during the network call.
 * Registering starts the thread if there is none; clearing the last owner ends it. A second mutex
 * covers starting and stopping and is taken before the first wherever both are held.
 */
#include "services/StatusExchange.h"
#include "LifecycleTrace.h"
#include "services/ServiceAddress.h"
#include "services/HttpClient.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace statusexchange
{
namespace
{
using Clock = std::chrono::steady_clock;

struct Entry
{
    Callbacks callbacks;
    Clock::time_point due;
    int failures = 0;
    // Changes with every registration, so run can tell that an owner registered anew while its
    // exchange was under way.
    juce::uint64 generation = 0;
};

struct Exchange
{
    std::mutex lifecycleMutex; // starting and stopping the thread
    std::mutex mutex;          // everything below
    std::condition_variable changed;
    std::map<const void*, Entry> entries;
    Timing timing;
    juce::uint64 nextGeneration = 1;
    bool stopping = false;
    // The owner whose exchange is under way, or null; clearCallbacks waits for it to change.
    const void* running = nullptr;
    std::shared_ptr<HttpClient::CancelToken> runningCancel;
    std::thread thread;
};

// Never destroyed: a thread still registered at exit must not take the process down with it.
Exchange& exchange()
{
    static auto* e = new Exchange();
    return *e;
}

juce::var defaultClient()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("platform", "Linux");
    o->setProperty ("version", JUCE_APPLICATION_VERSION_STRING);
    return juce::var (o);
}

bool exchangeOnce (const Callbacks& callbacks, const std::shared_ptr<HttpClient::CancelToken>& cancel)
{
    auto* body = new juce::DynamicObject();
    body->setProperty ("client", callbacks.client ? callbacks.client() : defaultClient());
    body->setProperty ("notif", callbacks.buildNotificationRequest ? callbacks.buildNotificationRequest()
                                                                   : juce::var (new juce::DynamicObject()));

    HttpClient::Request request;
    request.method = "POST";
    request.url = apiBaseUrl() + "/api/v1/session";
    request.setJsonBody (writeJson (juce::var (body), JsonLayout::oneLine));
    request.connectTimeoutMs = 10000;
    request.totalTimeoutMs = 30000;
    request.maxRedirects = 3;
    request.redirectMayChangeHost = false;
    request.maxBodyBytes = 1024 * 1024;
    request.cancel = cancel;

    const auto response = HttpClient::send (request);
    juce::var reply;
    // A cancel that arrives after the response still turns it into a failure, so a late reply is
    // not applied.
    const bool ok = response.isSuccessStatus() && ! cancel->isCancelled()
                    && parseJsonSafely (response.body, reply).wasOk() && reply.getDynamicObject() != nullptr;

    // Called after a failure too, with a void value and ok false, so that an owner can take back
    // what it put into the request.
    if (callbacks.applyNotifications)
        callbacks.applyNotifications (ok ? reply.getProperty ("notifications", {}) : juce::var(), ok);

    if (ok && callbacks.presetRevision)
    {
        const auto presets = reply.getProperty ("presets", {});
        if (auto* o = presets.getDynamicObject(); o != nullptr && o->hasProperty ("rev"))
            callbacks.presetRevision (jsonInt (presets, "rev", 0));
    }
    return ok;
}

// The thread's loop: pick the entry due first, wait for it, run it unlocked, then set its next
// time. Every wake-up starts again from the search, because entries may have come or gone.
void run()
{
    auto& e = exchange();
    std::unique_lock<std::mutex> lock (e.mutex);
    while (! e.stopping)
    {
        auto next = e.entries.end();
        for (auto it = e.entries.begin(); it != e.entries.end(); ++it)
            if (next == e.entries.end() || it->second.due < next->second.due)
                next = it;
        if (next == e.entries.end())
        {
            e.changed.wait (lock);
            continue;
        }
        if (const auto due = next->second.due; Clock::now() < due)
        {
            // A copy: the entry may be erased while the thread waits.
            e.changed.wait_until (lock, due);
            continue;
        }

        const auto owner = next->first;
        const auto generation = next->second.generation;
        // Copied because the entry may be replaced or erased as soon as the mutex is released.
        const auto callbacks = next->second.callbacks;
        auto cancel = std::make_shared<HttpClient::CancelToken>();
        e.running = owner;
        e.runningCancel = cancel;
        lock.unlock();

        const bool ok = exchangeOnce (callbacks, cancel);

        lock.lock();
        // Cleared under the mutex before the notification, so a waiting clearCallbacks finds its
        // condition met.
        e.running = nullptr;
        e.runningCancel.reset();
        e.changed.notify_all();

        auto entry = e.entries.find (owner);
        // The owner has gone or registered again; a new registration already has its own first
        // delay, which must not be overwritten.
        if (entry == e.entries.end() || entry->second.generation != generation)
            continue;
        auto& s = entry->second;
        s.failures = ok ? 0 : juce::jmin (s.failures + 1, 16);
        juce::int64 interval = e.timing.intervalMs;
        // With 10 and 60 minutes, one failure gives 20, two give 40, and three give 80, which is
        // cut to 60. A success returns to 10.
        for (int i = 0; i < s.failures && interval < e.timing.longestIntervalMs; ++i)
            interval *= 2;
        // The jmax keeps a longest interval set below the normal one from shortening it.
        interval = juce::jmin<juce::int64> (interval, juce::jmax (e.timing.intervalMs, e.timing.longestIntervalMs));
        s.due = Clock::now() + std::chrono::milliseconds (interval);
    }
}
} // namespace

Timing defaultTiming()
{
    return {};
}

void setTiming (Timing timing)
{
    auto& e = exchange();
    const std::lock_guard<std::mutex> lock (e.mutex);
    // Times already set stay as they are; the new values count from the next registration or
    // finished exchange.
    e.timing = timing;
}

void registerCallbacks (const void* owner, Callbacks callbacks)
{
    auto& e = exchange();
    {
        const std::lock_guard<std::mutex> life (e.lifecycleMutex);
        {
            const std::lock_guard<std::mutex> lock (e.mutex);
            // Registering an owner again replaces its callbacks and restarts its schedule.
            auto& entry = e.entries[owner];
            entry.callbacks = std::move (callbacks);
            entry.failures = 0;
            entry.generation = e.nextGeneration++;
            entry.due = Clock::now() + std::chrono::milliseconds (e.timing.firstDelayMs);
            // clearCallbacks leaves this set when it ends the thread; a new one would otherwise
            // return at once.
            e.stopping = false;
        }
        e.changed.notify_all();
        if (! e.thread.joinable())
            e.thread = std::thread (run);
    }
    lifecycle::note ("status exchange callbacks registered");
}

void clearCallbacks (const void* owner)
{
    auto& e = exchange();
    bool erased = false;
    {
        const std::lock_guard<std::mutex> life (e.lifecycleMutex);
        std::thread ending;
        {
            std::unique_lock<std::mutex> lock (e.mutex);
            erased = e.entries.erase (owner) > 0;
            // A callback may clear its own owner. Waiting for the running exchange, or joining,
            // would then make the thread wait for itself, so it is detached instead.
            const bool onExchangeThread = std::this_thread::get_id() == e.thread.get_id();
            if (! onExchangeThread)
            {
                if (e.running == owner && e.runningCancel != nullptr)
                    e.runningCancel->cancel();
                // The wait releases the mutex, which run needs to mark the exchange as ended.
                e.changed.wait (lock, [&] { return e.running != owner; });
            }
            if (e.entries.empty() && e.thread.joinable())
            {
                e.stopping = true;
                e.changed.notify_all();
                ending = std::move (e.thread);
                if (onExchangeThread)
                    ending.detach();
            }
        }
        // Joined after the mutex is released, since run must take it to see stopping.
        // lifecycleMutex is still held, so no new thread starts meanwhile.
        if (ending.joinable())
            ending.join();
    }
    if (erased)
        lifecycle::note ("status exchange callbacks cleared");
}

bool hasCallbacks (const void* owner)
{
    auto& e = exchange();
    const std::lock_guard<std::mutex> lock (e.mutex);
    return e.entries.count (owner) > 0;
}

bool isExchangeThreadRunning()
{
    auto& e = exchange();
    // The thread object is guarded by this mutex, so the call blocks while clearCallbacks is
    // joining.
    const std::lock_guard<std::mutex> life (e.lifecycleMutex);
    return e.thread.joinable();
}
} // namespace statusexchange
