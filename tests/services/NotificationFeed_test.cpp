/*
 * Drives a NotificationCenter through the session exchange and the feed fetch that can follow it,
 * against a test HTTPS server. A test seeds items, calls buildSessionRequest() to see what would
 * be sent, then hands a reply and a success flag to applySessionNotifications(). That call settles
 * the events of the last built request and, when the reply announces a new system revision, starts
 * an asynchronous fetch, so those tests pump the message loop before they check the result. The
 * store file is the state that outlives a centre; some tests fill it beforehand or read it back
 * through a second centre.
 */
#include "services/JsonWriter.h"
#include "services/NotificationCenter.h"
#include "MessagePump.h"
#include "TestEnv.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>



using NC = NotificationCenter;
using mireltest::pumpFor;
using mireltest::pumpUntil;
using mireltest::TestWebServer;

namespace
{
// A parse failure is reported with the text but does not end the test: the ASSERT macros return
// without a value, so they cannot be used in a function that returns one.
juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

struct Counter : juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};

// Keeps the order of the request, so tests can check the sending order as well. A request without
// "events" gives an empty list, since getArray() returns null for a missing property.
juce::StringArray eventIds (const juce::var& request)
{
    juce::StringArray ids;
    if (auto* events = request["events"].getArray())
        for (const auto& e : *events)
            ids.add (e["id"].toString());
    return ids;
}

const std::string feedPath = "/api/v1/notifications";

// GoogleTest builds a new fixture for each test, so the server and its request counts start
// afresh. The store path and the certificate authority set on HttpClient are shared between tests
// and have to be reset by hand.
class NotificationFeedTest : public ::testing::Test
{
protected:
    TestWebServer server { TestWebServer::Kind::https };
    juce::File store = mireltest::testHome().getChildFile (".config/Mirel Studio/notifications.json");

    void SetUp() override
    {
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        store.getParentDirectory().deleteRecursively();
    }
    void TearDown() override { HttpClient::setTestCertificateAuthority ({}); }

    // Centres made within one test use the same store file, so a later one starts from what an
    // earlier one saved.
    std::unique_ptr<NC> make (bool withBase = true)
    {
        auto c = std::make_unique<NC> (store);
        if (withBase)
            c->setBaseUrl (server.baseUrl());
        return c;
    }

    // A centre holding system items "s1", "s2" at revision 1 and account item "a1".
    std::unique_ptr<NC> withItems()
    {
        auto c = make();
        c->mergeServerItems (json (R"([{"id": "s1", "title": "S1"}, {"id": "s2", "title": "S2"}])"), 1);
        c->mergeAccountItems (json (R"([{"id": "a1", "title": "A1"}])"));
        return c;
    }
};
} // namespace

TEST_F (NotificationFeedTest, EventsTravelUntilASuccessfulExchangeAcknowledgesThem)
{
    auto c = withItems();
    c->markRead ("s1");

    auto request = c->buildSessionRequest();
    // Marking as read also sets "seen", so one call yields both flags. "full" is sent until an
    // exchange has succeeded.
    EXPECT_EQ (writeJson (request, JsonLayout::oneLine),
               R"({"sys_rev": 1, "acct_rev": 0, "full": true, "events": [{"id": "s1", "seen": 1, "read": 1}]})");

    // Recorded while the exchange runs: not part of it, sent next whatever the outcome.
    c->dismissItem ("a1");
    c->applySessionNotifications ({}, false);
    request = c->buildSessionRequest();
    // The failed exchange acknowledged nothing, so s1 goes out again. Ids come out sorted, not in
    // the order of recording: a1 was dismissed after s1 was read, yet stands first.
    EXPECT_EQ (eventIds (request), juce::StringArray ({ "a1", "s1" }));
    EXPECT_EQ ((int) request["events"][0]["dismiss"], 1);
    EXPECT_TRUE ((bool) request["full"]);

    // Recorded after the request with a1 and s1 was built, so the success below clears those two
    // and leaves s2 pending. Building a request fixes what the next success acknowledges.
    c->markClicked ("s2");
    c->applySessionNotifications (json (R"({"sys_rev": 1, "acct_rev": 5})"), true);
    request = c->buildSessionRequest();
    EXPECT_EQ (eventIds (request), juce::StringArray ({ "s2" }));
    EXPECT_FALSE (request.hasProperty ("full"));
    EXPECT_EQ ((int) request["acct_rev"], 0); // no "account": the account revision stays
    c->applySessionNotifications (juce::var(), true);
    EXPECT_TRUE (c->pendingEvents().empty());
    EXPECT_FALSE (c->buildSessionRequest().hasProperty ("events"));
}

