/*
 * Runs CameraLibrary against a local HTTPS server and checks its catalogue fetches and file
 * downloads: what is accepted, which error is said and what lies on disk afterwards. A test builds
 * a catalogue with CatalogText, gives the server its replies and starts a fetch or a download,
 * whose work runs on other threads and whose result is collected by the message loop. So
 * pumpUntil() lets a result arrive, while within() waits without pumping and leaves a finished
 * download uncollected. Downloads go by key, such as "#basic" for the basic set or
 * "bg.sea/landscape" for one variant, and a negative progress means that nothing is held under the
 * key.
 */
#include "CameraLibraryRig.h"
#include "ScopedTmpfs.h"
#include "TestWebServer.h"
#include "WaitFor.h"
#include "platform/JobQueue.h"
#include "services/HttpClient.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using mireltest::CatalogText;
using mireltest::TestWebServer;
using mrcam::CameraLibrary;
using State = CameraLibrary::CatalogState;

const std::string catalogPath = "/api/v1/public/camera-library";

// Said when a reply ended early or its bytes are not the ones the catalogue promised, in size or
// in hash.
juce::String interrupted() { return "The download was interrupted - try again"; }

class CameraLibraryDownloads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server's certificate comes from a test authority, so the client has to be told of it
        // before the first request or the HTTPS connection would be refused.
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        CameraLibrary::setCatalogAddressForTest (server.baseUrl() + catalogPath);
    }

    // Both settings are static and outlive the fixture. Left in place, they would send a later
    // test to a server that is gone.
    void TearDown() override
    {
        CameraLibrary::setCatalogAddressForTest ({});
        HttpClient::setTestCertificateAuthority ({});
    }

    juce::File libraryFolder() const { return temp.folder.getChildFile ("Library"); }

    // The base address is taken from the running server, since its port is known only then.
    // Version 5 is the default; tests that compare versions pass their own.
    CatalogText catalog (juce::int64 version = 5) const
    {
        CatalogText c;
        c.version = version;
        c.baseUrl = server.baseUrl() + "/media/";
        return c;
    }

    // Serves the content under the base address and key.
    void serve (const juce::String& key, const std::string& content, int dripIntervalMs = 0, size_t dripBytes = 1)
    {
        // With a drip interval the content goes out in pieces of dripBytes. 100000 bytes in pieces
        // of 1000 every 50 ms are 100 pieces and take about five seconds, long enough to act in
        // the middle of a download.
        TestWebServer::Reply reply { 200, content, "application/octet-stream" };
        reply.dripIntervalMs = dripIntervalMs;
        reply.dripBytes = dripBytes;
        server.reply ("/media/" + key.toStdString(), reply);
    }

    // Path at which the library places a variant. The item has to be in the parsed catalogue,
    // since the pointer from findItem() is used unchecked, and at() throws for a key the item does
    // not have.
    juce::File targetOf (const CameraLibrary& library, const juce::String& id, const juce::String& key) const
    {
        return library.variantFile (id, key, library.findItem (id)->variants.at (key));
    }

    // Runs the message loop until the key's download is collected; its error text.
    static juce::String collected (CameraLibrary& library, const juce::String& key)
    {
        // The entry leaves the map only when the message loop collects it, so progress turns
        // negative after the outcome is settled and the error can be read.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return library.downloadProgressForKey (key) < 0; }, 30000)) << key;
        if (key == "#basic")
            return library.basicSetDownloadError();
        // "bg.sea/landscape" splits into the id "bg.sea" and landscape = true; a key with another
        // ending is looked up as portrait.
        const auto id = key.upToFirstOccurrenceOf ("/", false, false);
        return library.downloadError (id, key.endsWith ("/landscape"));
    }

    // Bytes that follow from size and seed alone, so that a test can build them again for
    // comparison. The offsets go 0, 7, 14 and so on modulo 251: byte 36 gets 252 % 251 = 1.
    // Another seed gives other content and so another hash.
    static std::string contentOf (size_t size, char seed)
    {
        std::string content (size, seed);
        for (size_t i = 0; i < size; ++i)
            content[i] = (char) (seed + (char) (i * 7 % 251));
        return content;
    }

    // Declared before the server and so destroyed after it. A library made in a test body is a
    // local and is gone before TearDown() and both of these.
    mireltest::ScopedTempFolder temp { "mirel-camera-library" };
    TestWebServer server { TestWebServer::Kind::https };
};

// One server reply, with the state and the error text that a catalogue check has to end in.
struct CheckCase
{
    const char* what;
    TestWebServer::Reply reply;
    State state;
    juce::String error;
};
} // namespace

