/*
 * Fetches the catalogue and the material files on job queues and brings the outcome back to the
 * message thread. Each job shares a work object with its owner: the job fills in the result, sets
 * done last and posts a wake-up, and handleAsyncUpdate collects only work that is done. A file is
 * first written to a tagged part file, checked by size and hash, and then moved over its target in
 * one step. Cancelling goes through a token in the work object, which the job looks at between its
 * steps.
 */
#include "camera/CameraLibraryTransfers.h"

#include "I18n.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/ServiceAddress.h"
#include "services/Sha256.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace mrcam
{
namespace
{
constexpr int catalogWaitMs = 12000;
constexpr int downloadWaitMs = 15000;
constexpr int catalogConnectMs = 8000;
constexpr int catalogTotalMs = 30000;
constexpr juce::int64 maxCatalogBytes = 8 * 1024 * 1024;
constexpr int fileConnectMs = 15000;
constexpr int fileTotalMs = 30 * 60 * 1000;
constexpr int fileBufferBytes = 16384;

juce::String& catalogAddressOverride()
{
    static juce::String address; // message thread only
    return address;
}

juce::String unreachable() { return TRANS ("Could not reach the Mirel server - check the internet connection"); }
juce::String interrupted() { return TRANS ("The download was interrupted - try again"); }
juce::String cannotWrite() { return TRANS ("Could not write to the Mirel folder"); }
juce::String cancelled() { return TRANS ("Download cancelled"); }
juce::String diskFull() { return TRANS ("Not enough disk space"); }
juce::String cannotWriteIn (const juce::File& folder) { return cannotWrite() + " (" + folder.getFullPathName() + ")"; }

// The part after "://" up to the first '/' or ':'.
juce::String hostOf (const juce::String& address)
{
    if (! address.contains ("://"))
        return {};
    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const int end = rest.indexOfAnyOf ("/:");
    return end < 0 ? rest : rest.substring (0, end);
}

// Wakes the library's collection on the message thread, unless the library is gone.
void collectLater (juce::WeakReference<CameraLibrary> library)
{
    // The weak reference is looked up on the message thread, where the library is also used and
    // destroyed, so it cannot vanish between the check and the call.
    juce::MessageManager::callAsync ([library] {
        if (auto* self = library.get())
            self->triggerAsyncUpdate();
    });
}

juce::String digestOf (const juce::File& file, const HttpClient::CancelToken& cancel)
{
    // O_NOFOLLOW makes the open fail on a symbolic link. The empty digest then matches no variant.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    // The callback lets a cancelled download give up in the middle of hashing a large file.
    auto digest = sha256HexOfDescriptor (fd, [&cancel] { return cancel.isCancelled(); });
    ::close (fd);
    return digest;
}
} // namespace

namespace library
{
bool makeFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    std::error_code error;
    // This overload reports through error instead of throwing. The answer comes from looking at
    // the folder, so one that already existed is a success.
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
    return folder.isDirectory();
}

juce::String catalogAddressInForce()
{
    const auto& test = catalogAddressOverride();
    return test.isNotEmpty() ? test : juce::String (defaultApiBaseUrl) + "/api/v1/public/camera-library";
}

bool isTrustedUrlFor (const juce::String& url, const juce::String& catalogAddress)
{
    // A local file is accepted only when the catalogue address is itself a local file.
    if (url.startsWith ("file:"))
        return catalogAddress.startsWith ("file:");
    if (url.startsWith ("https://"))
        return hostOf (url).isNotEmpty() && hostOf (url) == hostOf (catalogAddress);
    return false;
}

juce::File partFileFor (const CameraLibrary::DownloadRequest& request, const juce::String& tag)
{
    // The tag differs from one Download to the next, so a cancelled job that is still ending and
    // its restart do not write to the same file. The ".part" ending is what newestVariantFile
    // skips.
    return request.target.getSiblingFile (request.target.getFileName() + "." + tag + ".part");
}

juce::String downloadOne (CameraLibrary::Download::Work& work, const CameraLibrary::DownloadRequest& request)
{
    const auto& cancel = *work.cancel;
    // Empty text means success here; any other return is a message for the user.
    if (cancel.isCancelled())
        return cancelled();
    const auto folder = request.target.getParentDirectory();
    if (request.target == juce::File() || ! makeFolder (folder))
        return cannotWriteIn (folder);

    // Base address plus key is the default. A direct address that passes the check replaces it;
    // otherwise a signed variant must ask the resolver.
    auto address = work.base + request.variant.key;
    if (isTrustedUrlFor (request.variant.url, work.catalogAddress))
    {
        address = request.variant.url;
    }
    else if (request.variant.isSigned)
    {
        juce::String error;
        address = work.resolve ? work.resolve (request.itemId, request.variantKey, error) : juce::String();
        // The resolver may take a while, so the user's cancel is looked at before its empty answer
        // is read as an error.
        if (cancel.isCancelled())
            return cancelled();
        if (address.isEmpty())
            return error.isNotEmpty() ? error : unreachable();
    }

    const auto part = partFileFor (request, work.tag);
    part.deleteFile();
    std::unique_ptr<mirel::platform::CheckedFileOutputStream> out;
    juce::String sinkError;
    int replyStatus = 0;
    juce::int64 received = 0;

    HttpClient::Request http;
    http.url = address;
    http.connectTimeoutMs = fileConnectMs;
    http.totalTimeoutMs = fileTotalMs;
    http.lowSpeedBytesPerSecond = 1024;
    http.lowSpeedSeconds = 30;
    http.maxRedirects = 5;
    // The catalogue's size is the limit, so a longer reply ends early instead of filling the disk.
    http.maxBodyBytes = request.variant.bytes;
    http.cancel = work.cancel;
    http.bodySink = [&] (int status, juce::int64, const void* data, size_t size) {
        replyStatus = status;
        // Returning false ends the transfer. The body of an error reply is refused here and so
        // never reaches the part file.
        if (status != 200 || cancel.isCancelled())
            return false;
        // The file is made with the first accepted data, so a refused request creates none.
        if (out == nullptr)
        {
            out = std::make_unique<mirel::platform::CheckedFileOutputStream> (part, (size_t) fileBufferBytes);
            // Each failure in the sink leaves its own message in sinkError, since the return value
            // cannot say why the transfer was stopped.
            if (! out->openedOk())
                return (sinkError = cannotWriteIn (folder)), false;
        }
        received += (juce::int64) size;
        if (received > request.variant.bytes)
            return (sinkError = interrupted()), false;
        if (! out->write (data, size))
            return (sinkError = diskFull()), false;
        // Counted over all requests of the job. With files of 30 and 70 MB, progress stands at
        // 0.30 after the first.
        work.bytesDone += (juce::int64) size;
        const auto share = work.totalBytes > 0 ? (double) work.bytesDone / (double) work.totalBytes : 0.0;
        // Held at 0.99 because the hash and the move are still to come; runDownload sets 1 after
        // the last file.
        work.progress = (float) juce::jlimit (0.0, 0.99, share);
        return true;
    };

    const auto response = HttpClient::send (http);
    // Closed before the size and hash are taken, so that buffered bytes are in the file. A failure
    // to write them shows up only here.
    const bool closed = out == nullptr || out->close();
    out.reset();
    // The order of these checks picks the message. A cancel or a stopped sink also makes the
    // response fail, so both are looked at before the more general causes.
    if (cancel.isCancelled())
        return cancelled();
    if (sinkError.isNotEmpty())
        return sinkError;
    // A reply that brought no body never reached the sink, so its status comes from the response.
    // If that is 0 too, the text says the server could not be reached.
    if (const int status = replyStatus != 0 ? replyStatus : response.status; status != 200)
        return CameraLibrary::statusErrorText (status);
    if (! closed)
        return diskFull();
    // A short reply is caught by its size, without hashing it.
    if (! response.succeeded() || part.getSize() != request.variant.bytes)
        return interrupted();
    // The hash is taken from the file on disk, so it covers the writing as well as the transfer.
    const auto digest = digestOf (part, cancel);
    if (cancel.isCancelled())
        return cancelled();
    if (digest != request.variant.sha256)
        return interrupted();
    // The target appears complete or not at all, which lets the lookups rely on its existence
    // alone.
    if (! mirel::platform::replaceFileAtomically (part, request.target))
        return cannotWrite();
    return {};
}

juce::String runDownload (CameraLibrary::Download::Work& work)
{
    for (const auto& request : work.requests)
    {
        const auto error = downloadOne (work, request);
        // Clears up after a failure; after a success the part file has already been moved.
        partFileFor (request, work.tag).deleteFile();
        // The first failure ends the job. Files finished before it stay, and the next pending list
        // leaves them out.
        if (error.isNotEmpty())
            return error;
    }
    work.progress = 1.0f;
    return {};
}
} // namespace library

