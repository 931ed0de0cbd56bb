/*
 * Drives the status exchange through its registered callbacks against a local server: the JSON it
 * posts, how it hands over good and bad replies, how its interval grows after failures and how it
 * stops. Callbacks are registered under an owner's address, and the same address clears them. With
 * a single owner, registering starts the exchange thread and clearing ends it. The last test runs
 * a real notification centre from both sides at once.
 */
#include "LocalExchangeService.h"
#include "MessagePump.h"
#include "TestEnv.h"
#include "TestWebServer.h"
#include "services/NotificationCenter.h"
#include "services/StatusExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>


using mireltest::pumpUntil;
using mireltest::TestWebServer;

namespace
{
const std::string sessionPath = "/api/v1/session";

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// What one owner's callbacks saw.
struct Seen
{
    // Guards the two vectors, which the callbacks fill while the test polls appliedCount. The
    // tests read them without the lock only after clearCallbacks has returned.
    std::mutex mutex;
    std::vector<std::pair<juce::String, bool>> applied; // notifications as JSON, ok
    std::vector<int> presetRevisions;
    // Counts the calls of the three callbacks that capture this object; client is not counted.
    std::atomic<int> calls { 0 };

    // The lambdas hold a pointer to this object, so it has to outlive their registration.
    statusexchange::Callbacks callbacks()
    {
        statusexchange::Callbacks c;
        c.client = [] {
            auto* o = new juce::DynamicObject();
            o->setProperty ("platform", "Linux");
            return juce::var (o);
        };
        c.buildNotificationRequest = [this] {
            ++calls;
            auto* o = new juce::DynamicObject();
            o->setProperty ("sys_rev", 1);
            return juce::var (o);
        };
        c.applyNotifications = [this] (const juce::var& n, bool ok) {
            ++calls;
            const std::lock_guard<std::mutex> lock (mutex);
            // The single-line form lets a test compare the value as text. A failed exchange shows
            // up here as the text null with ok false.
            applied.emplace_back (juce::JSON::toString (n, true), ok);
        };
        c.presetRevision = [this] (int rev) {
            ++calls;
            const std::lock_guard<std::mutex> lock (mutex);
            presetRevisions.push_back (rev);
        };
        return c;
    }

    size_t appliedCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return applied.size();
    }
};

class StatusExchangeTest : public ::testing::Test
{
protected:
    mireltest::LocalExchangeService service;
    TestWebServer& server = service.server;
};
} // namespace

TEST_F (StatusExchangeTest, ExchangesHandTheReplyToTheCallbacks)
{
    server.reply (sessionPath, { 200, R"({"notifications": {"sys_rev": 4}, "presets": {"rev": 7}})" });
    Seen seen;
    int owner = 0;
    EXPECT_FALSE (statusexchange::isExchangeThreadRunning());
    statusexchange::registerCallbacks (&owner, seen.callbacks());
    EXPECT_TRUE (statusexchange::isExchangeThreadRunning());
    ASSERT_TRUE (server.waitForRequests (sessionPath, 1, 3000));
    // The server has the request before its reply reaches the callbacks, so the test also waits
    // for the first applied entry.
    ASSERT_TRUE (pumpUntil ([&] { return seen.appliedCount() >= 1; }));
    statusexchange::clearCallbacks (&owner);
    EXPECT_FALSE (statusexchange::isExchangeThreadRunning());

    const auto request = server.requests().front();
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.headers.at ("content-type"), "application/json");
    // Each builder callback supplies one member of the body: client's answer goes under "client"
    // and that of buildNotificationRequest under "notif".
    EXPECT_EQ (request.body, R"({"client": {"platform": "Linux"}, "notif": {"sys_rev": 1}})");
    // The callback receives what is inside the reply's notifications member, without the wrapper
    // around it.
    EXPECT_EQ (seen.applied.front(), std::make_pair (juce::String (R"({"sys_rev": 4})"), true));
    EXPECT_EQ (seen.presetRevisions, std::vector<int> ({ 7 }));
}