TEST_F (CameraLibraryDownloads, CatalogueChecksTakeBothFormsAndSayWhyTheyFailed)
{
    // Version 6, with one item, so that a catalogue that was taken can be told from the -1 of a
    // library that has none.
    auto newer = catalog (6);
    newer.item ("bg.one", "\"landscape\": " + CatalogText::variantOf ("bg/one.mp4", "one"));
    const auto text = newer.text().toStdString();
    const juce::String damaged = "The library list from the server is damaged - try again later";
    const juce::String notAnswering = "The Mirel server is not answering right now - try again later";
    const juce::String unreachable = "Could not reach the Mirel server - check the internet connection";
    // Both the wrapped and the bare form count, and a "catalog" that is not an object falls back
    // to the outer one: substr (1) drops the opening brace so that the two texts join. The 8 MiB
    // case is valid JSON followed by spaces and fails on size alone. The 401 and 500 replies carry
    // a good catalogue, which must not be used because of the status.
    const CheckCase cases[] = {
        { "wrapped", { 200, "{\"catalog\": " + text + "}" }, State::updated, {} },
        { "bare", { 200, text }, State::updated, {} },
        { "catalog not an object", { 200, "{\"catalog\": 5, " + text.substr (1) }, State::updated, {} },
        { "not JSON", { 200, text.substr (0, text.size() - 2) }, State::failed, damaged },
        { "no items", { 200, "{\"version\": 9, \"baseUrl\": \"x\"}" }, State::failed, damaged },
        { "no items inside catalog", { 200, "{\"catalog\": {\"version\": 9}}" }, State::failed, damaged },
        { "an array", { 200, "[" + text + "]" }, State::failed, damaged },
        { "over 8 MiB", { 200, text + std::string (8 * 1024 * 1024, ' ') }, State::failed, damaged },
        { "401", { 401, text }, State::failed, "The Mirel server refused this download" },
        { "403", { 403, "" }, State::failed, "The Mirel server refused this download" },
        { "404", { 404, "" }, State::failed, "This item is no longer on the server - check for library updates" },
        { "429", { 429, "" }, State::failed, "Too many downloads right now - try again in a few minutes" },
        { "500", { 500, text }, State::failed, notAnswering },
        { "302 to plain http", { 302, "", "text/plain", 0, false, "http://127.0.0.1:9/x" }, State::failed, unreachable },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without this a case would start with the catalogue cached by the one before, and the
        // check for -1 would fail.
        libraryFolder().deleteRecursively();
        server.reply (catalogPath, c.reply);
        CameraLibrary library (libraryFolder());
        library.fetchCatalog();
        // The state changes within the call itself, so a caller can show the check as running at
        // once.
        EXPECT_EQ (library.catalogState(), State::checking);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.catalogState() != State::checking; }, 30000));
        EXPECT_EQ (library.catalogState(), c.state);
        EXPECT_EQ (library.lastFetchError(), c.error);
        const bool taken = c.state == State::updated;
        EXPECT_EQ (library.catalogVersion(), taken ? 6 : -1);
        EXPECT_EQ (library.findItem ("bg.one") != nullptr, taken);
        const auto cache = libraryFolder().getChildFile ("catalog.json");
        const auto checked = libraryFolder().getChildFile ("catalog.checked");
        EXPECT_EQ (cache.existsAsFile(), taken);
        EXPECT_EQ (checked.existsAsFile(), taken);
        if (! taken)
            continue;
        const auto written = cache.loadFileAsString();
        EXPECT_TRUE (written.contains ("\n  \"items\": [")) << "multi-line";
        // The cache must start with the JSON itself: 0xef would be the first byte of a UTF-8 byte
        // order mark.
        EXPECT_NE ((unsigned char) written[0], 0xef);
        EXPECT_EQ (CameraLibrary (libraryFolder()).catalogVersion(), 6) << "the cache reads back";
        // catalog.checked holds the time of the check as ISO 8601 text. Ten minutes of slack is
        // far more than the test needs.
        const auto when = juce::Time::fromISO8601 (checked.loadFileAsString());
        EXPECT_LT (std::abs ((when - juce::Time::getCurrentTime()).inSeconds()), 600.0);
    }

    // Nothing listens on this port, so the connection itself fails. The last case above failed
    // too, so the folder holds no cache.
    CameraLibrary::setCatalogAddressForTest ("http://127.0.0.1:" + juce::String (TestWebServer::closedPort()) + catalogPath);
    CameraLibrary offline (libraryFolder());
    offline.fetchCatalog();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return offline.catalogState() != State::checking; }, 30000));
    EXPECT_EQ (offline.catalogState(), State::failed);
    EXPECT_EQ (offline.lastFetchError(), unreachable);
}

