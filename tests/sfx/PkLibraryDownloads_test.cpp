/*
 * Runs the sound library's catalogue and pack downloads against a local HTTPS server. The fixture
 * makes real zips and a catalogue that lists them with their sizes and digests, and each test
 * changes one side, the reply or the listing, to see what the library accepts. A pack passes from
 * the server into a "staging-g" folder on a worker thread, and the message thread then installs
 * its sounds, so tests must pump messages for a download to finish. The tests write catalog.json
 * before they create a library, which starts from that cached version.
 */
#include "sfx/PkLibrary.h"

#include "PkLibraryHome.h"
#include "PkTestZips.h"
#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "services/Sha256.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace
{
using mireltest::ChangeCounter;
using mireltest::TestWebServer;

const std::string catalogPath = "/api/v1/public/pk-library";

// A zip's content together with its digest as the catalogue lists it.
struct PackFile
{
    std::string bytes;
    juce::String sha256;
};

// One pack of the catalogue. The key is its path below "/media/" on the server, and items names
// the sounds the catalogue assigns to it, which may be fewer than the zip holds.
struct PackEntry
{
    juce::String id, key;
    PackFile file;
    juce::StringArray items;
};

class PkLibraryDownloads : public mireltest::PkLibraryHome
{
protected:
    void SetUp() override
    {
        PkLibraryHome::SetUp();
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        PkLibrary::setCatalogAddressForTest (server.baseUrl() + catalogPath);
    }

    void TearDown() override
    {
        // These settings are static and would reach into the next test; PackReplies, for one,
        // shortens the time-outs.
        PkLibrary::setCatalogAddressForTest ({});
        PkLibrary::setPackTimeoutsForTest (0, 0);
        HttpClient::setTestCertificateAuthority ({});
        PkLibraryHome::TearDown();
    }

    // A pack zip of sounds named "<id>.ogg", each holding its id as text.
    PackFile makePack (const juce::StringArray& ids)
    {
        juce::StringArray entries;
        for (const auto& id : ids)
            entries.add ("{\"name\": \"" + id + ".ogg\", \"text\": \"sound " + id + "\"}");
        // The counter gives each zip its own file name, so several packs can be made in one test.
        const auto zip = mireltest::makeZip (home.getChildFile ("made-" + juce::String (++made) + ".zip"),
                                             "[" + entries.joinIntoString (",") + "]");
        juce::MemoryBlock data;
        EXPECT_TRUE (zip.loadFileAsData (data));
        // The length is passed along because a zip holds zero bytes, at which a plain C string
        // would end.
        return { std::string (static_cast<const char*> (data.getData()), data.getSize()), sha256Hex (data.getData(), data.getSize()) };
    }

    // A catalogue (newer than the built-in one by step) of group "g" with these packs; each
    // listed sound is an item of its pack, with the digest of what makePack stores for it.
    juce::String catalogJson (int step, const std::vector<PackEntry>& packs, const juce::String& extraItems = {})
    {
        juce::StringArray packTexts, itemTexts;
        for (const auto& p : packs)
        {
            juce::StringArray quoted;
            for (const auto& id : p.items)
            {
                quoted.add ("\"" + id + "\"");
                // Must match the text makePack stores, or the item's listed digest would not
                // belong to its sound.
                const auto text = "sound " + id;
                itemTexts.add ("{\"id\":\"" + id + "\",\"name\":\"" + id + "\",\"group\":\"g\",\"pack\":\"" + p.id
                               + "\",\"sha256\":\"" + sha256Hex (text.toRawUTF8(), text.getNumBytesAsUTF8()) + "\",\"seconds\":1}");
            }
            packTexts.add ("{\"id\":\"" + p.id + "\",\"group\":\"g\",\"key\":\"" + p.key + "\",\"sha256\":\"" + p.file.sha256
                           + "\",\"bytes\":" + juce::String ((juce::int64) p.file.bytes.size()) + ",\"items\":["
                           + quoted.joinIntoString (",") + "]}");
        }
        // Raw JSON for items that do not follow the pattern, such as one naming a pack that is not
        // listed.
        if (extraItems.isNotEmpty())
            itemTexts.add (extraItems);
        // "sfx" is marked as embedded and has no packs here; the downloads concern "g". The base
        // address ends in "/media/", to which a pack's key is added, and serve() answers at the
        // same path.
        return "{\"version\":" + versionAfterBuiltIn (step) + ",\"baseUrl\":\"" + server.baseUrl() + "/media/\","
               "\"groups\":[{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true},{\"id\":\"g\",\"name\":\"G\"}],"
               "\"packs\":[" + packTexts.joinIntoString (",") + "],\"items\":[" + itemTexts.joinIntoString (",") + "]}";
    }

    void serve (const PackEntry& pack, TestWebServer::Reply reply)
    {
        server.reply ("/media/" + pack.key.toStdString(), std::move (reply));
    }

    static TestWebServer::Reply zipReply (std::string body) { return { 200, std::move (body), "application/zip" }; }

    // Runs the download of group "g" to its end; its error text.
    static juce::String downloadToTheEnd (PkLibrary& library)
    {
        // Expects a download to be running after this call, so it does not suit cases where
        // nothing may start. If one is already running, the call changes nothing and the function
        // waits for that one.
        library.downloadGroup ("g");
        EXPECT_TRUE (library.isDownloading ("g"));
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
        return library.downloadError ("g");
    }

    TestWebServer server { TestWebServer::Kind::https };
    int made = 0;
};

// Content and modification time of a file. Together they show whether a file was left alone, even
// if it had been rewritten with the same bytes.
struct Stamp
{
    juce::MemoryBlock bytes;
    struct timespec mtime {};
};

Stamp stampOf (const juce::File& file)
{
    Stamp s;
    file.loadFileAsData (s.bytes);
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    s.mtime = info.st_mtim;
    return s;
}
} // namespace

