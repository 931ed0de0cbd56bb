// The live studio context following the real camera library against a web server of the test's
// own: toasts, the new-scenes notice, the basic pack, pending backgrounds, download links, asset
// thumbnails and names.

#include "ui/live/LiveContext.h"

#include "camera/CameraLibrary.h"
#include "camera/CameraLibraryRig.h"
#include "services/HttpClient.h"
#include "services/NotificationCenter.h"
#include "support/BuildPaths.h"
#include "support/FfmpegVideo.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestWebServer.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveLibraryServerRig.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::CatalogText;
using mireltest::TestWebServer;
using State = mrcam::CameraLibrary::CatalogState;

// Endpoint that hands out download links. The link tests script its answers and count the requests
// that reach it.
const std::string linkPath = "/api/v1/camera-library/download";

// Registered for exactly its own lifetime, so it must be destroyed before the broadcaster it
// refers to. JUCE delivers change messages later on the message thread and may merge several into
// one, so the count is a lower bound on the changes made.
struct ChangeCount : juce::ChangeListener
{
    explicit ChangeCount (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// The tests script the server first, then call make() to build a context over the data folder,
// wait for the catalogue check, and read the toast, the stored notices or the server's request
// count.
class LiveContextLibrary : public mireltest::LiveLibraryServerRig
{
protected:
    // The base address ends in "/media/", so an item file "bg.lake.jpg" is asked for at the path
    // that serveFile answers.
    CatalogText catalog (juce::int64 version) const
    {
        CatalogText c;
        c.version = version;
        c.baseUrl = server.baseUrl() + "/media/";
        return c;
    }

    // A scene item whose two orientations are the content, served under "<id>.jpg" unless the
    // reply is given.
    static void addScene (CatalogText& c, const juce::String& id, const std::string& content, const juce::String& extra = {})
    {
        // Both orientations name one file, so a test need not care which of them the active scene
        // asks for. The served bytes have to be the same content that this text was made from. The
        // extra text is raw JSON and has to begin with its own comma.
        const auto variant = CatalogText::variantOf (id + ".jpg", content);
        c.item (id, "\"landscape\": " + variant + ", \"portrait\": " + variant, extra);
    }

    void serveFile (const juce::String& id, const std::string& content, int delayMs = 0)
    {
        // A delay keeps the download open long enough for a test to act while it is still running.
        server.reply ("/media/" + id.toStdString() + ".jpg", { 200, content, "image/jpeg", delayMs });
    }

    // Replaces the reply for the catalogue path, so the next check sees the new text. A context
    // that has already checked learns of it only through another check.
    void serveCatalog (const CatalogText& c) { server.reply (catalogPath, { 200, c.text().toStdString() }); }

    // After the catalogue check started by the context or a refresh: the toast it left.
    juce::String afterCheck (mrlive::LiveContext& live)
    {
        // The state leaves checking on success and on failure alike, so this wait serves both.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.library->catalogState() != State::checking; }, 20000));
        // The context hears of the new state through a message that may still be queued at this
        // point. Without this short pump the toast could be read before it is raised. A cleared
        // toast reads as " | ", an empty title and an empty body.
        mireltest::pumpFor (60);
        return mireltest::toastText();
    }

    juce::String refresh (mrlive::LiveContext& live)
    {
        // Cleared first, so that the text returned belongs to this refresh and not to an earlier
        // check.
        mireltest::clearToast();
        live.requestLibraryRefresh();
        // The state has to change within the call itself. If it did not, the wait in afterCheck
        // would end at once and read the toast before the server had answered.
        EXPECT_EQ (live.library->catalogState(), State::checking);
        return afterCheck (live);
    }

    // Keeps the stored order and skips notices with other id prefixes, so the tests can count the
    // library's notices and take the last one as the newest.
    std::vector<NotificationCenter::Item> libraryNotices() const
    {
        std::vector<NotificationCenter::Item> found;
        for (const auto& item : processor->notificationCenter->storedItems())
            if (item.id.startsWith ("local:library:"))
                found.push_back (item);
        return found;
    }
};
} // namespace

// Two flags decide whether a failed check speaks: initialFetch, set until the first check ends,
// and refreshRequested, set for a check the user asked for. With neither set the failure leaves no
// toast.
TEST_F (LiveContextLibrary, TheFirstFailedCheckWarnsOnceAndAskedChecksWarnAgain)
{
    server.reply (catalogPath, { 503, "down" });
    auto& live = make();
    ASSERT_TRUE (live.initialFetch);
    const auto first = afterCheck (live);
    // The body is compared with the library's own error text, whose wording is not fixed here. The
    // next line makes sure that text is not empty, or the comparison would prove little.
    EXPECT_EQ (first, "Could not load the scene library | " + live.library->lastFetchError());
    EXPECT_TRUE (live.library->lastFetchError().isNotEmpty());
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
    EXPECT_FALSE (live.initialFetch);

    // A check nobody asked for fails silently.
    mireltest::clearToast();
    // Calling the library directly goes around requestLibraryRefresh, so refreshRequested stays
    // unset.
    live.library->fetchCatalog();
    EXPECT_EQ (afterCheck (live), " | ");
    // Two requests show that the silent check did reach the server, and was not quiet merely
    // because it never ran.
    EXPECT_EQ (server.requestCount (catalogPath), 2u);

    // The server still answers 503, so the asked check has to give the same toast as the first
    // one.
    EXPECT_EQ (refresh (live), first);
    EXPECT_FALSE (live.refreshRequested);
}

TEST_F (LiveContextLibrary, TheFirstCatalogueStartsTheBasicPackUnlessDeclinedOrComplete)
{
    const std::string content = "basic scene picture";
    auto c = catalog (3);
    // The basic flag is what puts the item in the pack that the context fetches by itself.
    addScene (c, "bg.basic", content, ", \"basic\": true");
    serveCatalog (c);

    struct Case
    {
        const char* name;
        bool declined, complete, fileServed;
        const char* toast; // after the pack, "" for none
    };
    // The pack starts in the first two cases only. There the file's reply decides between the two
    // toasts. In the other two the file would be served, so a missing request is the context's own
    // choice.
    const Case cases[] = {
        { "fetched", false, false, true, "Basic scene pack ready | The library now works offline" },
        { "failed", false, false, false, "The basic scene pack did not finish | " },
        { "declined", true, false, true, "" },
        { "complete", false, true, true, "" },
    };
    int round = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        // A folder per round, because a file fetched in the first case would make the pack
        // complete in the next ones. It has to be set before make(), which builds the context over
        // it.
        useDataFolder (temp.folder.getChildFile ("case" + juce::String (round++)));
        // Replaces the reply of the round before, since one server lives through all four rounds.
        server.reply ("/media/bg.basic.jpg", k.fileServed ? TestWebServer::Reply { 200, content, "image/jpeg" }
                                                          : TestWebServer::Reply { 404, "gone" });
        // The refusal is written before make(), so the context finds it when it starts.
        if (k.declined)
            writeLiveJson ("{\"basicDeclined\": true}");
        if (k.complete)
        {
            // Where the library keeps the portrait file of that content.
            const auto file = data.getChildFile ("Library/bg.basic/portrait-" + CatalogText::digestOf (content).substring (0, 16) + ".jpg");
            // The file name carries the first 16 digits of the content's digest, so the bytes must
            // be the same content the catalogue describes. The portrait file alone makes the pack
            // complete, although the item lists a landscape variant too.
            mireltest::writeBytes (file, content);
        }
        // The server counts across rounds, so each round compares with the count it started from.
        const auto requestsBefore = server.requestCount ("/media/bg.basic.jpg");
        mireltest::clearToast();
        auto& live = make();
        // No word of a first check that worked (the pack may have ended already).
        const auto checked = afterCheck (live);
        EXPECT_FALSE (checked.startsWith ("Scene library") || checked.startsWith ("Could not load")) << checked;
        const bool expectPack = ! k.declined && ! k.complete;
        if (expectPack)
        {
            // The flag falls when the pack ends, whether it succeeded or failed. The short pump
            // after it lets the toast appear.
            EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! live.basicPackRunning; }, 20000));
            mireltest::pumpFor (60);
            // Only the start is compared, because the failed case adds the library's error after
            // the separator. That full text is checked below.
            EXPECT_TRUE (mireltest::toastText().startsWith (k.toast)) << mireltest::toastText();
            EXPECT_EQ (mireltest::toastKind(), k.fileServed ? StudioToast::notice : StudioToast::headsUp);
            if (! k.fileServed)
                EXPECT_EQ (mireltest::toastText(), juce::String (k.toast) + live.library->basicSetDownloadError());
        }
        else
        {
            // There is no event to wait for when nothing should happen, so a pack started by
            // mistake gets 200 ms to show itself in the toast or the request count.
            mireltest::pumpFor (200);
            EXPECT_EQ (mireltest::toastText(), " | ");
        }
        // The failed case counts as a request as well: the 404 is an answer to one.
        EXPECT_EQ (server.requestCount ("/media/bg.basic.jpg") > requestsBefore, expectPack);
        // The context goes before the next round moves the data folder.
        destroy();
    }
}