TEST_F (CameraLibraryDownloads, ACheckOfTheSameVersionKeepsTheCacheAndMarksTheCheck)
{
    auto cached = catalog (5);
    cached.item ("bg.one", "\"landscape\": " + CatalogText::variantOf ("bg/one.mp4", "one"));
    const auto cache = libraryFolder().getChildFile ("catalog.json");
    const auto checked = libraryFolder().getChildFile ("catalog.checked");
    // The two extra newlines are harmless to a JSON reader but would vanish if the library wrote
    // the cache again, so comparing the bytes shows any rewrite.
    const auto bytes = cached.text().toStdString() + "\n\n";
    mireltest::writeBytes (cache, bytes);
    mireltest::writeBytes (checked, "earlier");
    // Both files are dated back to the same second. Later, an unchanged date on the cache and a
    // newer one on catalog.checked show which of the two was written.
    const struct timeval old[2] = { { 1600000000, 0 }, { 1600000000, 0 } };
    ASSERT_EQ (::utimes (checked.getFullPathName().toRawUTF8(), old), 0);
    ASSERT_EQ (::utimes (cache.getFullPathName().toRawUTF8(), old), 0);

    auto server5 = cached;
    // The reply has no items, yet the library must still hold one at the end: with an equal
    // version the content of the reply is not taken over.
    server5.items.clear(); // the same version, whatever it holds
    // The reply waits for the test, so that the change messages of the start are counted alone.
    auto answer = std::make_shared<std::atomic<bool>> (false);
    // The handler runs outside the test's own flow, so it shares ownership of the flag and copies
    // the body instead of referring to locals.
    server.handle (catalogPath, [answer, body = server5.text().toStdString()] (const TestWebServer::Recorded&) {
        mireltest::within (30000, [&] { return answer->load(); });
        return TestWebServer::Reply { 200, body };
    });
    CameraLibrary library (libraryFolder());
    ASSERT_EQ (library.catalogVersion(), 5);
    // Starts counting after the library is made, so only the changes of the check itself are seen:
    // one for the start and one for the end.
    mireltest::LibraryChanges changes (library);
    library.fetchCatalog();
    library.fetchCatalog();
    EXPECT_EQ (changes.take(), 1) << "the second call does nothing";
    *answer = true;
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.catalogState() != State::checking; }, 30000));
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (server.requestCount (catalogPath), 1u);
    EXPECT_EQ (library.catalogState(), State::upToDate);
    EXPECT_EQ (library.lastFetchError(), "");
    EXPECT_EQ (library.items().size(), 1u);
    EXPECT_EQ (mireltest::bytesOf (cache), bytes);
    EXPECT_EQ (cache.getLastModificationTime().toMilliseconds(), 1600000000000LL);
    EXPECT_GT (checked.getLastModificationTime().toMilliseconds(), 1600000000000LL);
    EXPECT_NE (checked.loadFileAsString(), "earlier");
}

TEST_F (CameraLibraryDownloads, ABrokenCacheIsKeptAsideBeforeANewOneIsWritten)
{
    const auto cache = libraryFolder().getChildFile ("catalog.json");
    // Cut off in the middle, so it does not parse and the library starts with no catalogue. That
    // is why version 1 from the server is taken, although the broken text says 3.
    mireltest::writeBytes (cache, "{\"version\": 3, \"items\": [");
    auto fresh = catalog (1);
    fresh.item ("bg.one", "\"landscape\": " + CatalogText::variantOf ("bg/one.mp4", "one"));
    server.reply (catalogPath, { 200, fresh.text().toStdString() });
    CameraLibrary library (libraryFolder());
    EXPECT_EQ (library.catalogVersion(), -1);
    library.fetchCatalog();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.catalogState() != State::checking; }, 30000));
    EXPECT_EQ (library.catalogState(), State::updated);
    // The broken file is renamed and not deleted, with its bytes as they were, and the new cache
    // takes the usual name.
    const auto aside = libraryFolder().findChildFiles (juce::File::findFiles, false, "catalog.json.broken-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (mireltest::bytesOf (aside[0]), "{\"version\": 3, \"items\": [");
    EXPECT_EQ (CameraLibrary (libraryFolder()).catalogVersion(), 1);
}

TEST_F (CameraLibraryDownloads, AFolderThatCannotBeWrittenFailsTheCheckButKeepsTheCatalogue)
{
    // A read-only mount refuses writes even to root, for whom permission bits on a folder would
    // not be enough. Where the mount is not allowed the test is skipped.
    mireltest::ScopedTmpfs disk ("mirel-camera-library-disk", 1024 * 1024);
    if (! disk.mounted)
        GTEST_SKIP() << disk.error;
    const auto folder = disk.folder.getChildFile ("Library");
    // The folder has to be made while the disk can still be written.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (disk.setReadOnly (true));
    auto fresh = catalog (2);
    fresh.item ("bg.one", "\"landscape\": " + CatalogText::variantOf ("bg/one.mp4", "one"));
    server.reply (catalogPath, { 200, fresh.text().toStdString() });
    CameraLibrary library (folder);
    library.fetchCatalog();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.catalogState() != State::checking; }, 30000));
    // The check fails because it could not be saved, but the catalogue that arrived is used for
    // this run: version 2 and its item are there.
    EXPECT_EQ (library.catalogState(), State::failed);
    EXPECT_EQ (library.lastFetchError(), "Could not write to the Mirel folder (" + folder.getFullPathName() + ")");
    EXPECT_EQ (library.catalogVersion(), 2);
    EXPECT_NE (library.findItem ("bg.one"), nullptr);
    EXPECT_EQ (library.checkFolderWritable(), library.lastFetchError());
    disk.setReadOnly (false);
}