TEST_F (PkLibraryDownloads, CatalogueReplies)
{
    // The target of the redirect case. It offers a valid and newer catalogue, so following the
    // redirect would show up both in the version and in this server's request count.
    TestWebServer plain (TestWebServer::Kind::http);
    plain.reply (catalogPath, { 200, catalogJson (5, {}).toStdString() });
    const auto newer = catalogJson (2, {}).toStdString();
    struct Case
    {
        const char* what;
        TestWebServer::Reply reply;
        bool taken;
    };
    // Several refused replies carry a good newer catalogue, so that only the one thing named can
    // be the reason: the 5 MiB case, for example, just adds spaces, which are still valid JSON.
    const Case cases[] = {
        { "wrapped, newer", { 200, "{\"catalog\": " + newer + "}" }, true },
        { "bare, newer", { 200, newer }, true },
        { "same version", { 200, catalogJson (1, {}).toStdString() }, false },
        { "an array", { 200, "[" + newer + "]" }, false },
        { "not JSON", { 200, newer.substr (0, newer.size() / 2) }, false },
        { "no items", { 200, "{\"version\": 1792661399, \"groups\": []}" }, false },
        { "status 404", { 404, newer }, false },
        { "5 MiB body", { 200, newer + std::string (5 * 1024 * 1024, ' ') }, false },
        { "redirect to http", { 302, "", "text/plain", 0, false, (plain.baseUrl() + catalogPath).toStdString() }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        ASSERT_TRUE (folder().createDirectory());
        const auto cached = folder().getChildFile ("catalog.json");
        // Each case starts from a cached catalogue one step above the built-in one, so step 1 is
        // "the same version" and step 2 is newer.
        ASSERT_TRUE (cached.replaceWithText (catalogJson (1, {})));
        const auto before = stampOf (cached);
        PkLibrary library;
        ASSERT_EQ (library.getCatalogVersion(), 1792661306);
        ChangeCounter changes (library);
        server.reply (catalogPath, c.reply);
        // Requests are counted over the whole test, so each case compares with the number at its
        // own start.
        const auto asked = server.requestCount (catalogPath);
        library.refreshCatalog();
        library.refreshCatalog(); // one fetch at a time
        // A second request starts only once the first reply was handled.
        ASSERT_TRUE (mireltest::pumpUntil ([&] {
            library.refreshCatalog();
            return server.requestCount (catalogPath) >= asked + 2;
        }, 20000));
        EXPECT_EQ (library.getCatalogVersion(), c.taken ? 1792661307 : 1792661306);
        EXPECT_EQ (changes.take() > 0, c.taken);
        const auto after = stampOf (cached);
        if (c.taken)
        {
            const auto text = cached.loadFileAsString();
            // The saved catalogue uses CRLF: taking the pairs out must leave no single line feed
            // behind.
            EXPECT_TRUE (text.contains ("\r\n"));
            EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
            // 0xef would be the first byte of a UTF-8 byte order mark, which must not be written.
            EXPECT_NE ((unsigned char) static_cast<const char*> (after.bytes.getData())[0], 0xef);
            // Lets another parser confirm that the saved text is valid JSON.
            juce::ChildProcess check;
            ASSERT_TRUE (check.start (juce::StringArray { "python3", "-m", "json.tool", cached.getFullPathName() }));
            // Reads until the process closes its output, so that it has run through before its
            // exit code is asked for.
            check.readAllProcessOutput();
            EXPECT_EQ (check.getExitCode(), 0u);
            EXPECT_TRUE (text.contains ("\"version\": 1792661307"));
        }
        else
        {
            EXPECT_TRUE (after.bytes == before.bytes);
            // The nanoseconds tell apart a rewrite within the same second.
            EXPECT_EQ (after.mtime.tv_nsec, before.mtime.tv_nsec);
            EXPECT_EQ (after.mtime.tv_sec, before.mtime.tv_sec);
        }
    }
    EXPECT_EQ (plain.requestCount (catalogPath), 0u);
}

TEST_F (PkLibraryDownloads, PackReplies)
{
    const PackEntry first { "p1", "packs/p1.zip", makePack ({ "s1", "s2" }), { "s1", "s2" } };
    const PackEntry second { "p2", "packs/p2.zip", makePack ({ "s3" }), { "s3" } };
    struct Case
    {
        const char* what;
        TestWebServer::Reply firstReply, secondReply;
        bool upperCaseDigest;
        juce::String error;
    };
    const auto good1 = zipReply (first.file.bytes), good2 = zipReply (second.file.bytes);
    // Three slow or broken replies built on the good pack: no answer at all, one that trickles,
    // and one that ends early.
    TestWebServer::Reply hang, drip = good1, cutShort = zipReply ({});
    hang.hang = true;
    drip.dripIntervalMs = 100;
    cutShort.declaredLength = first.file.bytes.size(); // a 200 and its length, then the connection closes
    PkLibrary::setPackTimeoutsForTest (1000, 1500); // the drip needs far longer than that
    // The error depends on how far a transfer came. With no reply or a bad status the server
    // counts as not reached; once a pack has begun to arrive, a wrong length, a wrong digest or a
    // stop counts as interrupted.
    const Case cases[] = {
        { "good packs", good1, good2, false, {} },
        { "one extra byte", zipReply (first.file.bytes + "x"), good2, false, TRANS ("The download was interrupted - try again") },
        { "digest in upper case", good1, good2, true, TRANS ("The download was interrupted - try again") },
        { "1 MiB too long", zipReply (first.file.bytes + std::string (1024 * 1024, 'x')), good2, false,
          TRANS ("The download was interrupted - try again") },
        { "status 500", { 500, "broken", "text/plain" }, good2, false,
          TRANS ("Could not reach the Mirel server - check the internet connection") },
        { "a hang", hang, good2, false, TRANS ("Could not reach the Mirel server - check the internet connection") },
        { "a drip slower than the time-out", drip, good2, false, TRANS ("The download was interrupted - try again") },
        { "closed after the status", cutShort, good2, false, TRANS ("The download was interrupted - try again") },
        { "second pack fails", good1, { 404, "", "text/plain" }, false,
          TRANS ("Could not reach the Mirel server - check the internet connection") },
        { "second pack no zip", good1, zipReply (second.file.bytes.substr (0, 10) + std::string (second.file.bytes.size() - 10, 'z')),
          false, TRANS ("The download was interrupted - try again") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder().deleteRecursively();
        ASSERT_TRUE (folder().createDirectory());
        auto catalog = catalogJson (1, { first, second });
        // The bytes are good, but the digest in the catalogue no longer matches letter for letter,
        // which must be enough to refuse the pack.
        if (c.upperCaseDigest)
            catalog = catalog.replace (first.file.sha256, first.file.sha256.toUpperCase());
        ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalog));
        serve (first, c.firstReply);
        serve (second, c.secondReply);
        PkLibrary library;
        ChangeCounter changes (library);
        EXPECT_EQ (library.packsToDownload ("g").size(), 2u);
        EXPECT_EQ (downloadToTheEnd (library), c.error);
        EXPECT_GE (changes.take(), 2); // started, ended
        // The staging folder must be gone after success and failure alike.
        EXPECT_FALSE (folder().getChildFile ("staging-g").exists());
        for (const auto* id : { "s1", "s2", "s3" })
        {
            // A group is installed whole or not at all: when the second pack fails, s1 and s2 from
            // the good first pack must be missing as well.
            EXPECT_EQ (pkSoundFile (id).existsAsFile(), c.error.isEmpty()) << id;
            EXPECT_EQ (library.isNew (id), c.error.isEmpty()) << id;
            EXPECT_EQ (library.isUpToDate (*library.findItem (id)), c.error.isEmpty()) << id;
        }
        if (c.error.isEmpty())
        {
            EXPECT_EQ (pkSoundFile ("s2").loadFileAsString(), "sound s2");
            // -1 means that no download is running for the group.
            EXPECT_EQ (library.downloadProgress ("g"), -1.0f);
            EXPECT_TRUE (library.packsToDownload ("g").empty());
            // Installed sounds outlive the library.
            PkLibrary again;
            EXPECT_TRUE (again.isAvailable ("s3"));
            EXPECT_TRUE (again.isUpToDate (*again.findItem ("s3")));
        }
    }
}

