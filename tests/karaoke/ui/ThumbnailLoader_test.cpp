// The video picture loader against a local https server: which replies give a picture, the retry
// limit, the cache limit, and closing while a fetch stalls.
#include "karaoke/ui/ThumbnailLoader.h"
#include "karaoke/VideoSite.h"

#include "MessagePump.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

using mireltest::TestWebServer;

namespace
{
// Runs the picture loader against a local https server that counts requests per path, so the tests
// can tell a cached picture from one fetched again. A request returns the picture if it is there,
// or an invalid image while a fetch is started or under way. Finished fetches arrive through the
// message loop and call the loader's callback, which counts them in the fixture; hence the tests
// pump messages while they wait. The fixture points the video site and the certificate check at
// this server before each test and takes both back afterwards.
std::string jpegBytes()
{
    juce::Image image (juce::Image::RGB, 32, 18, true);
    // The temporary Graphics ends with this statement, so the drawing is finished before the image
    // is encoded.
    juce::Graphics (image).fillAll (juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    // Built with an explicit size, since JPEG data contains zero bytes that would cut the string
    // short.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

std::string picturePath (const std::string& id) { return "/vi/" + id + "/mqdefault.jpg"; }

struct ThumbnailLoaderTest : ::testing::Test
{
    void SetUp() override
    {
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        karaoke::setVideoSiteForTests ({}, server.baseUrl());
    }

    void TearDown() override
    {
        // Both settings outlive the fixture, so a later test would otherwise still be sent to a
        // server that is gone.
        karaoke::setVideoSiteForTests ({}, {});
        HttpClient::setTestCertificateAuthority ({});
    }

    // Requests the id (as painting does after each delivery) until it has a picture or has used
    // up its attempts.
    juce::Image fetch (ThumbnailLoader& loader, const juce::String& id)
    {
        juce::Image image;
        // Each pass asks again, which starts the next attempt after a failed one. The image stays
        // invalid when the attempts are used up or 20 s have passed. Asking also makes the id the
        // most recently requested one.
        mireltest::pumpUntil ([&] {
            image = loader.request (id);
            return image.isValid() || loader.failuresOf (id) >= ThumbnailLoader::maxAttempts;
        }, 20000);
        return image;
    }

    static std::string pictureId (size_t i) { return "pic" + std::to_string (i); }

    // Serves one picture more than the cache holds (the first after delayOfTheFirstMs) and has the
    // loader fetch all but the last, in order.
    bool fillTheCache (ThumbnailLoader& loader, int delayOfTheFirstMs = 0)
    {
        const auto jpeg = jpegBytes();
        // Runs to maxCached inclusive, one more than the loop below requests; the picture left
        // over is the one the tests use to push another out.
        for (size_t i = 0; i <= ThumbnailLoader::maxCached; ++i)
            server.reply (picturePath (pictureId (i)), { 200, jpeg, "image/jpeg", i == 0 ? delayOfTheFirstMs : 0 });
        for (size_t i = 0; i < ThumbnailLoader::maxCached; ++i)
            loader.request (pictureId (i));
        // Compares the total count, so it needs a fixture whose counter is still 0 and a loader
        // whose callback raises it.
        return mireltest::pumpUntil ([&] { return loaded == (int) ThumbnailLoader::maxCached; }, 60000);
    }

    TestWebServer server { TestWebServer::Kind::https };
    int loaded = 0;
};
} // namespace

TEST_F (ThumbnailLoaderTest, OnlyAGoodPictureWithStatus200IsShownAndFailuresStopAtThree)
{
    const auto jpeg = jpegBytes();
    struct Case
    {
        const char* id;
        TestWebServer::Reply reply;
        bool shown;
    };
    // The redirect is followed inside one fetch: the moved path is requested once and the callback
    // comes once.
    TestWebServer::Reply redirect (302, "", "text/plain");
    redirect.location = server.baseUrl().toStdString() + picturePath ("targetOfMove");
    server.reply (picturePath ("targetOfMove"), { 200, jpeg, "image/jpeg" });
    // The 404 with a real picture shows that the status decides and not just the content. The 3
    // MiB reply begins with a whole picture, so it has to be turned down for its size.
    const Case cases[] = {
        { "goodPicture", { 200, jpeg, "image/jpeg" }, true },
        { "notFound", { 404, "missing", "text/plain" }, false },
        { "pictureWith404", { 404, jpeg, "image/jpeg" }, false },
        { "fourBytes", { 200, jpeg.substr (0, 4), "image/jpeg" }, false },
        { "threeMiB", { 200, jpeg + std::string (3 * 1024 * 1024, '\0'), "image/jpeg" }, false },
        { "notAPicture", { 200, "<html>error page</html>", "text/html" }, false },
        { "movedPicture", redirect, true },
    };
    for (const auto& c : cases)
        server.reply (picturePath (c.id), c.reply);

    ThumbnailLoader loader ([this] { ++loaded; });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const int before = loaded;
        const auto image = fetch (loader, c.id);
        EXPECT_EQ (image.isValid(), c.shown);
        // A good picture takes one fetch, a bad one uses up all three attempts. The callback comes
        // for failures too, so both counts must agree.
        const size_t fetches = c.shown ? 1 : (size_t) ThumbnailLoader::maxAttempts;
        EXPECT_EQ (server.requestCount (picturePath (c.id)), fetches);
        EXPECT_EQ (loaded - before, (int) fetches); // once per finished fetch
        EXPECT_TRUE (loader.request (c.id).isValid() == c.shown);
    }

    // A used-up id starts no fourth fetch: a later fetch (queued after it would be) finishes
    // while the server still saw three.
    EXPECT_FALSE (loader.request ("notFound").isValid());
    server.reply (picturePath ("afterwards"), { 200, jpeg, "image/jpeg" });
    EXPECT_TRUE (fetch (loader, "afterwards").isValid());
    EXPECT_EQ (server.requestCount (picturePath ("notFound")), 3u);

    // A new loader (a new content) has three attempts again.
    ThumbnailLoader fresh ([] {});
    EXPECT_FALSE (fetch (fresh, "notFound").isValid());
    EXPECT_EQ (server.requestCount (picturePath ("notFound")), 6u);
}

TEST_F (ThumbnailLoaderTest, ASecondRequestDuringAFetchStartsNothing)
{
    auto reply = TestWebServer::Reply (200, jpegBytes(), "image/jpeg");
    // Long enough for all five requests to fall into the one running fetch.
    reply.delayMs = 300;
    server.reply (picturePath ("slowPicture"), reply);
    ThumbnailLoader loader ([this] { ++loaded; });
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (loader.request ("slowPicture").isValid());
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return loaded == 1; }, 10000));
    EXPECT_TRUE (loader.request ("slowPicture").isValid());
    EXPECT_EQ (server.requestCount (picturePath ("slowPicture")), 1u);
}