TEST_F (CameraLibraryDownloads, AFileLandsUnderItsNameAndTheOlderFileOfItsVariantGoes)
{
    const auto content = contentOf (200000, 'a');
    auto c = catalog();
    c.item ("bg.sea", "\"landscape\": " + CatalogText::variantOf ("bg/Sea.MP4", content) + ", \"portrait\": "
                          + CatalogText::variantOf ("bg/sea-p.mp4", "portrait"));
    serve ("bg/Sea.MP4", content);
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    const auto itemFolder = libraryFolder().getChildFile ("bg.sea");
    // Same variant under another hash, so it is out of date once the new file is in place. The two
    // files after it look similar but must survive: a partial file of another download, and the
    // portrait variant.
    const auto older = itemFolder.getChildFile ("landscape-00000000aaaaaaaa.mp4");
    const auto otherPart = itemFolder.getChildFile ("landscape-1111111111111111.mp4.77.part");
    const auto portrait = itemFolder.getChildFile ("portrait-2222222222222222.mp4");
    for (const auto& file : { older, otherPart, portrait })
        mireltest::writeBytes (file, "older");

    mireltest::LibraryChanges changes (library);
    library.downloadItem ("bg.sea", true);
    EXPECT_TRUE (library.isDownloading ("bg.sea", true));
    EXPECT_FALSE (library.isDownloading ("bg.sea", false));
    EXPECT_EQ (collected (library, "bg.sea/landscape"), "");
    EXPECT_GE (changes.take(), 2) << "started and collected";

    const auto target = targetOf (library, "bg.sea", "landscape");
    // The name is built from the variant, the first 16 characters of the content's hash and the
    // extension in lower case: "Sea.MP4" ends up as ".mp4".
    EXPECT_EQ (target.getFileName(), "landscape-" + CatalogText::digestOf (content).substring (0, 16) + ".mp4");
    EXPECT_EQ (mireltest::bytesOf (target), content);
    EXPECT_TRUE (library.isVariantDownloaded ("bg.sea", true));
    EXPECT_EQ (library.downloadedPath ("bg.sea", true), target.getFullPathName());
    EXPECT_FALSE (older.exists());
    EXPECT_TRUE (otherPart.exists()) << "another download's partial file";
    EXPECT_TRUE (portrait.exists()) << "another variant";
    // The one left is the partial file written by the test; the download's own has become the
    // target.
    EXPECT_EQ (mireltest::partFilesIn (libraryFolder()).size(), 1);

    library.downloadItem ("bg.sea", true);
    EXPECT_FALSE (library.isDownloading ("bg.sea", true)) << "already downloaded";
    EXPECT_EQ (server.requestCount ("/media/bg/Sea.MP4"), 1u);
}

TEST_F (CameraLibraryDownloads, RepliesThatAreNotTheFileLeaveTheTargetAsItWas)
{
    const auto content = contentOf (300000, 'b');
    struct Case
    {
        const char* what;
        TestWebServer::Reply reply;
        juce::String error;
    };
    // The body is double the size in the catalogue and comes in pieces of 16 KiB, so the surplus
    // shows only while it is being received.
    TestWebServer::Reply twice { 200, content + content, "application/octet-stream" };
    twice.dripIntervalMs = 1;
    twice.dripBytes = 16384; // chunked: no length the client could refuse up front
    // 1000 bytes are sent where 300000 are declared, and then the connection ends.
    TestWebServer::Reply cutShort { 200, content.substr (0, 1000), "application/octet-stream" };
    cutShort.declaredLength = content.size();
    auto wrongHash = content;
    // One changed bit keeps the size right, so that only the hash can tell.
    wrongHash[1000] ^= 1;
    const Case cases[] = {
        { "twice the bytes", twice, interrupted() },
        { "the right size, another hash", { 200, wrongHash, "application/octet-stream" }, interrupted() },
        { "one byte short", { 200, content.substr (1), "application/octet-stream" }, interrupted() },
        { "closed after the status", cutShort, interrupted() },
        { "403", { 403, content }, "The Mirel server refused this download" },
        { "404", { 404, "" }, "This item is no longer on the server - check for library updates" },
        { "the file", { 200, content, "application/octet-stream" }, "" },
    };
    auto c = catalog();
    c.item ("bg.one", "\"landscape\": " + CatalogText::variantOf ("bg/one.mp4", content));
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    const auto target = targetOf (library, "bg.one", "landscape");
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        // The target exists before each attempt. A failed one has to leave these bytes alone,
        // which holds only if the download writes elsewhere and replaces the target after its
        // checks. The good reply comes last and shows that the earlier failures do not block the
        // key.
        mireltest::writeBytes (target, "as it was");
        server.reply ("/media/bg/one.mp4", k.reply);
        const auto& variant = library.findItem ("bg.one")->variants.at ("landscape");
        // Called directly with a request made by hand, since downloadItem() would first decide for
        // itself whether the file is already there.
        library.startDownload ("bg.one/landscape", { { variant, target, "bg.one", "landscape" } });
        EXPECT_EQ (collected (library, "bg.one/landscape"), k.error);
        EXPECT_EQ (mireltest::bytesOf (target), k.error.isEmpty() ? content : std::string ("as it was"));
        EXPECT_TRUE (mireltest::partFilesIn (libraryFolder()).isEmpty());
    }
}

