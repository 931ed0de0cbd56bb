/*
 * Runs the preset catalogue against local web servers and files to check which announced revisions
 * are fetched, adopted and cached, and which leave everything as it was. The fixture starts each
 * test from a cache file at revision 2, and a test then announces a revision and pumps the message
 * loop while the fetch runs. Results are read from four places: the snapshot, the cache text, the
 * number of change messages and the requests the server saw. The last test needs no server and
 * works on the cache file alone.
 */
#include "presets/StudioPresetCatalog.h"
#include "services/HttpClient.h"
#include "MessagePump.h"
#include "StoreFiles.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using mireltest::TestWebServer;

namespace
{
const std::string path = "/api/v1/public/studio-presets";

// The exact spacing matters. An adopted catalogue is cached without the space after the colon, so
// comparing the cache with this text also reveals a file that was rewritten with equal values.
std::string catalogue (int rev, const std::string& presets = "[]")
{
    return "{\"rev\": " + std::to_string (rev) + ", \"presets\": " + presets + "}";
}

juce::var json (const juce::String& text)
{
    return juce::JSON::parse (text);
}

// JUCE delivers change messages later, on the message thread, and may merge several into one call.
// The count therefore moves only while a test pumps the loop, and needs no lock.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class StudioPresetCatalogFetch : public ::testing::Test
{
protected:
    // The order matters: the certificate authority must be known before the first https fetch, and
    // the cache must be written before the catalogue is built, because the catalogue reads it on
    // construction.
    void SetUp() override
    {
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        // Each test gets a folder under its own name, so no test sees another's cache.
        cache = mireltest::freshStoreFolder (::testing::UnitTest::GetInstance()->current_test_info()->name())
                    .getChildFile ("studio_presets.json");
        ASSERT_TRUE (cache.replaceWithText (catalogue (2)));
        catalog = std::make_unique<StudioPresetCatalog> (cache);
        catalog->addChangeListener (&changes);
        ASSERT_EQ (catalog->getSnapshot()->rev, 2);
    }

    void TearDown() override
    {
        // A test may have destroyed the catalogue already. Otherwise the listener is removed
        // first, since the counter is declared last and so would be destroyed before the
        // catalogue.
        if (catalog != nullptr)
            catalog->removeChangeListener (&changes);
        catalog.reset();
        HttpClient::setTestCertificateAuthority ({});
    }

    // Announces rev and waits until the fetch has run its course (the request seen and the
    // reply handled or refused).
    void announce (int rev, const juce::String& base, size_t requestsBefore = 0)
    {
        catalog->requestRevision (base, rev);
        // The caller passes the number of requests already seen on this path, so that an earlier
        // request does not end the wait at once.
        mireltest::pumpUntil ([&] { return server.requestCount (path) > requestsBefore; }, 3000);
        // A refused reply sends no message to wait for, so the loop is simply pumped for the whole
        // 300 ms: a condition that stays false runs to its time limit.
        mireltest::pumpUntil ([] { return false; }, 300);
    }

    TestWebServer server { TestWebServer::Kind::https };
    juce::File cache;
    std::unique_ptr<StudioPresetCatalog> catalog;
    ChangeCounter changes;
};
} // namespace

TEST_F (StudioPresetCatalogFetch, NewerRevisionIsAdoptedAndCachedAsOneLine)
{
    // The catalogue comes wrapped in an outer "catalog" object here, while other tests send it
    // bare. Both forms are accepted, and only the inner object goes into the cache.
    server.reply (path, { 200, "{\"catalog\": " + catalogue (3, R"([{"key": "online:warm", "name_vi": "Ấm", "name_en": "Warm"}])") + "}" });
    announce (3, server.baseUrl());
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return changes.count > 0; }, 3000));
    // One message has arrived by now. The extra time would let a second one show up before the
    // count is checked.
    mireltest::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (catalog->getSnapshot()->rev, 3);
    ASSERT_EQ (catalog->getSnapshot()->online.size(), 1u);
    EXPECT_EQ (server.requests().back().query, "rev=3");
    const auto text = cache.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;
    EXPECT_TRUE (text.startsWith ("{\"rev\":3")) << "the inner catalogue object: " << text;

    // The same revision again: no fetch, no change.
    catalog->requestRevision (server.baseUrl(), 3);
    mireltest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (server.requestCount (path), 1u);
    EXPECT_EQ (changes.count, 1);

    // A fresh catalogue reads the cache without a message.
    StudioPresetCatalog again (cache);
    ChangeCounter quiet;
    again.addChangeListener (&quiet);
    mireltest::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (again.getSnapshot()->rev, 3);
    EXPECT_EQ (quiet.count, 0);
    // The counter is destroyed before the catalogue it listens to, so it has to be taken off the
    // list first.
    again.removeChangeListener (&quiet);
}

