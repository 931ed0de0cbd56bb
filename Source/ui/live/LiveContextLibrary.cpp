/*
 * Connects the camera library to the model: it reacts to catalogue and download changes, supplies
 * pictures and names for assets, and asks the web service for download links. Requests only set
 * flags or start work; the results come back through changeListenerCallback, which compares the
 * library with the values stored at the last message. Assets starting with "file:" bypass the
 * library, and their thumbnails are made on a queue and delivered on the message thread. The two
 * free functions run on other threads and touch no context member there.
 */
#include "ui/live/LiveContext.h"

#include "PluginProcessor.h"
#include "camera/CameraLibrary.h"
#include "platform/JobQueue.h"
#include "platform/PictureReader.h"
#include "services/HttpClient.h"
#include "services/InstallationId.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/NotificationCenter.h"
#include "services/ServiceAddress.h"
#include "ui/StudioToast.h"
#include "ui/live/FirstVideoFrame.h"

namespace mrlive
{
namespace
{
constexpr int thumbnailHeight = 216;
constexpr int linkConnectTimeoutMs = 10000;
constexpr int newScenesNamed = 4;
// Decides how a file is decoded: these extensions are read as pictures, any other file as a video
// whose first frame is taken.
constexpr const char* pictureExtensions = "png;jpg;jpeg;heic;webp;gif;bmp;tif;tiff";

bool isFileAsset (const juce::String& id) { return id.startsWith ("file:"); }

juce::String pathOfFileAsset (const juce::String& id) { return id.fromFirstOccurrenceOf ("file:", false, false); }

bool isPicturePath (const juce::File& file) { return file.hasFileExtension (pictureExtensions); }

juce::Image thumbnailOfFile (const juce::String& path)
{
    // A relative path names no file of the user's.
    if (! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    auto image = isPicturePath (file) ? mirel::platform::readPicture (file).image : decodeFirstVideoFrame (file);
    // Only shrinks, and keeps the proportions: 1920 x 1080 becomes 384 x 216. The lower bound of 1
    // matters for very narrow pictures: 4 x 1080 would otherwise round down to width 0.
    if (image.isValid() && image.getHeight() > thumbnailHeight)
        image = image.rescaled (std::max (1, image.getWidth() * thumbnailHeight / image.getHeight()), thumbnailHeight,
                                juce::Graphics::mediumResamplingQuality);
    return image;
}

// A picture of the library, decoded once for each modification and shared through the image cache.
juce::Image sharedLibraryPicture (const juce::File& file)
{
    // Apart from the framework's own keys for the same file.
    const auto key = (juce::int64) ((juce::uint64) file.hashCode64() ^ 0x5d1c0a7e3b9f4c21ull)
                     + file.getLastModificationTime().toMilliseconds();
    // The key includes the modification time, so a replaced file misses the old entry and is
    // decoded again.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;
    auto image = mirel::platform::readPicture (file).image;
    // A failed read is not cached, so the next request tries the file again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);
    return image;
}
} // namespace

//==============================================================================
void LiveContext::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != library.get())
        return;
    using State = mrcam::CameraLibrary::CatalogState;