// A new scene is one whose id the context did not know from the catalogue before. The toast counts
// every item, while the notice counts and lists scenes alone.
TEST_F (LiveContextLibrary, RefreshesToastTheResultAndNoticeNewScenesOnce)
{
    // 312 items at version 1.
    auto before = catalog (1);
    // None of these items is marked basic, so no pack starts, and their files are never served
    // because only the catalogue matters here.
    for (int i = 0; i < 312; ++i)
        addScene (before, "bg.old-" + juce::String (i), "x");
    serveCatalog (before);
    auto& live = make();
    // A first check that works is silent, unlike one that fails.
    EXPECT_EQ (afterCheck (live), " | ");
    ASSERT_EQ (live.library->items().size(), 312u);

    // The server still sends version 1, so the refresh reports the item count without calling it
    // an update.
    EXPECT_EQ (refresh (live), "Scene library is up to date | 312 items");
    EXPECT_EQ (mireltest::toastKind(), StudioToast::notice);
    EXPECT_TRUE (libraryNotices().empty());

    // Progress of downloads while the state stays raises nothing.
    mireltest::clearToast();
    live.library->downloadItem ("bg.old-0", false);
    // A JUCE change message carries no reason, so the context has to tell a finished check from
    // download progress by the library's state. This extra message must not be taken for a second
    // result.
    live.library->sendChangeMessage();
    mireltest::pumpFor (200);
    EXPECT_EQ (mireltest::toastText(), " | ");

    struct Case
    {
        int version, scenes, stickers;
        const char* title;
        const char* body;
    };
    // The first case adds 2 scenes and 1 sticker, and the sticker is left out of the title and the
    // body. The second adds 7 scenes, of which the body lists the first four. The items have no
    // name, so their ids stand in for it.
    for (const Case k : { Case { 2, 2, 1, "The scene library has 2 new scenes", "bg.new-2-0, bg.new-2-1" },
                          Case { 3, 7, 0, "The scene library has 7 new scenes", "bg.new-3-0, bg.new-3-1, bg.new-3-2, bg.new-3-3" } })
    {
        SCOPED_TRACE (k.version);
        // Each catalogue starts from the 312 old items, not from the one before it. Version 3
        // therefore drops the version 2 additions, and its 7 scenes are the new ones.
        auto next = before;
        next.version = k.version;
        for (int i = 0; i < k.scenes; ++i)
            addScene (next, "bg.new-" + juce::String (k.version) + "-" + juce::String (i), "y");
        for (int i = 0; i < k.stickers; ++i)
            next.item ("fg.new-" + juce::String (k.version) + "-" + juce::String (i), "\"image\": " + CatalogText::variantOf ("s.png", "s"),
                       ", \"kind\": \"sticker\"");
        serveCatalog (next);
        // The counts are 312 + 2 + 1 = 315 and then 312 + 7 = 319 items.
        EXPECT_EQ (refresh (live), "Scene library updated | " + juce::String (next.items.size()) + " items");
        const auto notices = libraryNotices();
        // Has to stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE (notices.empty());
        const auto& notice = notices.back();
        // The id ends in the catalogue version, which is what lets a later find of the same
        // version update this notice instead of adding another.
        EXPECT_EQ (notice.id, "local:library:" + juce::String (k.version));
        EXPECT_EQ (notice.icon, "library");
        EXPECT_EQ (notice.title, k.title);
        EXPECT_EQ (notice.body, k.body);
        EXPECT_EQ (notice.ctaLabel, "Open the library");
        EXPECT_EQ (notice.ctaAction, "open_library");
        EXPECT_EQ (notice.source, NotificationCenter::Source::Local);
    }
    EXPECT_EQ (libraryNotices().size(), 2u);

    // The same catalogue found new again (a context on another folder) updates that notice.
    destroy();
    // The new folder holds no earlier catalogue, so this context knows nothing of versions 2 and
    // 3. The notices belong to the processor's notification centre and outlive the context.
    useDataFolder (temp.folder.getChildFile ("again"));
    // Version 1 goes first to give the new context a list to compare with. Without it the refresh
    // below would post no notice at all.
    serveCatalog (before);
    auto& again = make();
    (void) afterCheck (again);
    auto latest = before;
    // Version 3 again gives the id "local:library:3", which is already stored, so the count stays
    // at 2.
    latest.version = 3;
    for (int i = 0; i < 7; ++i)
        addScene (latest, "bg.new-3-" + juce::String (i), "y");
    serveCatalog (latest);
    EXPECT_TRUE (refresh (again).startsWith ("Scene library updated | "));
    EXPECT_EQ (libraryNotices().size(), 2u);
}