TEST_F (PkLibraryDownloads, InstallRules)
{
    // "s2" is in the zip, but its item names another pack.
    const PackEntry pack { "p1", "packs/p1.zip", makePack ({ "s1", "s2" }), { "s1" } };
    const auto other = "{\"id\":\"s2\",\"group\":\"g\",\"pack\":\"elsewhere\",\"sha256\":\"x\"}";
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalogJson (1, { pack }, other)));
    serve (pack, zipReply (pack.file.bytes));
    PkLibrary library;
    ChangeCounter changes (library);

    library.downloadGroup ("sfx"); // built in: nothing to fetch
    EXPECT_FALSE (library.isDownloading ("sfx"));
    EXPECT_EQ (changes.take(), 0);

    library.downloadGroup ("g");
    // Read right after the start, before messages are pumped: a running download has a progress of
    // at least 0, not -1.
    const auto progress = library.downloadProgress ("g");
    library.downloadGroup ("g"); // already running
    EXPECT_GE (progress, 0.0f);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("g"); }, 20000));
    // A single request, although the download was asked for twice.
    EXPECT_EQ (server.requestCount ("/media/packs/p1.zip"), 1u);
    EXPECT_EQ (library.downloadError ("g"), "");
    EXPECT_TRUE (pkSoundFile ("s1").existsAsFile());
    // A sound is installed only if the catalogue assigns it to the pack it came in.
    EXPECT_FALSE (pkSoundFile ("s2").existsAsFile());
    EXPECT_EQ (library.downloadProgress ("g"), -1.0f);

    // A newer version of an installed sound replaces it without marking it new.
    library.markSeen ("s1");
    const PackEntry update { "p1", "packs/p1-b.zip", makePack ({ "s1" }), { "s1" } };
    // The 8 is the byte length of "sound s1". The item's listed digest becomes "0000" while the
    // pack's own digest stays correct, so the pack still passes its check but the installed sound
    // now looks out of date.
    auto newer = catalogJson (2, { update }).replace ("\"sha256\":\"" + juce::String (sha256Hex ("sound s1", 8)), "\"sha256\":\"0000");
    ASSERT_TRUE (library.parseCatalog (mireltest::parsedJson (newer)));
    EXPECT_FALSE (library.isUpToDate (*library.findItem ("s1")));
    serve (update, zipReply (update.file.bytes));
    EXPECT_EQ (downloadToTheEnd (library), "");
    EXPECT_FALSE (library.isNew ("s1"));
    EXPECT_TRUE (library.isUpToDate (*library.findItem ("s1")));
    // What is remembered is the digest the catalogue listed, not one worked out from the file;
    // that is why the sound counts as up to date although its text is unchanged.
    EXPECT_TRUE (stateXml().loadFileAsString().contains ("sha256=\"0000"));

    // Removing the group takes the downloads away.
    library.removeGroup ("g");
    EXPECT_FALSE (pkSoundFile ("s1").existsAsFile());
}