    // Toasts follow changes of the fetch state only, not the download progress in between.
    const int fetchState = (int) library->catalogState();
    if (fetchState != lastLibraryState)
    {
        lastLibraryState = fetchState;
        if (fetchState == (int) State::failed)
        {
            // A failure is shown only for a check the user asked for or the initial fetch; other
            // failed checks stay silent.
            if (refreshRequested || initialFetch)
                showToast (StudioToast::headsUp, TRANS ("Could not load the scene library"), library->lastFetchError());
        }
        else if (fetchState == (int) State::upToDate || fetchState == (int) State::updated)
        {
            const bool updated = fetchState == (int) State::updated;
            if (refreshRequested)
                showToast (StudioToast::notice, updated ? TRANS ("Scene library updated") : TRANS ("Scene library is up to date"),
                           TRANS ("%d items").replace ("%d", juce::String ((int) library->items().size())));

            // The ids were noted by requestLibraryRefresh before the fetch. With an empty list the
            // whole catalogue would count as new, so no notice is made.
            if (refreshRequested && updated && ! knownLibraryIds.isEmpty())
            {
                int count = 0;
                juce::StringArray names;
                // The count goes on after the names stop: seven new scenes give a count of 7 and
                // four names. Stickers are left out of both.
                for (const auto& item : library->items())
                    if (! item.sticker && ! knownLibraryIds.contains (item.id))
                        if (++count <= newScenesNamed)
                            names.add (item.name);
                if (count > 0 && processor.notificationCenter != nullptr)
                {
                    NotificationCenter::Item notice;
                    // The catalogue version is part of the id, so each version has a notice id of
                    // its own.
                    notice.id = "local:library:" + juce::String (library->catalogVersion());
                    notice.icon = "library";
                    notice.title = TRANS ("The scene library has %n% new scenes").replace ("%n%", juce::String (count));
                    notice.body = names.joinIntoString (", ");
                    notice.ctaLabel = TRANS ("Open the library");
                    notice.ctaAction = "open_library";
                    processor.notificationCenter->upsertLocal (notice);
                }
            }

            // The pack starts by itself after the initial fetch, or when a refresh by the user
            // brought a new catalogue. It does not start if the user declined it or the set is
            // complete for the scene's orientation.
            if ((initialFetch || (refreshRequested && updated)) && ! state.basicDeclined
                && ! library->isBasicSetComplete (activeSceneRef().landscape != 0))
                downloadBasicScenePack();
        }
        // The change to checking comes before the result, so the flags must outlast it. Any other
        // state ends the request, a failure included.
        if (fetchState != (int) State::checking)
        {
            refreshRequested = false;
            initialFetch = false;
        }
    }

    if (basicPackRunning && ! library->isBasicSetDownloading())
    {
        // Cleared at once, so that the outcome is shown a single time although library messages
        // keep coming.
        basicPackRunning = false;
        const auto error = library->basicSetDownloadError();
        if (error.isNotEmpty())
            showToast (StudioToast::headsUp, TRANS ("The basic scene pack did not finish"), error);
        else
            showToast (StudioToast::notice, TRANS ("Basic scene pack ready"), TRANS ("The library now works offline"));
    }

    if (library->catalogVersion() != lastCatalogVersion)
    {
        lastCatalogVersion = library->catalogVersion();
        library->queueMissingThumbnails();
        // Needed again for a new catalogue: ids it did not know before were skipped and may be
        // listed now.
        ensureActiveSceneAssets();
    }

    // A waiting background has three ways to go: once downloaded it enters the active scene, while
    // downloading it stays, and after a download error it is dropped with a toast.
    if (pendingBackground.isNotEmpty())
    {
        auto& scene = activeSceneRef();
        const bool landscape = scene.landscape != 0;
        if (library->isVariantDownloaded (pendingBackground, landscape))
        {
            scene.backgroundAsset = pendingBackground;
            pendingBackground.clear();
            // Counts as an edit like one made by hand; the engine and the views are updated at the
            // end of the function.
            unsaved = true;
            lastEditMs = (juce::int64) juce::Time::getMillisecondCounterHiRes();
        }
        else if (! library->isDownloading (pendingBackground, landscape))
        {
            const auto error = library->downloadError (pendingBackground, landscape);
            if (error.isNotEmpty())
            {
                showToast (StudioToast::headsUp, TRANS ("Could not download the scene"), error);
                pendingBackground.clear();
            }
        }
    }

    // Runs for each library message. Picture layers have no step of their own above, so this is
    // where the engine gets the scene again after a layer's download.
    engine->applyScene (activeSceneRef());
    sendChangeMessage();
}

void LiveContext::requestLibraryRefresh()
{
    // The flag and the list of ids must be set before the fetch starts, because
    // changeListenerCallback reads both when the result arrives.
    refreshRequested = true;
    knownLibraryIds.clear();
    for (const auto& item : library->items())
        knownLibraryIds.add (item.id);
    library->fetchCatalog();
}