TEST_F (CameraLibraryDownloads, ProgressReachesOneOnlyWhenEveryRequestSucceeded)
{
    const auto first = contentOf (65536, 'c'), second = contentOf (65536, 'd');
    auto c = catalog();
    c.item ("bg.a", "\"landscape\": " + CatalogText::variantOf ("a.mp4", first), ", \"basic\": true");
    c.item ("bg.b", "\"landscape\": " + CatalogText::variantOf ("b.mp4", second), ", \"basic\": true");
    serve ("a.mp4", first);
    // 16 pieces at 5 ms each, about 80 ms, which gives the polling below time to see progress
    // between 0 and 1.
    serve ("b.mp4", second, 5, 4096);
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));

    library.downloadBasicSet (true);
    EXPECT_TRUE (library.isBasicSetDownloading());
    float highest = 0.0f;
    // Without the message loop the finished download stays in the map with its last progress.
    EXPECT_TRUE (mireltest::within (30000, [&] {
        const auto progress = library.downloadProgressForKey ("#basic");
        // Keeps the highest value short of 1. It may not pass 0.99, so a reader can take exactly 1
        // to mean that every file is in place and not merely that all bytes have come.
        if (progress < 1.0f)
            highest = std::max (highest, progress);
        return progress == 1.0f;
    }));
    EXPECT_GT (highest, 0.0f);
    EXPECT_LE (highest, 0.99f);
    EXPECT_EQ (collected (library, "#basic"), "");
    EXPECT_TRUE (library.isBasicSetComplete (true));

    // A list whose second request fails never reaches 1.
    libraryFolder().deleteRecursively();
    server.reply ("/media/b.mp4", { 404, "" });
    // The first file succeeds again and the second gets a 404. The set as a whole then fails, with
    // the error of the file that failed.
    library.downloadBasicSet (true);
    bool reachedOne = false;
    EXPECT_TRUE (mireltest::pumpUntil ([&] {
        const auto progress = library.downloadProgressForKey ("#basic");
        reachedOne = reachedOne || progress == 1.0f;
        return progress < 0;
    }, 30000));
    EXPECT_FALSE (reachedOne);
    EXPECT_EQ (library.basicSetDownloadError(), "This item is no longer on the server - check for library updates");
    EXPECT_TRUE (targetOf (library, "bg.a", "landscape").existsAsFile()) << "files already placed stay";
}

TEST_F (CameraLibraryDownloads, CancellingTheBasicSetStopsItAtOnceWithoutAnError)
{
    const auto content = contentOf (100000, 'e');
    auto c = catalog();
    for (const auto* id : { "bg.a", "bg.b", "bg.c" })
        c.item (id, "\"landscape\": " + CatalogText::variantOf (juce::String (id) + ".mp4", content), ", \"basic\": true");
    serve ("bg.a.mp4", content);
    // The slow one sits in the middle: while it runs, the first file is already placed and the
    // third has not been asked for, which shows what a cancel does to each.
    serve ("bg.b.mp4", content, 50, 1000); // five seconds
    serve ("bg.c.mp4", content);
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    mireltest::LibraryChanges changes (library);

    library.downloadBasicSet (true);
    // A partial file in the folder of bg.b proves that the second download has begun. The changes
    // up to here are then dropped, so that the next count belongs to the cancel alone.
    ASSERT_TRUE (mireltest::within (30000, [&] { return mireltest::partFilesIn (libraryFolder().getChildFile ("bg.b")).size() == 1; }));
    changes.take();
    library.cancelDownload ("#basic");
    EXPECT_FALSE (library.isBasicSetDownloading());
    EXPECT_EQ (library.downloadProgressForKey ("#basic"), -1.0f);
    EXPECT_EQ (changes.take(), 1);
    // Time in which the third file would be requested if the job went on through its list.
    mireltest::pumpFor (1000);
    EXPECT_EQ (server.requestCount ("/media/bg.c.mp4"), 0u);
    EXPECT_EQ (library.basicSetDownloadError(), "");
    // The cancel returns before the worker has ended, so the partial file may still be there for a
    // moment. It is checked only when no such thread is left.
    EXPECT_TRUE (mireltest::within (20000, [] { return mirel::platform::JobQueue::lingeringThreads() == 0; }));
    EXPECT_TRUE (mireltest::partFilesIn (libraryFolder()).isEmpty());
    EXPECT_TRUE (targetOf (library, "bg.a", "landscape").existsAsFile());
    EXPECT_FALSE (targetOf (library, "bg.b", "landscape").exists());
    library.cancelDownload ("#basic");
    EXPECT_EQ (changes.take(), 0) << "nothing to cancel";
}