TEST_F (PkLibraryDownloads, ProgressBetweenPacks)
{
    const PackEntry first { "p1", "packs/p1.zip", makePack ({ "s1" }), { "s1" } };
    // Three sounds against one make the packs differ in size, so progress counted by packs, which
    // would be one half, cannot pass for progress counted by bytes.
    const PackEntry second { "p2", "packs/p2.zip", makePack ({ "s2", "s3", "s4" }), { "s2", "s3", "s4" } };
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalogJson (1, { first, second })));
    serve (first, zipReply (first.file.bytes));
    // Set by the test and read by the server's handler on another thread, hence atomic.
    std::atomic<bool> release { false };
    // Holds the second pack back, so that progress rests at the point where the first pack is
    // complete.
    server.handle ("/media/packs/p2.zip", [&] (const TestWebServer::Recorded&) {
        while (! release)
            juce::Thread::sleep (5);
        return zipReply (second.file.bytes);
    });
    PkLibrary library;
    library.downloadGroup ("g");
    // The library must arrive at this very float, as the comparison below is exact.
    const auto expected = (float) first.file.bytes.size() / (float) (first.file.bytes.size() + second.file.bytes.size());
    const bool seen = mireltest::pumpUntil ([&] { return library.downloadProgress ("g") == expected; }, 20000);
    // Released before the result is checked, so the waiting handler is freed even when the
    // expected value was not seen.
    release = true;
    EXPECT_TRUE (seen) << library.downloadProgress ("g") << " for " << expected;
    // Joins the download that is already running and waits for its end.
    EXPECT_EQ (downloadToTheEnd (library), "");
    EXPECT_TRUE (pkSoundFile ("s4").existsAsFile());
}