CameraLibrary::CatalogFetch::CatalogFetch (juce::WeakReference<CameraLibrary> library, const juce::String& address)
{
    work->address = address;
    // The job captures the work object and a weak reference, not this CatalogFetch, which may be
    // destroyed before the job has ended.
    queue.post ([work = work, library] (mirel::platform::JobQueue::Control&) {
        int status = 0;
        if (auto stream = CameraLibrary::openUrl (work->address, catalogConnectMs, status, work->cancel))
        {
            juce::MemoryBlock body;
            stream->readIntoMemoryBlock (body);
            juce::var parsed;
            if (! work->cancel->isCancelled() && parseJsonSafely (body, parsed).wasOk())
            {
                // The reply may wrap the catalogue in a "catalog" member or be the catalogue
                // itself.
                const auto inner = isJsonObject (parsed) ? parsed["catalog"] : juce::var();
                work->result = isJsonObject (inner) ? inner : parsed;
            }
        }
        // Set even when parsing failed. Status 200 with an empty result is what collectCatalog
        // reports as a damaged list.
        work->status = status;
        // Must follow the other writes, because the message thread reads them as soon as it sees
        // done.
        work->done = true;
        collectLater (library);
    });
}

CameraLibrary::CatalogFetch::~CatalogFetch()
{
    // Cancelled before waiting, or a slow server could use up the whole waiting time.
    work->cancel->cancel();
    queue.shutdown (catalogWaitMs);
}