TEST_F (ThumbnailLoaderTest, TheLeastRecentlyRequestedPictureMakesRoomAndIsFetchedAgain)
{
    const auto idOf = pictureId;
    const size_t total = ThumbnailLoader::maxCached + 1;
    ThumbnailLoader loader ([this] { ++loaded; });
    ASSERT_TRUE (fillTheCache (loader));
    // With a cache of three, say, pic0, pic1 and pic2 are held and this request makes the order
    // pic1, pic2, pic0. Fetching pic3 then drops pic1, and pic0 is still there.
    EXPECT_TRUE (loader.request (idOf (0)).isValid()); // now the most recent: pic1 goes first
    EXPECT_TRUE (fetch (loader, idOf (total - 1)).isValid());
    EXPECT_EQ (loader.cachedCount(), ThumbnailLoader::maxCached);
    EXPECT_TRUE (loader.request (idOf (0)).isValid());

    EXPECT_TRUE (fetch (loader, idOf (1)).isValid());
    EXPECT_EQ (server.requestCount (picturePath (idOf (1))), 2u);
    // Being dropped from the cache is not a failure and uses up no attempt.
    EXPECT_EQ (loader.failuresOf (idOf (1)), 0);
}

// A picture that arrives last after being asked for first is still the least recently requested.
TEST_F (ThumbnailLoaderTest, ASlowPictureKeepsTheTimeOfItsRequest)
{
    ThumbnailLoader loader ([this] { ++loaded; });
    // The first picture is held back 500 ms, so it can arrive after the others. If its arrival
    // counted, it would be the newest and pic1 would be dropped in its place.
    ASSERT_TRUE (fillTheCache (loader, 500));
    EXPECT_TRUE (fetch (loader, pictureId (ThumbnailLoader::maxCached)).isValid());
    EXPECT_EQ (loader.cachedCount(), ThumbnailLoader::maxCached);
    // Asked before pic0, because a request for the missing pic0 starts a fetch that makes another
    // picture leave.
    EXPECT_TRUE (loader.request (pictureId (1)).isValid()) << "the second request stays";
    EXPECT_FALSE (loader.request (pictureId (0)).isValid()) << "the first request went";
    EXPECT_TRUE (fetch (loader, pictureId (0)).isValid());
    // The request that found nothing already started the second fetch, and the polling after it
    // joins that one, so the count is two and not three.
    EXPECT_EQ (server.requestCount (picturePath (pictureId (0))), 2u);
}