TEST_F (StudioPresetCatalogFetch, FailedRepliesKeepSnapshotAndCache)
{
    const auto before = cache.loadFileAsString();
    struct Case
    {
        const char* what;
        TestWebServer::Reply reply;
    };
    // The reply declares 1000 bytes but its body has only 64, so the transfer ends short.
    TestWebServer::Reply stall { 200, std::string (64, ' ') };
    stall.declaredLength = 1000;
    stall.hang = false;
    // Apart from "rev 0" and "same rev", the cases offer a revision above 2 or a body broken in
    // one way, so the named flaw alone explains the refusal. The status cases carry a valid
    // catalogue, 1e12 is past the int limit of 2147483647, and the 5 MiB body is valid JSON that
    // is merely too long.
    const Case cases[] = {
        { "404", { 404, catalogue (5) } },
        { "201", { 201, catalogue (5) } },
        { "203", { 203, catalogue (5) } },
        { "bad JSON", { 200, "{\"rev\": 5, \"presets\": [" } },
        { "no presets array", { 200, "{\"rev\": 5, \"presets\": {}}" } },
        { "rev not an integer", { 200, "{\"rev\": 5.5, \"presets\": []}" } },
        { "rev above INT_MAX", { 200, "{\"rev\": 1e12, \"presets\": []}" } },
        { "rev 0", { 200, catalogue (0) } },
        { "same rev", { 200, catalogue (2) } },
        { "5 MiB body", { 200, "{\"rev\": 5, \"presets\": [], \"pad\": \"" + std::string (5 * 1024 * 1024, 'x') + "\"}" } },
        { "broken off", stall },
    };
    size_t seen = 0;
    for (const auto& c : cases)
    {
        server.replyOnce (path, c.reply);
        // Revision 9 is announced in every round, so a failed attempt must leave nothing behind
        // that holds back the next. With two cases done, seen is 2 and the wait ends at the third
        // request.
        announce (9, server.baseUrl(), seen);
        ++seen;
        EXPECT_EQ (catalog->getSnapshot()->rev, 2) << c.what;
        EXPECT_EQ (cache.loadFileAsString(), before) << c.what;
        EXPECT_EQ (changes.count, 0) << c.what;
        EXPECT_EQ (catalog->getWantedRevision(), 0) << c.what;
    }
    // A bad reply is no reason to set the cache aside as broken.
    EXPECT_TRUE (mireltest::brokenCopies (cache).isEmpty());
}

TEST_F (StudioPresetCatalogFetch, StallsEndAtTheDeadlineAndDestructionIsPrompt)
{
    // The body is a valid newer catalogue followed by blanks. At 20 ms a byte the 4000 blanks
    // alone take 80 s, so the transfer is certainly still running when the catalogue is destroyed.
    TestWebServer::Reply trickle { 200, catalogue (5) + std::string (4000, ' ') };
    trickle.dripIntervalMs = 20; // 4 kB at 50 bytes a second outlasts the 20 s limit
    server.reply (path, trickle);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    catalog->requestRevision (server.baseUrl(), 5);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return server.requestCount (path) > 0; }, 3000));
    mireltest::pumpUntil ([] { return false; }, 500);

    const auto destroyStart = juce::Time::getMillisecondCounterHiRes();
    catalog->removeChangeListener (&changes);
    // Destruction has to break off the running transfer. Waiting for its end, or even for the 20 s
    // limit, would go far beyond the 1.5 s allowed below.
    catalog.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - destroyStart, 1500.0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    EXPECT_EQ (cache.loadFileAsString(), juce::String (catalogue (2)));
}

TEST_F (StudioPresetCatalogFetch, RedirectsAreFollowedOnlyWithinTheRules)
{
    const auto base = server.baseUrl();
    const auto hop = [&] (const std::string& from, const std::string& to) {
        TestWebServer::Reply r { 302, "" };
        r.location = to;
        server.reply (from, r);
    };
    // three hops to the catalogue
    hop (path, (base + "/r1").toStdString());
    // This hop uses a relative address and its neighbours absolute ones, so both forms must
    // resolve.
    hop ("/r1", "/r2");
    hop ("/r2", (base + "/r3").toStdString());
    server.reply ("/r3", { 200, catalogue (4) });
    catalog->requestRevision (base, 4);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return changes.count > 0; }, 4000));
    EXPECT_EQ (catalog->getSnapshot()->rev, 4);

    // a fourth hop is refused
    hop ("/r3", (base + "/r4").toStdString());
    server.reply ("/r4", { 200, catalogue (6) });
    // The catalogue path has been requested once by now, hence the 1. The chain now runs through
    // /r1, /r2 and /r3 to /r4, one hop too many.
    announce (6, base, 1);
    mireltest::pumpUntil ([] { return false; }, 500);
    EXPECT_EQ (server.requestCount ("/r4"), 0u);
    EXPECT_EQ (catalog->getSnapshot()->rev, 4);

    // another host, or plain http off this computer: never contacted
    TestWebServer other { TestWebServer::Kind::https };
    other.reply (path, { 200, catalogue (7) });
    // The targets are a second server on another port, plain http to a remote address, and this
    // server's own port under another host name.
    for (const auto& target : { (other.baseUrl() + juce::String (path)).toStdString(), std::string ("http://192.0.2.1/x"),
                                ("https://localhost:" + std::to_string (server.port()) + path) })
    {
        server.replyOnce (path, { 302, "", "application/json", 0, false, target });
        announce (7, base, server.requestCount (path));
        mireltest::pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (catalog->getSnapshot()->rev, 4) << target;
    }
    // An unchanged revision would not prove that nobody was contacted, so the other server's own
    // count is checked.
    EXPECT_EQ (other.requestCount (path), 0u);
}