TEST_F (NotificationFeedTest, AtMostFiftyEventsGoOutAndTheRestWait)
{
    juce::String pending;
    // The padding makes text order equal number order, id00 to id59. Without it id10 would sort
    // before id2 and the split would not fall at id50.
    for (int i = 0; i < 60; ++i)
        pending << (i > 0 ? ", " : "") << "\"id" << juce::String (i).paddedLeft ('0', 2) << "\": 1";
    // SetUp() removed this directory, and the file has to be in place before make() for the centre
    // to start with 60 pending events.
    store.getParentDirectory().createDirectory();
    store.replaceWithText ("{\"pending_events\": {" + pending + "}}");

    auto c = make();
    auto first = eventIds (c->buildSessionRequest());
    ASSERT_EQ (first.size(), 50);
    EXPECT_EQ (first[0], "id00");
    EXPECT_EQ (first[49], "id49");
    c->applySessionNotifications (json ("{}"), true);

    const auto second = eventIds (c->buildSessionRequest());
    ASSERT_EQ (second.size(), 10);
    EXPECT_EQ (second[0], "id50");
    c->applySessionNotifications (json ("{}"), true);
    EXPECT_TRUE (c->pendingEvents().empty());
}

TEST_F (NotificationFeedTest, AccountItemsComeWithTheReply)
{
    auto c = withItems();
    c->applySessionNotifications (
        json (R"({"sys_rev": 1, "acct_rev": 9, "account": [{"id": "a1", "title": "A1"}, {"id": "a2", "title": "A2", "read": true}]})"),
        true);
    EXPECT_EQ (c->getAcctRev(), 9);
    const auto items = c->storedItems();
    // The account list replaces the old one instead of adding to it, so a1 is not doubled: s1 and
    // s2 plus a1 and a2 make 4.
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[3].id, "a2");
    EXPECT_EQ (items[3].state, NC::State::Read);
    // A read state that came from the server is not echoed back to it as an event.
    EXPECT_EQ (c->pendingEvents().count ("a2"), 0u);

    // A missing or odd notifications part only acknowledges.
    for (const auto& odd : { juce::var(), json ("[1]"), juce::var ("text") })
    {
        c->applySessionNotifications (odd, true);
        EXPECT_EQ (c->getAcctRev(), 9);
        EXPECT_EQ (c->storedItems().size(), 4u);
    }
    EXPECT_FALSE (c->isFetchInFlight());
    EXPECT_EQ (server.requestCount (feedPath), 0u);
}

TEST_F (NotificationFeedTest, ANewRevisionFetchesMergesAndBroadcastsOnce)
{
    server.reply (feedPath, { 200, R"({"ok": true, "items": [{"id": "s9", "title": "New"}, {"id": "s1", "title": "Again"}]})" });
    auto c = withItems();
    c->markRead ("s1");
    Counter counter;
    c->addChangeListener (&counter);
    // ChangeBroadcaster delivers its messages asynchronously, so those from the setup may still be
    // queued. They are drained before the reset, or they would be counted along with the merge.
    pumpFor (50);
    counter.changes = 0;

    c->applySessionNotifications (json (R"({"sys_rev": 1})"), true); // same revision
    EXPECT_FALSE (c->isFetchInFlight());

    c->applySessionNotifications (json (R"({"sys_rev": 4})"), true);
    EXPECT_TRUE (c->isFetchInFlight());
    c->applySessionNotifications (json (R"({"sys_rev": 4})"), true); // one fetch at a time
    ASSERT_TRUE (pumpUntil ([&] { return c->getSysRev() == 4; }));
    // Gives a surplus broadcast or a second request time to show up before the counts are checked.
    pumpFor (50);

    EXPECT_FALSE (c->isFetchInFlight());
    EXPECT_EQ (server.requestCount (feedPath), 1u);
    EXPECT_EQ (server.requests().back().query, "rev=4");
    const auto items = c->storedItems();
    // The feed replaces the system items as a set: s2 is absent from it and goes, s9 arrives, and
    // a1 is left alone, which makes 3. s1 takes the new title but keeps its local read state.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, "a1");
    EXPECT_EQ (items[1].id, "s9");
    EXPECT_EQ (items[2].title, "Again");
    EXPECT_EQ (items[2].state, NC::State::Read);
    EXPECT_EQ (counter.changes, 1);
    // The centre is declared before the counter and so outlives it; left registered, it would hold
    // a dangling pointer.
    c->removeChangeListener (&counter);

    // Without a base address nothing is fetched.
    auto offline = make (false);
    offline->applySessionNotifications (json (R"({"sys_rev": 8})"), true);
    EXPECT_FALSE (offline->isFetchInFlight());
    EXPECT_EQ (offline->getLatestSysRev(), 8);
}