CameraLibrary::Download::Download (juce::WeakReference<CameraLibrary> library, std::vector<DownloadRequest> requests,
                                   const juce::String& base, const juce::String& catalogAddress, UrlResolver resolve)
    : queue (std::make_unique<mirel::platform::JobQueue> ("Camera download", 1))
{
    work->requests = std::move (requests);
    work->base = base;
    work->catalogAddress = catalogAddress;
    work->resolve = std::move (resolve);
    // The cast through uint32 drops the sign extension, so -1 becomes "ffffffff" and a tag has at
    // most eight digits.
    work->tag = juce::String::toHexString ((juce::int64) (juce::uint32) juce::Random::getSystemRandom().nextInt());
    // Summed before the job is posted, as the job divides by it from its first block of data.
    for (const auto& request : work->requests)
        work->totalBytes += request.variant.bytes;
    queue->post ([work = work, library] (mirel::platform::JobQueue::Control&) {
        work->error = library::runDownload (*work);
        work->done = true;
        // A wake-up carries no data. Several may merge into one update, which then looks at all
        // downloads.
        collectLater (library);
    });
}

void CameraLibrary::Download::stop()
{
    work->cancel->cancel();
    queue->shutdown (0);
}

CameraLibrary::Download::~Download()
{
    work->cancel->cancel();
    queue->shutdown (downloadWaitMs);
}

CameraLibrary::~CameraLibrary()
{
    // A waiting update must not run on an object that is being taken apart.
    cancelPendingUpdate();
    // Every job is told at once, then each is waited for.
    if (catalogFetch != nullptr)
        catalogFetch->work->cancel->cancel();
    // If the token were set only in each destructor, the waiting times would add up one after the
    // other.
    for (auto& [key, download] : running)
        download->work->cancel->cancel();
    catalogFetch.reset();
    running.clear();
}

void CameraLibrary::setCatalogAddressForTest (const juce::String& url)
{
    catalogAddressOverride() = url;
}

std::unique_ptr<juce::InputStream> CameraLibrary::openUrl (const juce::String& address, int connectTimeoutMs, int& status,
                                                           std::shared_ptr<HttpClient::CancelToken> cancel)
{
    HttpClient::Request request;
    request.url = address;
    request.connectTimeoutMs = connectTimeoutMs;
    request.totalTimeoutMs = catalogTotalMs;
    request.maxRedirects = 5;
    request.maxBodyBytes = maxCatalogBytes;
    request.cancel = std::move (cancel);
    auto response = HttpClient::send (request);
    status = response.status;
    // The caller still gets the status, so it can tell a refusal from no answer.
    if (! response.succeeded() || response.status != 200)
        return nullptr;
    return std::make_unique<juce::MemoryInputStream> (std::move (response.body));
}