TEST_F (StudioPresetCatalogFetch, BasesAgainstTheRuleSendNothing)
{
    TestWebServer plain { TestWebServer::Kind::http };
    // This server would hand out a valid newer catalogue, so a base that wrongly passed would show
    // up in both the revision and the request count.
    plain.reply (path, { 200, catalogue (5) });
    const auto port = juce::String (plain.port());
    // The first two hosts only begin like this computer's name or address, the third puts a user
    // name before the host, and the last uses another scheme. Comparing only the start of the
    // address would let some of them through.
    for (const auto& base : { "http://localhost.example:" + port, "http://127.0.0.1.nip.io:" + port,
                              "http://x@127.0.0.1:" + port, juce::String ("ftp://127.0.0.1:") + port })
    {
        catalog->requestRevision (base, 5);
        mireltest::pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (catalog->getSnapshot()->rev, 2) << base;
    }
    EXPECT_EQ (plain.requestCount (path), 0u);

    // plain http to this computer is fine
    catalog->requestRevision (plain.baseUrl(), 5);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return changes.count > 0; }, 3000));
    EXPECT_EQ (catalog->getSnapshot()->rev, 5);
}

TEST_F (StudioPresetCatalogFetch, FileAddressesAreReadWithoutAStatus)
{
    const auto root = cache.getParentDirectory().getChildFile ("served");
    // The folders repeat the path of the web service, because the same path is added to a file
    // base.
    const auto reply = root.getChildFile ("api/v1/public/studio-presets");
    ASSERT_TRUE (reply.getParentDirectory().createDirectory());
    const auto base = juce::URL (root).toString (false);
    ASSERT_TRUE (base.startsWith ("file:")) << base;

    // A damaged file is refused just like a damaged reply. The wanted revision falls back to 0,
    // and the same revision 5 can be requested again once the file is whole.
    ASSERT_TRUE (reply.replaceWithText ("{\"rev\": 5, \"presets\": ["));
    catalog->requestRevision (base, 5);
    mireltest::pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (catalog->getSnapshot()->rev, 2);
    EXPECT_EQ (catalog->getWantedRevision(), 0);

    ASSERT_TRUE (reply.replaceWithText (catalogue (5)));
    catalog->requestRevision (base, 5);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return changes.count > 0; }, 3000));
    EXPECT_EQ (catalog->getSnapshot()->rev, 5);
}

TEST (StudioPresetCatalog, FailedCacheWriteKeepsTheOldFile)
{
    const auto folder = mireltest::freshStoreFolder ("catalog-cache");
    const auto cache = folder.getChildFile ("studio_presets.json");
    ASSERT_TRUE (cache.replaceWithText (catalogue (1)));
    StudioPresetCatalog catalog (cache);
    if (::geteuid() != 0) // root writes a read-only folder anyway
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        // The folder is read-only, not the file, so no new file can be created or renamed into
        // place. EXPECT lets the test go on after a failure, so the next line restores the mode in
        // either case.
        EXPECT_TRUE (catalog.applyCatalogText (json (catalogue (2)), true));
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (catalog.getSnapshot()->rev, 2);
        EXPECT_EQ (cache.loadFileAsString(), juce::String (catalogue (1)));
    }

    // A folder in the cache's place fails the write for root too; the catalogue is adopted all the same.
    const auto taken = mireltest::freshStoreFolder ("catalog-cache-taken").getChildFile ("studio_presets.json");
    // Creating the inner file also creates the folder that bears the cache's name. As that folder
    // is not empty, a file cannot simply be renamed over it.
    ASSERT_TRUE (taken.getChildFile ("inside").create().wasOk());
    StudioPresetCatalog blocked (taken);
    EXPECT_TRUE (blocked.applyCatalogText (json (catalogue (3)), true));
    EXPECT_EQ (blocked.getSnapshot()->rev, 3);
    EXPECT_TRUE (taken.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (taken.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 0) << "no temporary file left";

    // a broken cache reads as the built-in presets
    ASSERT_TRUE (cache.replaceWithText ("{\"rev\": 3,"));
    StudioPresetCatalog fresh (cache);
    EXPECT_EQ (fresh.getSnapshot()->rev, 0);
    EXPECT_EQ (fresh.getSnapshot()->builtins.size(), 17u);
}
