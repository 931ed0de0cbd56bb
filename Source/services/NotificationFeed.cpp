// The notification centre's side of the periodic exchange, and the fetch of the system feed.
#include "services/JsonFields.h"
#include "services/NotificationCenter.h"

// Moves new events into the outbox and builds the request from it. lastSent records exactly the
// bits that went out, and applySessionNotifications settles the outbox against that record, so a
// second build before the reply would replace it.
juce::var NotificationCenter::buildSessionRequest()
{
    const juce::ScopedLock sl (lock);
    // Bits are OR-ed, so an id already waiting with "seen" that now gains "read" stays one entry
    // and reports both.
    for (const auto& [id, bits] : newEvents)
        outbox[id] |= bits;
    newEvents.clear();

    auto* request = new juce::DynamicObject();
    request->setProperty ("sys_rev", sysRev);
    request->setProperty ("acct_rev", acctRev);
    if (! fullSyncDone)
        request->setProperty ("full", true);

    lastSent.clear();
    juce::Array<juce::var> events;
    for (const auto& [id, bits] : outbox)
    {
        // Entries past the limit stay in the outbox and are absent from lastSent, so a later
        // request carries them.
        if (events.size() >= maxEventsPerRequest)
            break;
        auto* event = new juce::DynamicObject();
        event->setProperty ("id", id);
        if ((bits & seenEvent) != 0)
            event->setProperty ("seen", 1);
        if ((bits & readEvent) != 0)
            event->setProperty ("read", 1);
        if ((bits & clickEvent) != 0)
            event->setProperty ("click", 1);
        if ((bits & dismissEvent) != 0)
            event->setProperty ("dismiss", 1);
        events.add (juce::var (event));
        lastSent[id] = bits;
    }
    if (! events.isEmpty())
        request->setProperty ("events", events);
    return juce::var (request);
}

void NotificationCenter::applySessionNotifications (const juce::var& notifications, bool ok)
{
    juce::int64 announced = -1, held = 0;
    juce::var account;
    bool hasAccount = false;
    {
        const juce::ScopedLock sl (lock);
        if (! ok)
        {
            // After a failure the whole outbox, sent or not, goes back to newEvents, merged with
            // what has arrived there; the next build moves it out again.
            for (const auto& [id, bits] : outbox)
                newEvents[id] |= bits;
            outbox.clear();
            lastSent.clear();
            return;
        }

        // Only what the request carried is acknowledged; the rest waits for the next one.
        for (const auto& [id, bits] : lastSent)
        {
            auto entry = outbox.find (id);
            if (entry == outbox.end())
                continue;
            // Clearing just the sent bits keeps the rest: an entry with seen and click of which
            // seen was sent stays with click.
            entry->second &= ~bits;
            if (entry->second == 0)
                outbox.erase (entry);
        }
        lastSent.clear();

        // Without an object the sent events still count as delivered, but fullSyncDone and the
        // revisions stay unchanged.
        if (notifications.getDynamicObject() == nullptr)
            return;

        fullSyncDone = true;
        held = sysRev;
        latestSysRev = jsonInt64 (notifications, "sys_rev", sysRev);
        announced = latestSysRev;
        const auto announcedAcct = jsonInt64 (notifications, "acct_rev", acctRev);
        hasAccount = notifications.getDynamicObject()->hasProperty ("account");
        // acctRev moves only together with the account data, so the next request does not claim a
        // revision whose items never came.
        if (hasAccount)
        {
            acctRev = announcedAcct;
            account = notifications.getProperty ("account", {});
        }
    }

    if (hasAccount)
        mergeAccountItems (account);
    else
        save();

    if (announced != held)
        startFetch();
}

void NotificationCenter::startFetch()
{
    FetchJob job;
    {
        const juce::ScopedLock sl (lock);
        // One fetch runs at a time, and a negative revision means there is nothing to ask for.
        if (fetchInFlight || baseUrl.isEmpty() || latestSysRev < 0)
            return;
        fetchInFlight = true;
        job = { this, alive, fetchCancel, baseUrl, latestSysRev };
    }
    if (! juce::Thread::launch ([job] { fetchRun (job); }))
    {
        // Without this reset a failed launch would block later fetches.
        const juce::ScopedLock sl (lock);
        fetchInFlight = false;
    }
}

// Runs on the launched thread and works from the job's copies; the centre itself is reached only
// inside runIfAlive on the message thread.
void NotificationCenter::fetchRun (FetchJob job)
{
    HttpClient::Request request;
    request.url = job.baseUrl + "/api/v1/notifications?rev=" + juce::String (job.revision);
    request.connectTimeoutMs = 6000;
    request.totalTimeoutMs = 20000;
    request.maxRedirects = 5;
    request.maxBodyBytes = 1024 * 1024;
    request.cancel = job.cancel;

    const auto response = HttpClient::send (request);
    juce::var result;
    if (response.succeeded() && parseJsonSafely (response.body, result).failed())
        result = juce::var();

    // Posted after a failed fetch too, with a void result, because onFetched has to clear
    // fetchInFlight.
    juce::MessageManager::callAsync ([job, result] {
        job.alive->runIfAlive ([&] { job.centre->onFetched (result, job.revision); });
    });
}

void NotificationCenter::onFetched (const juce::var& result, juce::int64 revision)
{
    {
        const juce::ScopedLock sl (lock);
        fetchInFlight = false;
    }
    const auto ok = result.getProperty ("ok", {});
    // isBool demands a real JSON true; 1 or "true" is refused.
    if (result.getDynamicObject() != nullptr && ok.isBool() && static_cast<bool> (ok))
        mergeServerItems (result.getProperty ("items", {}), revision);
}