juce::String CameraLibrary::statusErrorText (int status)
{
    switch (status)
    {
        case 0: return unreachable();
        case 401:
        case 403: return TRANS ("The Mirel server refused this download");
        case 404: return TRANS ("This item is no longer on the server - check for library updates");
        case 429: return TRANS ("Too many downloads right now - try again in a few minutes");
        default: return TRANS ("The Mirel server is not answering right now - try again later");
    }
}

bool CameraLibrary::isTrustedUrl (const juce::String& address) const
{
    return library::isTrustedUrlFor (address, catalogAddress);
}

void CameraLibrary::fetchCatalog()
{
    if (catalogFetch != nullptr)
        return;
    state = CatalogState::checking;
    fetchError.clear();
    catalogFetch = std::make_unique<CatalogFetch> (juce::WeakReference<CameraLibrary> (this), catalogAddress);
    sendChangeMessage();
}

void CameraLibrary::startDownload (const juce::String& key, std::vector<DownloadRequest> requests)
{
    if (running.count (key) > 0 || requests.empty())
        return;
    // The old error goes when a new attempt starts, so downloadError is empty while the retry
    // runs.
    downloadErrors.erase (key);
    // The job works on its own requests and addresses, so a catalogue accepted meanwhile does not
    // change a running download.
    running[key] = std::make_unique<Download> (juce::WeakReference<CameraLibrary> (this), std::move (requests), baseAddress,
                                               catalogAddress, resolveDownloadUrl);
    sendChangeMessage();
}

void CameraLibrary::downloadItem (const juce::String& id, bool landscape)
{
    juce::String key;
    const auto* variant = neededVariant (id, landscape, key);
    // An unknown item or a missing variant ends here quietly, with no entry in downloadErrors.
    if (variant == nullptr || isVariantDownloaded (id, landscape))
        return;
    startDownload (downloadKey (id, key), { DownloadRequest { *variant, variantFile (id, key, *variant), id, key } });
}

void CameraLibrary::queueMissingThumbnails()
{
    std::vector<DownloadRequest> requests;
    for (const auto& item : itemList)
        if (item.thumb.key.isNotEmpty())
            if (const auto file = variantFile (item.id, "thumb", item.thumb); ! file.existsAsFile())
                requests.push_back ({ item.thumb, file, item.id, "thumb" });
    // All missing thumbnails form one job, so one failure leaves the rest for a later call. The
    // '#' cannot occur in a valid id, which keeps this key apart from item keys.
    startDownload ("#thumbs", std::move (requests));
}

void CameraLibrary::downloadBasicSet (bool landscape)
{
    std::vector<DownloadRequest> requests;
    for (const auto* item : basicItems())
        for (auto& request : pendingDownloadsFor (*item, landscape))
            requests.push_back (std::move (request));
    startDownload ("#basic", std::move (requests));
}

void CameraLibrary::cancelDownload (const juce::String& key)
{
    const auto entry = running.find (key);
    if (entry == running.end())
        return;
    entry->second->stop();
    // The entry goes without being collected, so a cancel leaves no text in downloadErrors and the
    // key can be started again at once.
    running.erase (entry);
    sendChangeMessage();
}

bool CameraLibrary::isDownloading (const juce::String& id, bool landscape) const
{
    return running.count (downloadKey (id, variantKeyFor (id, landscape))) > 0;
}

float CameraLibrary::downloadProgress (const juce::String& id, bool landscape) const
{
    return downloadProgressForKey (downloadKey (id, variantKeyFor (id, landscape)));
}

float CameraLibrary::downloadProgressForKey (const juce::String& key) const
{
    const auto entry = running.find (key);
    // The job writes this value on its own thread while it is read here, hence the atomic load. -1
    // sets "no download" apart from one standing at 0.
    return entry != running.end() ? entry->second->work->progress.load() : -1.0f;
}