TEST_F (LiveContextLibrary, ARefreshWithoutAnEarlierCatalogueToastsButPostsNoNotice)
{
    // Fails the first check alone. The refresh further down gets the catalogue served by then.
    server.replyOnce (catalogPath, { 500, "" });
    auto& live = make();
    EXPECT_TRUE (afterCheck (live).startsWith ("Could not load the scene library | "));
    auto c = catalog (4);
    addScene (c, "bg.a", "a");
    addScene (c, "bg.b", "b");
    serveCatalog (c);
    EXPECT_EQ (refresh (live), "Scene library updated | 2 items");
    // No ids were known when the refresh began. Compared with that empty list both items would
    // look new, so the notice is held back while the toast still gives the count.
    EXPECT_TRUE (live.knownLibraryIds.isEmpty());
    EXPECT_TRUE (libraryNotices().empty());
}

// Setting a background whose file is missing starts a download and leaves the scene alone. The id
// waits in pendingBackground until the file arrives, the download fails or the user switches
// scenes.
TEST_F (LiveContextLibrary, APendingBackgroundIsAppliedWhenItsFileArrivesOrDroppedWithItsError)
{
    auto c = catalog (2);
    addScene (c, "bg.lake", "lake");
    addScene (c, "bg.hill", "hill");
    addScene (c, "bg.gone", "gone");
    serveCatalog (c);
    writeScene ("A");
    writeScene ("B");
    auto& live = make();
    (void) afterCheck (live);
    ASSERT_EQ (live.scenes.size(), 2u);
    const auto id = live.activeSceneRef().id;
    // Kept to show that the file on disk still has the old background after the scene in memory
    // has taken the new one.
    const auto before = live.activeSceneRef().backgroundAsset;

    // Arrives: taken, and written once the edit has rested.
    serveFile ("bg.lake", "lake", 300);
    live.setSceneBackground ("bg.lake");
    ASSERT_EQ (live.pendingBackground, "bg.lake");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.pendingBackground.isEmpty(); }, 20000));
    EXPECT_EQ (live.activeSceneRef().backgroundAsset, "bg.lake");
    // Taking the background counts as an edit: it marks the scene unsaved and leaves the write to
    // the delayed save. The disk is therefore read twice, before and after that save.
    EXPECT_TRUE (live.unsaved);
    EXPECT_EQ (sceneOnDisk (id).backgroundAsset, before);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! live.unsaved; }, 3000));
    EXPECT_EQ (sceneOnDisk (id).backgroundAsset, "bg.lake");

    // A switch before it arrives: no scene takes it.
    serveFile ("bg.hill", "hill", 400);
    live.setSceneBackground ("bg.hill");
    // Switching clears the pending id but does not stop the download, so the file still arrives
    // with no scene waiting for it.
    live.switchScene (1);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.library->isVariantDownloaded ("bg.hill", false); }, 20000));
    // The file is there, but the context may not have handled the library's message yet. A wrong
    // assignment would happen in this time.
    mireltest::pumpFor (100);
    // Looks at both scenes, the one that was left and the one that was entered.
    for (const auto& scene : live.scenes)
        EXPECT_NE (scene.backgroundAsset, "bg.hill") << scene.name;

    // Fails: said, dropped, the scene keeps its background.
    server.reply ("/media/bg.gone.jpg", { 404, "missing" });
    // Read again because the switch made another scene active.
    const auto kept = live.activeSceneRef().backgroundAsset;
    mireltest::clearToast();
    live.setSceneBackground ("bg.gone");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.pendingBackground.isEmpty(); }, 20000));
    // The library keeps the error for each item and orientation (false is portrait), so it can
    // still be read after the pending id is dropped.
    const auto error = live.library->downloadError ("bg.gone", false);
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (mireltest::toastText(), "Could not download the scene | " + error);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
    EXPECT_EQ (live.activeSceneRef().backgroundAsset, kept);
}