TEST_F (ThumbnailLoaderTest, ClosingDuringAStalledFetchEndsItAndCallsNothing)
{
    server.reply (picturePath ("stalled"), { 200, "", "image/jpeg", 0, true });
    // The count covers the whole process, so it is compared with its value before and not with 0.
    const int lingeringBefore = mirel::platform::JobQueue::lingeringThreads();
    auto loader = std::make_unique<ThumbnailLoader> ([this] { ++loaded; });
    loader->request ("stalled");
    // Makes sure the fetch has reached the server; otherwise the loader might be closed with the
    // job still waiting to start.
    ASSERT_TRUE (server.waitForRequests (picturePath ("stalled"), 1, 10000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    loader.reset();
    // Cancelled at once, not left to the 3 s wait.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 200.0);
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), lingeringBefore);
    // A callback posted before closing would run now and raise the counter.
    mireltest::pumpFor (50);
    EXPECT_EQ (loaded, 0);
}

// Only builds addresses, so it needs neither server nor fixture.
TEST (ThumbnailAddress, HttpsOnlyUnlessAllowedAndOnlyForValidIds)
{
    struct Case
    {
        const char* base;
        const char* id;
        bool plainHttpAllowed;
        const char* expected;
    };
    // A slash at the end of the base is not doubled. Plain http passes only with the flag, and ftp
    // not even then. Letters, digits, "-" and "_" pass in an id, while a path, a space, a query or
    // no id at all gives an empty address.
    const Case cases[] = {
        { "https://pictures.example", "abc_DEF-123", false, "https://pictures.example/vi/abc_DEF-123/mqdefault.jpg" },
        { "https://pictures.example/", "abc", false, "https://pictures.example/vi/abc/mqdefault.jpg" },
        { "http://127.0.0.1:8080", "abc", false, "" },
        { "http://127.0.0.1:8080", "abc", true, "http://127.0.0.1:8080/vi/abc/mqdefault.jpg" },
        { "ftp://pictures.example", "abc", true, "" },
        { "https://pictures.example", "../etc", false, "" },
        { "https://pictures.example", "a b", false, "" },
        { "https://pictures.example", "", false, "" },
        { "https://pictures.example", "abc?x=1", false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ThumbnailLoader::pictureAddress (c.base, c.id, c.plainHttpAllowed), juce::String (c.expected))
            << c.base << " " << c.id;
}