TEST_F (StatusExchangeTest, FailuresAreReportedAndBackedOff)
{
    struct Case
    {
        const char* name;
        TestWebServer::Reply reply;
    };
    // The first body is well formed, so its status of 500 alone has to make it a failure. The
    // others arrive with status 200 and fail on their content, the array even though it is valid
    // JSON.
    const Case cases[] = {
        { "server error", { 500, R"({"notifications": {"sys_rev": 4}})" } },
        { "not JSON", { 200, "<html>" } },
        { "truncated", { 200, R"({"notifications": {"sys_)" } },
        { "an array", { 200, "[]" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.reply (sessionPath, c.reply);
        Seen seen;
        int owner = 0;
        const auto before = server.requestCount (sessionPath);
        statusexchange::registerCallbacks (&owner, seen.callbacks());
        ASSERT_TRUE (pumpUntil ([&] { return seen.appliedCount() >= 1; }));
        statusexchange::clearCallbacks (&owner);
        // A failure is reported through applyNotifications as well, so an owner hears of every
        // outcome there, while presetRevision is left alone.
        EXPECT_EQ (seen.applied.front(), std::make_pair (juce::String ("null"), false));
        EXPECT_TRUE (seen.presetRevisions.empty());
        EXPECT_EQ (server.requestCount (sessionPath), before + 1);
    }

    // Intervals after failures: 600, 1200, 1200 ms (from 300 ms).
    server.reply (sessionPath, { 503, "" });
    Seen seen;
    int owner = 0;
    statusexchange::registerCallbacks (&owner, seen.callbacks());
    std::vector<double> times;
    // Each check adds at most one time, taken when the pump notices the callback and not when it
    // ran, so the intervals are compared with a tolerance. Four times give three intervals, 600 +
    // 1200 + 1200 = 3000 ms, which leaves ample room in the 8000 ms limit.
    ASSERT_TRUE (pumpUntil (
        [&] {
            if (seen.appliedCount() > times.size())
                times.push_back (nowMs());
            return times.size() >= 4;
        },
        8000));
    statusexchange::clearCallbacks (&owner);
    EXPECT_NEAR (times[1] - times[0], 600.0, 150.0);
    EXPECT_NEAR (times[2] - times[1], 1200.0, 150.0);
    EXPECT_NEAR (times[3] - times[2], 1200.0, 150.0);
}

TEST_F (StatusExchangeTest, ClearingDuringASlowExchangeReturnsPromptly)
{
    TestWebServer::Reply hang;
    hang.hang = true;
    server.reply (sessionPath, hang);
    Seen seen;
    int owner = 0;
    statusexchange::registerCallbacks (&owner, seen.callbacks());
    ASSERT_TRUE (server.waitForRequests (sessionPath, 1, 3000));

    // The server already has the request, so clearing happens in the middle of an exchange and has
    // to give up the pending reply to stay within 300 ms.
    const auto start = nowMs();
    statusexchange::clearCallbacks (&owner);
    EXPECT_LT (nowMs() - start, 300.0);
    // Building the request has already been counted, so this is at least 1. Any callback that
    // still ran after clearing would make the two readings differ.
    const int calls = seen.calls.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (700));
    EXPECT_EQ (seen.calls.load(), calls);
    EXPECT_FALSE (statusexchange::hasCallbacks (&owner));
}

TEST_F (StatusExchangeTest, TheExchangeThreadAndTheMessageThreadShareOneCentre)
{
    server.reply (sessionPath, { 200, R"({"notifications": {"sys_rev": 2, "account": [{"id": "a", "title": "A", "priority": "important"}]}})" });
    server.reply ("/api/v1/notifications", { 200, R"({"ok": true, "items": [{"id": "s", "title": "S"}]})" });
    // Small values pack many exchanges into the 1500 ms below, so they overlap with the calls made
    // on this thread.
    statusexchange::setTiming ({ 10, 20, 20 });

    NotificationCenter centre (mireltest::testHome().getChildFile ("shared/notifications.json"));
    centre.setBaseUrl (server.baseUrl());
    int owner = 0;
    statusexchange::Callbacks callbacks;
    // Both lambdas refer to centre, which must therefore exist until clearCallbacks has returned.
    callbacks.buildNotificationRequest = [&] { return centre.buildSessionRequest(); };
    callbacks.applyNotifications = [&] (const juce::var& n, bool ok) { centre.applySessionNotifications (n, ok); };
    statusexchange::registerCallbacks (&owner, callbacks);

    const auto end = nowMs() + 1500;
    int rounds = 0;
    while (nowMs() < end)
    {
        centre.markRead ("a");
        centre.markClicked ("s");
        centre.takeToasts();
        centre.visibleItems (NotificationCenter::Category::All, false);
        NotificationCenter::Item local;
        // The ids local:0 to local:2 come round again every three passes, so upsertLocal keeps
        // meeting ids it was given before: pass 4 brings local:1 with the title 4.
        local.id = "local:" + juce::String (rounds % 3);
        local.title = juce::String (rounds);
        centre.upsertLocal (local);
        // Passing true makes the call return when the queue is empty, so this drains the pending
        // messages without blocking the loop.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ++rounds;
    }
    statusexchange::clearCallbacks (&owner);
    // A notification fetch can outlast the exchanges, so the pump goes on until the centre has
    // none in flight, before the centre is read and destroyed.
    pumpUntil ([&] { return ! centre.isFetchInFlight(); });
    EXPECT_GE (server.requestCount (sessionPath), 3u);
    EXPECT_EQ (centre.getSysRev(), 2);
}