// Covers how resolveLibraryDownloadUrl turns an answer into a link or an error text, and what it
// sends to get one.
TEST_F (LiveContextLibrary, DownloadLinksComeFromTheServiceAndOnlySafeOnesAreTaken)
{
    // Points the resolver at the test server. It has to be in place before the first call.
    mireltest::ScopedEnvironmentVariable api ("MIREL_API_BASE_URL", server.baseUrl());
    const auto port = juce::String (server.port());
    struct Case
    {
        int status;
        juce::String body, link, error;
    };
    const juce::String refused = "The Mirel server refused the download ";
    // A link over plain http is taken for the loopback host and refused for another host, and ftp
    // is refused. The text in brackets is the reply's "error" when there is one. Otherwise, with
    // that field absent or empty or a body that is not JSON, it is the status, even 200 for a
    // refused link.
    const Case cases[] = {
        { 200, "{\"url\": \"https://127.0.0.1:" + port + "/f\"}", "https://127.0.0.1:" + port + "/f", "" },
        { 200, "{\"url\": \"http://127.0.0.1:" + port + "/f\"}", "http://127.0.0.1:" + port + "/f", "" },
        { 200, "{\"url\": \"http://example.org/f\"}", "", refused + "(200)" },
        { 200, "{\"url\": \"ftp://x\"}", "", refused + "(200)" },
        { 403, "{\"error\": \"quota\"}", "", refused + "(quota)" },
        { 403, "{\"error\": \"\"}", "", refused + "(403)" },
        { 403, "<html>no</html>", "", refused + "(403)" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.body);
        server.replyOnce (linkPath, { k.status, k.body.toStdString() });
        juce::String error;
        // The error string is new in each round, so the accepted links also prove that it is left
        // empty on success.
        EXPECT_EQ (mrlive::resolveLibraryDownloadUrl ("bg.lake", "portrait", error), k.link);
        EXPECT_EQ (error, k.error);
    }

    // Taken before the address changes below, so this is the request of the last case. All the
    // cases send the same id and variant.
    const auto sent = server.requests().back();
    EXPECT_EQ (sent.method, "POST");
    EXPECT_EQ (sent.headers.at ("content-type"), "application/json");
    const auto body = juce::JSON::parse (juce::String (sent.body));
    EXPECT_EQ (body["id"].toString(), "bg.lake");
    EXPECT_EQ (body["variant"].toString(), "portrait");
    EXPECT_EQ (body["installId"].toString().length(), 36);

    // The inner override takes effect on the very next call, so the address is not held from an
    // earlier one. The two objects are destroyed in reverse order, which puts the values back
    // correctly. With nothing listening on the port there is no status to report, hence the
    // separate message.
    mireltest::ScopedEnvironmentVariable closed ("MIREL_API_BASE_URL", "http://127.0.0.1:" + juce::String (TestWebServer::closedPort()));
    juce::String error;
    EXPECT_EQ (mrlive::resolveLibraryDownloadUrl ("bg.lake", "portrait", error), "");
    EXPECT_EQ (error, "Could not reach the Mirel server - check the internet connection");
}