//==============================================================================
juce::Image LiveContext::thumbnailFor (const juce::String& assetId)
{
    if (isFileAsset (assetId))
    {
        // A null image can be stored here too: a file that could not be decoded is remembered and
        // not tried again.
        if (const auto found = thumbnails.find (assetId); found != thumbnails.end())
            return found->second;
        // Views may ask many times before the picture is ready. The set lets one job through for
        // each asset until its answer is delivered.
        if (pendingThumbnails.count (assetId) == 0)
        {
            pendingThumbnails.insert (assetId);
            thumbnailQueue->post ([this, guard = alive, assetId] (mirel::platform::JobQueue::Control&) {
                loadThumbnailJob (*this, guard, assetId);
            });
        }
        return {};
    }
    if (assetId.isEmpty())
        return {};

    // The library's small picture comes first. Failing that, the downloaded file itself serves,
    // but only if it is a picture; a video gives no image here.
    if (const auto thumb = library->thumbnailFile (assetId); thumb.isNotEmpty() && juce::File (thumb).existsAsFile())
        return sharedLibraryPicture (juce::File (thumb));
    if (const auto path = library->downloadedPath (assetId, false); path.isNotEmpty())
        if (const juce::File file (path); file.existsAsFile() && isPicturePath (file))
            return sharedLibraryPicture (file);
    return {};
}

juce::String LiveContext::assetDisplayName (const juce::String& assetId) const
{
    if (isFileAsset (assetId))
    {
        // As the file's name without its extension, for any path text.
        const auto path = pathOfFileAsset (assetId);
        const int nameStart = path.lastIndexOfChar ('/') + 1;
        const int dot = path.lastIndexOfChar ('.');
        // The dot must come after the start of the name. "/clips/my.cat.mp4" gives "my.cat",
        // "/a.b/clip" gives "clip", and "/clips/.cat" keeps its full name ".cat".
        return dot > nameStart ? path.substring (nameStart, dot) : path.substring (nameStart);
    }
    if (const auto* item = library->findItem (assetId))
        return item->name;
    // An id the catalogue does not know is shown as it is.
    return assetId.isNotEmpty() ? assetId : TRANS ("None");
}

void loadThumbnailJob (LiveContext& context, std::shared_ptr<AsyncLifetime> alive, juce::String assetId)
{
    auto image = thumbnailOfFile (pathOfFileAsset (assetId));
    // Carries only the context's address. No member is touched before alive is checked on the
    // message thread, so an answer that comes after the context has gone is dropped.
    juce::MessageManager::callAsync ([live = &context, alive = std::move (alive), id = std::move (assetId), image] {
        if (! alive->isAlive())
            return;
        live->pendingThumbnails.erase (id);
        live->thumbnails[id] = image;
        live->sendChangeMessage();
    });
}

//==============================================================================
juce::String resolveLibraryDownloadUrl (const juce::String& itemId, const juce::String& variant, juce::String& error)
{
    auto* fields = new juce::DynamicObject();
    // The var takes a counted reference to the object and frees it at the end; fields stays usable
    // while body lives.
    const juce::var body (fields);
    fields->setProperty ("id", itemId);
    fields->setProperty ("variant", variant);
    fields->setProperty ("installId", installationId());

    HttpClient::Request request;
    request.method = "POST";
    request.url = apiBaseUrl() + "/api/v1/camera-library/download";
    request.setJsonBody (writeJson (body, JsonLayout::oneLine));
    request.connectTimeoutMs = linkConnectTimeoutMs;
    const auto response = HttpClient::send (request);
    // Status 0 is treated as no answer at all, apart from a refusal that carries a status.
    if (response.status == 0)
    {
        error = TRANS ("Could not reach the Mirel server - check the internet connection");
        return {};
    }

    juce::var answer;
    (void) parseJsonSafely (response.body, answer);
    if (response.status == 200)
    {
        // Only an address every web-service call may go to: https, or http to this machine.
        const auto url = answer["url"];
        // A 200 answer without an allowed address falls through to the error below and counts as a
        // refusal.
        if (url.isString() && isAllowedServiceUrl (url.toString()))
            return url.toString();
    }
    const auto reason = answer["error"];
    // The server's own reason is preferred; without one the status stands in, so a bare 404 ends
    // in "(404)".
    error = TRANS ("The Mirel server refused the download") + " ("
            + (reason.isString() && reason.toString().isNotEmpty() ? reason.toString() : juce::String (response.status)) + ")";
    return {};
}
} // namespace mrlive