TEST_F (CameraLibraryDownloads, AStartUnderAKeyNotYetCollectedIsIgnored)
{
    auto c = catalog();
    c.item ("bg.a", "\"landscape\": " + CatalogText::variantOf ("a.mp4", "first"));
    c.item ("bg.b", "\"landscape\": " + CatalogText::variantOf ("b.mp4", "second"));
    serve ("a.mp4", "first");
    serve ("b.mp4", "second");
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    // Builds the request for an item's landscape variant, aimed at the place where the library
    // itself would put it.
    const auto requestFor = [&] (const juce::String& id) {
        return CameraLibrary::DownloadRequest { library.findItem (id)->variants.at ("landscape"), targetOf (library, id, "landscape"), id,
                                                "landscape" };
    };
    library.startDownload ("k", { requestFor ("bg.a") });
    // Waits without pumping, so the finished download keeps its entry at 1. The key counts as
    // taken until it is collected, and the second start with bg.b is dropped, not queued.
    ASSERT_TRUE (mireltest::within (30000, [&] { return library.downloadProgressForKey ("k") == 1.0f; }));
    library.startDownload ("k", { requestFor ("bg.b") });
    // A list without requests makes no entry, since there would be nothing to finish and collect.
    library.startDownload ("empty", {});
    EXPECT_EQ (library.downloadProgressForKey ("empty"), -1.0f);
    EXPECT_EQ (collected (library, "k"), "");
    // Leaves time for a request that should not come.
    mireltest::pumpFor (200);
    EXPECT_EQ (server.requestCount ("/media/b.mp4"), 0u);
    EXPECT_FALSE (targetOf (library, "bg.b", "landscape").exists());
}