TEST_F (LiveContextLibrary, TheContextsLibraryAsksTheServiceForSignedFiles)
{
    mireltest::ScopedEnvironmentVariable api ("MIREL_API_BASE_URL", server.baseUrl());
    const std::string content = "signed picture";
    auto c = catalog (2);
    // Marks the portrait file as signed, so its own path under the base address is not fetched
    // directly. The download first posts to the link endpoint and then reads the address it gets
    // back.
    c.item ("bg.signed", "\"portrait\": " + CatalogText::variantOf ("private/p.jpg", content, ", \"signed\": true"));
    serveCatalog (c);
    server.reply (linkPath, { 200, "{\"url\": \"" + (server.baseUrl() + "/signed/p.jpg").toStdString() + "\"}" });
    // Has to serve the same content the variant was made from, since the catalogue describes the
    // file by it.
    server.reply ("/signed/p.jpg", { 200, content, "image/jpeg" });
    auto& live = make();
    (void) afterCheck (live);
    live.library->downloadItem ("bg.signed", false);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.library->isVariantDownloaded ("bg.signed", false); }, 20000))
        << live.library->downloadError ("bg.signed", false);
    // One download asks for one link.
    EXPECT_EQ (server.requestCount (linkPath), 1u);
}

//==============================================================================
namespace
{
// Thumbnails of the user's files are made by a job in the background. A first thumbnailFor starts
// it and returns a null image, pendingThumbnails holds the id meanwhile, and the result moves to
// the thumbnails map.
class LiveContextThumbnails : public mireltest::LiveContextRig
{
protected:
    // The flag picks the encoder whatever the name says, so a test can choose extension and
    // content separately.
    juce::File picture (const juce::String& name, int width, int height, bool jpeg = false) const
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        const auto file = temp.folder.getChildFile (name);
        juce::MemoryOutputStream out;
        if (jpeg)
            juce::JPEGImageFormat().writeImageToStream (image, out);
        else
            juce::PNGImageFormat().writeImageToStream (image, out);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    // Asks until the thumbnail has been made.
    juce::Image made (mrlive::LiveContext& live, const juce::String& id)
    {
        (void) live.thumbnailFor (id);
        // Waits for the entry and not for a valid image, because a failed job stores a null image.
        // Waiting for validity would run into the time limit for every broken file.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.thumbnails.count (id) > 0; }, 20000)) << id;
        return live.thumbnailFor (id);
    }
};
} // namespace