TEST_F (PkLibraryDownloads, CancelAndDestructionEndTransfersAtOnce)
{
    const PackEntry pack { "p1", "packs/p1.zip", makePack ({ "s1", "s2" }), { "s1", "s2" } };
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalogJson (1, { pack })));
    TestWebServer::Reply drip = zipReply (pack.file.bytes);
    // One step every 200 ms keeps the transfer going long enough to be cut off in the middle.
    drip.dripIntervalMs = 200;
    serve (pack, drip);
    TestWebServer::Reply hang;
    hang.hang = true;
    server.reply (catalogPath, hang);
    // Linux keeps one directory per thread here, so their number is the number of threads in the
    // process.
    auto countThreads = [] { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); };
    const int threadsBefore = countThreads();

    auto library = std::make_unique<PkLibrary>();
    auto changes = std::make_unique<ChangeCounter> (*library);
    library->downloadGroup ("g");
    ASSERT_TRUE (server.waitForRequests ("/media/packs/p1.zip", 1, 10000));
    // Waits until part of the pack is on disk; cancelling then has a file to clean up as well as a
    // transfer to stop.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return folder().getChildFile ("staging-g/p1.zip").exists(); }, 10000));
    auto start = juce::Time::getMillisecondCounterHiRes();
    library->cancelDownload ("g");
    // The server would go on sending for longer, so a quick return shows that the call does not
    // wait for the transfer.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 300.0);
    EXPECT_FALSE (library->isDownloading ("g"));
    EXPECT_FALSE (folder().getChildFile ("staging-g").exists());
    EXPECT_EQ (library->downloadError ("g"), "");
    EXPECT_GE (changes->take(), 2);
    // The counter was made on the library, so it must go before the library is destroyed below.
    changes.reset();

    // Destroyed during a download and during a catalogue fetch.
    library->downloadGroup ("g");
    library->refreshCatalog();
    // The cancelled download made the first request, so this one is the second.
    ASSERT_TRUE (server.waitForRequests ("/media/packs/p1.zip", 2, 10000));
    ASSERT_TRUE (server.waitForRequests (catalogPath, 1, 10000));
    // Makes sure that both workers are running at the moment of destruction; otherwise the timing
    // below would prove nothing.
    const auto names = threadNames();
    EXPECT_TRUE (names.contains ("PK pack g")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("PK catalog")) << names.joinIntoString (", ");
    start = juce::Time::getMillisecondCounterHiRes();
    library.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 300.0);
    EXPECT_FALSE (folder().getChildFile ("staging-g").exists());
    // Both threads have really ended rather than been left to finish later.
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), 0);
    EXPECT_LE (countThreads(), threadsBefore);
}