TEST_F (CameraLibraryDownloads, TheSameFileUnderTwoKeysUsesTwoPartialFiles)
{
    const auto content = contentOf (64000, 'f');
    auto c = catalog();
    c.item ("bg.same", "\"landscape\": " + CatalogText::variantOf ("same.mp4", content), ", \"basic\": true");
    // 32 pieces at 20 ms are about 640 ms, so the two downloads overlap long enough for both
    // partial files to be seen at once.
    serve ("same.mp4", content, 20, 2000);
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    library.downloadBasicSet (true);
    library.downloadItem ("bg.same", true);
    EXPECT_TRUE (library.isBasicSetDownloading());
    EXPECT_TRUE (library.isDownloading ("bg.same", true));
    ASSERT_TRUE (mireltest::within (30000, [&] { return mireltest::partFilesIn (libraryFolder()).size() == 2; }));
    const auto parts = mireltest::partFilesIn (libraryFolder());
    // With one shared partial file the two jobs would write into each other's bytes. Under
    // separate names both can finish, and the later one simply replaces the target with the same
    // content.
    EXPECT_NE (parts[0].getFileName(), parts[1].getFileName());
    EXPECT_EQ (collected (library, "#basic"), "");
    EXPECT_EQ (collected (library, "bg.same/landscape"), "");
    const auto target = targetOf (library, "bg.same", "landscape");
    EXPECT_EQ (mireltest::bytesOf (target), content);
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (CameraLibraryDownloads, AddressesComeFromTheCallbackTheTrustedUrlOrTheBase)
{
    // A second server without TLS. Its count of 0 at the end shows that neither the catalogue's
    // plain address nor the redirect was followed.
    TestWebServer plain (TestWebServer::Kind::http);
    plain.reply ("/x", { 200, "plain" });
    auto c = catalog();
    for (int i = 0; i < 5; ++i)
        c.item ("bg.signed" + juce::String (i), "\"landscape\": " + CatalogText::variantOf ("s.mp4", "signed", ", \"signed\": true"));
    // Each address serves its own text and each variant carries the hash of the text it expects,
    // so a file fetched from the wrong place fails its check.
    const auto direct = server.baseUrl() + "/direct/d.mp4";
    c.item ("bg.trusted", "\"landscape\": " + CatalogText::variantOf ("t.mp4", "direct", ", \"signed\": true, \"url\": \"" + direct + "\""));
    c.item ("bg.http", "\"landscape\": " + CatalogText::variantOf ("h.mp4", "base", ", \"url\": \"" + plain.baseUrl() + "/x\""));
    c.item ("bg.host", "\"landscape\": " + CatalogText::variantOf ("h.mp4", "base", ", \"url\": \"https://localhost:"
                                                                               + juce::String (server.port()) + "/direct/d.mp4\""));
    c.item ("bg.redirect", "\"landscape\": " + CatalogText::variantOf ("r.mp4", "plain"));
    server.reply ("/signed/s.mp4", { 200, "signed" });
    server.reply ("/direct/d.mp4", { 200, "direct" });
    server.reply ("/media/h.mp4", { 200, "base" });
    server.reply ("/media/r.mp4", { 302, "", "text/plain", 0, false, (plain.baseUrl() + "/x").toStdString() });

    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (c.parsed()));
    // Only the address on the HTTPS server passes. Plain http, a file address and an empty one do
    // not, and neither does localhost, tried through bg.host below, although port and path are the
    // same. Such a variant is fetched from the base address instead.
    EXPECT_TRUE (library.isTrustedUrl (direct));
    EXPECT_FALSE (library.isTrustedUrl (plain.baseUrl() + "/x"));
    EXPECT_FALSE (library.isTrustedUrl ("file:///etc/passwd"));
    EXPECT_FALSE (library.isTrustedUrl (""));

    // No callback yet.
    library.downloadItem ("bg.signed0", true);
    EXPECT_EQ (collected (library, "bg.signed0/landscape"), "Could not reach the Mirel server - check the internet connection");

    // Shared ownership, because the callback is called on the download threads and keeps its own
    // hold on the counters.
    auto calls = std::make_shared<std::atomic<int>> (0);
    auto waiting = std::make_shared<std::atomic<int>> (0);
    auto onMessageThread = std::make_shared<std::atomic<bool>> (false);
    const auto base = server.baseUrl();
    library.resolveDownloadUrl = [calls, waiting, onMessageThread, base] (const juce::String& id, const juce::String& key,
                                                                           juce::String& error) {
        ++*calls;
        // Signing may take long, so it must not run on the message thread. The flag records it if
        // that happens even once.
        if (juce::MessageManager::existsAndIsCurrentThread())
            *onMessageThread = true;
        // Sets the error and returns an empty address in one statement. It comes before the
        // meeting point, so this fifth call is not one of the four that wait; its text reaches the
        // user unchanged.
        if (id == "bg.signed4")
            return (error = "Sign in again to download " + key), juce::String();
        // Four calls run at once: each waits for the others.
        ++*waiting;
        // Each call goes on once four have entered, or after 20 s. If downloads ran one at a time,
        // the first would sit here until its time was up.
        mireltest::within (20000, [&] { return waiting->load() >= 4; });
        return base + "/signed/s.mp4";
    };
    for (const auto* id : { "bg.signed0", "bg.signed1", "bg.signed2", "bg.signed3", "bg.signed4", "bg.trusted", "bg.http",
                            "bg.host", "bg.redirect" })
        library.downloadItem (id, true);
    for (const auto* id : { "bg.signed0", "bg.signed1", "bg.signed2", "bg.signed3", "bg.trusted", "bg.http", "bg.host" })
    {
        EXPECT_EQ (collected (library, juce::String (id) + "/landscape"), "") << id;
        EXPECT_TRUE (library.isVariantDownloaded (id, true)) << id;
    }
    EXPECT_EQ (collected (library, "bg.signed4/landscape"), "Sign in again to download landscape");
    // The first address is good, but it redirects to plain http, and that step is refused as if
    // the server could not be reached.
    EXPECT_EQ (collected (library, "bg.redirect/landscape"), "Could not reach the Mirel server - check the internet connection");
    EXPECT_EQ (waiting->load(), 4);
    EXPECT_EQ (calls->load(), 5) << "the trusted url needs no callback";
    EXPECT_FALSE (onMessageThread->load());
    EXPECT_EQ (server.requestCount ("/signed/s.mp4"), 4u);
    EXPECT_EQ (server.requestCount ("/direct/d.mp4"), 1u);
    // bg.http and bg.host, whose own addresses were not trusted, both came here.
    EXPECT_EQ (server.requestCount ("/media/h.mp4"), 2u);
    EXPECT_EQ (plain.requestCount ("/x"), 0u);
}

TEST_F (CameraLibraryDownloads, AFullDiskIsSaidAndLeavesNoPartialFile)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The child is forked from a process with threads running, which hangs under the sanitizers.
    GTEST_SKIP() << "forks a process with threads running";