TEST_F (LiveContextThumbnails, OneJobPerFileAndItsResultIsKept)
{
    auto& live = make();
    ChangeCount changes (live);
    const auto id = "file:" + picture ("one.png", 640, 480).getFullPathName();
    // The first call starts the job and the second finds the id already pending, so one job
    // remains.
    EXPECT_FALSE (live.thumbnailFor (id).isValid());
    EXPECT_FALSE (live.thumbnailFor (id).isValid());
    EXPECT_EQ (live.pendingThumbnails.size(), 1u);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.thumbnails.count (id) > 0; }, 20000));
    EXPECT_TRUE (live.pendingThumbnails.empty());
    EXPECT_GE (changes.count, 1);
    const auto image = live.thumbnailFor (id);
    // 480 rows shrink to 216, and 640 * 216 / 480 = 288 columns.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (288, 216));
    EXPECT_TRUE (live.pendingThumbnails.empty());
    // Comparing JUCE images compares the shared pixel data they point to, not the pixels, so an
    // equal picture made a second time would fail here.
    EXPECT_TRUE (image == live.thumbnailFor (id)) << "the same image, not made again";

    // Nothing to make: null kept, never tried again.
    const auto broken = temp.folder.getChildFile ("broken.png");
    ASSERT_TRUE (broken.replaceWithText ("not a picture"));
    const auto brokenId = "file:" + broken.getFullPathName();
    EXPECT_FALSE (made (live, brokenId).isValid());
    EXPECT_TRUE (live.pendingThumbnails.empty());
    // One entry for the good picture and one for the broken file.
    EXPECT_EQ (live.thumbnails.size(), 2u);
    // A relative path and a missing file end the same way as a broken one, with a null entry.
    // Without an entry made() would time out.
    for (const auto& missing : { juce::String ("file:relative/path.png"), "file:" + temp.folder.getChildFile ("none.jpg").getFullPathName() })
        EXPECT_FALSE (made (live, missing).isValid()) << missing;
}