// Cancelled after its thread ended but before the message thread handled it: nothing is
// installed and the unpacked sounds go with the staging folder.
TEST_F (PkLibraryDownloads, CancellingAFinishedDownloadInstallsNothing)
{
    const PackEntry pack { "p1", "packs/p1.zip", makePack ({ "s1" }), { "s1" } };
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalogJson (1, { pack })));
    serve (pack, zipReply (pack.file.bytes));
    PkLibrary library;
    ChangeCounter changes (library);
    library.downloadGroup ("g");
    // No message is handled while the worker runs to its end.
    for (int waited = 0; library.downloadProgress ("g") < 1.0f && waited < 20000; waited += 5)
        juce::Thread::sleep (5);
    ASSERT_EQ (library.downloadProgress ("g"), 1.0f);
    // The sounds are already unpacked here, below a folder named after the pack, yet not
    // installed.
    EXPECT_TRUE (folder().getChildFile ("staging-g/p1/s1.ogg").existsAsFile());
    library.cancelDownload ("g");
    EXPECT_FALSE (library.isDownloading ("g"));
    EXPECT_FALSE (folder().getChildFile ("staging-g").exists());
    EXPECT_GE (changes.take(), 1); // started and cancelled (one message); the late update finds nothing
    EXPECT_FALSE (pkSoundFile ("s1").exists());
    EXPECT_FALSE (library.isNew ("s1"));
    EXPECT_EQ (library.downloadError ("g"), "");
    EXPECT_FALSE (library.isUpToDate (*library.findItem ("s1")));
}

// A pack that passes its size and digest checks but holds a bad entry installs nothing and writes
// nothing outside the library folder.
TEST_F (PkLibraryDownloads, BadPackInstallsNothing)
{
    // In the first zip a good sound is followed by a name that climbs out of the folder; in the
    // second a link comes first and a sound is to be written through it. The good entry must not
    // be installed either.
    for (const auto* entries : { R"([{"name": "s1.ogg", "text": "sound s1"}, {"name": "../../../x.ogg", "text": "evil"}])",
                                 R"([{"name": "link", "link": "/tmp"}, {"name": "link/s1.ogg", "text": "evil"}])" })
    {
        SCOPED_TRACE (entries);
        folder().deleteRecursively();
        const auto zip = mireltest::makeZip (home.getChildFile ("bad.zip"), entries);
        juce::MemoryBlock data;
        ASSERT_TRUE (zip.loadFileAsData (data));
        // Removed before the files are listed, so it does not appear in the comparison.
        zip.deleteFile();
        // Size and digest are taken from the bad zip itself, so both checks pass and the failure
        // has to come from unpacking.
        const PackEntry pack { "p1", "packs/bad.zip", { std::string (static_cast<const char*> (data.getData()), data.getSize()),
                                                        sha256Hex (data.getData(), data.getSize()) }, { "s1" } };
        ASSERT_TRUE (folder().createDirectory());
        ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalogJson (1, { pack })));
        serve (pack, zipReply (pack.file.bytes));
        // Paths of everything below the home folder except what lies in the library folder. Equal
        // lists before and after mean that nothing was added or removed outside it.
        auto listing = [&] {
            juce::StringArray paths;
            for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
                if (! f.isAChildOf (folder()))
                    paths.add (f.getFullPathName());
            return paths;
        };
        const auto before = listing();
        PkLibrary library;
        EXPECT_EQ (downloadToTheEnd (library), TRANS ("Could not unpack the sounds"));
        EXPECT_FALSE (pkSoundFile ("s1").exists());
        EXPECT_FALSE (folder().getChildFile ("staging-g").exists());
        EXPECT_EQ (listing(), before);
    }
}