#endif
#endif
    const auto content = contentOf (1024 * 1024, 'g');
    auto c = catalog();
    c.item ("bg.big", "\"landscape\": " + CatalogText::variantOf ("big.mp4", content));
    serve ("big.mp4", content, 1, 4000); // pieces smaller than the file buffer
    const auto said = temp.folder.getChildFile ("said.txt");
    // The size limit holds for a whole process, so it is set in a child, where it cannot disturb
    // the test run. The server threads stay in the parent and go on answering.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, the
        // write fails with an error that the library can report.
        std::signal (SIGXFSZ, SIG_IGN);
        // One byte short: the last write is a short one, which only a checked stream reports.
        const auto size = (rlim_t) content.size() - 1;
        const struct rlimit limit { size, size };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        bool ok = false;
        juce::String error;
        {
            // The library gets its own block, so it is destroyed before the child leaves.
            CameraLibrary library (libraryFolder());
            library.parseCatalog (c.parsed());
            library.downloadItem ("bg.big", true);
            mireltest::pumpUntil ([&] { return ! library.isDownloading ("bg.big", true); }, 30000);
            error = library.downloadError ("bg.big", true);
            ok = error == "Not enough disk space" && mireltest::partFilesIn (libraryFolder()).isEmpty()
                 && ! library.isVariantDownloaded ("bg.big", true);
        }
        // An EXPECT in the child would not reach the parent. The verdict goes out as the exit code
        // and the text through this file, which is far below the size limit. _exit() then leaves
        // without running the parent's destructors and exit handlers a second time.
        said.replaceWithText (error);
        ::_exit (ok ? 0 : 1);
    }
    ASSERT_GT (child, 0);
    int status = 0;
    ::waitpid (child, &status, 0);
    // A child killed by a signal has no exit code, so both parts are needed; the error it wrote is
    // shown on failure.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << said.loadFileAsString();
}

TEST_F (CameraLibraryDownloads, DestructionStopsEveryJobAndLeavesNoPartialFile)
{
    const auto content = contentOf (1024 * 1024, 'h');
    auto c = catalog();
    c.item ("bg.slow", "\"landscape\": " + CatalogText::variantOf ("slow.mp4", content));
    c.item ("bg.sign", "\"landscape\": " + CatalogText::variantOf ("sign.mp4", content, ", \"signed\": true"));
    // 1 MiB in pieces of 1000 bytes every 200 ms takes over three minutes, so this download is
    // certainly under way when the library goes.
    serve ("slow.mp4", content, 200, 1000);
    serve ("sign.mp4", content);
    TestWebServer::Reply hang;
    hang.hang = true;
    server.reply (catalogPath, hang);

    auto library = std::make_unique<CameraLibrary> (libraryFolder());
    ASSERT_TRUE (library->parseCatalog (c.parsed()));
    // The owner's signing request is held open by its server until the test lets it go.
    auto entered = std::make_shared<std::atomic<bool>> (false);
    // Both flags are shared with the callback, which is still waiting on them after the library is
    // destroyed.
    auto release = std::make_shared<std::atomic<bool>> (false);
    const auto signedUrl = server.baseUrl() + "/media/sign.mp4";
    library->resolveDownloadUrl = [entered, release, signedUrl] (const juce::String&, const juce::String&, juce::String&) {
        *entered = true;
        mireltest::within (60000, [&] { return release->load(); });
        return signedUrl;
    };
    library->fetchCatalog();
    library->downloadItem ("bg.slow", true);
    library->downloadItem ("bg.sign", true);
    ASSERT_TRUE (server.waitForRequests (catalogPath, 1, 30000));
    // By now the catalogue request hangs, the slow file has its partial file and the signing call
    // has been entered. That one has no partial file yet, as it has no address to fetch from, so
    // the count is 1.
    ASSERT_TRUE (mireltest::within (30000, [&] { return entered->load() && mireltest::partFilesIn (libraryFolder()).size() == 1; }))
        << library->downloadError ("bg.slow", true) << library->downloadError ("bg.sign", true);

    const auto start = std::chrono::steady_clock::now();
    // The signing call cannot be interrupted and is let go only afterwards, so the destructor has
    // to stop waiting for it at some point and leave that thread to end by itself.
    library.reset();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    // One wait of 15 s (the job in the signing call), the others end at once.
    EXPECT_LT (waited, 20000);
    EXPECT_TRUE (mireltest::partFilesIn (libraryFolder()).isEmpty());

    *release = true;
    // After the release the left-over job gets its address. It has to see that it was stopped, end
    // without a request and write nothing into the folder, which is why the partial files are
    // checked a second time.
    EXPECT_TRUE (mireltest::within (30000, [] { return mirel::platform::JobQueue::lingeringThreads() == 0; }));
    mireltest::pumpFor (100);
    EXPECT_TRUE (mireltest::partFilesIn (libraryFolder()).isEmpty());
    EXPECT_EQ (server.requestCount ("/media/sign.mp4"), 0u) << "a stopped job fetches nothing more";
}