TEST_F (LiveContextThumbnails, PicturesShrinkTo216HighAndNamesPickTheReader)
{
    auto& live = make();
    struct Case
    {
        const char* name;
        int width, height, thumbWidth, thumbHeight;
    };
    // 1920 * 216 / 1080 = 384. A picture of 100 rows is already below 216 and is not enlarged. For
    // 1 by 1000 the width would come to 0.216, so it is held at 1.
    for (const Case k : { Case { "wide.png", 1920, 1080, 384, 216 }, Case { "small.png", 200, 100, 200, 100 },
                          Case { "thin.png", 1, 1000, 1, 216 } })
    {
        SCOPED_TRACE (k.name);
        const auto image = made (live, "file:" + picture (k.name, k.width, k.height).getFullPathName());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (k.thumbWidth, k.thumbHeight));
    }

    // A picture named as a video goes to the video reader, which makes nothing of it.
    const auto jpegBytes = picture ("photo.JPG", 320, 180, true);
    // The extension is matched whatever its case, and 180 rows need no shrinking.
    EXPECT_EQ (made (live, "file:" + jpegBytes.getFullPathName()).getBounds(), juce::Rectangle<int> (320, 180));
    const auto misnamed = temp.folder.getChildFile ("still.MP4");
    ASSERT_TRUE (jpegBytes.copyFileTo (misnamed));
    EXPECT_FALSE (made (live, "file:" + misnamed.getFullPathName()).isValid());

    const auto clip = temp.folder.getChildFile ("clip.MP4");
    juce::String failures;
    // Needs ffmpeg with libx264 on the machine. The clip has 0.4 s * 25 = 10 frames.
    ASSERT_TRUE (mireltest::runToSuccess ({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mp4", clip.getFullPathName() },
                                          failures))
        << failures;
    // 640 * 216 / 360 = 384, so video frames shrink by the same rule as pictures.
    EXPECT_EQ (made (live, "file:" + clip.getFullPathName()).getBounds(), juce::Rectangle<int> (384, 216));

    const auto seeds = juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/fuzz/seeds/picture");
    for (const char* name : { "tiny-lossy.webp", "tiny.heic" })
        EXPECT_TRUE (made (live, "file:" + seeds.getChildFile (name).getFullPathName()).isValid()) << name;
}