// A pack that comes whole but with another digest is "interrupted" once; the second time it is
// damaged on the server and is not offered again until a newer catalogue. One listed larger than
// any pack can be is refused without a request.
TEST_F (PkLibraryDownloads, DamagedPacksAreNotRetriedForEver)
{
    const PackEntry pack { "p1", "packs/p1.zip", makePack ({ "s1" }), { "s1" } };
    const PackEntry huge { "p2", "packs/p2.zip", makePack ({ "s2" }), { "s2" } };
    auto catalog = catalogJson (1, { pack });
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalog));
    auto other = pack.file.bytes;
    // Flips the lowest bit of the last byte: the length check passes and only the digest differs.
    other.back() = (char) (other.back() ^ 1); // as long, but not the listed pack
    serve (pack, zipReply (other));
    PkLibrary library;
    const auto interrupted = TRANS ("The download was interrupted - try again");
    const auto damaged = TRANS ("This pack is damaged on the server. Try again later.");
    EXPECT_EQ (downloadToTheEnd (library), interrupted);
    // After the first failure the pack is still offered, since a second try might bring the right
    // bytes.
    EXPECT_EQ (library.packsToDownload ("g").size(), 1u);
    EXPECT_EQ (downloadToTheEnd (library), damaged);
    EXPECT_TRUE (library.packsToDownload ("g").empty());
    library.downloadGroup ("g"); // not offered: nothing starts, the text stays
    EXPECT_FALSE (library.isDownloading ("g"));
    EXPECT_EQ (library.downloadError ("g"), damaged);
    // The two real tries; the call after them sent no request.
    EXPECT_EQ (server.requestCount ("/media/packs/p1.zip"), 2u);

    // A newer catalogue offers it again, and the good pack installs.
    serve (pack, zipReply (pack.file.bytes));
    ASSERT_TRUE (library.parseCatalog (mireltest::parsedJson (catalogJson (2, { pack }))));
    EXPECT_EQ (downloadToTheEnd (library), "");
    EXPECT_TRUE (pkSoundFile ("s1").existsAsFile());

    // Listed at 9 EB.
    serve (huge, zipReply (huge.file.bytes));
    const auto listed = juce::String ((juce::int64) huge.file.bytes.size());
    // Step 3, because step 2 has been taken above and a catalogue must be newer to replace it. The
    // listed size is changed in the text, while the real pack stays small.
    auto tooLarge = catalogJson (3, { pack, huge }).replace ("\"bytes\":" + listed, "\"bytes\":9000000000000000000");
    ASSERT_TRUE (library.parseCatalog (mireltest::parsedJson (tooLarge)));
    EXPECT_EQ (downloadToTheEnd (library), damaged);
    EXPECT_EQ (server.requestCount ("/media/packs/p2.zip"), 0u);
    // Unlike a wrong digest, an impossible size needs no second try before the pack is withdrawn.
    EXPECT_TRUE (library.packsToDownload ("g").empty());
}

// Sounds whose id names no file can never be installed: no pack is fetched for them.
TEST_F (PkLibraryDownloads, ItemsWhoseIdIsNoFileNameAreNotFetched)
{
    const PackEntry pack { "p1", "packs/p1.zip", makePack ({ "ok" }), { "ok" } };
    const auto bad = [&] (const char* id) {
        // These items name the real pack "p1" but belong to their own group "h", so a fetch for
        // that group would be seen at p1's address.
        return "{\"id\":\"" + juce::String (id) + "\",\"name\":\"x\",\"group\":\"h\",\"pack\":\"p1\",\"sha256\":\"00\"}";
    };
    auto catalog = catalogJson (1, { pack }, bad ("../up") + "," + bad ("a/b") + "," + bad ("~x"));
    // Adds group "h" to the catalogue, which catalogJson does not list by itself.
    catalog = catalog.replace ("{\"id\":\"g\",\"name\":\"G\"}", "{\"id\":\"g\",\"name\":\"G\"},{\"id\":\"h\",\"name\":\"H\"}");
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (catalog));
    serve (pack, zipReply (pack.file.bytes));
    PkLibrary library;
    // The items are still listed; they are left out only when the packs to fetch are worked out.
    ASSERT_EQ (library.listItems ("h", false).size(), 3u);
    EXPECT_TRUE (library.packsToDownload ("h").empty());
    library.downloadGroup ("h");
    EXPECT_FALSE (library.isDownloading ("h"));
    // The same pack is still wanted for group "g", where "ok" can be installed.
    EXPECT_EQ (library.packsToDownload ("g").size(), 1u);
    EXPECT_EQ (server.requestCount ("/media/packs/p1.zip"), 0u);
}
