#pragma once

#include "services/HttpClient.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mrcam
{
// The downloadable scene material of the live studio: the catalogue the web service last gave
// (kept in "catalog.json" so that it works offline), where each downloaded file lies, the catalogue
// check and the downloads. Message thread only; the check and each download run as one job on a
// queue of their own and are collected by handleAsyncUpdate. Change messages are asynchronous.
class CameraLibrary : public juce::ChangeBroadcaster, public juce::AsyncUpdater
{
public:
    enum class CatalogState
    {
        none = 0,
        checking = 1,
        upToDate = 2,
        updated = 3,
        failed = 4
    };

    struct Group
    {
        juce::String id, name;
    };

    // One downloadable file.
    struct Variant
    {
        juce::String key; // path relative to the base address
        juce::String sha256; // 64 lower-case hexadecimal digits
        juce::int64 bytes = 0;
        bool isSigned = false; // the address comes from resolveDownloadUrl
        juce::String url; // a direct address, may be empty
    };

    struct Item
    {
        juce::String id, name, group;
        bool sticker = false;
        std::map<juce::String, Variant> variants; // at least one
        Variant thumb; // empty key: no thumbnail
        bool basic = false;
    };

    struct DownloadRequest
    {
        Variant variant;
        juce::File target;
        juce::String itemId, variantKey;
    };

    // Turns a signed variant into a download address; on failure returns empty text and may write
    // a text for the user into error. Called on download threads, several at once.
    using UrlResolver = std::function<juce::String (const juce::String& itemId, const juce::String& variantKey, juce::String& error)>;
    UrlResolver resolveDownloadUrl;

    // Loads "catalog.json" from the folder when it holds an acceptable catalogue.
    explicit CameraLibrary (juce::File libraryFolder);
    // Stops the check and every download, waiting up to 12 s and 15 s for each.
    ~CameraLibrary() override;

    CatalogState catalogState() const { return state; }
    const juce::String& lastFetchError() const { return fetchError; }
    juce::int64 catalogVersion() const { return version; }
    const std::vector<Item>& items() const { return itemList; }
    const std::vector<Group>& groups() const { return groupList; }
    const juce::File& folder() const { return libraryFolder; }

    // Takes a catalogue object with an "items" array whose version is greater than the one held;
    // false, and nothing changed, otherwise. Entries that fail their checks are dropped.
    bool parseCatalog (const juce::var& catalog);

    // The first item with the id, valid until the next accepted catalogue; or null.
    const Item* findItem (const juce::String& id) const;
    // 1 to 64 of a-z, 0-9, '.' and '-', not starting with '.', without "..".
    static bool isValidId (const juce::String& text);
    juce::String variantKeyFor (const juce::String& id, bool landscape) const;
    juce::File variantFile (const juce::String& id, const juce::String& variantKey, const Variant& variant) const;
    static juce::String fileExtensionFor (const juce::String& key);
    bool isVariantDownloaded (const juce::String& id, bool landscape) const;
    // The file a scene can use: the exact variant, an older download of it, or the other orientation.
    juce::String downloadedPath (const juce::String& id, bool landscape) const;
    juce::String newestVariantFile (const juce::String& id, const juce::String& variantKey) const;
    juce::String thumbnailFile (const juce::String& id) const;
    // A copy of some variant (hashed only when its size is a variant's).
    bool isLibraryFile (const juce::File& file) const;
    // Empty, or the text for the user.
    juce::String checkFolderWritable() const;
    // The first 12 items marked basic.
    std::vector<const Item*> basicItems() const;
    std::vector<DownloadRequest> pendingDownloadsFor (const Item& item, bool landscape) const;
    bool isBasicSetComplete (bool landscape) const;

    // Starts a catalogue check unless one exists (running or not yet collected).
    void fetchCatalog();
    void downloadItem (const juce::String& id, bool landscape);
    void queueMissingThumbnails();
    void downloadBasicSet (bool landscape);
    // Ignored while the key's download is in the map or when there is nothing to fetch.
    void startDownload (const juce::String& key, std::vector<DownloadRequest> requests);
    // Stops the key's download and forgets it at once; its job ends on its own.
    void cancelDownload (const juce::String& key);
    bool isDownloading (const juce::String& id, bool landscape) const;
    float downloadProgress (const juce::String& id, bool landscape) const;
    // 0 to 1, or -1 when the key has no download in the map.
    float downloadProgressForKey (const juce::String& key) const;
    juce::String downloadError (const juce::String& id, bool landscape) const;
    bool isBasicSetDownloading() const { return running.count ("#basic") > 0; }
    juce::String basicSetDownloadError() const;

    // Collects the finished check and downloads.
    void handleAsyncUpdate() override;

    static juce::String downloadKey (const juce::String& id, const juce::String& variantKey) { return id + "/" + variantKey; }
    // One GET of the catalogue (at most 8 MiB within 30 s): the body, or none with the status
    // (0 without an answer) for no answer, a refused address or any status but 200.
    static std::unique_ptr<juce::InputStream> openUrl (const juce::String& address, int connectTimeoutMs, int& status,
                                                       std::shared_ptr<HttpClient::CancelToken> cancel = {});
    static juce::String statusErrorText (int status);
    bool isTrustedUrl (const juce::String& address) const;

    // Tests: the catalogue's address in place of the web service's (empty: the built-in one).
    static void setCatalogAddressForTest (const juce::String& url);

    struct CatalogFetch;
    struct Download;

private:
    void loadCachedCatalog();
    juce::File itemFolder (const juce::String& id) const;
    juce::String folderError (const juce::File& where) const;
    void collectCatalog();
    bool collectDownloads();
    void removeOlderFiles (const std::vector<DownloadRequest>& requests) const;
    const Variant* neededVariant (const juce::String& id, bool landscape, juce::String& key) const;

    juce::File libraryFolder;
    juce::String catalogAddress;
    juce::String baseAddress;
    std::vector<Group> groupList;
    std::vector<Item> itemList;
    juce::int64 version = -1;
    CatalogState state = CatalogState::none;
    juce::String fetchError;
    bool cachedCatalogBroken = false;
    std::map<juce::String, std::unique_ptr<Download>> running;
    std::map<juce::String, juce::String> downloadErrors;
    std::unique_ptr<CatalogFetch> catalogFetch;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CameraLibrary)
    JUCE_DECLARE_NON_COPYABLE (CameraLibrary)
};
} // namespace mrcam