// Library items are read directly within thumbnailFor, without the job used for the user's files,
// so the first call already returns the picture.
TEST_F (LiveContextThumbnails, LibraryItemsUseTheirThumbOrPortraitPicture)
{
    auto& live = make();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (picture ("lib.png", 40, 30).loadFileAsData (bytes));
    // The length is given because PNG data contains zero bytes, which would cut the string short.
    const std::string png ((const char*) bytes.getData(), bytes.getSize());
    CatalogText c;
    c.version = 2;
    c.baseUrl = "http://127.0.0.1:9/files/";
    const auto pictureVariant = CatalogText::variantOf ("p.png", png);
    // The bytes behind this video name are a readable PNG. A null thumbnail for "bg.video"
    // therefore comes from the variant being a video and not from a failed read.
    const auto videoVariant = CatalogText::variantOf ("v.mp4", png);
    c.item ("bg.thumbed", "\"portrait\": " + videoVariant, ", \"thumb\": " + CatalogText::variantOf ("t.png", png));
    c.item ("bg.picture", "\"portrait\": " + pictureVariant + ", \"landscape\": " + pictureVariant, ", \"name\": \"Lake at dawn\"");
    c.item ("bg.video", "\"portrait\": " + videoVariant);
    c.item ("bg.nothing", "\"portrait\": " + pictureVariant);
    // Parsed straight into the library, so no server has to send it.
    ASSERT_TRUE (live.library->parseCatalog (c.parsed()));
    // Where the library keeps a variant of that content.
    const auto libraryFile = [&] (const juce::String& id, const juce::String& key, const juce::String& extension) {
        // Gives names such as "portrait-", the first 16 digest digits and ".png". A file under
        // another name would not be found as downloaded.
        return live.library->folder().getChildFile (id).getChildFile (key + "-" + CatalogText::digestOf (png).substring (0, 16) + extension);
    };
    mireltest::writeBytes (libraryFile ("bg.thumbed", "thumb", ".png"), png);
    mireltest::writeBytes (libraryFile ("bg.picture", "portrait", ".png"), png);
    // "bg.nothing" gets no file on purpose, to stand for an item that has not been downloaded.
    mireltest::writeBytes (libraryFile ("bg.video", "portrait", ".mp4"), png);

    const auto thumbed = live.thumbnailFor ("bg.thumbed");
    EXPECT_EQ (thumbed.getBounds(), juce::Rectangle<int> (40, 30));
    EXPECT_TRUE (thumbed == live.thumbnailFor ("bg.thumbed")) << "read once, shared";
    EXPECT_EQ (live.thumbnailFor ("bg.picture").getBounds(), juce::Rectangle<int> (40, 30));
    EXPECT_FALSE (live.thumbnailFor ("bg.video").isValid());
    EXPECT_FALSE (live.thumbnailFor ("bg.nothing").isValid());
    EXPECT_FALSE (live.thumbnailFor ("").isValid());
    // Neither the found pictures nor the null answers left a job behind.
    EXPECT_TRUE (live.pendingThumbnails.empty());

    i18n::applyTranslation (true);
    struct Case
    {
        juce::String id, name;
    };
    // A file shows its name without the extension, and a leading dot does not count as one. A
    // library item shows its catalogue name, an unknown id shows itself, and no id shows the word
    // for none.
    for (const auto& k : { Case { "file:/home/u/Videos/My Clip.mov", "My Clip" }, Case { "file:/home/u/.hidden", ".hidden" },
                           Case { "bg.picture", "Lake at dawn" }, Case { "bg.unknown", "bg.unknown" }, Case { "", "None" } })
        EXPECT_EQ (live.assetDisplayName (k.id), k.name) << k.id;
    i18n::applyTranslation (false);
    // In the other language the text is compared with the translation table, and the next line
    // checks that it really differs from the English word.
    EXPECT_EQ (live.assetDisplayName (""), TRANS ("None"));
    EXPECT_NE (live.assetDisplayName (""), "None");
}

TEST_F (LiveContextThumbnails, AResultAfterTheContextIsGoneChangesNothing)
{
    // Large enough that decoding takes a while, so the context can go away while the job is still
    // running.
    const auto big = picture ("big.jpg", 4000, 3000, true);
    for (int round = 0; round < 3; ++round)
    {
        auto& live = make();
        (void) live.thumbnailFor ("file:" + big.getFullPathName());
        // Sleeps 0, 40 and 80 ms, so the context goes at different points of the job. Sleeping
        // does not run the message loop, so a finished result cannot be delivered before
        // destroy().
        juce::Thread::sleep (round * 40);
        destroy();
        // Delivers whatever the job posted after the context was gone. A callback that still used
        // the context would fail here.
        mireltest::pumpFor (200);
    }
    auto& live = make();
    EXPECT_TRUE (live.thumbnails.empty());
}