juce::String CameraLibrary::downloadError (const juce::String& id, bool landscape) const
{
    const auto entry = downloadErrors.find (downloadKey (id, variantKeyFor (id, landscape)));
    return entry != downloadErrors.end() ? entry->second : juce::String();
}

juce::String CameraLibrary::basicSetDownloadError() const
{
    const auto entry = downloadErrors.find ("#basic");
    return entry != downloadErrors.end() ? entry->second : juce::String();
}

void CameraLibrary::handleAsyncUpdate()
{
    bool changed = false;
    // A check that is still running stays untouched, since an update may have been sent for a
    // download.
    if (catalogFetch != nullptr && catalogFetch->work->done)
    {
        collectCatalog();
        changed = true;
    }
    if (collectDownloads())
        changed = true;
    if (changed)
        sendChangeMessage();
}

void CameraLibrary::collectCatalog()
{
    // The copy keeps the work object alive after the reset. Resetting first means that no early
    // return below blocks the next check.
    const auto work = catalogFetch->work;
    catalogFetch.reset();
    if (work->status != 200)
    {
        state = CatalogState::failed;
        fetchError = statusErrorText (work->status);
        return;
    }
    const auto& result = work->result;
    if (! isJsonObject (result) || ! result["items"].isArray())
    {
        state = CatalogState::failed;
        fetchError = TRANS ("The library list from the server is damaged - try again later");
        return;
    }
    const bool accepted = parseCatalog (result);
    // parseCatalog refuses a version that is not newer, and after the checks above this counts as
    // up to date. The cache is then left as it is.
    state = accepted ? CatalogState::updated : CatalogState::upToDate;

    const auto cache = libraryFolder.getChildFile ("catalog.json");
    bool written = library::makeFolder (libraryFolder);
    if (written && accepted)
    {
        // A cache that could not be read stays aside rather than being overwritten.
        if (cachedCatalogBroken && cache.existsAsFile())
            mirel::platform::keepBrokenFileAside (cache);
        written = mirel::platform::writeFileAtomically (cache, writeJson (result, JsonLayout::multiLine, 15));
        // Cleared only after a good write, so a failed one keeps the broken mark for the next
        // accepted catalogue.
        if (written)
            cachedCatalogBroken = false;
    }
    // Records the time of the check, also when nothing new came. It is skipped when the folder or
    // the cache could not be written.
    if (written)
        written = mirel::platform::writeFileAtomically (libraryFolder.getChildFile ("catalog.checked"),
                                                        juce::Time::getCurrentTime().toISO8601 (true));
    if (! written)
    {
        // An accepted catalogue stays in use in memory even when it could not be stored; only the
        // state and the text report the failure.
        state = CatalogState::failed;
        fetchError = folderError (libraryFolder);
    }
}

bool CameraLibrary::collectDownloads()
{
    bool removed = false;
    for (auto entry = running.begin(); entry != running.end();)
    {
        // A reference into the map entry, valid until the erase below, so the error and requests
        // are used before it.
        const auto& work = *entry->second->work;
        if (! work.done)
        {
            ++entry;
            continue;
        }
        // Older files go only after a success. A failed update leaves the earlier download usable.
        if (work.error.isNotEmpty())
            downloadErrors[entry->first] = work.error;
        else
            removeOlderFiles (work.requests);
        // erase gives the next entry, so the loop steps forward by itself only for unfinished
        // downloads.
        entry = running.erase (entry);
        removed = true;
    }
    return removed;
}

void CameraLibrary::removeOlderFiles (const std::vector<DownloadRequest>& requests) const
{
    for (const auto& request : requests)
    {
        // The id names the folder to search and the key starts the pattern. An empty key would
        // widen the pattern to "-*".
        if (! isValidId (request.itemId) || request.variantKey.isEmpty())
            continue;
        // For "portrait" the pattern is "portrait-*", so files of the other orientation and the
        // thumbnail stay. Part files are spared because another job may still be writing them.
        for (const auto& file : itemFolder (request.itemId).findChildFiles (juce::File::findFiles, false, request.variantKey + "-*"))
            if (! file.hasFileExtension ("part") && ! file.getFullPathName().equalsIgnoreCase (request.target.getFullPathName()))
                file.deleteFile();
    }
}
} // namespace mrcam