TEST_F (NotificationFeedTest, BadFeedRepliesChangeNothingButTheFlag)
{
    const auto base = server.baseUrl().toStdString();
    TestWebServer plain (TestWebServer::Kind::http);
    plain.reply (feedPath, { 200, R"({"ok": true, "items": []})" });

    struct Case
    {
        const char* name;
        TestWebServer::Reply reply;
        // True when the reply counts as a feed, so the centre moves to revision 2 even if it held
        // no usable item.
        bool merged;
    };
    // Acceptance depends on the body, which must be a JSON object with the boolean true as "ok",
    // and not on the status: a 500 with such a body is merged. The padded body has over 1,100,000
    // characters, above the 1,048,576 bytes of a mebibyte.
    const Case cases[] = {
        { "truncated", { 200, R"({"ok": true, "items": [{"id": "x", "ti)" }, false },
        { "ok false", { 200, R"({"ok": false, "items": []})" }, false },
        { "ok as text", { 200, R"({"ok": "true", "items": []})" }, false },
        { "ok as number", { 200, R"({"ok": 1, "items": []})" }, false },
        { "an array", { 200, R"([{"ok": true}])" }, false },
        { "not JSON", { 200, "<html>busy</html>", "text/html" }, false },
        { "too deep", { 200, std::string (100000, '[') }, false },
        { "over a mebibyte", { 200, R"({"ok": true, "items": [], "pad": ")" + std::string (1100000, 'p') + "\"}" }, false },
        { "redirect to http", { 302, "", "text/plain", 0, false, plain.baseUrl().toStdString() + feedPath }, false },
        { "error status with a good body", { 500, R"({"ok": true, "items": [{"id": "s7", "title": "S7"}]})" }, true },
        { "items of the wrong type", { 200, R"({"ok": true, "items": {"id": "s8"}})" }, true },
        { "wrong member types", { 200, R"({"ok": true, "items": [{"id": ["x"], "title": {"a": 1}}, 5, null]})" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.reply (feedPath, c.reply);
        auto centre = withItems();
        // The server serves all cases and its count keeps growing, so each case measures from its
        // own start.
        const auto before = server.requestCount (feedPath);
        centre->applySessionNotifications (json (R"({"sys_rev": 2})"), true);
        ASSERT_TRUE (pumpUntil ([&] { return ! centre->isFetchInFlight(); }));
        EXPECT_EQ (server.requestCount (feedPath), before + 1);
        EXPECT_EQ (centre->getSysRev(), c.merged ? 2 : 1);
        if (! c.merged)
        {
            EXPECT_EQ (centre->storedItems().size(), 3u);
        }
        // The next reply that still announces the new revision tries again.
        if (! c.merged)
        {
            // The held revision is still 1 and the reply announces 2, so a second fetch starts.
            // This relies on the failed one having cleared the in-flight flag.
            centre->applySessionNotifications (json (R"({"sys_rev": 2})"), true);
            EXPECT_TRUE (pumpUntil ([&] { return ! centre->isFetchInFlight(); }));
            EXPECT_EQ (server.requestCount (feedPath), before + 2);
        }
    }
    EXPECT_EQ (plain.requestCount (feedPath), 0u);
}

TEST_F (NotificationFeedTest, AReplyAfterTheCentreIsGoneIsDropped)
{
    TestWebServer::Reply slow { 200, R"({"ok": true, "items": [{"id": "late", "title": "Late"}]})" };
    slow.delayMs = 400;
    server.reply (feedPath, slow);
    {
        auto c = withItems();
        c->applySessionNotifications (json (R"({"sys_rev": 3})"), true);
        // Makes sure the request is under way, so that the closing brace destroys the centre while
        // the reply is still outstanding.
        ASSERT_TRUE (server.waitForRequests (feedPath, 1, 3000));
    }
    // Outlasts the 400 ms delay, so the reply has time to arrive with no centre to take it.
    pumpFor (800);
    auto again = make();
    // Revision 1 was saved by withItems(); a late merge would have left 3 in the store.
    EXPECT_EQ (again->getSysRev(), 1);
    for (const auto& item : again->storedItems())
        EXPECT_NE (item.id, "late");
}
